/*
 * Passes control between coroutines and the engine when a routine ends or begins a wait.
 */
#include "platform/routine.hpp"

#include "platform/engine.hpp"

namespace gloop {

coroutine_handle<>
Routine::promise_type::FinalAwaiter::await_suspend(coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    p.finished = true;
    // Returning the awaiting coroutine's handle resumes it directly; on_routine_finished is called
    // only when there is no continuation.
    if (p.continuation) {
        return p.continuation;
    }
    if (p.record) {
        p.record->engine->on_routine_finished(*p.record);
    }
    return noop_coroutine();
}

void WaitAwaiter::await_suspend(coroutine_handle<Routine::promise_type> h) noexcept {
    RoutineRecord* record = h.promise().record;
    record->engine->register_wait(*record, h, kind, seconds);
}

} // namespace gloop
