#include "zones/belt_collider.hpp"

#include "input/drag_scene1.hpp"
#include "platform/box_collider.hpp"
#include "platform/engine.hpp"
#include "platform/particle_effect.hpp"
#include "platform/sprite.hpp"
#include "platform/tween.hpp"
#include "scenes/scene1.hpp"
#include "shell/game_manager.hpp"

namespace gloop {

namespace {
constexpr std::string_view kZoneName = "BeltCollider";
constexpr std::string_view kPickTag = "PickItems";
// The item is set on the belt here (local to its parent; the items are root objects) ...
constexpr Vec3 kSnap{0, -2.15f, 0};
// ... and rides to here, world units, starting a moment after it was set down.
constexpr Vec3 kRideEnd{8, -2.15f, 0};
constexpr float kRideSeconds = 2.5f;
constexpr float kRideDelay = 0.2f;
} // namespace

void BeltCollider::on_trigger_enter(BoxCollider& other) {
    if (object().name() != kZoneName) {
        return;
    }
    GameObject& item = other.object();
    if (item.tag() != kPickTag) {
        return;
    }
    log(" Collide Item is =" + item.name());
    GameManager::Instance().PickCounter += 1;
    // Untagged and without a collider, the item can neither be grabbed nor counted again.
    item.set_tag("Untagged");
    other.set_enabled(false);
    item.remove<DragScene1>();
    if (GameObject* arrow = find("Arrow")) {
        if (auto* sprite = arrow->get<Sprite>()) {
            sprite->color = {1, 1, 1, 0};
        }
    }
    item.set_local_position(kSnap);
    tween::move(item, kRideEnd, kRideSeconds).delay(kRideDelay);
    if (GameObject* controller_object = find("scene1")) {
        if (auto* controller = controller_object->get<scene1>()) {
            controller->SoundPlay();
            controller->ParticlePlay();
        } else {
            log("scene object \"scene1\" has no scene1 controller to cheer");
        }
    }
    if (GameObject* burst = find("TaskP1")) {
        if (auto* effect = burst->get<ParticleEffect>()) {
            effect->play();
        }
    }
}

GLOOP_REGISTER_COMPONENT(BeltCollider)

} // namespace gloop
