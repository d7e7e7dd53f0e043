// The two tween facilities. Both run on game time, in the tween phase of the frame (after timed
// calls, before trigger tests); a tween belongs to its object and dies silently with it.
//
// Chainable tweens: one call starts a tween, setters chain on the returned handle.
//     tween::move(next_btn, {5.4f, -2.45f, 0}, 2.0f).delay(1.0f).on_complete(*this, [this] {...});
//     tween::jump(obj, {5.4f, -2.45f, 0}, 2.0f, 3, 2.0f);
// Without an ease they ease out-quad.
//
// Keyed-argument tweens: a desc struct names what differs from the defaults (ease out-expo, 1 s,
// no loop); the completion is an operation called by name on an object.
//     keyed::rotate_to(wheel, {.z = -1080},
//                      {.speed = 45, .ease = Ease::Linear, .loop = LoopType::Loop});
//     keyed::scale_to(btn, {.x = 1.1f, .y = 1.1f},
//                     {.time = 0.5f, .ease = Ease::OutElastic, .loop = LoopType::PingPong});
// An object keeps at most one keyed tween of each kind (move, scale, rotate, shake): a request
// identical to the running one is dropped, a differing one replaces it from where the object is.
//
// Timing, for both (platform/core/timing.hpp): a tween of d seconds after a delay of w, started
// during frame N, counts from frame N's clock and ends in the first frame at least w + d seconds
// later, exactly like a timed call, whichever phase of the frame started it. The start value is
// read when the delay is over. Completions run after every tween of the frame has been written, in
// the order the tweens were started. Both kinds can be awaited in a routine (see
// Tween::await_suspend).
#pragma once

#include "platform/core/ease.hpp"
#include "platform/core/handle.hpp"
#include "platform/core/math.hpp"
#include "platform/world/routine.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace gloop {

class Engine;
class GameObject;
class Component;
class TweenStore;

// --- Chainable tweens ---------------------------------------------------------------------------

enum class LoopMode : std::uint8_t { Restart, Yoyo, Incremental };

// What both tween handles share: the slot of a tween in the pool, checked against its generation,
// and waiting for it in a routine. Inside a routine, `co_await tween::move_x(*cam, 6.4f, 3);`
// suspends until the tween completes and resumes right after its completion (action or message),
// in the same frame, so the next step starts exactly when a completion would have started it. If
// the tween dies first (killed, replaced, stopped, looping for ever, its object destroyed) the
// routine ends there, quietly. One routine per tween.
class TweenHandle {
public:
    // Waiting out its delay, running or looping.
    bool alive() const;

    bool await_ready() const noexcept { return !alive(); }
    void await_suspend(coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}

protected:
    TweenHandle() = default;
    TweenHandle(TweenStore* store, std::uint32_t index, std::uint32_t generation)
        : store_(store), index_(index), generation_(generation) {}
    TweenStore* store_ = nullptr;
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
};

// A handle to a chainable tween. Cheap to copy; every call on a handle whose tween has finished
// or died is ignored.
class Tween : public TweenHandle {
public:
    Tween() = default;
    Tween& delay(float seconds);
    Tween& ease(Ease e);
    // `count` plays in all (-1 = for ever). Restart plays again from the start value, Yoyo plays
    // every second time backwards, Incremental starts each play where the last one ended.
    Tween& loops(int count, LoopMode mode = LoopMode::Restart);
    // Runs when the tween completes (after its last loop), unless its object has gone by then.
    // The owner form runs `action` only if `owner` still exists too; game code uses it for
    // actions that reach into a component.
    Tween& on_complete(std::function<void()> action);
    Tween& on_complete(Component& owner, std::function<void()> action);
    // Ends the tween where it stands, without its completion.
    void kill();

private:
    friend class TweenStore;
    Tween(TweenStore* store, std::uint32_t index, std::uint32_t generation)
        : TweenHandle(store, index, generation) {}
};

namespace tween {
// World position.
Tween move(GameObject& obj, Vec3 to, float duration);
Tween move_x(GameObject& obj, float x, float duration);
Tween move_y(GameObject& obj, float y, float duration);
// Local position (relative to the parent).
Tween local_move_x(GameObject& obj, float x, float duration);
Tween local_move_y(GameObject& obj, float y, float duration);
// World / local rotation to Euler degrees, the shortest way (never more than 360 degrees).
Tween rotate(GameObject& obj, Vec3 euler, float duration);
Tween local_rotate(GameObject& obj, Vec3 euler, float duration);
// Local scale.
Tween scale(GameObject& obj, Vec3 to, float duration);
// Shakes the local position about where it starts and ends exactly there. `vibrato`: shakes per
// second of the tween; `elasticity` 0..1: how far each shake swings back past the start. The
// swing dies away over the tween.
Tween punch_position(GameObject& obj, Vec3 punch, float duration, int vibrato = 10,
                     float elasticity = 1.0f);
// Jumps to a world position along `jumps` arcs, each `power` world units above the straight line
// from start to end at its top; arrives exactly at `end`. The ease drives the whole path.
// With `snapping` the position is rounded to whole units on the way.
Tween jump(GameObject& obj, Vec3 end, float power, int jumps, float duration,
           bool snapping = false);
} // namespace tween

