// Resumable per-frame routines, written as C++20 coroutines:
//
//     Routine TouchButton::press(int finger) {
//         co_await scale(1, targetScale);   // start another routine, resume when it finishes
//         co_await next_frame();            // wait one frame
//         co_await wait_real(0.3);          // wait real seconds
//     }
//     engine().start_routine(*this, press(finger));
//
// A started routine runs its first step at once, inside start_routine. It belongs to the
// component's object: it keeps running while the component is disabled and stops for good (its
// frame is destroyed at the next suspension) when the object is deactivated or destroyed, or the
// component is destroyed. A routine that awaits another resumes in the frame the other finishes.
#pragma once

#include "platform/core/coroutine.hpp"

#include <cstdint>
#include <exception>
#include <utility>

namespace gloop {

class Engine;
struct RoutineRecord;

class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineRecord* record = nullptr; // the top-level routine this one runs under
        coroutine_handle<> continuation; // the routine awaiting this one, if any
        bool finished = false;
        bool starting = false; // being run by the await that started it (see await_suspend)

        Routine get_return_object() {
            return Routine{coroutine_handle<promise_type>::from_promise(*this)};
        }
        suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    Routine() = default;
    explicit Routine(coroutine_handle<promise_type> h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    // Awaiting a routine starts it under the awaiting routine and resumes when it finishes.
    // No symmetric transfer (a handle returned from here or from the final await): that needs
    // tail calls, which WebAssembly has only in recent browsers. The routine runs from here
    // instead; if it finishes at once, the awaiting one goes on without suspending, and if it
    // finishes in a later frame, the engine resumes the awaiting one right after it (see
    // Engine's resume of a routine record), so the stack never grows with the routines run.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    template <class P> bool await_suspend(coroutine_handle<P> awaiting) noexcept {
        promise_type& p = handle_.promise();
        p.record = awaiting.promise().record;
        p.continuation = awaiting;
        p.starting = true;
        handle_.resume();
        p.starting = false;
        return !handle_.done();
    }
    void await_resume() const noexcept {}

    coroutine_handle<promise_type> release() { return std::exchange(handle_, {}); }

private:
    void reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    coroutine_handle<promise_type> handle_;
};

// What a suspended top-level routine waits for.
// External: something else resumes it (a tween it awaits, see Tween::await_suspend).
enum class WaitKind { Frame, RealTime, GameTime, External };

// A suspension point: `co_await next_frame()` and friends.
struct WaitAwaiter {
    WaitKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coroutine_handle<Routine::promise_type> h) noexcept;
    void await_resume() const noexcept {}
};

// Resume in the next frame.
inline WaitAwaiter next_frame() {
    return {WaitKind::Frame, 0};
}
// Resume in the first frame at least `seconds` of real time (unscaled, not paused) from now.
inline WaitAwaiter wait_real(double seconds) {
    return {WaitKind::RealTime, seconds};
}
// Resume in the first frame at least `seconds` of game time from now.
inline WaitAwaiter wait_game(double seconds) {
    return {WaitKind::GameTime, seconds};
}

// Identifies a started routine; null once it finished or was stopped.
struct RoutineId {
    std::uint64_t serial = 0;
    bool is_null() const { return serial == 0; }
};

} // namespace gloop
