/*
 * Tilts the object 5 degrees about z, then turns it towards -15000 at speed 20, about 750 s,
 * requesting no loop.
 */
#include "effects/rotation.hpp"

#include "platform/tween/tween.hpp"
#include "platform/world/object.hpp"

namespace gloop {

void Rotation::start() {
    GameObject& o = object();
    o.set_local_rotation(o.local_rotation() * Quat::axis_angle({0, 0, 1}, 5));
    keyed::rotate_to(o, {.z = -15000}, {.speed = 20, .ease = Ease::Linear});
}

GLOOP_REGISTER_COMPONENT(Rotation)

} // namespace gloop
