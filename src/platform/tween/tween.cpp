// Over 600 lines, kept whole: the one job of the tween kinds' handles and their one store, whose
// rules for delays, loops, kills and completions must read side by side.
#include "platform/tween/tween.hpp"

#include "platform/core/timing.hpp"
#include "platform/tween/tween_store.hpp"
#include "platform/world/engine.hpp"

#include <algorithm>
#include <cmath>

namespace gloop {

namespace {

// The slack for frame times that have been summed up: step() takes a delay or a play as over when
// it is this close to its end, so rounding in the sum does not cost an extra frame.
constexpr double kTimeEpsilon = kTimeTolerance;

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A tween asked for a value that is not a number, or infinite, would write garbage into its
// object for good; it is refused at the call, and the object stays as it stands.
void refuse(GameObject& obj) {
    // Only logs. The callers do the refusing: make() and request() return an empty handle before
    // anything is allocated, and Tween::delay() kills the tween.
    obj.engine().log("a tween of \"" + obj.name() +
                     "\" was refused: its target, time, delay or speed is not a finite number");
}

// Index in the high half, generation in the low one: index 3 with generation 2 gives 12884901890.
// An object that reuses an index under a new generation therefore gets a key of its own and does
// not inherit the keyed tweens of the old one.
std::uint64_t key_of(ObjectId id) {
    return (static_cast<std::uint64_t>(id.index) << 32) | id.generation;
}

// Exact at both ends (e = 0 gives a, e = 1 gives b), which a + (b - a) * e is not.
Vec3 mix(Vec3 a, Vec3 b, float e) {
    const float k = 1.0f - e;
    return {a.x * k + b.x * e, a.y * k + b.y * e, a.z * k + b.z * e};
}
float mix(float a, float b, float e) {
    return a * (1.0f - e) + b * e;
}

// Without a parent the world and the local position are the same, so the local setter does the
// job; step() relies on the same fact in its shortcut for moves.
void set_world_position(GameObject& obj, Vec3 p) {
    if (obj.parent()) {
        obj.set_position(p);
    } else {
        obj.set_local_position(p);
    }
}

std::string_view property_name(TweenProp prop) {
    switch (prop) {
    case TweenProp::Free:
        break;
    case TweenProp::Position:
        return "position";
    case TweenProp::PositionX:
        return "position.x";
    case TweenProp::PositionY:
        return "position.y";
    case TweenProp::LocalPosition:
        return "local position";
    case TweenProp::LocalPositionX:
        return "local position.x";
    case TweenProp::LocalPositionY:
        return "local position.y";
    case TweenProp::Rotation:
        return "rotation";
    case TweenProp::LocalRotation:
        return "local rotation";
    case TweenProp::Scale:
        return "scale";
    case TweenProp::Punch:
        return "punch";
    case TweenProp::Jump:
        return "jump";
    case TweenProp::Shake:
        return "shake";
    case TweenProp::LocalShake:
        return "local shake";
    }
    // Reached for Free, the mark of an unused record. The switch has no default, so a compiler can
    // warn when a new property lacks a name.
    return "";
}

// A keyed rotate-to corrects each end angle once against the start angle, so that a target a
// little past the wrap does not spin the long way; larger targets keep their extra turns.
float correct_end_angle(float start, float end) {
    // From 350 to 10 the difference is -340, so the end becomes 370 and the object turns 20
    // degrees forwards. From 10 to 350 the end becomes -10. From 0 to 720 one correction leaves
    // 360, which is still a full turn.
    if (end - start < -180.0f) {
        return end + 360.0f;
    }
    if (end - start > 180.0f) {
        return end - 360.0f;
    }
    return end;
}

// An axis left out takes the base value. With the start as base it begins and ends at the same
// number and stands still; with a zero base, as for shakes, it adds nothing.
Vec3 with_axes(Vec3 base, const Axes& axes) {
    return {axes.x.value_or(base.x), axes.y.value_or(base.y), axes.z.value_or(base.z)};
}

// Compares with the stored arguments, in which a null completion target has already been replaced
// by the object itself. The caller must therefore pass the resolved target, or a repeated request
// would never match.
bool same_request(const TweenExtra& x, const Axes& to, const KeyedArgs& args, ObjectRef target) {
    const KeyedArgs& a = x.args;
    return x.request == to && a.time == args.time && a.speed == args.speed &&
           a.delay == args.delay && a.ease == args.ease && a.loop == args.loop &&
           a.complete_target == target && a.on_complete == args.on_complete &&
           a.local == args.local;
}

// How many tweens ahead the step asks for an object's memory: about one memory latency of work.
constexpr std::size_t kPrefetchAhead = 16;

// The flags and the local transform of an object lie around its hierarchy links.
std::uintptr_t memory_of(const GameObject& obj) {
    // Kept as a plain number and used for prefetching alone. The object may be gone by the time it
    // is used, so access to the object itself goes through its id and engine_.get().
    return reinterpret_cast<std::uintptr_t>(&obj.children());
}

void prefetch(std::uintptr_t memory) {
    if (memory != 0) {
        // The second argument asks for the memory in order to write to it. A prefetch of a stale
        // address does not fault, so no lookup is needed first.
        __builtin_prefetch(reinterpret_cast<const void*>(memory - 16), 1);
        __builtin_prefetch(reinterpret_cast<const void*>(memory + 32), 1);
    }
}

// Engine::tweens() builds the system on first use, so even a query such as keyed::count() creates
// it and hooks it into the frame.
TweenStore& store_of(GameObject& obj) {
    return obj.engine().tweens().store();
}

} // namespace

// --- The store ----------------------------------------------------------------------------------

// A store made in the middle of a run (the first tween) starts as if it had stepped all along.
TweenStore::TweenStore(Engine& engine)
    : engine_(engine), stepped_frame_(engine.phase_ran_in(Phase::Tweens)) {}

// Takes the slot freed last, or grows both arrays together so that one index names the same tween
// in each. Growing can move the records: references into recs_ or extras_ must be taken after this
// call, not before.
std::uint32_t TweenStore::allocate() {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(recs_.size());
        recs_.emplace_back();
        extras_.emplace_back();
        // Keeps release() from allocating later: the free list can never outgrow the pool.
        free_.reserve(recs_.capacity());
    }
    // Indices are reused but serials only count up, so they tell the order in which tweens were
    // made; run_completions() sorts by them.
    extras_[index].serial = next_serial_++;
    ++live_;
    return index;
}

