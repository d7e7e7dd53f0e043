#include "platform/world/routine.hpp"

#include "platform/world/engine.hpp"

namespace gloop {

void Routine::promise_type::FinalAwaiter::await_suspend(coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    p.finished = true;
    if (p.continuation) {
        // Finished at once, the await that started it sees it done and goes on; resumed in a
        // later frame, the engine goes on with the awaiting routine once this returns.
        if (!p.starting && p.record) {
            p.record->resume_point = p.continuation;
            p.record->transfer = true;
        }
        return;
    }
    if (p.record) {
        p.record->engine->on_routine_finished(*p.record);
    }
}

void WaitAwaiter::await_suspend(coroutine_handle<Routine::promise_type> h) noexcept {
    RoutineRecord* record = h.promise().record;
    record->engine->register_wait(*record, h, kind, seconds);
}

} // namespace gloop
