// Autoplay: plays the game the way a child would, only through the pointer (a virtual mouse),
// never by calling game operations. It taps the control that is live, drags a draggable item to
// the active trigger zones until one takes it, and otherwise waits.
//
// Each frame, when it is not busy with a tap or a drag, it looks at the scene:
//   1. a live control (an active, visible object whose TouchButton and BoxCollider are enabled and
//      that nothing covers) is tapped, the one nearest a shown hint arrow ("Arrow…") first;
//   2. else an item with a drag component and an enabled collider is carried along a smooth path
//      to the centre of an enabled trigger zone; when it is let go still holding its drag
//      component the zone did not want it, and the next zone (then the next item) is tried;
//   3. else a control that leaves the scene ("Next…") is tapped, once nothing else has been to do
//      for a while and the control has stopped moving, so the scene's own ending plays first.
// Hold controls (a touch button that sends one message on press and another on release, like the
// last scene's drive buttons) are held down for a while instead of tapped: see try_hold. At the
// end of the game the Replay and Home controls count as leaving the scene only as `AutoplayEnd`
// asks; Rate Us, like every control that quits or opens the browser, is never tapped.
// A full-screen ad is closed as soon as its close button shows; nothing else moves meanwhile.
// All timing is on the engine's game clock, so it runs as fast as a headless run goes and at the
// pace of the screen in a window.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/core/math.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace gloop {

class BoxCollider;
class Engine;
class GameObject;
class TouchButton;
struct PointerState;

// What autoplay does once the game's last scene offers Replay and Home.
enum class AutoplayEnd {
    Stay,   // taps neither; its work is done
    Home,   // taps Home; done once the menu has loaded
    Replay, // taps Replay, plays the scenes again, then taps Home; done once the menu has loaded
};

// Controls whose message quits the app or opens the browser: a child playing along never taps
// them, and neither autoplay nor the monkey does.
bool leaves_the_game(const TouchButton& button);

// The screen point of a collider's centre, if it is inside the camera's picture and a press
// there would land on it (nothing in front of it).
std::optional<Vec2> reachable_point(Engine& engine, const BoxCollider& box);
// Where a tap on the control would land, if it is enabled, visible, not held down now and
// reachable.
std::optional<Vec2> live_point(Engine& engine, const TouchButton& button);
// The world position of a collider's centre.
Vec3 collider_centre(const BoxCollider& box);
// A world point on the screen through the main camera, in pixels ({0, 0} without a camera).
Vec2 to_screen_point(const Engine& engine, Vec3 world);

class Autoplay {
public:
    // With `AutoplayEnd::Replay`, Replay is tapped `replays` times before Home.
    explicit Autoplay(Engine& engine, AutoplayEnd end = AutoplayEnd::Stay, int replays = 1);
    // Replaces this frame's pointer state with the virtual pointer's.
    void drive(PointerState& pointer);
    // The game has been played to the end that `AutoplayEnd` asks for; nothing more will be done.
    bool finished() const { return finished_; }
    // In the middle of a tap, drag or hold: the pointer it emits is down.
    bool busy() const { return action_.phase != Phase::Idle; }

private:
    enum class Phase { Idle, Tapping, Dragging, Holding };
    // How a control is played.
    enum class Role { Tap, Leave, Hold, Never };

    // What the virtual pointer is busy with; each frame of it emits one pointer state.
    struct Action {
        Phase phase = Phase::Idle;
        ObjectId target;        // the control tapped or the item carried
        ObjectId zone;          // the trigger zone the item is carried to
        Vec3 from{}, to{};      // world points of the drag path
        double started = 0;     // game seconds
        double duration = 0;    // game seconds the tap is held or the path takes; for a hold
                                // below 0: until the control can no longer be held
        bool pressed = false;   // the press frame has been emitted
        double pause_after = 0; // game seconds before the next move once a tap is done
    };

    // Where a control or item was last seen, to tell when it has stopped moving.
    struct Sighting {
        Vec3 position{};
        double since = 0; // game seconds it has been there
    };

    static std::uint64_t key(ObjectId id) {
        return (std::uint64_t{id.index} << 32) | std::uint64_t{id.generation};
    }

    // While a full-screen ad shows: taps its close button once there is one. Returns whether an
    // ad is showing.
    bool close_ad(PointerState& pointer);
    // The pause panel is open (a back key or a storm opened it): Resume is tapped, one frame down
    // and the next up, since game time, which autoplay's own steps wait on, stands still.
    bool close_pause_panel(PointerState& pointer);
    // The scene changed (a new camera object): forget everything about the old one.
    void notice_scene(double now);
    void decide(double now);
    bool try_tap(double now, bool exits);
    // A live control that could be tapped now, and how far it is from the nearest shown arrow.
    struct TapChoice {
        GameObject* object;
        Vec2 point; // screen pixels
        float score;
    };
    // Which of the live controls to tap, and the pause after the tap.
    std::pair<TapChoice, double> choose_tap(const std::vector<TapChoice>& choices);
    bool try_drag(double now);
    bool try_hold(double now);
    Role role_of(const TouchButton& button) const;
    // A control that is enabled, visible and reachable through the pointer now.
    std::optional<Vec2> live_point(const TouchButton& button) const;
    void step_action(double now, PointerState& out);
    void finish_action(double now, double pause);

    // The screen point of a collider's centre, if it is inside the camera's picture and a press
    // there would land on it (nothing in front of it).
    std::optional<Vec2> reachable_point(const BoxCollider& box) const;
    Vec2 to_screen(Vec3 world) const;
    bool still_for(const GameObject& object, double now, double seconds);

    Engine& engine_;
    AutoplayEnd end_;
    int replays_left_ = 0;       // Replay taps still to come before Home
    bool left_for_home_ = false; // Home was tapped: done once the next scene is up
    bool finished_ = false;
    bool resume_down_ = false;
    std::size_t hold_step_ = 0; // the next step of the drive in this scene
    ObjectId scene_token_;      // the main camera's object of the scene being played
    double scene_started_ = 0;  // game seconds
    double next_decision_ = 0;  // game seconds before which nothing new is started
    double idle_since_ = 0;     // game seconds since which nothing has been done
    Vec2 mouse_{};              // screen pixels, where the virtual pointer rests
    Action action_;
    std::map<std::uint64_t, double> tapped_at_;                         // control -> game s
    std::map<std::pair<std::uint64_t, std::uint64_t>, double> refused_; // (item, zone) -> game s
    std::map<std::uint64_t, Sighting> sightings_;
};

} // namespace gloop
