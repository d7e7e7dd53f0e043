#include "zones/bus_collider.hpp"

#include "input/drag.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/scene_file.hpp"

namespace gloop {

namespace {
constexpr std::string_view kZoneName = "BusCollider";
constexpr std::string_view kBox = "PackBox";
// The child of the bus that marks the doorway, and how far right of it the box is set (world
// units: the box is a root object, so its local position is its world position).
constexpr std::size_t kDoorwayChild = 4;
constexpr float kDoorwayShift = 2.0f;
constexpr float kShrinkSeconds = 1.5f;

// The bus (the zone's parent) must have a doorway child, another object than the zone itself.
std::vector<SceneProblem> check_doorway(const SceneDesc& scene, int object, const ComponentDesc&) {
    const int parent = scene.objects[static_cast<std::size_t>(object)].parent;
    int doorway = -1;
    std::size_t seen = 0;
    for (std::size_t i = 0; parent >= 0 && i < scene.objects.size() && doorway < 0; ++i) {
        if (scene.objects[i].parent == parent && seen++ == kDoorwayChild) {
            doorway = static_cast<int>(i);
        }
    }
    if (doorway < 0 || doorway == object) {
        return {{"", "its parent's child " + std::to_string(kDoorwayChild) +
                         " must mark the doorway, and be another object than the zone"}};
    }
    return {};
}
} // namespace

void BusCollider::describe(TypeBuilder<BusCollider>& t) {
    describe_zone(t, "scene7", {kSoundPlay, kParticlePlay, kDoorClose});
    t.ref("Arrow2", &BusCollider::Arrow2);
    t.ref("Arrow3", &BusCollider::Arrow3);
    t.scene_check(check_doorway);
}

void BusCollider::on_trigger_enter(BoxCollider& other) {
    if (object().name() != kZoneName) {
        return;
    }
    GameObject& box = other.object();
    if (box.name() != kBox) {
        return;
    }
    log(" Collide with Bus the  Box is =" + box.name());
    tell_controller(kSoundPlay);
    tell_controller(kParticlePlay);
    other.set_enabled(false);
    remove_drag(box);
    set_alpha(get(Arrow3), 0);
    set_alpha(get(Arrow2), 0);
    GameObject* doorway = object().parent() ? object().parent()->child(kDoorwayChild) : nullptr;
    if (doorway) {
        const Vec3 d = doorway->local_position();
        box.set_local_position({d.x + kDoorwayShift, d.y, d.z});
    } else {
        log("the bus has no doorway child; the box vanishes where it is");
    }
    start_routine(swallow(box));
}

Routine BusCollider::swallow(GameObject& box) {
    co_await tween::scale(box, {0, 0, 0}, kShrinkSeconds);
    tell_controller(kDoorClose);
}

GLOOP_REGISTER_COMPONENT(BusCollider)

} // namespace gloop
