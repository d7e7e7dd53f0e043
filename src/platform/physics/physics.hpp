// Ray tests against box colliders, pointer callbacks on colliders and trigger entries.
//
// Pointer callbacks (pointer phase, before the frame updates): the pointer is the first touch
// that began this frame when multi-touch is on, else the mouse. When it goes down on a collider
// (the one nearest the camera, trigger or not), every enabled component of that object gets
// on_pointer_down; every later frame while that pointer stays down, moved or not,
// on_pointer_drag; when it is released, wherever it is, on_pointer_up. One pointer at a time:
// others that go down meanwhile are ignored. Once the pressed object is destroyed or deactivated
// the press is dropped without a release.
//
// Trigger entries (trigger phase, after everything that moves objects in a frame): when an
// enabled, non-trigger box collider of an active object starts to overlap (in XY) an enabled
// trigger collider of an active object, the trigger object's enabled components get
// on_trigger_enter(other), once per overlap start. A pair that stops overlapping, or one of
// whose colliders is switched off, can enter again later.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/core/math.hpp"
#include "platform/physics/box_collider.hpp"

#include <memory>
#include <optional>

namespace gloop {

class Engine;
class Camera;

// A ray from the camera through a screen point: origin on the camera's plane, along +z.
struct Ray {
    Vec3 origin;
    Vec3 direction{0, 0, 1};
};

struct RayHit {
    BoxCollider* collider = nullptr; // valid until the end of the frame
    float distance = 0;              // along the ray to where it enters the box, world units
};

// One per engine, made by Engine::physics() with the first collider; it runs in the engine's
// pointer, trigger and scene-unload phases.
class Physics {
public:
    explicit Physics(Engine& engine);
    ~Physics();

    // The ray from `camera` through a screen point (pixels, origin bottom left).
    Ray screen_ray(const Camera& camera, Vec2 screen_point) const;
    // The ray against one collider (enabled, on an active object): a hit nearer than
    // `max_distance`. A ray that starts inside the box hits it at distance 0; a box wholly
    // behind the origin is missed.
    std::optional<RayHit> raycast(const BoxCollider& collider, const Ray& ray,
                                  float max_distance = 1e8f) const;
    // The ray against every enabled collider of the scene: the nearest hit nearer than
    // `max_distance`. Equally near boxes (flat scenes put everything at one depth) go to the one
    // drawn on top: the higher sprite order, then the one made later.
    std::optional<RayHit> raycast_all(const Ray& ray, float max_distance = 1e8f) const;
    // Whether a press along `ray` goes to `collider`: one press reaches one collider, the one
    // raycast_all picks (the pointer phase gives the press to the same one).
    bool press_reaches(const BoxCollider& collider, const Ray& ray) const;

    // Where the pointer that the callbacks follow is, in screen pixels: the pressed pointer while
    // it is down (and in the frame it is released), otherwise the first touch with multi-touch
    // on, else the mouse. Components read it from their pointer callbacks.
    Vec2 pointer_position() const;
    // The object the pointer went down on, while it stays down; null otherwise.
    ObjectId pressed_object() const;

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
