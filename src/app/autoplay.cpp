#include "app/autoplay.hpp"

#include "ads/stand_in/stand_in_ads.hpp"
#include "input/drag.hpp"
#include "input/touch_button.hpp"
#include "platform/media/camera.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/world/engine.hpp"
#include "shell/pause_panel.hpp"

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
constexpr double kQuickTap = 0.05;     // the next of a row of equal controls, straight after
constexpr double kRetap = 1.5;         // a control just tapped is left alone this long
constexpr double kAfterTaken = 0.45;   // a zone took the item
constexpr double kAfterRefused = 0.35; // the item went back
constexpr double kDwell = 0.2;         // held still over the zone before letting go
constexpr double kExitWait = 2.5;      // nothing else to do for this long before leaving a scene
constexpr double kStill = 0.5;         // a control must have stood still this long to be left by
constexpr double kRefusalMemory = 6;   // a zone that refused an item is asked again after this
constexpr double kAfterHold = 0.5;     // a held control was let go
constexpr double kLongestHold = 20;    // a hold "until gone" is let go after this at the latest
// A carried item's path: its length in world units sets its time, within these bounds.
constexpr double kDragBase = 0.45;
constexpr double kDragPerUnit = 0.07;
constexpr double kDragMin = 0.5;
constexpr double kDragMax = 1.0;
constexpr float kArc = 0.35f; // world units the path bows upwards at its middle
// Controls whose distances to the arrows differ by less than this are equally good choices.
constexpr float kTie = 0.05f; // world units
// Objects whose sprites are hint arrows, and controls that leave the scene.
constexpr std::string_view kArrowPrefix = "Arrow";
constexpr std::string_view kExitPrefix = "Next";
// A child playing along never leaves the game or opens an outside page: controls whose message
// quits the app, opens the browser or asks for a grown-up are not tapped.
constexpr std::string_view kNeverTapped[] = {
    "OnClickQuitButton", "OnClickPrivayButton", "OnClickContinueButton", "yes", "rate",
    "RateUsButton",      "ParentsButton"};

bool sends(const TouchButton& button, std::string_view op) {
    return button.TouchUp == op || button.TouchDown == op;
}

// The end of the game's controls, which `AutoplayEnd` decides about.
constexpr std::string_view kReplay = "ReplayButton";
constexpr std::string_view kHome = "HomeButton";

// The drive of the last scene as a child plays it: hold Right a while, let go, try Left, hold Right
// again, then hold it until the road has ended and the button slides away (seconds below 0). Each
// step waits for its control to stand still, so a button still sliding in is not pressed.
struct HoldStep {
    std::string_view press; // the control's press message
    double seconds;
};
constexpr HoldStep kDrive[] = {
    {"RightButton", 2.5}, {"LeftButton", 1.0}, {"RightButton", 1.5}, {"RightButton", -1}};