// The one way a record goes back to the pool, whether the tween completed, was killed or lost its
// object. It runs no completion; queue_completion() has to move out what is still needed before
// calling it.
void TweenStore::release(std::uint32_t index) {
    TweenRec& r = recs_[index];
    TweenExtra& x = extras_[index];
    if (r.flags & TweenRec::Keyed) {
        auto it = keyed_.find(key_of(r.object));
        if (it != keyed_.end()) {
            auto& kinds = it->second;
            auto& slot = kinds[static_cast<std::size_t>(x.kind)];
            // Slots hold index + 1, so that 0 can mean that no tween of this kind runs.
            if (slot == index + 1) {
                slot = 0;
            }
            // An entry lives only as long as one of its kinds runs. Callers that walk the entry
            // while releasing must expect it to vanish.
            if (std::all_of(kinds.begin(), kinds.end(), [](std::uint32_t s) { return s == 0; })) {
                keyed_.erase(it);
            }
        }
    }
    // Must come after the keyed lookup above, which still needs the old flags and object id.
    r = TweenRec{};
    // The new generation makes every handle to the old tween fail in find(). At the top of the
    // range it goes on with 1, skipping 0.
    x.generation = x.generation == UINT32_MAX ? 1 : x.generation + 1;
    x.action = nullptr;
    x.has_owner = false;
    free_.push_back(index);
    --live_;
    // A tween that ends without completing (killed, replaced, its object gone) ends the routine
    // waiting for it too: the script it belongs to has nothing left to wait for.
    if (const std::uint64_t waiter = std::exchange(x.waiter, 0)) {
        // Comes last, when the slot is already free and its waiter cleared, so code that runs
        // because of the stop finds the store's books in order.
        engine_.stop_routine({waiter});
    }
}

// With stepped_frame_ at 9, a tween made in frame 10 before the step is Fresh: the step of frame
// 10 only clears the flag, and frame 11 adds the first time. One made after the step, or by a
// completion, is not marked, since the next step is already a frame later.
void TweenStore::mark_born(TweenRec& r) {
    // Made before this frame's step: that step must not count the frame it was made in.
    if (!stepping_ && stepped_frame_ != engine_.clock().frame) {
        r.flags |= TweenRec::Fresh;
    }
}

// The routine is named by its serial. A normal end hands it to the due entry to be resumed;
// release() stops it if it is still set here.
void TweenStore::await_by(std::uint32_t index, std::uint64_t routine) {
    extras_[index].waiter = routine;
}

// Makes the record of a chainable tween. The start value is not read here but in begin(), once the
// delay is over, so a delayed tween sets out from wherever the object is by then.
std::uint32_t TweenStore::add(GameObject& obj, TweenProp prop, Vec3 to, float duration, float a,
                              float b, std::uint8_t flags) {
    const std::uint32_t index = allocate();
    TweenRec& r = recs_[index];
    r.prop = prop;
    r.object = obj.id();
    r.object_memory = memory_of(obj);
    r.to = to;
    r.duration = std::max(0.0f, duration);
    // Spares step() a division per tween. A length of 0 gets 0 here, and end_of_play() deals with
    // such tweens.
    r.inv_duration = r.duration > 0 ? 1.0f / r.duration : 0.0f;
    r.flags = flags;
    mark_born(r);
    // Their meaning depends on the property: for a punch the number of swings and the elasticity,
    // for a jump the power and the number of jumps. write() reads them back.
    extras_[index].a = a;
    extras_[index].b = b;
    extras_[index].delay = 0;
    return index;
}

// The check behind every handle: the index must exist, the generation must match and the record
// must be in use. The pointer holds only until the pool grows or the record is released.
TweenRec* TweenStore::find(std::uint32_t index, std::uint32_t generation) {
    if (index >= recs_.size()) {
        return nullptr;
    }
    TweenRec& r = recs_[index];
    return extras_[index].generation == generation && r.prop != TweenProp::Free ? &r : nullptr;
}

const TweenRec* TweenStore::find(std::uint32_t index, std::uint32_t generation) const {
    return const_cast<TweenStore*>(this)->find(index, generation);
}

// Leaves the object where the last step put it and runs no completion. A handle whose tween has
// already ended does nothing.
void TweenStore::kill(std::uint32_t index, std::uint32_t generation) {
    if (find(index, generation)) {
        release(index);
    }
}

// --- Keyed requests -----------------------------------------------------------------------------

