#include "input/drag_scene3.hpp"

#include "platform/audio_source.hpp"
#include "platform/engine.hpp"
#include "platform/sprite.hpp"
#include "platform/tween.hpp"
#include "shell/game_manager.hpp"

#include <string>

namespace gloop {

namespace {
// Above the machines and everything else while it is held.
constexpr int kHeldOrder = 100;

void set_arrow(const Component& from, std::string_view name, float alpha) {
    if (GameObject* arrow = from.find(name)) {
        if (auto* sprite = arrow->get<Sprite>()) {
            sprite->color = {1, 1, 1, alpha};
        }
    }
}
} // namespace

bool DragScene3::is_chosen_bottle() const {
    return object().name() == "Bottle" + std::to_string(GameManager::Instance().ColorSelect);
}

void DragScene3::set_machine_arrow(float alpha) const {
    switch (GameManager::Instance().BottleDrag) {
    case 1:
        set_arrow(*this, "Arrow3", alpha);
        return;
    case 2:
        set_arrow(*this, "Arrow4", alpha);
        return;
    default:
        return;
    }
}

void DragScene3::press_rules() {
    if (!is_chosen_bottle()) {
        return;
    }
    keyed::pause(object());
    set_sort_order(kHeldOrder);
    set_arrow(*this, "Arrow2", 0);
    set_machine_arrow(1);
    if (GameObject* click = find("ClickSound")) {
        if (auto* source = click->get<AudioSource>()) {
            source->play();
        }
    }
}

void DragScene3::release_rules() {
    if (!is_chosen_bottle()) {
        return;
    }
    // Reaching here means no machine took the bottle: back to its waiting place at once.
    keyed::resume(object());
    set_sort_order(sortOrder);
    object().set_position(pos);
    set_arrow(*this, "Arrow2", 1);
    set_machine_arrow(0);
}

GLOOP_REGISTER_COMPONENT(DragScene3)

} // namespace gloop
