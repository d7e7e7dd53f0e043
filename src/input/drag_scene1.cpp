#include "input/drag_scene1.hpp"

#include "platform/audio_source.hpp"
#include "platform/engine.hpp"
#include "platform/sprite.hpp"
#include "platform/tween.hpp"

namespace gloop {

namespace {
constexpr std::string_view kPickTag = "PickItems";
// Above every resting item and the pop-up while it is held.
constexpr int kHeldOrder = 100;
// Where the hint arrow points while an item is held: just above the belt (world units).
constexpr float kBeltArrowX = 0.0f;
constexpr float kBeltArrowY = -1.75f;
} // namespace

void DragScene1::press_rules() {
    if (object().tag() != kPickTag) {
        return;
    }
    // The idle wobble or squeeze holds still while the child carries the item.
    keyed::pause(object());
    set_sort_order(kHeldOrder);
    downArrow(kBeltArrowX, kBeltArrowY);
    if (GameObject* click = find("ClickSound")) {
        if (auto* source = click->get<AudioSource>()) {
            source->play();
        }
    }
}

void DragScene1::release_rules() {
    if (object().tag() != kPickTag) {
        return;
    }
    // Reaching here means the belt did not take the item: back to the shelf at once.
    keyed::resume(object());
    set_sort_order(sortOrder);
    object().set_position(pos);
    if (GameObject* arrow = find("Arrow")) {
        if (auto* sprite = arrow->get<Sprite>()) {
            sprite->color = {1, 1, 1, 0};
        }
    }
}

GLOOP_REGISTER_COMPONENT(DragScene1)

} // namespace gloop
