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
// All timing is on the engine's game clock, so it runs as fast as a headless run goes and at the
// pace of the screen in a window.
#pragma once

#include "platform/handle.hpp"
#include "platform/math.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace gloop {

class BoxCollider;
class Engine;
class GameObject;
struct PointerState;

class Autoplay {
public:
    explicit Autoplay(Engine& engine);
    // Replaces this frame's pointer state with the virtual pointer's.
    void drive(PointerState& pointer);

private:
    enum class Phase { Idle, Tapping, Dragging };

    // What the virtual pointer is busy with; each frame of it emits one pointer state.
    struct Action {
        Phase phase = Phase::Idle;
        ObjectId target;        // the control tapped or the item carried
        ObjectId zone;          // the trigger zone the item is carried to
        Vec3 from{}, to{};      // world points of the drag path
        double started = 0;     // game seconds
        double duration = 0;    // game seconds the tap is held or the path takes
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
    void step_action(double now, PointerState& out);
    void finish_action(double now, double pause);

    // The screen point of a collider's centre, if it is inside the camera's picture and a press
    // there would land on it (nothing in front of it).
    std::optional<Vec2> reachable_point(const BoxCollider& box) const;
    Vec2 to_screen(Vec3 world) const;
    bool still_for(const GameObject& object, double now, double seconds);

    Engine& engine_;
    ObjectId scene_token_;     // the main camera's object of the scene being played
    double scene_started_ = 0; // game seconds
    double next_decision_ = 0; // game seconds before which nothing new is started
    double idle_since_ = 0;    // game seconds since which nothing has been done
    Vec2 mouse_{};             // screen pixels, where the virtual pointer rests
    Action action_;
    std::map<std::uint64_t, double> tapped_at_;                         // control -> game s
    std::map<std::pair<std::uint64_t, std::uint64_t>, double> refused_; // (item, zone) -> game s
    std::map<std::uint64_t, Sighting> sightings_;
};

} // namespace gloop