// --- Keyed-argument tweens ----------------------------------------------------------------------

enum class LoopType { None, Loop, PingPong };

// Which axes a keyed tween drives; an axis left out keeps the object's value.
struct Axes {
    std::optional<float> x, y, z;
    friend bool operator==(const Axes&, const Axes&) = default;
};

struct KeyedArgs {
    std::optional<float> time;  // seconds; default 1 s unless `speed` is given
    std::optional<float> speed; // units (degrees, scale units) per second: time = distance / speed
    float delay = 0;            // seconds of game time before it starts
    Ease ease = Ease::OutExpo;
    LoopType loop = LoopType::None;
    ObjectRef complete_target; // object that receives `on_complete`; null = the tweened object
    std::string on_complete;   // operation sent as a message when the tween ends ("" = none),
                               // named by member: std::string(op_name<&scene8::BusOut>());
                               // loop and ping-pong never end, so they never send it
    bool local = false;        // move-to / rotate-to in local values instead of world values
    friend bool operator==(const KeyedArgs&, const KeyedArgs&) = default;
};

// A handle to a keyed tween: only for asking whether it runs and for waiting for it. A request
// dropped as identical to the running one hands back the running one.
// To wait for one, start it in a statement of its own and await the handle
// (`KeyedTween t = keyed::move_to(...); co_await t;`): GCC 12 destroys a KeyedArgs temporary
// inside a co_await expression twice.
class KeyedTween : public TweenHandle {
public:
    KeyedTween() = default;

private:
    friend class TweenStore;
    KeyedTween(TweenStore* store, std::uint32_t index, std::uint32_t generation)
        : TweenHandle(store, index, generation) {}
};

namespace keyed {
KeyedTween move_to(GameObject& obj, Axes to, const KeyedArgs& args = {});
KeyedTween scale_to(GameObject& obj, Axes to, const KeyedArgs& args = {});
// Each end angle is corrected once against the start angle read in [0, 360): +360 when end - start
// is below -180, -360 when above 180.
KeyedTween rotate_to(GameObject& obj, Axes to, const KeyedArgs& args = {});
// Shakes the position by up to `amount` on each axis, for the tween's time, then puts it back
// (stopping or replacing it puts it back too). The shake dies away linearly whatever the ease;
// a ping-pong shake loops. An axis left out is not shaken.
KeyedTween shake_position(GameObject& obj, Axes amount, const KeyedArgs& args = {});
// All keyed tweens of an object together. A paused tween (its delay too) stands still until it is
// resumed and then goes on exactly from where it stood; a stopped one ends without completion.
void pause(GameObject& obj);
void resume(GameObject& obj);
void stop(GameObject& obj);
// How many keyed tweens run on the object (paused ones included).
int count(GameObject& obj);
// Whether a keyed scale-to runs on the object (paused included).
bool scaling(GameObject& obj);
} // namespace keyed

// A tween as it begins to move: its delay is over and its start value has been read.
struct TweenStart {
    ObjectId object;
    // What it drives: "position", "position.x", "position.y", "local position",
    // "local position.x", "local position.y", "rotation", "local rotation", "scale", "punch",
    // "jump", "shake" or "local shake".
    std::string_view property;
    Vec3 from{};        // rotations in Euler degrees; punch and shake: the rest position
    Vec3 to{};          // punch: the punch; shake: the amount
    float delay = 0;    // seconds of game time it waited before it began
    float duration = 0; // seconds of game time per play
    Ease ease = Ease::OutQuad;
    int loops = 1; // plays in all, -1 = for ever
};

// The engine's tween system: owns both kinds of tween and advances them.
// One per engine, made by Engine::tweens() with the first tween; it runs in the engine's tween
// and scene-unload phases.
class Tweens {
public:
    explicit Tweens(Engine& engine);
    ~Tweens();

    // Advances every tween by this frame's game time and runs the completions that are due.
    void step(double game_dt);
    // The scene is being replaced: drop the tweens of the objects that go with it.
    void on_scene_unloaded();
    // Tweens of both kinds that are waiting, running or paused.
    std::size_t live_count() const;
    // Tweens that will end by themselves: neither paused nor looping for ever.
    std::size_t ending_count() const;
    Engine& engine() const { return engine_; }
    TweenStore& store() { return *store_; }
    // Tells `observer` of every tween as it begins (tests read what a scene starts through it);
    // an empty function stops telling. It is called in the middle of the step, so it must not
    // start, stop or pause tweens.
    void observe_starts(std::function<void(const TweenStart&)> observer);

private:
    Engine& engine_;
    std::unique_ptr<TweenStore> store_;
};

} // namespace gloop
