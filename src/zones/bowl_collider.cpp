#include "zones/bowl_collider.hpp"

#include "input/drag_scene2.hpp"
#include "platform/box_collider.hpp"
#include "platform/engine.hpp"
#include "platform/sprite.hpp"
#include "platform/tween.hpp"
#include "scenes/scene2.hpp"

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

scene2* controller_of(const Component& from) {
    GameObject* o = from.find("scene2");
    if (!o) {
        return nullptr;
    }
    auto* controller = o->get<scene2>();
    if (!controller) {
        from.log("scene object \"scene2\" has no scene2 controller");
    }
    return controller;
}
} // namespace

void BowlCollider::on_trigger_enter(BoxCollider& other) {
    if (object().name() != kZoneName) {
        return;
    }
    GameObject& bottle = other.object();
    if (bottle.tag() != kBottleTag) {
        return;
    }
    log(" Collide Bottle is =" + bottle.name());
    if (scene2* controller = controller_of(*this)) {
        controller->SoundPlay();
        controller->ParticlePlay();
    }
    // Untagged and without a collider, the bottle can neither be grabbed nor poured twice.
    bottle.set_tag("Untagged");
    other.set_enabled(false);
    bottle.remove<DragScene2>();
    if (GameObject* arrow = find("Arrow2")) {
        if (auto* sprite = arrow->get<Sprite>()) {
            sprite->color = {1, 1, 1, 0};
        }
    }
    // The zone's own local position doubles as the bottle's snap point and as the world base of
    // the pour position; the scene is laid out with the zone at the root, where the two agree.
    const Vec3 point = object().local_position();
    bottle.set_local_position(point);
    Component* self = this;
    const ObjectRef bottle_ref = bottle.ref();
    tween::move(bottle, point + kPourOffset, kLiftSeconds)
        .delay(kLiftDelay)
        .on_complete(*this, [self, bottle_ref] {
            GameObject* b = self->engine().get(bottle_ref);
            if (!b) {
                return;
            }
            tween::rotate(*b, kTipped, kTipSeconds).on_complete(*self, [self] {
                if (scene2* controller = controller_of(*self)) {
                    controller->BowlLayerScaleUp();
                }
            });
        });
}

GLOOP_REGISTER_COMPONENT(BowlCollider)

} // namespace gloop