std::uint32_t TweenStore::keyed_request(GameObject& obj, KeyedKind kind, TweenProp prop,
                                        const Axes& to, const KeyedArgs& args) {
    // Resolved before the comparison, because the stored arguments hold the resolved target too.
    const ObjectRef target = args.complete_target.is_null() ? obj.ref() : args.complete_target;
    const std::size_t k = static_cast<std::size_t>(kind);
    // An object has at most one keyed tween of each kind. Asking for the same thing every frame
    // therefore keeps the running tween, while any difference in the request replaces it.
    if (auto it = keyed_.find(key_of(obj.id())); it != keyed_.end() && it->second[k] != 0) {
        const std::uint32_t running = it->second[k] - 1;
        if (same_request(extras_[running], to, args, target)) {
            return running; // the running one goes on undisturbed
        }
        // Must happen before the new tween reads its start: a running shake is put back to its
        // rest position here, and the next one would otherwise take a random offset as its start.
        stop_keyed(running);
    }

    const std::uint32_t index = allocate();
    TweenRec& r = recs_[index];
    r.prop = prop;
    r.object = obj.id();
    r.object_memory = memory_of(obj);
    r.ease = args.ease;
    r.flags = TweenRec::Keyed;
    mark_born(r);
    // A delay is stored as negative elapsed time: a delay of 0.5 starts at -0.5, and the play
    // begins when the steps have brought it up to 0.
    r.elapsed = -std::max(0.0f, args.delay);
    // A speed above 0 wins over the time. The length is then left to begin(), as the distance is
    // not known before the start value is read. A speed of 0 or less falls back on the time, which
    // is 1 second if not given.
    if (args.speed && *args.speed > 0) {
        r.flags |= TweenRec::SpeedBased;
    } else {
        r.duration = std::max(0.0f, args.time.value_or(1.0f));
        r.inv_duration = r.duration > 0 ? 1.0f / r.duration : 0.0f;
    }
    switch (args.loop) {
    case LoopType::None:
        // loops_left counts the plays still to come, the current one included; -1 means endless.
        r.loops_left = 1;
        break;
    case LoopType::Loop:
        r.loops_left = -1;
        break;
    case LoopType::PingPong:
        r.loops_left = -1;
        // Shaking backwards would only grow the shake; a shake loops from the start instead.
        r.loop_mode = kind == KeyedKind::Shake ? LoopMode::Restart : LoopMode::Yoyo;
        break;
    }

    TweenExtra& x = extras_[index];
    x.kind = kind;
    x.request = to;
    x.args = args;
    x.args.complete_target = target;
    x.delay = std::max(0.0f, args.delay);
    // Looked up afresh, because stop_keyed() may have erased the entry found above. Index 0 is
    // stored as 1, index 7 as 8.
    keyed_[key_of(obj.id())][k] = index + 1;
    return index;
}

KeyedTween TweenStore::keyed_handle(std::uint32_t index) {
    return KeyedTween(this, index, extras_[index].generation);
}

// Ends a keyed tween before its time. A shake that has started is taken back to where it began, or
// its last random offset would stay for good; one still in its delay has no start value yet. The
// other kinds stay where they are.
void TweenStore::stop_keyed(std::uint32_t index) {
    TweenRec& r = recs_[index];
    if ((r.prop == TweenProp::Shake || r.prop == TweenProp::LocalShake) &&
        (r.flags & TweenRec::Started)) {
        if (GameObject* obj = engine_.get(r.object)) {
            if (r.prop == TweenProp::Shake) {
                set_world_position(*obj, r.from);
            } else {
                obj->set_local_position(r.from);
            }
        }
    }
    release(index);
}

// Reaches the keyed tweens that exist at this moment; one requested later starts unpaused. A
// paused tween gathers no time, so its delay stands still as well.
void TweenStore::keyed_set_paused(ObjectId object, bool paused) {
    auto it = keyed_.find(key_of(object));
    if (it == keyed_.end()) {
        return;
    }
    for (std::uint32_t slot : it->second) {
        if (slot != 0) {
            std::uint8_t& flags = recs_[slot - 1].flags;
            flags = paused ? (flags | TweenRec::Paused) : (flags & ~TweenRec::Paused);
        }
    }
}

// Ends all keyed tweens of the object without running their completions; routines waiting for them
// are stopped by release().
void TweenStore::keyed_stop(ObjectId object) {
    auto it = keyed_.find(key_of(object));
    if (it == keyed_.end()) {
        return;
    }
    // stop_keyed() may erase the map entry; work from a copy.
    const auto kinds = it->second;
    for (std::uint32_t slot : kinds) {
        if (slot != 0) {
            stop_keyed(slot - 1);
        }
    }
}

// Counts kinds, not requests, and includes tweens that are paused or still in their delay.
int TweenStore::keyed_count(ObjectId object) const {
    auto it = keyed_.find(key_of(object));
    if (it == keyed_.end()) {
        return 0;
    }
    return static_cast<int>(std::count_if(it->second.begin(), it->second.end(),
                                          [](std::uint32_t s) { return s != 0; }));
}

bool TweenStore::keyed_runs(ObjectId object, KeyedKind kind) const {
    auto it = keyed_.find(key_of(object));
    return it != keyed_.end() && it->second[static_cast<std::size_t>(kind)] != 0;
}

// --- Stepping -----------------------------------------------------------------------------------

