#include "input/drag_scene1.hpp"

namespace gloop {

namespace {
// Where the hint arrow points while an item is held: just above the belt (world units).
constexpr float kBeltArrowX = 0.0f;
constexpr float kBeltArrowY = -1.75f;
} // namespace

void DragScene1::show_hint() {
    downArrow(kBeltArrowX, kBeltArrowY);
}

void DragScene1::hide_hint() {
    set_arrow_alpha(*this, "Arrow", 0);
}

GLOOP_REGISTER_COMPONENT(DragScene1)

} // namespace gloop
