#include "zones/machine_zone.hpp"

#include "input/drag_scene3.hpp"
#include "platform/box_collider.hpp"
#include "platform/engine.hpp"
#include "platform/sprite.hpp"
#include "platform/tween.hpp"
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
constexpr std::string_view kController = "scene3";

void hide(const Component& from, std::string_view name) {
    if (GameObject* arrow = from.find(name)) {
        if (auto* sprite = arrow->get<Sprite>()) {
            sprite->color = {1, 1, 1, 0};
        }
    }
}

void tell_controller(const Component& from, std::string_view op) {
    if (GameObject* o = from.find(kController)) {
        from.engine().send_message(*o, op);
    }
}
} // namespace

void MachineZone::on_trigger_enter(BoxCollider& other) {
    if (object().name() != zone_name_) {
        return;
    }
    GameObject& bottle = other.object();
    if (bottle.name() != "Bottle" + std::to_string(GameManager::Instance().ColorSelect)) {
        return;
    }
    log(" Collide with Machine Bottle is =" + bottle.name());
    tell_controller(*this, "SoundPlay");
    tell_controller(*this, "ParticlePlay");
    // Without its collider and drag the bottle can neither be grabbed nor enter a zone again.
    other.set_enabled(false);
    bottle.remove<DragScene3>();
    hide(*this, "Arrow2");
    hide(*this, machine_arrow_);
    // The zone's local position doubles as the bottle's snap point and as the world base of the
    // pour position; the scene keeps the zones at the root, where the two agree.
    const Vec3 point = object().local_position();
    bottle.set_local_position(point);
    Component* self = this;
    const ObjectRef bottle_ref = bottle.ref();
    tween::move(bottle, {point.x + kPourOffsetX, point.y, point.z}, kMoveSeconds)
        .delay(kMoveDelay)
        .on_complete(*this, [self, bottle_ref] {
            GameObject* b = self->engine().get(bottle_ref);
            if (!b) {
                return;
            }
            tween::rotate(*b, kTipped, kTipSeconds).on_complete(*self, [self] {
                tell_controller(*self, "ColorAddition1");
            });
        });
}

} // namespace gloop