void TweenStore::begin(std::uint32_t index, TweenRec& r, GameObject& obj) {
    // Set once and not cleared by loops, so the start value is read a single time however often
    // the tween plays. From here on Tween::delay() has no effect.
    r.flags |= TweenRec::Started;
    const bool keyed = r.flags & TweenRec::Keyed;
    const Axes* request = keyed ? &extras_[index].request : nullptr;
    switch (r.prop) {
    case TweenProp::Free:
        break;
    case TweenProp::Position:
    case TweenProp::Jump:
        r.from = obj.position();
        if (keyed) {
            // The final target is known only now: an axis missing from the request stays at its
            // value at the start.
            r.to = with_axes(r.from, *request);
        }
        break;
    case TweenProp::LocalPosition:
        r.from = obj.local_position();
        if (keyed) {
            r.to = with_axes(r.from, *request);
        }
        break;
    case TweenProp::PositionX:
        // Only x is read, and write() touches only x, so y can be moved by another tween or by the
        // game at the same time.
        r.from.x = obj.position().x;
        break;
    case TweenProp::PositionY:
        r.from.y = obj.position().y;
        break;
    case TweenProp::LocalPositionX:
        r.from.x = obj.local_position().x;
        break;
    case TweenProp::LocalPositionY:
        r.from.y = obj.local_position().y;
        break;
    case TweenProp::Rotation:
    case TweenProp::LocalRotation: {
        // Euler angles read back come in [0, 360).
        r.from = r.prop == TweenProp::Rotation ? obj.euler() : obj.local_euler();
        if (keyed) {
            const Vec3 end = with_axes(r.from, *request);
            r.to = {correct_end_angle(r.from.x, end.x), correct_end_angle(r.from.y, end.y),
                    correct_end_angle(r.from.z, end.z)};
        } else {
            // mix() blends the plain numbers, so 350 to 10 taken as it is would sweep back through
            // 180. Rewriting the target relative to the start angle avoids that.
            r.to = {r.from.x + shortest_turn(r.from.x, r.to.x),
                    r.from.y + shortest_turn(r.from.y, r.to.y),
                    r.from.z + shortest_turn(r.from.z, r.to.z)};
        }
        break;
    }
    case TweenProp::Scale:
        r.from = obj.local_scale();
        if (keyed) {
            r.to = with_axes(r.from, *request);
        }
        break;
    case TweenProp::Punch:
        // Here `to` stays an offset from the start, not an end point; write() adds it to `from`.
        r.from = obj.local_position();
        break;
    case TweenProp::Shake:
    case TweenProp::LocalShake:
        r.from = r.prop == TweenProp::Shake ? obj.position() : obj.local_position();
        // For a shake the request holds the strength of each axis. The pointer is set because
        // shakes are made by keyed requests alone.
        r.to = with_axes({}, *request);
        break;
    }
    // A distance of 10 at speed 5 gives 2 seconds; a rotation measures its distance in degrees. A
    // shake has no end point, so the length of its strength vector stands in. A distance of 0
    // gives a length of 0, and the tween ends at once unless it is endless.
    if (r.flags & TweenRec::SpeedBased) {
        const float distance = r.prop == TweenProp::Shake || r.prop == TweenProp::LocalShake
                                   ? r.to.length()
                                   : (r.to - r.from).length();
        r.duration = distance / *extras_[index].args.speed;
        r.inv_duration = r.duration > 0 ? 1.0f / r.duration : 0.0f;
    }
    // Placed after the start, target and length are final. It is called once per tween, not once
    // per loop, and not for a tween that ends during its delay.
    if (start_observer) {
        start_observer({.object = r.object,
                        .property = property_name(r.prop),
                        .from = r.from,
                        .to = r.to,
                        .delay = extras_[index].delay,
                        .duration = r.duration,
                        .ease = r.ease,
                        .loops = r.loops_left});
    }
}

// Called when the elapsed time has reached the length of a play. Returns true if the tween is
// over; otherwise it takes the finished plays off elapsed and loops_left and turns or shifts the
// tween for the next play.
bool TweenStore::end_of_play(TweenRec& r) {
    if (r.loops_left == 1) {
        return true;
    }
    const bool yoyo = r.loop_mode == LoopMode::Yoyo;
    // Punches and shakes are left out because their `to` is an offset, so the difference between
    // the two ends would be no distance to move on by.
    const bool incremental = r.loop_mode == LoopMode::Incremental && r.prop != TweenProp::Punch &&
                             r.prop != TweenProp::Shake && r.prop != TweenProp::LocalShake;
    if (r.duration <= kTimeEpsilon) {
        if (r.loops_left < 0) {
            // An endless loop of no length has nowhere to go: it rests at its start.
            r.elapsed = 0;
            return false;
        }
        // All plays happen at once, so only the turns between them matter: 4 plays have 3 turns,
        // which leaves the last one running backwards and the object at its start.
        if (yoyo && (r.loops_left - 1) % 2 == 1) {
            r.flags ^= TweenRec::Reverse;
        }
        if (incremental) {
            // With 3 plays from 0 to 2 the shift is 4, so the last play runs from 4 to 6 and the
            // object ends at 6.
            const Vec3 d = (r.to - r.from) * static_cast<float>(r.loops_left - 1);
            r.from = r.from + d;
            r.to = r.to + d;
        }
        return true;
    }
    // Plays completed in this step: more than one only when a frame is longer than a play.
    const auto plays =
        static_cast<std::int64_t>(std::floor((r.elapsed + kTimeEpsilon) / r.duration));
    // With a length of 0.5, an elapsed time of 1.2 and 5 plays left, 2 plays are done: elapsed
    // becomes 0.2, 3 plays are left, and two turns cancel out for a yoyo.
    std::int64_t turns = plays;
    bool over = false;
    if (r.loops_left > 0 && plays >= r.loops_left) {
        // Plays beyond the last do not count: with 3 left and time for 7, there are 2 turns, as if
        // the tween had stopped on time.
        turns = r.loops_left - 1; // into the last play, which ends now
        over = true;
    } else {
        // The tolerance can count a play a hair before its end, which would leave elapsed slightly
        // negative; hence the floor at 0.
        r.elapsed = std::max(0.0, r.elapsed - static_cast<double>(plays) * r.duration);
        if (r.loops_left > 0) {
            r.loops_left -= static_cast<std::int32_t>(plays);
        }
    }
    if (yoyo && turns % 2 == 1) {
        r.flags ^= TweenRec::Reverse;
    }
    if (incremental && turns > 0) {
        // Worked out once from the old ends, before either is changed, since both must move by the
        // same amount.
        const Vec3 d = (r.to - r.from) * static_cast<float>(turns);
        r.from = r.from + d;
        r.to = r.to + d;
    }
    return over;
}

