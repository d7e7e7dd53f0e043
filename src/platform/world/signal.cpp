#include "platform/world/signal.hpp"

#include "platform/world/engine.hpp"

#include <utility>

namespace gloop {

void Signal::Awaiter::await_suspend(coroutine_handle<Routine::promise_type> h) {
    RoutineRecord& record = *h.promise().record;
    record.engine->register_external_wait(record, h);
    record.watched = watched;
    signal.waiting_.push_back({record.engine, record.serial});
}

void Signal::fire() {
    // Those that wait again while this runs are for the next fire.
    std::vector<Waiter> now;
    now.swap(waiting_);
    for (const Waiter& w : now) {
        w.engine->resume_awaiting(w.routine);
    }
}

} // namespace gloop
