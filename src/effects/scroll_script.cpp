#include "effects/scroll_script.hpp"

#include "platform/world/engine.hpp"

namespace gloop {

void ScrollScript::describe(TypeBuilder<ScrollScript>& t) {
    t.field("speed", &ScrollScript::speed);
    t.field("direction", &ScrollScript::direction);
}

void ScrollScript::update() {
    const float dt = static_cast<float>(engine().clock().delta);
    const Vec3 step{speed.x * direction.x * dt, speed.y * direction.y * dt, 0};
    GameObject& o = object();
    // Along the object's own axes: a rotated background scrolls along its own length.
    o.set_position(o.position() + o.rotation().rotate(step));
}

GLOOP_REGISTER_COMPONENT(ScrollScript)

} // namespace gloop
