/*
 * Puts a name test in front of the base's press and release rules, which then call back the hint
 * methods here to swap Arrow2 with the target machine's arrow.
 */
#include "input/drag_scene3.hpp"

#include "platform/world/engine.hpp"
#include "shell/game_manager.hpp"

#include <string>

namespace gloop {

bool DragScene3::is_chosen_bottle() const {
    return object().name() ==
           "Bottle" + std::to_string(GameManager::Instance(engine()).ColorSelect);
}

void DragScene3::set_machine_arrow(float alpha) const {
    // Read anew on each call, so BottleDrag must stay the same from press to release for hide_hint
    // to fade the arrow that show_hint lit.
    switch (GameManager::Instance(engine()).BottleDrag) {
    case 1:
        set_arrow_alpha(*this, "Arrow3", alpha);
        return;
    case 2:
        set_arrow_alpha(*this, "Arrow4", alpha);
        return;
    default:
        return;
    }
}

void DragScene3::show_hint() {
    set_arrow_alpha(*this, "Arrow2", 0);
    set_machine_arrow(1);
}

void DragScene3::hide_hint() {
    set_arrow_alpha(*this, "Arrow2", 1);
    set_machine_arrow(0);
}

void DragScene3::press_rules() {
    if (is_chosen_bottle()) {
        DragVariant::press_rules();
    }
}

void DragScene3::release_rules() {
    if (is_chosen_bottle()) {
        DragVariant::release_rules();
    }
}

GLOOP_REGISTER_COMPONENT(DragScene3)

} // namespace gloop
