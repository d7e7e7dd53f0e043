#include "zones/bowl_collider.hpp"

#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"

namespace gloop {

namespace {
constexpr std::string_view kZoneName = "BowlCollider";
constexpr std::string_view kBottleTag = "Bottle";
// Where the bottle hovers to pour, from the zone's point (world units): up and to the left, so
// that once tipped its neck is over the bowl.
constexpr Vec3 kPourOffset{-2.25f, 1.0f, 0};
constexpr float kLiftSeconds = 1.0f;
constexpr float kLiftDelay = 0.2f;
constexpr Vec3 kTipped{0, 0, -80}; // Euler degrees
constexpr float kTipSeconds = 1.0f;

} // namespace

void BowlCollider::on_trigger_enter(BoxCollider& other) {
    GameObject* bottle = take_over(other, {kZoneName, kBottleTag, "Arrow2"});
    if (!bottle) {
        return;
    }
    log(" Collide Bottle is =" + bottle->name());
    tell_controller(kSoundPlay);
    tell_controller(kParticlePlay);
    // The zone's own local position doubles as the bottle's snap point and as the world base of
    // the pour position; the scene is laid out with the zone at the root, where the two agree.
    const Vec3 point = object().local_position();
    bottle->set_local_position(point);
    start_routine(tip(*bottle, point));
}

Routine BowlCollider::tip(GameObject& bottle, Vec3 point) {
    co_await tween::move(bottle, point + kPourOffset, kLiftSeconds).delay(kLiftDelay);
    co_await tween::rotate(bottle, kTipped, kTipSeconds);
    tell_controller(kBowlLayerScaleUp);
}

GLOOP_REGISTER_COMPONENT(BowlCollider)

} // namespace gloop
