#include "input/drag_scene2.hpp"

#include "platform/audio_source.hpp"
#include "platform/engine.hpp"
#include "platform/sprite.hpp"
#include "platform/tween.hpp"

namespace gloop {

namespace {
constexpr std::string_view kBottleTag = "Bottle";
// Above the bowl, the belt and everything else while it is held.
constexpr int kHeldOrder = 100;

void set_bowl_arrow(const Component& from, float alpha) {
    if (GameObject* arrow = from.find("Arrow2")) {
        if (auto* sprite = arrow->get<Sprite>()) {
            sprite->color = {1, 1, 1, alpha};
        }
    }
}
} // namespace

void DragScene2::press_rules() {
    if (object().tag() != kBottleTag) {
        return;
    }
    // The pulse would make the bottle swell under the finger.
    keyed::pause(object());
    set_sort_order(kHeldOrder);
    set_bowl_arrow(*this, 1);
    if (GameObject* click = find("ClickSound")) {
        if (auto* source = click->get<AudioSource>()) {
            source->play();
        }
    }
}

void DragScene2::release_rules() {
    if (object().tag() != kBottleTag) {
        return;
    }
    // Reaching here means the bowl did not take the bottle: back onto the belt at once.
    keyed::resume(object());
    set_sort_order(sortOrder);
    object().set_position(pos);
    set_bowl_arrow(*this, 0);
}

GLOOP_REGISTER_COMPONENT(DragScene2)

} // namespace gloop
