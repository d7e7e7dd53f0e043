#include "platform/physics/physics.hpp"

#include "platform/media/camera.hpp"
#include "platform/media/sprite.hpp"
#include "platform/world/engine.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace gloop {

namespace {

struct PlacedCollider {
    BoxCollider* collider;
    WorldBox box;
};

// Axis-aligned bounds of many boxes, one array per edge, for a tight first pass.
struct Bounds {
    std::vector<float> min_x, max_x, min_y, max_y;
    void clear() {
        min_x.clear();
        max_x.clear();
        min_y.clear();
        max_y.clear();
    }
    void push(const WorldBox& b) {
        min_x.push_back(b.min.x);
        max_x.push_back(b.max.x);
        min_y.push_back(b.min.y);
        max_y.push_back(b.max.y);
    }
};

// A trigger and a collider overlapping it; run-wide serials make the pair unique.
struct Contact {
    ComponentId trigger;
    ComponentId other;
    friend bool operator<(const Contact& a, const Contact& b) {
        return a.trigger.serial != b.trigger.serial ? a.trigger.serial < b.trigger.serial
                                                    : a.other.serial < b.other.serial;
    }
};

enum class PointerCall { Down, Drag, Up };

int sprite_order(const BoxCollider& c) {
    const Sprite* s = c.get<Sprite>();
    return s ? s->order : 0;
}

// Hits whose distances differ by less than this (world units) are equally near.
constexpr float kTieDistance = 1e-5f;

} // namespace

struct Physics::State {
    // The pointer that went down on a collider, while it stays down.
    struct Held {
        bool mouse = false;
        int finger = 0;
        ObjectId object;
        std::uint64_t holds_begun = 0; // the engine's count when the press began
    };
    std::optional<Held> held;
    Vec2 position;                    // of the followed pointer, screen pixels
    std::uint64_t followed_frame = 0; // the frame in which `position` was last followed

    std::vector<Contact> contacts; // overlapping at the end of the last trigger phase, sorted

    // Scratch space, kept to spare allocations every frame.
    std::vector<PlacedCollider> triggers;
    std::vector<PlacedCollider> others;
    Bounds bounds;                   // of `others`, by index
    std::vector<std::uint32_t> near; // whether others[i] is within a trigger's bounds
    std::vector<Contact> now;
    std::vector<Contact> fresh;
    std::vector<Contact> undelivered;
    std::vector<ComponentId> receivers;
};

Physics::Physics(Engine& engine) : engine_(engine), state_(std::make_unique<State>()) {}
Physics::~Physics() = default;

Physics& Engine::physics() {
    if (Physics* made = find_subsystem<Physics>(Subsystem::Physics)) {
        return *made;
    }
    Physics& p = make_subsystem<Physics>(Subsystem::Physics);
    set_phase(Phase::Pointer, Subsystem::Physics, [&p] { p.pointer_phase(); });
    set_phase(Phase::Triggers, Subsystem::Physics, [&p] { p.trigger_phase(); });
    set_phase(Phase::SceneUnload, Subsystem::Physics, [&p] { p.on_scene_unloaded(); });
    return p;
}

Ray Physics::screen_ray(const Camera& camera, Vec2 p) const {
    return {camera.screen_to_world(p, engine_.backend().screen_size(), 0), {0, 0, 1}};
}

std::optional<RayHit> Physics::raycast(const BoxCollider& collider, const Ray& ray,
                                       float max_distance) const {
    if (!collider.is_active_and_enabled()) {
        return std::nullopt;
    }
    const std::optional<float> d = collider.world_box().entry_distance(ray.origin, ray.direction);
    if (!d || !(*d < max_distance)) {
        return std::nullopt;
    }
    return RayHit{const_cast<BoxCollider*>(&collider), *d};
}

std::optional<RayHit> Physics::raycast_all(const Ray& ray, float max_distance) const {
    std::optional<RayHit> best;
    int best_order = 0;
    for (Component* c : engine_.components_of(type_of<BoxCollider>())) {
        if (!c->is_active_and_enabled()) {
            continue;
        }
        auto* collider = static_cast<BoxCollider*>(c);
        const std::optional<float> d =
            collider->world_box().entry_distance(ray.origin, ray.direction);
        if (!d || !(*d < max_distance)) {
            continue;
        }
        if (best && *d > best->distance - kTieDistance) {
            if (*d > best->distance + kTieDistance) {
                continue;
            }
            // A tie: later colliders in the list were made later, so they win equal orders.
            const int order = sprite_order(*collider);
            if (order < best_order) {
                continue;
            }
            best = RayHit{collider, *d};
            best_order = order;
            continue;
        }
        best = RayHit{collider, *d};
        best_order = sprite_order(*collider);
    }
    return best;
}

