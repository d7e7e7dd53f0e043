// `co_await tapped(control)`: a routine waits for a tap on a control, as it waits for a tween.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/routine.hpp"

namespace gloop {

// Waits until the touch button on `control` delivers its tap (its TouchUp message), that is until
// the operation it names on its target runs; it resumes inside that operation's call (see
// Signal). That operation must be declared on a Signal member of a component on the target:
// `t.op<&scene6::crane_tapped>("MachineButton1")`. If the control is destroyed first, the waiting
// routine ends quietly, as one awaiting a tween of a destroyed object; a control that is gone
// already, has no touch button, or whose message reaches no signal is logged and ends the routine.
struct TapAwaiter {
    ObjectRef control;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};
inline TapAwaiter tapped(ObjectRef control) {
    return {control};
}

} // namespace gloop
