#include "effects/down_arrow_effect.hpp"

#include "platform/tween/tween.hpp"
#include "platform/world/object.hpp"

namespace gloop {

void DownArrowEffect::start() {
    // The bob is about where the arrow is now, so an arrow moved just before gets it too. The end
    // point is in the z = 0 plane whatever the arrow's depth.
    const Vec3 p = object().position();
    keyed::move_to(object(), {.x = p.x, .y = p.y - 0.2f, .z = 0},
                   {.time = 0.5f, .ease = Ease::OutSine, .loop = LoopType::PingPong});
}

GLOOP_REGISTER_COMPONENT(DownArrowEffect)

} // namespace gloop