bool Physics::press_reaches(const BoxCollider& collider, const Ray& ray) const {
    const std::optional<RayHit> front = raycast_all(ray);
    return front && front->collider == &collider;
}

Vec2 Physics::pointer_position() const {
    const State& s = *state_;
    if (s.held || s.followed_frame == engine_.clock().frame) {
        return s.position;
    }
    const PointerState& p = engine_.pointer();
    if (p.multi_touch && !p.touches.empty()) {
        return p.touches.front().position;
    }
    return p.mouse_position;
}

ObjectId Physics::pressed_object() const {
    return state_->held ? state_->held->object : ObjectId{};
}

namespace {

// Calls every enabled component of `object`, as it is when the call begins; a component that a
// callback removes, disables or deactivates is skipped from then on.
void call_components(Engine& engine, GameObject& object, PointerCall call,
                     std::vector<ComponentId>& receivers) {
    receivers.clear();
    for (const auto& c : object.components()) {
        receivers.push_back(c->id());
    }
    for (const ComponentId id : receivers) {
        Component* c = engine.get(id);
        if (!c || !c->is_active_and_enabled()) {
            continue;
        }
        switch (call) {
        case PointerCall::Down:
            c->on_pointer_down();
            break;
        case PointerCall::Drag:
            c->on_pointer_drag();
            break;
        case PointerCall::Up:
            c->on_pointer_up();
            break;
        }
    }
}

} // namespace

void Physics::pointer_phase() {
    State& s = *state_;
    const PointerState& p = engine_.pointer();
    const std::uint64_t frame = engine_.clock().frame;

    if (s.held && s.held->holds_begun != engine_.holds_begun()) {
        // The game began to hold still under this press: it lets go where it was, and the finger
        // drives nothing more until it presses again.
        GameObject* object = engine_.get(s.held->object);
        s.held.reset();
        s.followed_frame = frame;
        if (object && object->active_in_hierarchy()) {
            call_components(engine_, *object, PointerCall::Up, s.receivers);
        }
    }
    if (s.held) {
        bool down = false;
        if (s.held->mouse) {
            down = p.mouse_held;
            s.position = p.mouse_position;
        } else {
            // A finger that is no longer listed has lifted where it was last seen.
            for (const Touch& t : p.touches) {
                if (t.finger_id == s.held->finger) {
                    down = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled;
                    s.position = t.position;
                    break;
                }
            }
        }
        s.followed_frame = frame;
        GameObject* object = engine_.get(s.held->object);
        if (!object || !object->active_in_hierarchy()) {
            s.held.reset();
        } else if (down) {
            call_components(engine_, *object, PointerCall::Drag, s.receivers);
        } else {
            s.held.reset();
            call_components(engine_, *object, PointerCall::Up, s.receivers);
        }
        if (s.held) {
            return;
        }
    }

    // A new press: the first touch that began, else the mouse going down.
    std::optional<State::Held> pressing;
    Vec2 at;
    if (p.multi_touch) {
        for (const Touch& t : p.touches) {
            if (t.phase == TouchPhase::Began) {
                pressing = State::Held{false, t.finger_id, {}, engine_.holds_begun()};
                at = t.position;
                break;
            }
        }
    }
    if (!pressing && p.mouse_went_down) {
        pressing = State::Held{true, -1, {}, engine_.holds_begun()};
        at = p.mouse_position;
    }
    if (!pressing) {
        return;
    }
    const Camera* camera = Camera::main(engine_);
    if (!camera) {
        return;
    }
    const std::optional<RayHit> hit = raycast_all(screen_ray(*camera, at));
    if (!hit) {
        return;
    }
    GameObject& object = hit->collider->object();
    pressing->object = object.id();
    s.held = pressing;
    s.position = at;
    s.followed_frame = frame;
    if (engine_.trace().enabled()) {
        engine_.trace_event("press", {{"object", object.name()}});
    }
    call_components(engine_, object, PointerCall::Down, s.receivers);
    // A click that went down and up within one frame is released at once.
    if (s.held && s.held->mouse && !p.mouse_held) {
        s.held.reset();
        if (object.active_in_hierarchy() && !object.is_destroyed()) {
            call_components(engine_, object, PointerCall::Up, s.receivers);
        }
    }
}