float TweenStore::next_random() {
    // xorshift32: the shake only needs noise, and its own stream leaves the game's draws alone.
    std::uint32_t s = random_state_;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    random_state_ = s;
    // Maps the 32-bit range onto -1 to 1.
    return static_cast<float>(s) * (2.0f / 4294967295.0f) - 1.0f;
}

// Sets the object for one moment of the play. `p` is the plain progress, already mirrored on a
// yoyo's way back, and `e` the same after easing. `finished` marks the last write, which for
// punches, jumps and shakes leaves out the extra motion.
void TweenStore::write(std::uint32_t index, TweenRec& r, GameObject& obj, float p, float e,
                       bool finished) {
    switch (r.prop) {
    case TweenProp::Free:
        break;
    case TweenProp::Position:
        set_world_position(obj, mix(r.from, r.to, e));
        break;
    case TweenProp::LocalPosition:
        obj.set_local_position(mix(r.from, r.to, e));
        break;
    case TweenProp::PositionX: {
        // Read anew each step, so that whatever else moved the other axes is kept.
        Vec3 v = obj.position();
        v.x = mix(r.from.x, r.to.x, e);
        set_world_position(obj, v);
        break;
    }
    case TweenProp::PositionY: {
        Vec3 v = obj.position();
        v.y = mix(r.from.y, r.to.y, e);
        set_world_position(obj, v);
        break;
    }
    case TweenProp::LocalPositionX: {
        Vec3 v = obj.local_position();
        v.x = mix(r.from.x, r.to.x, e);
        obj.set_local_position(v);
        break;
    }
    case TweenProp::LocalPositionY: {
        Vec3 v = obj.local_position();
        v.y = mix(r.from.y, r.to.y, e);
        obj.set_local_position(v);
        break;
    }
    case TweenProp::Rotation:
        // Blends angles rather than quaternions, because a quaternion cannot hold a turn of more
        // than a full circle and extra turns would be lost.
        obj.set_rotation(Quat::euler(mix(r.from, r.to, e)));
        break;
    case TweenProp::LocalRotation:
        obj.set_local_rotation(Quat::euler(mix(r.from, r.to, e)));
        break;
    case TweenProp::Scale:
        obj.set_local_scale(mix(r.from, r.to, e));
        break;
    case TweenProp::Punch: {
        // Puts the object exactly on its start, whatever value the ease ends on.
        if (finished) {
            obj.set_local_position(r.from);
            break;
        }
        // A decaying swing: full towards the punch, `elasticity` of it back past the start.
        const TweenExtra& x = extras_[index];
        // With one swing and an elasticity of 0.5, e = 0.25 gives a wave of 1 and 0.75 of the
        // punch; e = 0.75 gives -1, cut to -0.5, and an offset of -0.125 of the punch.
        float wave = std::sin(e * x.a * 2.0f * eases::kPi);
        if (wave < 0) {
            wave *= x.b;
        }
        obj.set_local_position(r.from + r.to * ((1.0f - e) * wave));
        break;
    }
    case TweenProp::Jump: {
        Vec3 v = mix(r.from, r.to, e);
        if (!finished) {
            // One parabola per jump, peaking at `power` halfway through it.
            const TweenExtra& x = extras_[index];
            // With 2 jumps, e = 0.25 gives f = 0.5 and the full power on top of the straight line;
            // e = 0.5 gives f = 0, the landing between the jumps.
            const float u = e * x.b;
            const float f = u - std::floor(u);
            v.y += x.a * 4.0f * f * (1.0f - f);
            if (r.flags & TweenRec::Snapping) {
                v = {std::round(v.x), std::round(v.y), std::round(v.z)};
            }
        }
        set_world_position(obj, v);
        break;
    }
    case TweenProp::Shake:
    case TweenProp::LocalShake: {
        Vec3 v = r.from;
        if (!finished) {
            // Shakes at full strength at first, dying away linearly over the play.
            const float k = 1.0f - p;
            // The fade uses `p`, so the ease does not change it. Braces fix the order of the draws
            // as x, y, z, and an axis without strength still uses up its draw, so the noise
            // sequence does not depend on the request.
            v = v + Vec3{r.to.x * k * next_random(), r.to.y * k * next_random(),
                         r.to.z * k * next_random()};
        }
        if (r.prop == TweenProp::Shake) {
            set_world_position(obj, v);
        } else {
            obj.set_local_position(v);
        }
        break;
    }
    }
}

