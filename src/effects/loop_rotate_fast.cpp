/*
 * Turns the object by -1080, three whole turns: from 0 each loop ends at the angle it began, after
 * about 3.1 s.
 */
#include "effects/loop_rotate_fast.hpp"

#include "platform/tween/tween.hpp"
#include "platform/world/object.hpp"

namespace gloop {

void LoopRotateFast::start() {
    keyed::rotate_to(object(), {.z = -1080},
                     {.speed = 350, .ease = Ease::Linear, .loop = LoopType::Loop});
}

GLOOP_REGISTER_COMPONENT(LoopRotateFast)

} // namespace gloop
