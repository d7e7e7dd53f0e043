/*
 * Shows the bowl's hint by alpha while held, and hides it afterwards.
 */
#include "input/drag_scene2.hpp"

namespace gloop {

void DragScene2::show_hint() {
    set_arrow_alpha(*this, "Arrow2", 1);
}

void DragScene2::hide_hint() {
    set_arrow_alpha(*this, "Arrow2", 0);
}

GLOOP_REGISTER_COMPONENT(DragScene2)

} // namespace gloop
