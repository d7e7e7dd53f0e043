#include "zones/machine_zone.hpp"

#include "input/drag.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
#include "shell/game_manager.hpp"

#include <string>

namespace gloop {

namespace {
// From the zone's point to where the bottle tips (world units): to the right, so that once tipped
// its neck is over the funnel.
constexpr float kPourOffsetX = 1.25f;
constexpr float kMoveSeconds = 1.0f;
constexpr float kMoveDelay = 0.2f;
constexpr Vec3 kTipped{0, 0, 90}; // Euler degrees: the neck to the left
constexpr float kTipSeconds = 1.0f;
} // namespace

void MachineZone::on_trigger_enter(BoxCollider& other) {
    // Only the chosen colour's bottle; it keeps its tag, for it is dragged again to the second
    // machine.
    const std::string chosen =
        "Bottle" + std::to_string(GameManager::Instance(engine()).ColorSelect);
    GameObject* taken = take_over(
        other, {.zone_name = zone_name_, .arrow = "Arrow2", .item_name = chosen, .keep_tag = true});
    if (!taken) {
        return;
    }
    GameObject& bottle = *taken;
    log(" Collide with Machine Bottle is =" + bottle.name());
    tell_controller(kSoundPlay);
    tell_controller(kParticlePlay);
    set_arrow_alpha(*this, machine_arrow_, 0);
    // The zone's local position doubles as the bottle's snap point and as the world base of the
    // pour position; the scene keeps the zones at the root, where the two agree.
    const Vec3 point = object().local_position();
    bottle.set_local_position(point);
    start_routine(tip(bottle, point));
}

Routine MachineZone::tip(GameObject& bottle, Vec3 point) {
    co_await tween::move(bottle, {point.x + kPourOffsetX, point.y, point.z}, kMoveSeconds)
        .delay(kMoveDelay);
    co_await tween::rotate(bottle, kTipped, kTipSeconds);
    tell_controller(kColorAddition1);
}

} // namespace gloop
