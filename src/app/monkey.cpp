/*
 * Plays the game with storms of random gestures between stretches of autoplay, and watches for a
 * scene that can no longer move on. During a storm, drive() queues gestures as timed strokes and
 * emit() turns the queue into each frame's pointer state; otherwise Autoplay drives the pointer.
 * after_frame() takes stock through prospects_of() and runs clocks for the scene's length, for
 * having nothing to touch and for having nothing pending. The first failure is kept and makes
 * done() true. The random choices made here share one seeded generator, so adding, dropping or
 * reordering a draw changes the rest of a run with the same seed.
 */
#include "app/monkey.hpp"

#include "input/drag.hpp"
#include "input/touch_button.hpp"
#include "platform/core/input.hpp"
#include "platform/media/camera.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
#include "shell/pause_panel.hpp"

#include <algorithm>
#include <string_view>

namespace gloop {

namespace {
// All in seconds of real time.
constexpr double kStormMin = 0.8, kStormMax = 6;       // one storm of random events
constexpr double kAutoplayMin = 1.5, kAutoplayMax = 9; // one stretch of autoplay between storms
constexpr double kTapMin = 1.0 / 60, kTapMax = 0.25;   // a quick tap, finger down to up
constexpr double kHoldMin = 2, kHoldMax = 10;          // a press held down
constexpr double kStrokeMin = 0.15, kStrokeMax = 2.2;  // a drag or a moving finger
constexpr double kGapMax = 0.4;                        // pause between gestures of a storm
constexpr int kMaxFingers = 10;
constexpr double kAimSpread = 40; // screen pixels off the centre of what a press aims at
// Motion effects that loop in a routine for ever; they never move a scene on.
constexpr std::string_view kEndlessRoutines[] = {"BlinkEffect", "ReadyEffect"};
// Indexed by the gesture's number, as the weights are, so a new gesture needs an entry at the same
// position in both tables.
constexpr const char* kGestureNames[] = {"taps",       "bursts", "drags",    "multi-finger",
                                         "slides off", "holds",  "back keys"};
// How often each gesture is drawn, in the order of Monkey::Gesture.
constexpr double kGestureWeights[] = {30, 10, 22, 12, 8, 6, 5};

// Matches by type name, so renaming one of these components means changing the list too. A routine
// without an owner is not endless and counts as progress.
bool endless(const Component* owner) {
    return owner && std::find(std::begin(kEndlessRoutines), std::end(kEndlessRoutines),
                              owner->type().name) != std::end(kEndlessRoutines);
}

// An object without a Sprite counts as shown. Only the object's own alpha is looked at, not that
// of its parents.
bool shown(const GameObject& object) {
    const Sprite* sprite = object.get<Sprite>();
    return !sprite || sprite->color.a > 0;
}
} // namespace

// Lists what could still move the game on at this moment. Controls and items are kept by name
// rather than counted, so that a failure message can say which ones were there.
Prospects prospects_of(Engine& engine) {
    Prospects p;
    for (Component* c : engine.components_of(type_of<TouchButton>())) {
        const auto* button = static_cast<const TouchButton*>(c);
        // A control held down now is let go soon and then answers; one that leaves the game
        // never moves it on.
        const bool held = button->is_active_and_enabled() && button->buttonDown;
        if (!c->is_destroyed() && !leaves_the_game(*button) &&
            (held || live_point(engine, *button))) {
            p.controls.push_back(button->object().name());
        }
    }
    // An open pause panel answers Resume and Home, whatever it holds still behind it.
    if (const auto* panel = engine.find_component<PausePanel>(); panel && panel->is_open()) {
        // One entry is enough: it keeps the controls from being empty, so an open pause panel does
        // not run up the time with nothing to touch. The scene's own time limit still runs.
        p.controls.push_back("PauseResume");
    }
    engine.for_each_object([&](GameObject& object) {
        const DragFrame* drag = drag_of(object);
        const BoxCollider* box = object.get<BoxCollider>();
        // Trigger boxes are left out because they serve as drop zones, as in aim_at_zone(), not as
        // things to pick up. The null tests on drag and box must stay ahead of the calls that use
        // them.
        if (drag && drag->is_active_and_enabled() && shown(object) && box && !box->is_trigger &&
            box->is_active_and_enabled() && reachable_point(engine, *box)) {
            p.items.push_back(object.name());
        }
    });
    p.timed_calls = engine.timed_call_count();
    p.tweens = engine.tweens().ending_count();
    // A routine that waits for a tween, a tap, a zone or an entry point moves the scene on only
    // through what resumes it, which is counted on its own (tweens, controls, items, timed calls).
    engine.for_each_routine([&](const Component* owner, bool by_itself) {
        if (by_itself && !endless(owner)) {
            ++p.routines;
        }
    });
    return p;
}

std::string Prospects::describe() const {
    auto list = [](const std::vector<std::string>& names) {
        std::string out;
        for (const std::string& n : names) {
            // The separator goes in front of every name but the first, giving "A, B"; an empty
            // list reads "none".
            out += (out.empty() ? "" : ", ") + n;
        }
        return out.empty() ? std::string("none") : out;
    };
    return "live controls: " + list(controls) + "; draggable items: " + list(items) +
           "; timed calls: " + std::to_string(timed_calls) +
           "; ending tweens: " + std::to_string(tweens) + "; routines: " + std::to_string(routines);
}

// new_autoplay() already uses engine_ and draws from rng_, so the class must declare both of them
// before autoplay_: members are initialised in the order of their declaration.
Monkey::Monkey(Engine& engine, const MonkeyDesc& desc)
    : engine_(engine), desc_(desc), rng_(desc.seed), autoplay_(new_autoplay()) {}

std::unique_ptr<Autoplay> Monkey::new_autoplay() {
    // Half of the playthroughs end at Home; the others replay the game one to three times.
    if (uniform(0, 1) < 0.5) {
        return std::make_unique<Autoplay>(engine_, AutoplayEnd::Home);
    }
    const int replays = std::uniform_int_distribution<int>(1, 3)(rng_);
    return std::make_unique<Autoplay>(engine_, AutoplayEnd::Replay, replays);
}

// The upper bound is excluded, so uniform(0, 1) < p is true with a chance of p. Needs lo <= hi.
double Monkey::uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng_);
}

