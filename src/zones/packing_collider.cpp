#include "zones/packing_collider.hpp"

#include "input/drag.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
#include "shell/game_manager.hpp"

#include <string>

namespace gloop {

namespace {
constexpr std::string_view kZoneName = "PackingCollider";
// The bottle is set down this far above the zone's point (world units) ...
constexpr float kDropHeight = 1.5f;
// ... and moved into its slot, where it takes box size.
constexpr float kSeatSeconds = 1.0f;
constexpr float kSeatDelay = 0.2f;
constexpr Vec3 kPackedScale{0.3f, 0.3f, 0.3f};

struct Published {
    ComponentId controller;
};

void set_order(GameObject& o, int order) {
    if (auto* sprite = o.get<Sprite>()) {
        sprite->order = order;
    }
}
} // namespace

ComponentId& PackingTarget::InstanceScene7(Engine& engine) {
    return engine.session<Published>().controller;
}

PackingTarget* PackingTarget::live(Engine& engine) {
    return dynamic_cast<PackingTarget*>(engine.get(InstanceScene7(engine)));
}

void PackingCollider::describe(TypeBuilder<PackingCollider>& t) {
    describe_zone(t, "scene7", {kSoundPlay, kParticlePlay, kBottlesIn});
    t.ref("Arrow1", &PackingCollider::Arrow1);
    t.ref("Arrow2", &PackingCollider::Arrow2);
}

void PackingCollider::on_trigger_enter(BoxCollider& other) {
    if (object().name() != kZoneName) {
        return;
    }
    GameObject& bottle = other.object();
    const GameManager& session = GameManager::Instance(engine());
    const int k = session.Counter;
    if (bottle.name() != "Bottle" + std::to_string(k)) {
        return;
    }
    log(" Collide with Packing Box the  Bottle is =" + bottle.name());
    // The slot is looked up before anything changes: without one the bottle stays the player's.
    PackingTarget* target = PackingTarget::live(engine());
    GameObject* slot = target ? target->bottle_slot(k) : nullptr;
    if (!slot) {
        log("no slot inside the box for " + bottle.name());
        return;
    }
    other.set_enabled(false);
    remove_drag(bottle);
    // Back from the top layer to its resting one, the cap still above it.
    set_order(bottle, session.DragSortOrder);
    if (GameObject* cap = bottle.child(0)) {
        set_order(*cap, session.DragSortOrder + 1);
    }
    set_alpha(get(Arrow1), 0);
    set_alpha(get(Arrow2), 0);
    // Local positions serve as world targets: the box, its slots and the bottles are root objects.
    const Vec3 point = object().local_position();
    bottle.set_local_position({point.x, point.y + kDropHeight, point.z});
    start_routine(seat(bottle, slot->local_position()));
}

Routine PackingCollider::seat(GameObject& bottle, Vec3 slot) {
    co_await tween::move(bottle, slot, kSeatSeconds).delay(kSeatDelay);
    bottle.set_local_scale(kPackedScale);
    tell_controller(kSoundPlay);
    tell_controller(kParticlePlay);
    tell_controller(kBottlesIn);
}

GLOOP_REGISTER_COMPONENT(PackingCollider)

} // namespace gloop
