// A box collider: a box in its object's local space (centre and size, z is the depth) that follows
// the object's position, z rotation and scale. Hit by pointer rays; as a trigger it reports other
// colliders entering it, otherwise it can enter triggers. The component's enabled flag switches it
// on and off; on an inactive object it is off too.
#pragma once

#include "platform/core/math.hpp"
#include "platform/world/component.hpp"

#include <optional>

namespace gloop {

// A collider as it stands in the world this moment: an oriented box in the XY plane plus a depth
// range along z. The box is the local box carried by the object's world transform and seen along
// the camera's axis, so it turns with z rotation and stretches with the object's scale (a rotated
// child of an unevenly scaled parent gets the parallelogram the picture gets). World units.
struct WorldBox {
    Vec2 center;
    Vec2 half_x;      // from the centre to the middle of the box's local +x side
    Vec2 half_y;      // from the centre to the middle of the box's local +y side
    float z_near = 0; // the face nearest the camera (smallest z)
    float z_far = 0;
    // Axis-aligned bounds, for cheap rejection.
    Vec2 min;
    Vec2 max;

    // The box of local extents `size` about `center` under `world`.
    static WorldBox from(const Affine& world, Vec3 center, Vec3 size);
    // Whether the box covers any area at all (a zero scale collapses it).
    bool has_area() const;
    // Whether the XY point lies inside or on the box's outline.
    bool contains(Vec2 point) const;
    // Whether the two boxes overlap in XY (touching counts); depth is not considered.
    bool overlaps(const WorldBox& other) const;
    // How far along the ray (world units) it enters the box: 0 when it starts inside, nothing
    // when it misses or the box lies wholly behind the origin.
    std::optional<float> entry_distance(Vec3 origin, Vec3 direction) const;
};

class BoxCollider : public Component {
public:
    static constexpr std::string_view kTypeName = "BoxCollider";
    static void describe(TypeBuilder<BoxCollider>& t);

    Vec3 center{};         // local units
    Vec3 size{1, 1, 0.2f}; // local units; z is the depth along the camera's view
    bool is_trigger = false;

    // Makes the engine's physics, so the pointer and trigger phases run from the first collider.
    void awake() override;
    // Sets the size from the object's sprite (x and y), keeping z. No sprite: unchanged.
    void fit_to_sprite();
    // Where the box is in the world now, from its object's current transform.
    WorldBox world_box() const;
};

} // namespace gloop