// Has two states, storm and autoplay, switched by storming_. phase_ends_ is the earliest end of
// the current one, not a fixed end, since both wait for open gestures to finish.
void Monkey::drive(PointerState& pointer) {
    const double now = engine_.clock().real_time;
    if (storming_) {
        // Adds at most one gesture per frame. Once enough events are thrown no new gesture starts,
        // but the strokes already queued run to their end.
        if (now >= next_gesture_ && now < phase_ends_ && thrown_ < desc_.events) {
            add_gesture(now);
        }
        // Starts from an empty state, so that nothing else in the incoming pointer mixes with the
        // storm; only multi_touch is carried over.
        PointerState out;
        out.multi_touch = pointer.multi_touch;
        emit(now, out);
        pointer = out;
        // Autoplay takes over only when every stroke is lifted and a pending back key is sent. A
        // long hold can therefore keep the storm going for seconds past phase_ends_.
        if (now >= phase_ends_ && strokes_.empty() && !back_pending_) {
            storming_ = false;
            phase_ends_ = now + uniform(kAutoplayMin, kAutoplayMax);
        }
        return;
    }
    if (autoplay_->finished()) {
        // Home and the menu are up: the storms go on through the game as long as it takes.
        autoplay_ = new_autoplay();
    }
    autoplay_->drive(pointer);
    // A storm breaks only between autoplay's moves, so that it never lifts autoplay's finger.
    if (now >= phase_ends_ && !autoplay_->busy() && thrown_ < desc_.events) {
        // Autoplay has already written this frame's pointer, so the storm's first gesture comes
        // with the next call.
        start_storm(now);
    }
}

void Monkey::start_storm(double now) {
    storming_ = true;
    phase_ends_ = now + uniform(kStormMin, kStormMax);
    next_gesture_ = now;
}

// Returns the lowest id from 0 to 9 that no queued stroke uses, counting strokes that have not
// started yet. When all are taken it returns -2, because -1 stands for the mouse.
int Monkey::free_finger() const {
    for (int id = 0; id < kMaxFingers; ++id) {
        if (std::none_of(strokes_.begin(), strokes_.end(),
                         [id](const Stroke& s) { return s.finger == id; })) {
            return id;
        }
    }
    return -2;
}