// Moves everything the completion needs into due_ and then releases the record. By the time the
// action runs, the tween's handle is dead and its slot can be used by a tween the action starts.
void TweenStore::queue_completion(std::uint32_t index) {
    TweenRec& r = recs_[index];
    TweenExtra& x = extras_[index];
    const bool keyed = r.flags & TweenRec::Keyed;
    if (x.action || x.waiter || (keyed && !x.args.on_complete.empty())) {
        Due& d = due_.emplace_back();
        d.serial = x.serial;
        d.object = r.object;
        d.action = std::move(x.action);
        d.owner = x.owner;
        d.has_owner = x.has_owner;
        // Emptied here so that release() below does not stop the routine that is about to be
        // resumed.
        d.waiter = std::exchange(x.waiter, 0);
        if (keyed) {
            d.message_target = x.args.complete_target.id;
            d.message = std::move(x.args.on_complete);
        }
    }
    release(index);
}

// Runs in two parts: first each live tween is advanced and written, then the completions collected
// on the way are run. A completion thus sees all tweened objects at their values for this frame.
void TweenStore::step(double dt) {
    if (stepping_) {
        return; // a completion cannot step the tweens again in the middle of a step
    }
    stepping_ = true;
    // Completions only run once every tween of the frame has been written, so nothing below can
    // add or remove records while this loop runs.
    const std::size_t n = recs_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The records stream in by themselves; the objects they point at do not.
        if (i + kPrefetchAhead < n) {
            prefetch(recs_[i + kPrefetchAhead].object_memory);
        }
        TweenRec& r = recs_[i];
        // Checked before the pause, so a tween paused in the frame it was made in does not lose
        // another frame when it is resumed.
        if (r.flags & TweenRec::Fresh) {
            r.flags &= static_cast<std::uint8_t>(~TweenRec::Fresh);
            continue; // its time starts at this frame's clock: nothing has elapsed yet
        }
        if (r.prop == TweenProp::Free || (r.flags & TweenRec::Paused)) {
            continue;
        }
        GameObject* obj = engine_.get(r.object);
        // The tween ends with its object, without a completion.
        if (!obj) {
            release(static_cast<std::uint32_t>(i));
            continue;
        }
        r.elapsed += dt;
        if (r.elapsed < -kTimeEpsilon) {
            continue; // still waiting out its delay
        }
        if (!(r.flags & TweenRec::Started)) {
            // Only removes the tolerance. Time past the delay counts: a delay of 0.25 with steps
            // of 0.1 starts on the third step, 0.05 into the play.
            r.elapsed = std::max(0.0, r.elapsed);
            begin(static_cast<std::uint32_t>(i), r, *obj);
        }
        bool finished = false;
        float t;
        if (r.elapsed + kTimeEpsilon >= r.duration) {
            finished = end_of_play(r);
            // After a loop, elapsed has been wrapped, so t is the position within the new play. A
            // finished tween uses exactly 1, not the overshoot.
            t = finished ? 1.0f : static_cast<float>(r.elapsed) * r.inv_duration;
        } else {
            t = static_cast<float>(r.elapsed) * r.inv_duration;
        }
        // Mirrored before easing, so the way back follows the same curve in reverse.
        const float p = (r.flags & TweenRec::Reverse) ? 1.0f - t : t;
        const float e = ease(r.ease, p);
        if (r.prop == TweenProp::Position && !obj->parent()) {
            // By far the most common tween, written here rather than through write()'s switch.
            obj->set_local_position(mix(r.from, r.to, e));
        } else {
            write(static_cast<std::uint32_t>(i), r, *obj, p, e, finished);
        }
        if (finished) {
            // Must follow the write, as it releases the record.
            queue_completion(static_cast<std::uint32_t>(i));
        }
    }
    // Set before the completions run, so a tween made from here to the end of the frame counts as
    // made after the step.
    stepped_frame_ = engine_.clock().frame;
    // stepping_ is still true here, which is what turns away a step() called by a completion.
    run_completions();
    stepping_ = false;
}

void TweenStore::run_completions() {
    if (due_.empty()) {
        return;
    }
    // The loop collected these in slot order, which depends on which slots happened to be free.
    // Sorted by serial, tweens that end in the same frame complete in the order they were made.
    std::sort(due_.begin(), due_.end(),
              [](const Due& a, const Due& b) { return a.serial < b.serial; });
    // Actions may start tweens, remove components, destroy objects or change the scene; they
    // reach neither due_ nor anything it holds.
    // Routines resumed here may start tweens too; those go into the pool, never into due_, which is
    // swapped out so that nothing can grow it while it is walked.
    std::vector<Due> due;
    due.swap(due_);
    for (Due& d : due) {
        if (!engine_.get(d.object)) {
            // An earlier completion of this frame destroyed the object: the tween died.
            if (d.waiter) {
                engine_.stop_routine({d.waiter});
            }
            continue;
        }
        // A missing owner cancels only the action or message; a routine waiting for the tween is
        // still resumed below.
        if (!d.has_owner || engine_.get(d.owner)) {
            if (d.action) {
                // Taken into a local so that what it captured is let go right after the call,
                // before the waiting routine resumes.
                const std::function<void()> action = std::move(d.action);
                action();
            } else if (!d.message.empty()) {
                // The target can be another object than the tweened one, so it needs its own
                // lookup; if it is gone, the message is dropped.
                if (GameObject* target = engine_.get(d.message_target)) {
                    engine_.send_message(*target, d.message);
                }
            }
        }
        if (d.waiter) {
            // After the action, so the routine sees what the action did.
            engine_.resume_awaiting(d.waiter);
        }
    }
    due.clear();
    if (due_.empty()) {
        due.swap(due_); // keep the capacity for the next frame
    }
}