void Physics::trigger_phase() {
    State& s = *state_;
    s.triggers.clear();
    s.others.clear();
    s.bounds.clear();
    // Every box once per phase, from where things stand after this frame's motion.
    for (Component* c : engine_.components_of(type_of<BoxCollider>())) {
        if (!c->is_active_and_enabled()) {
            continue;
        }
        auto* collider = static_cast<BoxCollider*>(c);
        const WorldBox box = collider->world_box();
        if (collider->is_trigger) {
            s.triggers.push_back({collider, box});
        } else {
            s.others.push_back({collider, box});
            s.bounds.push(box);
        }
    }

    s.now.clear();
    const std::size_t n = s.others.size();
    s.near.resize(n);
    const float* min_x = s.bounds.min_x.data();
    const float* max_x = s.bounds.max_x.data();
    const float* min_y = s.bounds.min_y.data();
    const float* max_y = s.bounds.max_y.data();
    std::uint32_t* near = s.near.data();
    for (const PlacedCollider& t : s.triggers) {
        // Bounds first, in a loop the compiler can vectorise (the flags are not floats, so they
        // cannot alias the bounds); the exact test only for the few boxes that pass.
        const float lo_x = t.box.min.x, hi_x = t.box.max.x;
        const float lo_y = t.box.min.y, hi_y = t.box.max.y;
        std::uint32_t any = 0;
        for (std::size_t i = 0; i < n; ++i) {
            near[i] = static_cast<std::uint32_t>((min_x[i] <= hi_x) & (max_x[i] >= lo_x) &
                                                 (min_y[i] <= hi_y) & (max_y[i] >= lo_y));
            any |= near[i];
        }
        if (!any) {
            continue;
        }
        const GameObject* zone = &t.collider->object();
        for (std::size_t i = 0; i < n; ++i) {
            if (!near[i]) {
                continue;
            }
            const PlacedCollider& o = s.others[i];
            // Boxes of one object move together; they never enter each other.
            if (&o.collider->object() != zone && t.box.overlaps(o.box)) {
                s.now.push_back({t.collider->id(), o.collider->id()});
            }
        }
    }
    std::sort(s.now.begin(), s.now.end());
    s.fresh.clear();
    std::set_difference(s.now.begin(), s.now.end(), s.contacts.begin(), s.contacts.end(),
                        std::back_inserter(s.fresh));
    s.contacts.swap(s.now);
    if (s.fresh.empty()) {
        return;
    }

    // Entries run game code, which may move, switch off, remove or destroy anything: each entry
    // looks its colliders up again, and one that can no longer be delivered is forgotten, so
    // that the pair enters afresh when it next overlaps.
    s.undelivered.clear();
    for (const Contact& contact : s.fresh) {
        auto* trigger = static_cast<BoxCollider*>(engine_.get(contact.trigger));
        auto* other = static_cast<BoxCollider*>(engine_.get(contact.other));
        if (!trigger || !other || !trigger->is_active_and_enabled() ||
            !other->is_active_and_enabled()) {
            s.undelivered.push_back(contact);
            continue;
        }
        GameObject& zone = trigger->object();
        if (engine_.trace().enabled()) {
            engine_.trace_event("trigger",
                                {{"zone", zone.name()}, {"other", other->object().name()}});
        }
        s.receivers.clear();
        for (const auto& c : zone.components()) {
            s.receivers.push_back(c->id());
        }
        for (const ComponentId id : s.receivers) {
            Component* c = engine_.get(id);
            if (!engine_.get(contact.other)) {
                break; // the entering collider was removed by an earlier receiver
            }
            if (c && c->is_active_and_enabled()) {
                c->on_trigger_enter(*other);
            }
        }
    }
    if (!s.undelivered.empty()) {
        std::erase_if(s.contacts, [&](const Contact& c) {
            return std::binary_search(s.undelivered.begin(), s.undelivered.end(), c);
        });
    }
}

void Physics::on_scene_unloaded() {
    state_->held.reset();
    state_->contacts.clear();
}

} // namespace gloop