void Monkey::add_gesture(double now) {
    // The weights add up to 93, so a tap is drawn in 30 of 93 cases, about a third, and a back key
    // in about one of 19. The index drawn is cast straight to Gesture.
    std::discrete_distribution<int> pick(std::begin(kGestureWeights), std::end(kGestureWeights));
    const auto gesture = static_cast<Gesture>(pick(rng_));
    // There is only one mouse, so while any queued stroke uses it new gestures must take a finger.
    const bool mouse_free = std::none_of(strokes_.begin(), strokes_.end(),
                                         [](const Stroke& s) { return s.finger == -1; });
    auto contact = [&]() {
        // Now and then the mouse, as on a desktop; mostly a finger.
        return mouse_free && uniform(0, 1) < 0.25 ? -1 : free_finger();
    };
    double busy_until = now;
    auto add = [&](Stroke s) {
        // With every finger in use the stroke is dropped without notice; the gesture still counts
        // in gestures_.
        if (s.finger == -2) {
            return;
        }
        busy_until = std::max(busy_until, s.start + s.hold);
        strokes_.push_back(s);
    };
    auto end_point = [&](Vec2 from) {
        // With a zone in the scene, about 50% of strokes end on one, 15% where they began and 35%
        // anywhere. Without a zone the split is 30% and 70%.
        const std::optional<Vec2> zone = uniform(0, 1) < 0.5 ? aim_at_zone() : std::nullopt;
        return zone ? *zone : (uniform(0, 1) < 0.3 ? from : any_point());
    };

    // One finger or the mouse, down and up again on one spot.
    auto press_still = [&](double shortest, double longest) {
        if (const auto p = press_point()) {
            // Values in a braced list are evaluated from left to right, so the draw for the
            // contact comes before the draw for the hold, which keeps a seed repeatable.
            add({.finger = contact(),
                 .from = *p,
                 .to = *p,
                 .start = now,
                 .hold = uniform(shortest, longest)});
        }
    };

    switch (gesture) {
    case Gesture::Tap:
        press_still(kTapMin, kTapMax);
        break;
    case Gesture::Burst: {
        // 10 to 30 taps a second for up to two seconds, on one spot or all over.
        const double rate = uniform(10, 30);
        // A rate of 20 with a factor of 1.5 gives 30 taps, 0.05 s apart and each held for 0.025 s.
        const int taps = static_cast<int>(rate * uniform(0.3, 2));
        const bool one_spot = uniform(0, 1) < 0.5;
        const std::optional<Vec2> spot = press_point();
        // Chosen once for the whole burst. A queued stroke keeps its finger taken, so asking again
        // for each tap would spread the burst over many fingers.
        const int finger = contact();
        for (int i = 0; i < taps && spot; ++i) {
            const std::optional<Vec2> p = one_spot ? spot : press_point();
            if (p) {
                add({.finger = finger,
                     .from = *p,
                     .to = *p,
                     .start = now + i / rate,
                     .hold = 0.5 / rate});
            }
        }
        break;
    }
    case Gesture::Drag:
        if (const auto p = press_point()) {
            add({.finger = contact(),
                 .from = *p,
                 .to = end_point(*p),
                 .start = now,
                 .hold = uniform(kStrokeMin, kStrokeMax)});
        }
        break;
    case Gesture::Fingers: {
        const int n = uniform(0, 1) < 0.5 ? 2 : 3;
        for (int i = 0; i < n; ++i) {
            const std::optional<Vec2> p = press_point();
            // add() queues each stroke at once, so the next call to free_finger() finds a
            // different id. The mouse never takes part in this gesture.
            const int finger = free_finger();
            if (p && finger >= 0) {
                add({.finger = finger,
                     .from = *p,
                     .to = end_point(*p),
                     .start = now + uniform(0, 0.15),
                     .hold = uniform(kTapMin, kStrokeMax)});
            }
        }
        break;
    }
    case Gesture::SlideOff:
        if (const auto p = press_point()) {
            const Vec2 screen = engine_.backend().screen_size();
            // Past one edge of the screen, by up to a fifth of it.
            const float out_x = static_cast<float>(uniform(0.02, 0.2)) * screen.x;
            const float out_y = static_cast<float>(uniform(0.02, 0.2)) * screen.y;
            // Each point keeps one coordinate of the press, so the way out runs straight sideways
            // or straight up or down. On a screen 1000 pixels wide, the sideways points lie 20 to
            // 200 pixels outside.
            const Vec2 edges[] = {
                {-out_x, p->y}, {screen.x + out_x, p->y}, {p->x, -out_y}, {p->x, screen.y + out_y}};
            const Vec2 via = edges[std::uniform_int_distribution<int>(0, 3)(rng_)];
            // Back on again, or lifted off the screen.
            const bool back_on = uniform(0, 1) < 0.7;
            // In 7 of 10 cases the stroke goes out through via and returns to an end point;
            // otherwise it has no via and ends outside.
            add({.finger = contact(),
                 .from = *p,
                 .to = back_on ? end_point(*p) : via,
                 .via = back_on ? std::optional<Vec2>(via) : std::nullopt,
                 .start = now,
                 .hold = uniform(0.3, 2.5)});
        }
        break;
    case Gesture::Hold:
        press_still(kHoldMin, kHoldMax);
        break;
    case Gesture::Back:
        // Needs no stroke. drive() calls emit() right after this function, so the key goes out in
        // the same frame.
        back_pending_ = true;
        break;
    }
    ++gestures_[static_cast<std::size_t>(gesture)];
    // Sometimes the next gesture overlaps this one, sometimes it waits for it.
    next_gesture_ = uniform(0, 1) < 0.4
                        ? now + uniform(0, kGapMax)
                        : std::min(busy_until, now + kHoldMax) + uniform(0, kGapMax);
}

