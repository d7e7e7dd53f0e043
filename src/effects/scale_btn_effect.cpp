/*
 * Eases the object's x and y scale to 1.1 and back, half a second each way, without end.
 */
#include "effects/scale_btn_effect.hpp"

#include "platform/tween/tween.hpp"
#include "platform/world/object.hpp"

namespace gloop {

void ScaleBtnEffect::start() {
    keyed::scale_to(object(), {.x = 1.1f, .y = 1.1f},
                    {.time = 0.5f, .ease = Ease::OutElastic, .loop = LoopType::PingPong});
}

GLOOP_REGISTER_COMPONENT(ScaleBtnEffect)

} // namespace gloop
