// Ray tests against box colliders, pointer callbacks on colliders and trigger entries.
//
// Pointer callbacks (pointer phase, before the frame updates): when the pointer goes down on a
// collider (the one nearest the camera), that object's components get on_pointer_down; every
// frame while that pointer stays down, on_pointer_drag; when it is released, wherever it is,
// on_pointer_up. One pointer at a time (the mouse, or the first touch).
//
// Trigger entries (trigger phase, after everything that moves objects in a frame): when an
// enabled, non-trigger box collider of an active object starts to overlap an enabled trigger
// collider of an active object, the trigger object's components get on_trigger_enter(other),
// once per overlap start.
#pragma once

#include "platform/handle.hpp"
#include "platform/math.hpp"

#include <memory>
#include <optional>

namespace gloop {

class Engine;
class BoxCollider;
class Camera;

// A ray from the camera through a screen point: origin on the camera's plane, along +z.
struct Ray {
    Vec3 origin;
    Vec3 direction{0, 0, 1};
};

struct RayHit {
    BoxCollider* collider = nullptr; // valid until the end of the frame
    float distance = 0;              // along the ray, world units
};

class Physics {
public:
    explicit Physics(Engine& engine);
    ~Physics();

    // The ray from `camera` through a screen point (pixels, origin bottom left).
    Ray screen_ray(const Camera& camera, Vec2 screen_point) const;
    // The ray against one collider (enabled, on an active object), up to `max_distance`.
    std::optional<RayHit> raycast(const BoxCollider& collider, const Ray& ray,
                                  float max_distance = 1e8f) const;
    // The ray against every enabled collider of the scene: the nearest hit up to `max_distance`.
    std::optional<RayHit> raycast_all(const Ray& ray, float max_distance = 1e8f) const;

    // Press, drag step and release on colliders, from this frame's pointer state.
    void pointer_phase();
    // Trigger entries, after everything that moves objects in this frame.
    void trigger_phase();
    // The scene is being replaced: forget what refers to its objects.
    void on_scene_unloaded();

private:
    struct State;
    Engine& engine_;
    std::unique_ptr<State> state_;
};

} // namespace gloop
