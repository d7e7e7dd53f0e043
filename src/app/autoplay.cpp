#include "app/autoplay.hpp"

#include "input/drag.hpp"
#include "input/touch_button.hpp"
#include "platform/box_collider.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/sprite.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>
#include <vector>

namespace gloop {

namespace {
// All in seconds of game time.
constexpr double kSettle = 1.2;        // a new scene is watched this long before the first move
constexpr double kTapHold = 0.15;      // longer than a touch button's grow, so the tap completes
constexpr double kAfterTap = 0.6;      // lets the handler's answer start before the next move
constexpr double kRetap = 1.5;         // a control just tapped is left alone this long
constexpr double kAfterTaken = 0.45;   // a zone took the item
constexpr double kAfterRefused = 0.35; // the item went back
constexpr double kDwell = 0.2;         // held still over the zone before letting go
constexpr double kExitWait = 2.5;      // nothing else to do for this long before leaving a scene
constexpr double kStill = 0.5;         // a control must have stood still this long to be left by
constexpr double kRefusalMemory = 6;   // a zone that refused an item is asked again after this
// A carried item's path: its length in world units sets its time, within these bounds.
constexpr double kDragBase = 0.45;
constexpr double kDragPerUnit = 0.07;
constexpr double kDragMin = 0.5;
constexpr double kDragMax = 1.0;
constexpr float kArc = 0.35f; // world units the path bows upwards at its middle
// Objects whose sprites are hint arrows, and controls that leave the scene.
constexpr std::string_view kArrowPrefix = "Arrow";
constexpr std::string_view kExitPrefix = "Next";
// A child playing along never leaves the game or opens an outside page: controls whose message
// quits the app or opens the browser are not tapped.
constexpr std::string_view kNeverTapped[] = {"OnClickQuitButton", "OnClickPrivayButton", "yes",
                                             "rate", "RateUsButton"};

bool leaves_the_game(const TouchButton& button) {
    for (std::string_view op : kNeverTapped) {
        if (button.TouchUp == op || button.TouchDown == op) {
            return true;
        }
    }
    return false;
}

bool visible(const GameObject& object) {
    const Sprite* sprite = object.get<Sprite>();
    return !sprite || sprite->color.a > 0;
}

Vec3 collider_centre(const BoxCollider& box) {
    return box.object().world_matrix().apply(box.center);
}

// The world positions of the hint arrows now shown.
std::vector<Vec3> shown_arrows(const Engine& engine) {
    std::vector<Vec3> out;
    for (const Component* c : engine.components_of(type_of<Sprite>())) {
        const auto* sprite = static_cast<const Sprite*>(c);
        if (sprite->is_active_and_enabled() && sprite->color.a > 0 &&
            sprite->object().name().starts_with(kArrowPrefix)) {
            out.push_back(sprite->object().position());
        }
    }
    return out;
}

// How far a point is from the nearest shown arrow; 0 for all points when none is shown, so that
// the scene's own order decides.
float arrow_distance(const std::vector<Vec3>& arrows, Vec3 p) {
    float best = arrows.empty() ? 0.0f : std::numeric_limits<float>::max();
    for (const Vec3& a : arrows) {
        best = std::min(best, distance(Vec3{a.x, a.y, 0}, Vec3{p.x, p.y, 0}));
    }
    return best;
}
} // namespace

Autoplay::Autoplay(Engine& engine) : engine_(engine) {}

void Autoplay::drive(PointerState& pointer) {
    const double now = engine_.clock().time;
    notice_scene(now);
    PointerState out;
    out.multi_touch = pointer.multi_touch;
    if (action_.phase == Phase::Idle && now >= next_decision_) {
        decide(now);
    }
    if (action_.phase != Phase::Idle) {
        step_action(now, out);
    }
    out.mouse_position = mouse_;
    pointer = out;
}

void Autoplay::notice_scene(double now) {
    const Camera* camera = Camera::main(engine_);
    const ObjectId token = camera ? camera->object().id() : ObjectId{};
    if (token == scene_token_) {
        return;
    }
    scene_token_ = token;
    scene_started_ = now;
    next_decision_ = now;
    idle_since_ = now;
    action_ = {};
    tapped_at_.clear();
    refused_.clear();
    sightings_.clear();
}

void Autoplay::decide(double now) {
    if (now - scene_started_ < kSettle || try_tap(now, false) || try_drag(now)) {
        return;
    }
    if (now - idle_since_ >= kExitWait) {
        try_tap(now, true);
    }
}

bool Autoplay::try_tap(double now, bool exits) {
    const std::vector<Vec3> arrows = shown_arrows(engine_);
    GameObject* best = nullptr;
    Vec2 best_point{};
    float best_score = std::numeric_limits<float>::max();
    for (Component* c : engine_.components_of(type_of<TouchButton>())) {
        auto* button = static_cast<TouchButton*>(c);
        GameObject& object = button->object();
        if (!button->is_active_and_enabled() || button->buttonDown || !visible(object) ||
            leaves_the_game(*button)) {
            continue;
        }
        if (object.name().starts_with(kExitPrefix) != exits) {
            continue;
        }
        const BoxCollider* box = object.get<BoxCollider>();
        if (!box || !box->is_active_and_enabled()) {
            continue;
        }
        if (auto it = tapped_at_.find(key(object.id()));
            it != tapped_at_.end() && now - it->second < kRetap) {
            continue;
        }
        const std::optional<Vec2> point = reachable_point(*box);
        if (!point || (exits && !still_for(object, now, kStill))) {
            continue;
        }
        const float score = arrow_distance(arrows, collider_centre(*box));
        if (score < best_score) {
            best = &object;
            best_point = *point;
            best_score = score;
        }
    }
    if (!best) {
        return false;
    }
    action_ = {.phase = Phase::Tapping, .target = best->id(), .duration = kTapHold};
    mouse_ = best_point;
    tapped_at_[key(best->id())] = now;
    // A tap changes what the zones want.
    refused_.clear();
    return true;
}

bool Autoplay::try_drag(double now) {
    struct Zone {
        ObjectId id;
        Vec3 centre;
    };
    std::vector<Zone> zones;
    const Camera* camera = Camera::main(engine_);
    if (!camera) {
        return false;
    }
    const Vec2 screen = engine_.backend().screen_size();
    const ScreenRect view = camera->viewport(screen);
    for (const Component* c : engine_.components_of(type_of<BoxCollider>())) {
        const auto* box = static_cast<const BoxCollider*>(c);
        if (!box->is_trigger || !box->is_active_and_enabled()) {
            continue;
        }
        const Vec3 centre = collider_centre(*box);
        const Vec2 p = to_screen(centre);
        if (p.x >= view.x && p.x <= view.x + view.w && p.y >= view.y && p.y <= view.y + view.h) {
            zones.push_back({box->object().id(), centre});
        }
    }
    if (zones.empty()) {
        return false;
    }

    struct Item {
        GameObject* object;
        Vec3 centre;
        float score;
    };
    std::vector<Item> items;
    const std::vector<Vec3> arrows = shown_arrows(engine_);
    engine_.for_each_object([&](GameObject& object) {
        const DragFrame* drag = drag_of(object);
        if (!drag || !drag->is_active_and_enabled() || !visible(object)) {
            return;
        }
        const BoxCollider* box = object.get<BoxCollider>();
        if (!box || box->is_trigger || !box->is_active_and_enabled() || !reachable_point(*box)) {
            return;
        }
        const Vec3 centre = collider_centre(*box);
        items.push_back({&object, centre, arrow_distance(arrows, centre)});
    });
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.score < b.score; });

    for (const Item& item : items) {
        for (const Zone& zone : zones) {
            const auto refusal = refused_.find({key(item.object->id()), key(zone.id)});
            if (refusal != refused_.end() && now - refusal->second < kRefusalMemory) {
                continue;
            }
            const double length = distance(item.centre, zone.centre);
            action_ = {.phase = Phase::Dragging,
                       .target = item.object->id(),
                       .zone = zone.id,
                       .from = item.centre,
                       .to = {zone.centre.x, zone.centre.y, item.centre.z},
                       .duration =
                           std::clamp(kDragBase + kDragPerUnit * length, kDragMin, kDragMax)};
            mouse_ = to_screen(item.centre);
            return true;
        }
    }
    return false;
}