Vec2 Monkey::position_of(const Stroke& s, double now) const {
    // The share of the stroke done so far, from 0 to 1. A stroke without a duration is at its end
    // at once, which also avoids dividing by zero.
    const float f =
        s.hold > 0 ? static_cast<float>(std::clamp((now - s.start) / s.hold, 0.0, 1.0)) : 1.0f;
    if (!s.via) {
        return s.from + (s.to - s.from) * f;
    }
    // Each leg takes half of the time whatever its length. At f = 0.25 the pointer is halfway to
    // via, at f = 0.75 halfway from via to the end.
    if (f < 0.5f) {
        return s.from + (*s.via - s.from) * (f * 2);
    }
    return *s.via + (s.to - *s.via) * (f * 2 - 1);
}

// Writes this frame's share of every started stroke into out, counts the events and removes the
// strokes that lift.
void Monkey::emit(double now, PointerState& out) {
    if (back_pending_) {
        out.back_released = true;
        back_pending_ = false;
        ++thrown_;
    }
    // The mouse rests where it was last.
    out.mouse_position = engine_.pointer().mouse_position;
    for (auto it = strokes_.begin(); it != strokes_.end();) {
        Stroke& s = *it;
        // Strokes of a burst or of several fingers are queued ahead of time; they wait here until
        // their start.
        if (now < s.start) {
            ++it;
            continue;
        }
        const Vec2 p = position_of(s, now);
        // Up no sooner than the frame after it went down.
        const bool lifting = s.down && now >= s.start + s.hold;
        if (s.finger == -1) {
            out.mouse_position = p;
            out.mouse_went_down = !s.down;
            out.mouse_held = !lifting;
            out.mouse_went_up = lifting;
        } else {
            const TouchPhase phase = !s.down       ? TouchPhase::Began
                                     : lifting     ? TouchPhase::Ended
                                     : p != s.last ? TouchPhase::Moved
                                                   : TouchPhase::Stationary;
            out.touches.push_back({s.finger, phase, p});
        }
        // A press, a lift and each frame with movement count as events; resting does not. A still
        // hold of 5 s adds two.
        if (!s.down || lifting || p != s.last) {
            ++thrown_;
        }
        // Set only now, because the phase and the count above depend on the values of the previous
        // frame.
        s.down = true;
        s.last = p;
        // Erasing moves the later strokes down, so s must not be used after this line; erase
        // returns the next one to visit.
        it = lifting ? strokes_.erase(it) : it + 1;
    }
}