// Works by lookup and not by scene: tweens of objects that outlive the change go on. No completion
// runs for those dropped.
void TweenStore::drop_dead() {
    for (std::size_t i = 0; i < recs_.size(); ++i) {
        if (recs_[i].prop != TweenProp::Free && !engine_.get(recs_[i].object)) {
            release(static_cast<std::uint32_t>(i));
        }
    }
}

// Counts the tweens that will end if time goes on, those in their delay included. Endless and
// paused ones are left out, so waiting for this to reach 0 does not wait for them.
std::size_t TweenStore::ending() const {
    std::size_t n = 0;
    for (const TweenRec& r : recs_) {
        if (r.prop != TweenProp::Free && r.loops_left != -1 && (r.flags & TweenRec::Paused) == 0) {
            ++n;
        }
    }
    return n;
}

// --- The engine's tween system -------------------------------------------------------------------

Tweens::Tweens(Engine& engine) : engine_(engine), store_(std::make_unique<TweenStore>(engine)) {}
Tweens::~Tweens() = default;
// There is room for one observer: a new one replaces the last, and an empty function turns it off.
void Tweens::observe_starts(std::function<void(const TweenStart&)> observer) {
    store_->start_observer = std::move(observer);
}
Tweens& Engine::tweens() {
    if (Tweens* made = find_subsystem<Tweens>(Subsystem::Tweens)) {
        return *made;
    }
    Tweens& t = make_subsystem<Tweens>(Subsystem::Tweens);
    // Hooked in on first use, so a run without tweens does no work for them. The lambdas hold `t`
    // by reference, so the subsystem has to last as long as these phases are run.
    set_phase(Phase::Tweens, Subsystem::Tweens, [this, &t] { t.step(clock().delta); });
    set_phase(Phase::SceneUnload, Subsystem::Tweens, [&t] { t.on_scene_unloaded(); });
    return t;
}
void Tweens::step(double game_dt) {
    store_->step(game_dt);
}
void Tweens::on_scene_unloaded() {
    store_->drop_dead();
}
std::size_t Tweens::live_count() const {
    return store_->live();
}
std::size_t Tweens::ending_count() const {
    return store_->ending();
}

// --- Chainable handles --------------------------------------------------------------------------

Tween& Tween::delay(float seconds) {
    if (!std::isfinite(seconds)) {
        // The handle may be empty or its tween over; then there is no object to name in the log,
        // and kill() does nothing either.
        if (TweenRec* r = store_ ? store_->find(index_, generation_) : nullptr) {
            if (GameObject* obj = store_->engine().get(r->object)) {
                refuse(*obj);
            }
        }
        kill();
        return *this;
    }
    if (TweenRec* r = store_ ? store_->find(index_, generation_) : nullptr) {
        // Before the start elapsed holds the delay, afterwards the position in the play, which
        // must not be overwritten. A second call replaces the first delay and does not add to it.
        if (!(r->flags & TweenRec::Started)) {
            r->elapsed = -std::max(0.0f, seconds);
            store_->extra(index_).delay = std::max(0.0f, seconds);
        }
    }
    return *this;
}

Tween& Tween::ease(Ease e) {
    if (TweenRec* r = store_ ? store_->find(index_, generation_) : nullptr) {
        r->ease = e;
    }
    return *this;
}

Tween& Tween::loops(int count, LoopMode mode) {
    if (TweenRec* r = store_ ? store_->find(index_, generation_) : nullptr) {
        // A count of 0 becomes 1, and any negative count means endless. Called during a play, the
        // number includes that play.
        r->loops_left = count < 0 ? -1 : std::max(1, count);
        r->loop_mode = mode;
    }
    return *this;
}

Tween& Tween::on_complete(std::function<void()> action) {
    if (store_ && store_->find(index_, generation_)) {
        TweenExtra& x = store_->extra(index_);
        x.action = std::move(action);
        // Clears the owner of an earlier call; the action then depends on the tweened object
        // alone. A tween keeps one action, the last one set.
        x.has_owner = false;
    }
    return *this;
}

Tween& Tween::on_complete(Component& owner, std::function<void()> action) {
    if (store_ && store_->find(index_, generation_)) {
        TweenExtra& x = store_->extra(index_);
        x.action = std::move(action);
        // Held by id, so the owner may be destroyed before the tween ends; run_completions() then
        // skips the action.
        x.owner = owner.id();
        x.has_owner = true;
    }
    return *this;
}

void Tween::kill() {
    if (store_) {
        store_->kill(index_, generation_);
    }
}

// Also true while the tween is paused or waiting out its delay. False once it completed, was
// killed or was replaced.
bool TweenHandle::alive() const {
    return store_ && store_->find(index_, generation_);
}

