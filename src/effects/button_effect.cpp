#include "effects/button_effect.hpp"

#include "platform/tween/tween.hpp"
#include "platform/world/object.hpp"

namespace gloop {

void ButtonEffect::start() {
    // Tilted first, so that the swing is centred on the resting angle.
    GameObject& o = object();
    o.set_local_rotation(o.local_rotation() * Quat::axis_angle({0, 0, 1}, 5));
    keyed::rotate_to(o, {.z = -5}, {.speed = 45, .ease = Ease::Linear, .loop = LoopType::PingPong});
}

GLOOP_REGISTER_COMPONENT(ButtonEffect)

} // namespace gloop