Vec2 Monkey::to_screen(Vec3 world) const {
    return to_screen_point(engine_, world);
}

// Tells whether a press at this point would hit the box of a button that leaves the game. The
// button is not asked whether it is live, and other objects in front of it are not considered.
// Without a camera nothing is forbidden.
bool Monkey::forbidden(Vec2 screen) const {
    const Camera* camera = Camera::main(engine_);
    if (!camera) {
        return false;
    }
    Physics& physics = engine_.physics();
    const Ray ray = physics.screen_ray(*camera, screen);
    for (Component* c : engine_.components_of(type_of<TouchButton>())) {
        const auto* button = static_cast<const TouchButton*>(c);
        const BoxCollider* box = button->object().get<BoxCollider>();
        if (!c->is_destroyed() && leaves_the_game(*button) && box && physics.raycast(*box, ray)) {
            return true;
        }
    }
    return false;
}

Vec2 Monkey::near(Vec2 p) {
    // A child's finger lands on a thing, not on its centre.
    return p + Vec2{static_cast<float>(uniform(-kAimSpread, kAimSpread)),
                    static_cast<float>(uniform(-kAimSpread, kAimSpread))};
}

Vec2 Monkey::any_point() {
    const Vec2 screen = engine_.backend().screen_size();
    return {static_cast<float>(uniform(0, screen.x)), static_cast<float>(uniform(0, screen.y))};
}

std::optional<Vec2> Monkey::pick(const std::vector<const BoxCollider*>& boxes, bool spread) {
    // Must come first: with an empty list, size() - 1 would wrap around to a huge upper bound.
    if (boxes.empty()) {
        return std::nullopt;
    }
    const BoxCollider& box =
        *boxes[std::uniform_int_distribution<std::size_t>(0, boxes.size() - 1)(rng_)];
    const Vec2 centre = to_screen(collider_centre(box));
    return spread ? near(centre) : centre;
}

std::optional<Vec2> Monkey::aim_at_control() {
    // Any control of the scene, live or not: a child taps what it sees, in any order.
    std::vector<const BoxCollider*> boxes;
    for (Component* c : engine_.components_of(type_of<TouchButton>())) {
        const BoxCollider* box = c->object().get<BoxCollider>();
        // Asks only for an active object, so a button whose component is disabled is still tapped.
        if (!c->is_destroyed() && c->object().active_in_hierarchy() && box) {
            boxes.push_back(box);
        }
    }
    return pick(boxes, true);
}

std::optional<Vec2> Monkey::aim_at_item() {
    std::vector<const BoxCollider*> boxes;
    engine_.for_each_object([&](GameObject& object) {
        const BoxCollider* box = object.get<BoxCollider>();
        // Looser than the test in prospects_of(): an item that is invisible or cannot be reached
        // is still aimed at.
        if (drag_of(object) && box && !box->is_trigger) {
            boxes.push_back(box);
        }
    });
    return pick(boxes, true);
}

std::optional<Vec2> Monkey::aim_at_zone() {
    std::vector<const BoxCollider*> boxes;
    for (const Component* c : engine_.components_of(type_of<BoxCollider>())) {
        const auto* box = static_cast<const BoxCollider*>(c);
        if (!c->is_destroyed() && box->is_trigger && box->is_active_and_enabled()) {
            boxes.push_back(box);
        }
    }
    // Without spread, so the stroke ends exactly on the centre of the zone.
    return pick(boxes, false);
}

// Tries up to eight points and returns nothing if all are forbidden; the caller then queues no
// stroke for that press.
std::optional<Vec2> Monkey::press_point() {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const double r = uniform(0, 1);
        // Aims at a control in 45% of tries, at an item in 25% and anywhere in 30%. If the scene
        // has no such target, any point is used instead.
        std::optional<Vec2> p = r < 0.45 ? aim_at_control() : r < 0.7 ? aim_at_item() : any_point();
        if (!p) {
            p = any_point();
        }
        if (!forbidden(*p)) {
            return p;
        }
    }
    return std::nullopt;
}

