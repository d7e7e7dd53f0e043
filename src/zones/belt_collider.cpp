#include "zones/belt_collider.hpp"

#include "platform/media/particle_effect.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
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
    GameObject* item = take_over(other, {kZoneName, kPickTag, "Arrow"});
    if (!item) {
        return;
    }
    log(" Collide Item is =" + item->name());
    GameManager::Instance(engine()).PickCounter += 1;
    item->set_local_position(kSnap);
    tween::move(*item, kRideEnd, kRideSeconds).delay(kRideDelay);
    tell_controller(kSoundPlay);
    tell_controller(kParticlePlay);
    if (GameObject* burst = get(TaskP1)) {
        if (auto* effect = burst->get<ParticleEffect>()) {
            effect->play();
        }
    }
}

GLOOP_REGISTER_COMPONENT(BeltCollider)

} // namespace gloop
