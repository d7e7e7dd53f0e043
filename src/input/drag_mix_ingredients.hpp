// A second plain drag for the mixing scene: the item follows the finger and stays where it is
// let go. Only the scene files attach it.
#pragma once

#include "input/drag.hpp"

namespace gloop {

class DragMixIngredients : public DragFrame {
public:
    static constexpr std::string_view kTypeName = "DragMixIngredients";
    static void describe(TypeBuilder<DragMixIngredients>& t) { describe_frame(t); }
};

} // namespace gloop
