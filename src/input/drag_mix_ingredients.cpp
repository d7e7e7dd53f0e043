/*
 * Registers the component type, which adds no behaviour to the drag frame.
 */
#include "input/drag_mix_ingredients.hpp"

namespace gloop {

GLOOP_REGISTER_COMPONENT(DragMixIngredients)

} // namespace gloop
