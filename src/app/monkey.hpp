// The monkey: plays the game the way a small child does, not the way autoplay does. It throws
// random pointer events at whatever scene runs — taps, bursts of 10 to 30 taps a second, drags,
// two and three fingers at once, slides off the screen and back on, presses held for seconds and
// the back key — in storms of a few seconds, with stretches of autoplay in between so that the
// game moves on through every scene and round again (by Replay or by Home and the menu).
//
// After each frame it checks that the game is not stuck: a scene in which nothing a child can do
// moves the game on (no live control, no draggable item, no pending timed call, tween or
// routine) for a while, or a scene that never ends, stops the run with a report of the scene, the
// frame and the state. The monkey never presses a control that quits or opens the browser.
// Like autoplay it runs as an input filter. Its own times are seconds of the engine's real
// clock (the headless steps), which runs on while an ad stands the game's time still: a storm
// goes on over the ad's card, and an ad that never lets go counts as stuck.
#pragma once

#include "app/autoplay.hpp"
#include "platform/core/math.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace gloop {

class BoxCollider;
class Component;
class Engine;
struct PointerState;

// What could still move the scene on, as it stands now.
struct Prospects {
    std::vector<std::string> controls; // live controls a tap reaches
    std::vector<std::string> items;    // draggable items a press reaches
    std::size_t timed_calls = 0;
    std::size_t tweens = 0;   // tweens that will end by themselves
    std::size_t routines = 0; // routines other than endless motion effects
    bool none() const {
        return controls.empty() && items.empty() && timed_calls == 0 && tweens == 0 &&
               routines == 0;
    }
    std::string describe() const;
};
Prospects prospects_of(Engine& engine);

struct MonkeyDesc {
    std::uint64_t events = 10000; // pointer events to throw in all
    std::uint64_t seed = 1;
    // Seconds with nothing that could move the scene on before the run counts as stuck;
    // longer than any pause the game makes by itself (the loading bar runs on its own).
    double stuck_after = 12;
    // Seconds with no live control and no draggable item, whatever runs meanwhile (a
    // background car that passes for ever), before the run counts as stuck.
    double untouchable_limit = 120;
    // Seconds one scene may last before the run counts as stuck.
    double scene_limit = 900;
};

class Monkey {
public:
    enum class Gesture { Tap, Burst, Drag, Fingers, SlideOff, Hold, Back };
    static constexpr std::size_t kGestures = 7;

    Monkey(Engine& engine, const MonkeyDesc& desc);
    // Replaces this frame's pointer state with the monkey's (or autoplay's) pointer.
    void drive(PointerState& pointer);
    // Call after each frame: checks for a stuck game.
    void after_frame();
    // Every event has been thrown and every finger lifted, or the run is stuck.
    bool done() const;
    // Why the run stopped short ("" while it has not).
    const std::string& failure() const { return failure_; }
    // Events thrown, gestures, scenes started and play-throughs, for the run's last lines.
    std::string summary() const;
    std::uint64_t events_thrown() const { return thrown_; }

private:
    // One contact: a finger (id >= 0) or the mouse (-1), down at `start`, up at `start + hold`.
    struct Stroke {
        int finger = -1;
        Vec2 from{}, to{};       // screen pixels
        std::optional<Vec2> via; // a point off the screen passed on the way
        double start = 0;        // seconds
        double hold = 0;         // seconds
        bool down = false;
        Vec2 last{};
    };

    // Autoplay to the end of the game, then Home or Replay (a few times first), drawn anew
    // each time it has gone Home.
    std::unique_ptr<Autoplay> new_autoplay();
    void start_storm(double now);
    void add_gesture(double now);
    void emit(double now, PointerState& out);
    Vec2 position_of(const Stroke& s, double now) const;
    // A press point: on a control, on an item or anywhere, never on a control that leaves the
    // game. Empty when none was found.
    std::optional<Vec2> press_point();
    Vec2 any_point();
    Vec2 near(Vec2 screen);
    // One of the colliders at random, on the screen; near its centre with `spread`.
    std::optional<Vec2> pick(const std::vector<const BoxCollider*>& boxes, bool spread);
    std::optional<Vec2> aim_at_control();
    std::optional<Vec2> aim_at_item();
    std::optional<Vec2> aim_at_zone();
    bool forbidden(Vec2 screen) const;
    Vec2 to_screen(Vec3 world) const;
    double uniform(double lo, double hi);
    int free_finger() const;
    void fail(const std::string& why);

    Engine& engine_;
    MonkeyDesc desc_;
    std::mt19937_64 rng_;
    std::unique_ptr<Autoplay> autoplay_;
    bool storming_ = false;
    double phase_ends_ = 0; // seconds: end of this storm or autoplay stretch
    double next_gesture_ = 0;
    std::vector<Stroke> strokes_;
    bool back_pending_ = false;
    std::uint64_t thrown_ = 0;
    std::array<std::uint64_t, kGestures> gestures_{};
    std::map<std::string, std::uint64_t> scene_starts_;
    std::string scene_;
    double scene_since_ = 0; // seconds
    std::optional<double> quiet_since_;
    std::optional<double> untouchable_since_;
    // The longest a scene has lasted, and the longest it has had nothing to move it on: how near
    // the run came to its limits. Seconds and the scene.
    std::pair<double, std::string> longest_scene_{0, ""};
    std::pair<double, std::string> longest_quiet_{0, ""};
    std::pair<double, std::string> longest_untouchable_{0, ""};
    std::string failure_;
};

} // namespace gloop
