// What a scene's routine waits for besides time and tweens: a tap, a zone's take-over, an
// operation of the controller being called. The scene reads as one routine,
//
//     co_await tapped(MachineBtn1);   // the crane's control delivered its message (input/tapped)
//     co_await taken(BowlZone);       // a zone took an item over (zones/trigger_zone)
//     co_await machine_done;          // a Signal member: its entry point was called
//
// while the operations the scene file names (a touch button's message, a timed call) stay, as thin
// entry points declared on a Signal member: `t.op<&scene6::crane_tapped>("MachineButton1")`.
//
// Timing, to the frame: a waiting routine resumes inside the call that fires the signal, so in the
// frame and at the very point where the entry point runs (for a tap, inside the touch button's
// message, before the button goes on with its own feedback; for a timed call, in the timed-call
// phase). Whatever the routine does up to its next wait happens there, as if the entry point's
// body had done it.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/routine.hpp"

#include <cstdint>
#include <vector>

namespace gloop {

class Engine;

// A point in a scene's story that routines wait for. A member of the component whose routine
// waits; it keeps the waiting routines by serial, so a routine stopped meanwhile is skipped.
class Signal {
public:
    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    struct Awaiter {
        Signal& signal;
        ObjectId watched; // a routine waiting for a control or zone ends quietly once it is gone
        bool await_ready() const noexcept { return false; }
        void await_suspend(coroutine_handle<Routine::promise_type> h);
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return {*this, {}}; }
    // Waits for this signal while `object` lives; once it is destroyed the routine ends quietly.
    Awaiter while_alive(ObjectId object) { return {*this, object}; }

    // Resumes, before returning, every routine that waits for this signal now, in the order they
    // began waiting. A routine that waits for it again on the way waits for the next fire.
    void fire();
    // Routines waiting now (stopped ones included until the next fire).
    std::size_t waiting() const { return waiting_.size(); }

private:
    struct Waiter {
        Engine* engine;
        std::uint64_t routine;
    };
    std::vector<Waiter> waiting_;
};

} // namespace gloop