void TweenHandle::await_suspend(coroutine_handle<Routine::promise_type> h) const {
    RoutineRecord& record = *h.promise().record;
    record.engine->register_external_wait(record, h);
    // Ties the tween to the routine by serial, so that its end resumes or stops the routine. The
    // index is used without a look at the generation, so the handle must be alive when this is
    // reached.
    store_->await_by(index_, record.serial);
}

Tween TweenStore::handle(std::uint32_t index) {
    return Tween(this, index, extras_[index].generation);
}

namespace tween {

namespace {
Tween make(GameObject& obj, TweenProp prop, Vec3 to, float duration, float a = 0, float b = 0,
           std::uint8_t flags = 0) {
    // Checked before store_of(), so a refused call changes nothing. The empty handle it returns
    // can still be chained: each call on it finds no store and does nothing.
    if (!finite(to) || !std::isfinite(duration) || !std::isfinite(a) || !std::isfinite(b)) {
        refuse(obj);
        return {};
    }
    TweenStore& store = store_of(obj);
    return store.handle(store.add(obj, prop, to, duration, a, b, flags));
}
} // namespace

Tween move(GameObject& obj, Vec3 to, float duration) {
    return make(obj, TweenProp::Position, to, duration);
}
Tween move_x(GameObject& obj, float x, float duration) {
    return make(obj, TweenProp::PositionX, {x, 0, 0}, duration);
}
Tween move_y(GameObject& obj, float y, float duration) {
    return make(obj, TweenProp::PositionY, {0, y, 0}, duration);
}
Tween local_move_x(GameObject& obj, float x, float duration) {
    return make(obj, TweenProp::LocalPositionX, {x, 0, 0}, duration);
}
Tween local_move_y(GameObject& obj, float y, float duration) {
    return make(obj, TweenProp::LocalPositionY, {0, y, 0}, duration);
}
Tween rotate(GameObject& obj, Vec3 euler, float duration) {
    return make(obj, TweenProp::Rotation, euler, duration);
}
Tween local_rotate(GameObject& obj, Vec3 euler, float duration) {
    return make(obj, TweenProp::LocalRotation, euler, duration);
}
Tween scale(GameObject& obj, Vec3 to, float duration) {
    return make(obj, TweenProp::Scale, to, duration);
}
Tween punch_position(GameObject& obj, Vec3 punch, float duration, int vibrato, float elasticity) {
    // vibrato is swings per second: 10 over 0.5 seconds makes 5 swings. Negative input counts as
    // 0, which gives a punch without motion.
    const float cycles = static_cast<float>(std::max(0, vibrato)) * std::max(0.0f, duration);
    return make(obj, TweenProp::Punch, punch, duration, cycles, std::clamp(elasticity, 0.0f, 1.0f));
}
Tween jump(GameObject& obj, Vec3 end, float power, int jumps, float duration, bool snapping) {
    // At least one jump, so 0 or less still gives an arc.
    return make(obj, TweenProp::Jump, end, duration, power, static_cast<float>(std::max(1, jumps)),
                snapping ? TweenRec::Snapping : 0);
}

} // namespace tween

namespace keyed {

namespace {
KeyedTween request(GameObject& obj, KeyedKind kind, TweenProp prop, const Axes& to,
                   const KeyedArgs& args) {
    // An axis, time or speed that was not given passes; only a value that is present has to be
    // finite.
    auto ok = [](const std::optional<float>& v) { return !v || std::isfinite(*v); };
    if (!ok(to.x) || !ok(to.y) || !ok(to.z) || !ok(args.time) || !ok(args.speed) ||
        !std::isfinite(args.delay)) {
        refuse(obj);
        return {};
    }
    TweenStore& store = store_of(obj);
    return store.keyed_handle(store.keyed_request(obj, kind, prop, to, args));
}
} // namespace

KeyedTween move_to(GameObject& obj, Axes to, const KeyedArgs& args) {
    // World and local moves share the Move kind, so asking for one replaces the other on the same
    // object. Rotations and shakes work the same way.
    return request(obj, KeyedKind::Move,
                   args.local ? TweenProp::LocalPosition : TweenProp::Position, to, args);
}
KeyedTween scale_to(GameObject& obj, Axes to, const KeyedArgs& args) {
    return request(obj, KeyedKind::Scale, TweenProp::Scale, to, args);
}
KeyedTween rotate_to(GameObject& obj, Axes to, const KeyedArgs& args) {
    return request(obj, KeyedKind::Rotate,
                   args.local ? TweenProp::LocalRotation : TweenProp::Rotation, to, args);
}
KeyedTween shake_position(GameObject& obj, Axes amount, const KeyedArgs& args) {
    return request(obj, KeyedKind::Shake, args.local ? TweenProp::LocalShake : TweenProp::Shake,
                   amount, args);
}
// Acts on keyed tweens only; chainable tweens of the object run on.
void pause(GameObject& obj) {
    store_of(obj).keyed_set_paused(obj.id(), true);
}
void resume(GameObject& obj) {
    store_of(obj).keyed_set_paused(obj.id(), false);
}
void stop(GameObject& obj) {
    store_of(obj).keyed_stop(obj.id());
}
int count(GameObject& obj) {
    return store_of(obj).keyed_count(obj.id());
}

// Also true while the scaling is paused or still in its delay. A chainable scale() does not count.
bool scaling(GameObject& obj) {
    return store_of(obj).keyed_runs(obj.id(), KeyedKind::Scale);
}

} // namespace keyed

} // namespace gloop
