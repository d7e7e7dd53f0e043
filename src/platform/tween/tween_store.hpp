// The storage behind both tween facilities. Internal to the tween system: game code goes through
// tween.hpp.
//
// Every tween, chainable or keyed, is one plain record in a pool; the frame's step is a single
// pass over that pool. What a step never needs (completion actions, keyed requests) lives in a
// parallel array so that the records stay small. Freed slots go on a free list and are reused,
// so a steady state of running tweens allocates nothing.
#pragma once

#include "platform/tween/tween.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace gloop {

// Which property a tween writes, and how.
enum class TweenProp : std::uint8_t {
    Free, // the slot holds no tween
    Position,
    PositionX,
    PositionY,
    LocalPosition,
    LocalPositionX,
    LocalPositionY,
    Rotation,
    LocalRotation,
    Scale,
    Punch, // local position, about the start
    Jump,  // world position
    Shake, // world position, about the start
    LocalShake,
};

// The kinds of which an object holds at most one keyed tween each.
enum class KeyedKind : std::uint8_t { Move, Scale, Rotate, Shake };
inline constexpr std::size_t kKeyedKinds = 4;

// 64 bytes: one cache line per tween in the step.
struct TweenRec {
    enum Flag : std::uint8_t {
        Started = 1,     // start values have been read
        Paused = 2,      // keyed pause: neither time nor value moves
        Keyed = 4,       // belongs to the keyed facility
        Reverse = 8,     // the current play runs backwards (yoyo / ping-pong)
        SpeedBased = 16, // the duration comes from `speed` once the start value is known
        Snapping = 32,   // jump rounds to whole units on the way
        Fresh = 64,      // made in this frame before the step: its time starts next frame
    };

    // Seconds of game time into the current play; negative while the delay runs.
    double elapsed = 0;
    float duration = 0;     // seconds of game time per play
    float inv_duration = 0; // 1 / duration, 0 for an instant tween
    ObjectId object;
    // Where the object's flags and local transform sit in memory, for fetching them a few
    // tweens ahead. Only a hint for the cache: the object is always reached through `object`.
    std::uintptr_t object_memory = 0;
    Vec3 from{}; // value at the start of the play (punch, shake: the rest position)
    Vec3 to{};   // value at the end of the play (punch: the punch; shake: the amount)
    std::int32_t loops_left = 1; // plays still to run, this one included; -1 = for ever
    TweenProp prop = TweenProp::Free;
    Ease ease = Ease::OutQuad;
    LoopMode loop_mode = LoopMode::Restart;
    std::uint8_t flags = 0;
};
static_assert(sizeof(TweenRec) == 64);

// The parts of a tween that only creation, replacement and completion look at.
struct TweenExtra {
    std::uint32_t generation = 1; // of the slot; a handle must match it
    std::uint64_t serial = 0;     // creation order: completions of one frame run in this order
    // Per property: jump power (world units) and jump count; punch cycles and elasticity.
    float a = 0;
    float b = 0;
    std::function<void()> action;
    ComponentId owner; // with has_owner: the action runs only while it exists
    bool has_owner = false;
    KeyedKind kind = KeyedKind::Move;
    Axes request;    // keyed: the targets as asked for, before any correction
    KeyedArgs args;  // keyed: complete_target already resolved to an object
    float delay = 0; // seconds of game time asked to wait before the start
    // Serial of the routine suspended until this tween completes (0 = none). It resumes right
    // after the tween's completion action; it stops if the tween dies without completing.
    std::uint64_t waiter = 0;
};

class TweenStore {
public:
    explicit TweenStore(Engine& engine);

    // A new chainable tween on `obj`; returns its slot.
    std::uint32_t add(GameObject& obj, TweenProp prop, Vec3 to, float duration, float a = 0,
                      float b = 0, std::uint8_t flags = 0);
    // The record behind a handle, or null when that tween has ended.
    TweenRec* find(std::uint32_t index, std::uint32_t generation);
    const TweenRec* find(std::uint32_t index, std::uint32_t generation) const;
    TweenExtra& extra(std::uint32_t index) { return extras_[index]; }
    Tween handle(std::uint32_t index);
    // Ends a tween where it stands, without its completion.
    void kill(std::uint32_t index, std::uint32_t generation);

    // Returns the slot of the tween that now runs for that kind (the old one when identical).
    std::uint32_t keyed_request(GameObject& obj, KeyedKind kind, TweenProp prop, const Axes& to,
                                const KeyedArgs& args);
    KeyedTween keyed_handle(std::uint32_t index);
    void keyed_set_paused(ObjectId object, bool paused);
    void keyed_stop(ObjectId object);
    int keyed_count(ObjectId object) const;
    bool keyed_runs(ObjectId object, KeyedKind kind) const;

    // The routine `routine` (a serial) waits for this tween; see TweenExtra::waiter.
    void await_by(std::uint32_t index, std::uint64_t routine);

    void step(double dt);
    std::function<void(const TweenStart&)> start_observer;
    Engine& engine() const { return engine_; }
    // Drops the tweens whose objects are gone.
    void drop_dead();
    std::size_t live() const { return live_; }
    // Live tweens neither paused nor looping for ever.
    std::size_t ending() const;

private:
    struct Due {
        std::uint64_t serial = 0;
        ObjectId object;
        std::function<void()> action;
        ComponentId owner;
        bool has_owner = false;
        ObjectId message_target;
        std::string message;
        std::uint64_t waiter = 0;
    };

    std::uint32_t allocate();
    void release(std::uint32_t index);
    void mark_born(TweenRec& r);
    // Ends a keyed tween early; a shake puts its object back where it was.
    void stop_keyed(std::uint32_t index);
    void begin(std::uint32_t index, TweenRec& r, GameObject& obj);
    // Handles the end of a play; returns whether the tween is over.
    static bool end_of_play(TweenRec& r);
    // `p`: progress through the play (backwards plays already turned round); `e`: eased `p`.
    void write(std::uint32_t index, TweenRec& r, GameObject& obj, float p, float e, bool finished);
    void queue_completion(std::uint32_t index);
    void run_completions();
    float next_random(); // uniform in [-1, 1]

    Engine& engine_;
    std::vector<TweenRec> recs_;
    std::vector<TweenExtra> extras_;
    std::vector<std::uint32_t> free_;
    std::vector<Due> due_;
    // Keyed tweens by object (index << 32 | generation): slot + 1 per kind, 0 = none.
    std::unordered_map<std::uint64_t, std::array<std::uint32_t, kKeyedKinds>> keyed_;
    std::uint64_t next_serial_ = 1;
    std::uint32_t random_state_ = 0x9E3779B9u;
    std::size_t live_ = 0;
    bool stepping_ = false;
    std::uint64_t stepped_frame_ = 0; // the clock's frame at the last step
};

} // namespace gloop
