/*
 * Starts an endless linear tween of the x scale: 0.02 at speed 0.1 takes 0.2 s each way.
 */
#include "effects/arrow_effect.hpp"

#include "platform/tween/tween.hpp"
#include "platform/world/object.hpp"

namespace gloop {

void ArrowEffect::start() {
    keyed::scale_to(object(), {.x = 0.98f},
                    {.speed = 0.1f, .ease = Ease::Linear, .loop = LoopType::PingPong});
}

GLOOP_REGISTER_COMPONENT(ArrowEffect)

} // namespace gloop
