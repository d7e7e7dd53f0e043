#include "effects/right_arrow_effect.hpp"

#include "platform/tween/tween.hpp"
#include "platform/world/object.hpp"

namespace gloop {

void RightArrowEffect::start() {
    // The bob is about where the arrow is now, so an arrow moved just before gets it too. The end
    // point is in the z = 0 plane whatever the arrow's depth.
    const Vec3 p = object().position();
    keyed::move_to(object(), {.x = p.x - 0.2f, .y = p.y, .z = 0},
                   {.time = 0.5f, .ease = Ease::OutSine, .loop = LoopType::PingPong});
}

GLOOP_REGISTER_COMPONENT(RightArrowEffect)

} // namespace gloop
