/*
 * One endless routine switches the sprite's alpha between 0 and 1, drawing a new random wait after
 * each switch.
 */
#include "effects/blink_effect.hpp"

#include "platform/media/sprite.hpp"
#include "platform/world/engine.hpp"

namespace gloop {

void BlinkEffect::start() {
    engine().start_routine(*this, blink());
}

Routine BlinkEffect::blink() {
    for (;;) {
        // Both colours are white, so a tint set elsewhere is overwritten.
        set_color(&object(), {1, 1, 1, 0});
        time = engine().random_value();
        co_await wait_game(time);
        set_color(&object(), {1, 1, 1, 1});
        time = engine().random_value();
        co_await wait_game(time);
    }
}

GLOOP_REGISTER_COMPONENT(BlinkEffect)

} // namespace gloop
