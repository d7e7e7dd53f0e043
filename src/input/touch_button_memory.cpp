/*
 * Watches the touch buttons from frame to frame and deals with presses on those that are moving
 * but not yet live. Each update delivers remembered taps first, then compares positions with the
 * last frame, and then sorts the new presses into taps to remember and wiggles. That order
 * matters: catch_presses relies on the movement flags just computed, and a tap caught in one frame
 * is delivered in a later one at the earliest. The per-control maps share one key, made from the
 * object's id.
 */
#include "input/touch_button_memory.hpp"

#include "input/touch_button.hpp"
#include "platform/core/input.hpp"
#include "platform/media/camera.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"

#include <algorithm>

namespace gloop {

namespace {
constexpr std::string_view kWayOn = "NextButton";
// Closer than this (world units) is the same place: a control at rest.
constexpr float kStill = 1e-5f;

std::uint64_t key(ObjectId id) {
    // Generation in the upper 32 bits, index in the lower: generation 2 with index 5 gives
    // 8589934597. An object that reuses an index under a new generation thus does not inherit the
    // old one's position or wiggle time.
    return (static_cast<std::uint64_t>(id.generation) << 32) | id.index;
}

bool live(const TouchButton& button) {
    const BoxCollider* box = button.object().get<BoxCollider>();
    return button.is_active_and_enabled() && box && box->is_active_and_enabled();
}

bool shown(const GameObject& o) {
    const Sprite* sprite = o.get<Sprite>();
    return o.active_in_hierarchy() && sprite && sprite->color.a > 0;
}
} // namespace

void TouchButtonMemory::describe(TypeBuilder<TouchButtonMemory>&) {}

void TouchButtonMemory::update() {
    deliver();
    // Which controls are on their way: they moved since the last frame and are not live.
    for (Component* c : engine().components_of(type_of<TouchButton>())) {
        if (c->is_destroyed()) {
            continue;
        }
        const GameObject& o = c->object();
        const Vec3 at = o.position();
        const auto [it, fresh] = last_at_.try_emplace(key(o.id()), at);
        // A control seen for the first time has no earlier position to compare with, so it counts
        // as at rest until the next frame.
        moving_[key(o.id())] = !fresh && distance(it->second, at) > kStill;
        it->second = at;
    }
    // Held still (the pause panel, an ad, the window away), nothing is on its way.
    if (!engine().paused()) {
        catch_presses();
    }
}

void TouchButtonMemory::deliver() {
    // The test also does the delivering. An entry goes when its object or button is gone or its
    // tap has been given; one that is not live yet stays for a later frame.
    std::erase_if(remembered_, [&](ObjectRef ref) {
        GameObject* o = get(ref);
        TouchButton* button = o ? o->get<TouchButton>() : nullptr;
        if (!button) {
            return true;
        }
        if (!live(*button)) {
            return false;
        }
        button->answer_remembered_tap();
        return true;
    });
}

void TouchButtonMemory::catch_presses() {
    const PointerState& p = engine().pointer();
    std::vector<Vec2> presses;
    if (p.mouse_went_down) {
        presses.push_back(p.mouse_position);
    }
    if (p.multi_touch) {
        for (const Touch& t : p.touches) {
            if (t.phase == TouchPhase::Began) {
                presses.push_back(t.position);
            }
        }
    }
    for (const Vec2 at : presses) {
        TouchButton* button = arriving_under(at);
        if (!button) {
            continue;
        }
        const ObjectRef ref = button->object().ref();
        if (button->TouchUp == kWayOn || button->TouchDown == kWayOn) {
            // The same control may be pressed repeatedly, or by mouse and touch in one frame; it
            // is still listed once and gets one tap.
            if (std::find(remembered_.begin(), remembered_.end(), ref) == remembered_.end()) {
                remembered_.push_back(ref);
            }
        } else {
            wiggle(button->object());
        }
    }
}

TouchButton* TouchButtonMemory::arriving_under(Vec2 screen_point) const {
    const Camera* camera = Camera::main(engine());
    if (!camera) {
        return nullptr;
    }
    Physics& physics = engine().physics();
    const Ray ray = physics.screen_ray(*camera, screen_point);
    const std::optional<RayHit> nearest = physics.raycast_all(ray);
    TouchButton* best = nullptr;
    float best_distance = 0;
    for (Component* c : engine().components_of(type_of<TouchButton>())) {
        auto* button = static_cast<TouchButton*>(c);
        GameObject& o = c->object();
        const BoxCollider* box = o.get<BoxCollider>();
        const auto moving = moving_.find(key(o.id()));
        if (c->is_destroyed() || !box || live(*button) || !shown(o) || moving == moving_.end() ||
            !moving->second) {
            continue;
        }
        // The box is measured directly, since a control that is not live may have its collider
        // disabled.
        const WorldBox w = box->world_box();
        const std::optional<float> d = w.entry_distance(ray.origin, ray.direction);
        // Only a strictly nearer collider takes the press: a hit at distance 5 blocks a control
        // entered at 6, while one at 6 does not. The control's own collider therefore does not
        // block it.
        if (!w.has_area() || !d || (nearest && nearest->distance < *d)) {
            continue;
        }
        if (!best || *d < best_distance) {
            best = button;
            best_distance = *d;
        }
    }
    return best;
}

void TouchButtonMemory::wiggle(GameObject& control) {
    // One wiggle at a time, and none on a control its scene turns with keyed tweens.
    const double now = engine().clock().time;
    auto [it, fresh] = wiggled_at_.try_emplace(key(control.id()), now);
    // Four swings of 0.07 seconds make 0.28, the length of the whole wiggle: 0.07 out, 0.14 across
    // and 0.07 back. Starting sooner would take a tilted angle as the rest position.
    if ((!fresh && now - it->second < 4 * kWiggleSwing) || keyed::count(control) > 0) {
        return;
    }
    it->second = now;
    const Vec3 rest = control.local_euler();
    // The callbacks hold a reference and look the object up again, because the control may be
    // destroyed between swings.
    const ObjectRef ref = control.ref();
    tween::local_rotate(control, rest + Vec3{0, 0, kWiggleDegrees}, kWiggleSwing)
        .on_complete(*this, [this, ref, rest] {
            if (GameObject* o = get(ref)) {
                // From +9 to -9 degrees is twice the first swing, so doubling the time keeps the
                // speed even.
                tween::local_rotate(*o, rest - Vec3{0, 0, kWiggleDegrees}, 2 * kWiggleSwing)
                    .on_complete(*this, [this, ref, rest] {
                        if (GameObject* again = get(ref)) {
                            tween::local_rotate(*again, rest, kWiggleSwing);
                        }
                    });
            }
        });
}

GLOOP_REGISTER_COMPONENT(TouchButtonMemory)

} // namespace gloop