bool visible(const GameObject& object) {
    const Sprite* sprite = object.get<Sprite>();
    return !sprite || sprite->color.a > 0;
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

Vec3 collider_centre(const BoxCollider& box) {
    return box.object().world_matrix().apply(box.center);
}

bool leaves_the_game(const TouchButton& button) {
    return std::any_of(std::begin(kNeverTapped), std::end(kNeverTapped),
                       [&](std::string_view op) { return sends(button, op); });
}

Autoplay::Autoplay(Engine& engine, AutoplayEnd end, int replays)
    : engine_(engine), end_(end), replays_left_(end == AutoplayEnd::Replay ? replays : 0) {}

void Autoplay::drive(PointerState& pointer) {
    if (close_ad(pointer) || close_pause_panel(pointer)) {
        return;
    }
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

bool Autoplay::close_ad(PointerState& pointer) {
    if (!engine_.ad_provider().covering()) {
        return false;
    }
    // Game time stands still under the ad, and so does everything autoplay was doing.
    PointerState out;
    out.multi_touch = pointer.multi_touch;
    out.mouse_position = mouse_;
    // Only the stand-in networks' card says where its close button is; under another network's
    // card autoplay waits.
    const StandInAds* stand_in = stand_in_ads_of(engine_);
    if (const auto close =
            stand_in ? stand_in->close_button(engine_.backend().screen_size()) : std::nullopt) {
        out.mouse_position = {close->x + close->w * 0.5f, close->y + close->h * 0.5f};
        out.mouse_went_down = true;
        out.mouse_held = true;
    }
    pointer = out;
    return true;
}

bool Autoplay::close_pause_panel(PointerState& pointer) {
    const auto* panel = engine_.find_component<PausePanel>();
    const GameObject* resume = panel && panel->is_open() ? panel->resume_button() : nullptr;
    if (!resume) {
        resume_down_ = false;
        return false;
    }
    PointerState out;
    out.multi_touch = pointer.multi_touch;
    out.mouse_position = to_screen(resume->position());
    resume_down_ = !resume_down_;
    out.mouse_went_down = resume_down_;
    out.mouse_held = resume_down_;
    out.mouse_went_up = !resume_down_;
    pointer = out;
    return true;
}

void Autoplay::notice_scene(double now) {
    const Camera* camera = Camera::main(engine_);
    const ObjectId token = camera ? camera->object().id() : ObjectId{};
    if (token == scene_token_) {
        return;
    }
    scene_token_ = token;
    if (left_for_home_) {
        finished_ = true;
    }
    hold_step_ = 0;
    scene_started_ = now;
    next_decision_ = now;
    idle_since_ = now;
    action_ = {};
    tapped_at_.clear();
    refused_.clear();
    sightings_.clear();
}

void Autoplay::decide(double now) {
    if (finished_ || now - scene_started_ < kSettle || try_tap(now, false) || try_hold(now) ||
        try_drag(now)) {
        return;
    }
    if (now - idle_since_ < kExitWait || try_tap(now, true)) {
        return;
    }
    // Staying at the end: once Replay or Home is offered there is nothing left to do.
    if (end_ == AutoplayEnd::Stay) {
        for (Component* c : engine_.components_of(type_of<TouchButton>())) {
            const auto* button = static_cast<const TouchButton*>(c);
            if ((sends(*button, kReplay) || sends(*button, kHome)) && live_point(*button)) {
                finished_ = true;
            }
        }
    }
}

Autoplay::Role Autoplay::role_of(const TouchButton& button) const {
    if (leaves_the_game(button)) {
        return Role::Never;
    }
    const bool replay = sends(button, kReplay);
    const bool home = sends(button, kHome);
    if (replay || home) {
        const bool replaying = end_ == AutoplayEnd::Replay && replays_left_ > 0;
        const bool wanted = replay ? replaying : end_ != AutoplayEnd::Stay && !replaying;
        return wanted ? Role::Leave : Role::Never;
    }
    if (!button.TouchDown.empty() && !button.TouchUp.empty()) {
        return Role::Hold;
    }
    return button.object().name().starts_with(kExitPrefix) ? Role::Leave : Role::Tap;
}

std::optional<Vec2> live_point(Engine& engine, const TouchButton& button) {
    const GameObject& object = button.object();
    if (!button.is_active_and_enabled() || button.buttonDown || !visible(object)) {
        return std::nullopt;
    }
    const BoxCollider* box = object.get<BoxCollider>();
    if (!box || !box->is_active_and_enabled()) {
        return std::nullopt;
    }
    return reachable_point(engine, *box);
}

std::optional<Vec2> Autoplay::live_point(const TouchButton& button) const {
    return gloop::live_point(engine_, button);
}

bool Autoplay::try_tap(double now, bool exits) {
    const std::vector<Vec3> arrows = shown_arrows(engine_);
    std::vector<TapChoice> choices;
    for (Component* c : engine_.components_of(type_of<TouchButton>())) {
        auto* button = static_cast<TouchButton*>(c);
        GameObject& object = button->object();
        if (role_of(*button) != (exits ? Role::Leave : Role::Tap)) {
            continue;
        }
        if (auto it = tapped_at_.find(key(object.id()));
            it != tapped_at_.end() && now - it->second < kRetap) {
            continue;
        }
        const std::optional<Vec2> point = live_point(*button);
        if (!point || (exits && !still_for(object, now, kStill))) {
            continue;
        }
        choices.push_back(
            {&object, *point, arrow_distance(arrows, collider_centre(*object.get<BoxCollider>()))});
    }
    if (choices.empty()) {
        return false;
    }
    const auto [chosen, after] = choose_tap(choices);
    if (const auto* button = chosen.object->get<TouchButton>(); button && sends(*button, kReplay)) {
        --replays_left_;
    } else if (button && sends(*button, kHome)) {
        left_for_home_ = true;
    }
    action_ = {.phase = Phase::Tapping,
               .target = chosen.object->id(),
               .duration = kTapHold,
               .pause_after = after};
    mouse_ = chosen.point;
    tapped_at_[key(chosen.object->id())] = now;
    // A tap changes what the zones want.
    refused_.clear();
    return true;
}

bool Autoplay::try_hold(double now) {
    const HoldStep& step = kDrive[std::min(hold_step_, std::size(kDrive) - 1)];
    for (Component* c : engine_.components_of(type_of<TouchButton>())) {
        auto* button = static_cast<TouchButton*>(c);
        if (role_of(*button) != Role::Hold || button->TouchDown != step.press) {
            continue;
        }
        const std::optional<Vec2> point = live_point(*button);
        if (!point || !still_for(button->object(), now, kStill)) {
            continue;
        }
        action_ = {
            .phase = Phase::Holding, .target = button->object().id(), .duration = step.seconds};
        mouse_ = *point;
        ++hold_step_;
        return true;
    }
    return false;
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

// A row of controls live together, each under its own arrow (the six valve wheels of the
// container scenes): a child taps them in any order, now and then one right after another.
// The order and the pace are drawn from the engine's seeded random numbers.
std::pair<Autoplay::TapChoice, double> Autoplay::choose_tap(const std::vector<TapChoice>& choices) {
    float best = std::numeric_limits<float>::max();
    for (const TapChoice& c : choices) {
        best = std::min(best, c.score);
    }
    std::vector<const TapChoice*> equal;
    for (const TapChoice& c : choices) {
        if (c.score - best < kTie) {
            equal.push_back(&c);
        }
    }
    if (equal.size() == 1) {
        return {*equal.front(), kAfterTap};
    }
    const TapChoice& pick =
        *equal[static_cast<std::size_t>(engine_.random_range(0, static_cast<int>(equal.size())))];
    return {pick, engine_.random_range(0, 2) == 0 ? kQuickTap : kAfterTap};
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
        finish_action(now, action_.pause_after);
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
    case Phase::Holding: {
        // Held while the control stays under the pointer (it may travel with the camera).
        const GameObject* object = engine_.get(action_.target);
        const BoxCollider* box = object ? object->get<BoxCollider>() : nullptr;
        const bool holdable = box && box->is_active_and_enabled() && reachable_point(*box);
        const bool over = action_.duration >= 0 ? elapsed >= action_.duration : !holdable;
        if (!over && holdable && elapsed < kLongestHold) {
            out.mouse_held = true;
            return;
        }
        out.mouse_went_up = true;
        finish_action(now, kAfterHold);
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

std::optional<Vec2> reachable_point(Engine& engine, const BoxCollider& box) {
    const Camera* camera = Camera::main(engine);
    if (!camera) {
        return std::nullopt;
    }
    const Vec2 p = to_screen_point(engine, collider_centre(box));
    const ScreenRect view = camera->viewport(engine.backend().screen_size());
    if (p.x < view.x || p.x > view.x + view.w || p.y < view.y || p.y > view.y + view.h) {
        return std::nullopt;
    }
    // The same test a touch button makes: the press would reach this collider and no other.
    Physics& physics = engine.physics();
    const Ray ray = physics.screen_ray(*camera, p);
    if (!physics.raycast(box, ray) || !physics.press_reaches(box, ray)) {
        return std::nullopt;
    }
    return p;
}

std::optional<Vec2> Autoplay::reachable_point(const BoxCollider& box) const {
    return gloop::reachable_point(engine_, box);
}

Vec2 to_screen_point(const Engine& engine, Vec3 world) {
    const Camera* camera = Camera::main(engine);
    if (!camera) {
        return {};
    }
    const Vec3 s = camera->world_to_screen(world, engine.backend().screen_size());
    return {s.x, s.y};
}

Vec2 Autoplay::to_screen(Vec3 world) const {
    return to_screen_point(engine_, world);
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
