// A handle the player turns with one finger: the object spins about the axis into the screen and
// follows the finger's angle around the object's centre. The angle between the finger and the
// object's own right axis is taken at press and kept for the whole drag, so wherever the finger
// lands the object never jumps, and a new grip goes on from where the object stands. Angles are
// in degrees, counter-clockwise from the screen's x axis. The object needs a collider for the
// pointer to reach it; nothing in the game reads the angle it ends at.
#pragma once

#include "platform/world/component.hpp"

#include <optional>

namespace gloop {

class RotateAxix : public Component {
public:
    static constexpr std::string_view kTypeName = "RotateAxix";
    static void describe(TypeBuilder<RotateAxix>& t);

    // The finger's angle around the centre minus the object's own angle, taken at press
    // (degrees).
    float baseAngle = 0;

    void on_pointer_down() override;
    void on_pointer_drag() override;

private:
    // The pointer's angle around the object's centre on the screen (degrees); none without a
    // main camera, for then there is no screen point of the centre.
    std::optional<float> finger_angle() const;
};

} // namespace gloop
