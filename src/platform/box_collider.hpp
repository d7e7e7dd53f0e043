// A box collider: a box in its object's local space (centre and size, z is the depth) that follows
// the object's position, z rotation and scale. Hit by pointer rays; as a trigger it reports other
// colliders entering it, otherwise it can enter triggers.
#pragma once

#include "platform/component.hpp"
#include "platform/math.hpp"

namespace gloop {

class BoxCollider : public Component {
public:
    static constexpr std::string_view kTypeName = "BoxCollider";
    static void describe(TypeBuilder<BoxCollider>& t);

    Vec3 center{};            // local units
    Vec3 size{1, 1, 0.2f};    // local units; z is the depth along the camera's view
    bool is_trigger = false;

    // Sets the size from the object's sprite (x and y), keeping z. No sprite: unchanged.
    void fit_to_sprite();
};

} // namespace gloop
