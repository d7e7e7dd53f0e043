/*
 * Turns the object by -1080, three whole turns: from 0 each loop ends at the angle it began, after
 * 24 s.
 */
#include "effects/loop_rotate.hpp"

#include "platform/tween/tween.hpp"
#include "platform/world/object.hpp"

namespace gloop {

void LoopRotate::start() {
    keyed::rotate_to(object(), {.z = -1080},
                     {.speed = 45, .ease = Ease::Linear, .loop = LoopType::Loop});
}

GLOOP_REGISTER_COMPONENT(LoopRotate)

} // namespace gloop