void Monkey::after_frame() {
    if (!failure_.empty()) {
        return;
    }
    const double now = engine_.clock().real_time;
    // Runs before the change of scene is noticed, so the last stretch is credited to the scene
    // that just ended.
    if (now - scene_since_ > longest_scene_.first) {
        longest_scene_ = {now - scene_since_, scene_};
    }
    if (engine_.scene_name() != scene_) {
        scene_ = engine_.scene_name();
        scene_since_ = now;
        // Both clocks belong to one scene; left running, they would charge the new scene with the
        // wait of the old one.
        quiet_since_.reset();
        untouchable_since_.reset();
        ++scene_starts_[scene_];
    }
    if (engine_.quit_requested()) {
        fail("the game quit");
        return;
    }
    if (!engine_.load_errors().empty()) {
        fail("a scene could not be loaded: " + engine_.load_errors().front().to_string());
        return;
    }
    if (now - scene_since_ > desc_.scene_limit) {
        fail("the scene has not ended in " + std::to_string(static_cast<int>(desc_.scene_limit)) +
             " s; " + prospects_of(engine_).describe());
        return;
    }
    const Prospects p = prospects_of(engine_);
    // Looks only at what can be touched. A scene that merely runs tweens or timed calls still uses
    // up untouchable_limit, unlike the stuck test further down.
    if (!p.controls.empty() || !p.items.empty()) {
        untouchable_since_.reset();
    } else if (!untouchable_since_) {
        untouchable_since_ = now;
    } else if (now - *untouchable_since_ > longest_untouchable_.first) {
        longest_untouchable_ = {now - *untouchable_since_, scene_};
    }
    if (untouchable_since_ && now - *untouchable_since_ >= desc_.untouchable_limit) {
        fail("nothing to tap or drag for " +
             std::to_string(static_cast<int>(desc_.untouchable_limit)) + " s; " + p.describe());
        return;
    }
    if (!p.none()) {
        quiet_since_.reset();
        return;
    }
    if (!quiet_since_) {
        quiet_since_ = now;
    } else if (now - *quiet_since_ > longest_quiet_.first) {
        longest_quiet_ = {now - *quiet_since_, scene_};
    }
    // quiet_since_ is set on every path that reaches this line. In the first quiet frame the
    // difference is 0, so the limit counts from that frame.
    if (now - *quiet_since_ >= desc_.stuck_after) {
        fail("nothing a child can do moves the game on; " + p.describe());
    }
}

void Monkey::fail(const std::string& why) {
    // Only stores the text, with scene, frame and time. after_frame() returns early once it is
    // set, so a later problem cannot replace the first.
    failure_ = "stuck in scene \"" + engine_.scene_name() + "\" at frame " +
               std::to_string(engine_.clock().frame) + " (" +
               std::to_string(engine_.clock().real_time) + " s): " + why;
}

bool Monkey::done() const {
    // Waits for the queued strokes and the back key, so that a good run does not end with a finger
    // down. The count may therefore pass desc_.events.
    return !failure_.empty() || (thrown_ >= desc_.events && strokes_.empty() && !back_pending_);
}

std::string Monkey::summary() const {
    std::string out =
        "monkey: seed " + std::to_string(desc_.seed) + ", " + std::to_string(thrown_) +
        " events in " + std::to_string(engine_.clock().frame) + " frames (" +
        std::to_string(static_cast<long long>(engine_.clock().real_time)) + " s)\n  gestures:";
    // kGestures has to match the length of kGestureNames, as the same index reads both arrays.
    for (std::size_t i = 0; i < kGestures; ++i) {
        out += std::string(i ? ", " : " ") + std::to_string(gestures_[i]) + " " + kGestureNames[i];
    }
    out += "\n  scene starts:";
    for (const auto& [name, n] : scene_starts_) {
        out += " " + name + " " + std::to_string(n);
    }
    // Cuts off the fraction: 12.9 is printed as "12 s".
    auto seconds = [](double s) { return std::to_string(static_cast<int>(s)) + " s"; };
    out += "\n  longest scene: " + seconds(longest_scene_.first) + " (" + longest_scene_.second +
           "); longest with nothing to tap or drag: " + seconds(longest_untouchable_.first) + " (" +
           longest_untouchable_.second +
           "); longest with nothing to move it on: " + seconds(longest_quiet_.first) + " (" +
           longest_quiet_.second + ")\n";
    return out;
}

} // namespace gloop
