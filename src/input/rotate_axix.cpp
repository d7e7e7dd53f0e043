#include "input/rotate_axix.hpp"

#include "platform/media/camera.hpp"
#include "platform/physics/physics.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/object.hpp"

#include <cmath>

namespace gloop {

void RotateAxix::describe(TypeBuilder<RotateAxix>& t) {
    t.field("baseAngle", &RotateAxix::baseAngle);
}

std::optional<float> RotateAxix::finger_angle() const {
    const Camera* camera = Camera::main(engine());
    if (!camera) {
        return std::nullopt;
    }
    const Vec3 centre =
        camera->world_to_screen(object().position(), engine().backend().screen_size());
    const Vec2 pointer = engine().physics().pointer_position();
    // A finger exactly on the centre reads as 0 degrees (atan2 of 0, 0): the object points the
    // way it would for a finger straight to the right, and the next move turns it from there.
    return std::atan2(pointer.y - centre.y, pointer.x - centre.x) * kRadToDeg;
}

void RotateAxix::on_pointer_down() {
    log("123");
    const std::optional<float> finger = finger_angle();
    if (!finger) {
        return;
    }
    const Vec3 right = object().right();
    const float own = std::atan2(right.y, right.x) * kRadToDeg;
    baseAngle = *finger - own;
}

void RotateAxix::on_pointer_drag() {
    const std::optional<float> finger = finger_angle();
    if (!finger) {
        return;
    }
    // The whole rotation is replaced, so any tilt about x or y is dropped at the first step.
    object().set_rotation(Quat::axis_angle({0, 0, 1}, *finger - baseAngle));
}

GLOOP_REGISTER_COMPONENT(RotateAxix)

} // namespace gloop
