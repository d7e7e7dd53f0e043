#include "effects/ready_effect.hpp"

#include "platform/media/sprite.hpp"
#include "platform/world/engine.hpp"

namespace gloop {

namespace {
constexpr double kHalfPeriod = 0.2; // seconds of game time
} // namespace

void ReadyEffect::start() {
    engine().start_routine(*this, blink());
}

Routine ReadyEffect::blink() {
    // One routine that goes round for ever does what a chain of routines restarting themselves
    // would, without leaving a finished routine behind every 0.4 s.
    for (;;) {
        co_await wait_game(kHalfPeriod);
        set_color(&object(), {1, 1, 1, 1});
        co_await wait_game(kHalfPeriod);
        set_color(&object(), {1, 1, 1, 0});
    }
}

GLOOP_REGISTER_COMPONENT(ReadyEffect)

} // namespace gloop