void Autoplay::step_action(double now, PointerState& out) {
    if (!action_.pressed) {
        action_.pressed = true;
        action_.started = now;
        out.mouse_went_down = true;
        out.mouse_held = true;
        return;
    }
    const double elapsed = now - action_.started;
    switch (action_.phase) {
    case Phase::Tapping:
        if (elapsed < action_.duration && engine_.get(action_.target)) {
            out.mouse_held = true;
            return;
        }
        out.mouse_went_up = true;
        finish_action(now, kAfterTap);
        return;
    case Phase::Dragging: {
        const GameObject* item = engine_.get(action_.target);
        if (!item || !drag_of(*item)) {
            // The zone took it: let go at once, nothing more to carry.
            out.mouse_went_up = true;
            refused_.clear();
            finish_action(now, kAfterTaken);
            return;
        }
        if (elapsed <= action_.duration + kDwell) {
            const float f = static_cast<float>(std::min(1.0, elapsed / action_.duration));
            const float s = f * f * (3 - 2 * f);
            const float bow = kArc * std::sin(std::numbers::pi_v<float> * f);
            const Vec3 p = lerp(action_.from, action_.to, s) + Vec3{0, bow, 0};
            mouse_ = to_screen(p);
            out.mouse_held = true;
            return;
        }
        // Over the zone and still not taken: this zone does not want it.
        out.mouse_went_up = true;
        refused_[{key(action_.target), key(action_.zone)}] = now;
        finish_action(now, kAfterRefused);
        return;
    }
    case Phase::Idle:
        return;
    }
}

void Autoplay::finish_action(double now, double pause) {
    action_ = {};
    next_decision_ = now + pause;
    idle_since_ = now;
}

std::optional<Vec2> Autoplay::reachable_point(const BoxCollider& box) const {
    const Camera* camera = Camera::main(engine_);
    if (!camera) {
        return std::nullopt;
    }
    const Vec2 p = to_screen(collider_centre(box));
    const ScreenRect view = camera->viewport(engine_.backend().screen_size());
    if (p.x < view.x || p.x > view.x + view.w || p.y < view.y || p.y > view.y + view.h) {
        return std::nullopt;
    }
    // The same test a touch button makes: the press would reach this collider and no other.
    Physics& physics = engine_.physics();
    const Ray ray = physics.screen_ray(*camera, p);
    if (!physics.raycast(box, ray) || !physics.press_reaches(box, ray)) {
        return std::nullopt;
    }
    return p;
}

Vec2 Autoplay::to_screen(Vec3 world) const {
    const Camera* camera = Camera::main(engine_);
    if (!camera) {
        return {};
    }
    const Vec3 s = camera->world_to_screen(world, engine_.backend().screen_size());
    return {s.x, s.y};
}

bool Autoplay::still_for(const GameObject& object, double now, double seconds) {
    const Vec3 p = object.position();
    auto [it, fresh] = sightings_.try_emplace(key(object.id()), Sighting{p, now});
    if (!fresh && distance(it->second.position, p) > 1e-3f) {
        it->second = {p, now};
    }
    return now - it->second.since >= seconds;
}

} // namespace gloop
