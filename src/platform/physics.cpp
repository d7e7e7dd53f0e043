/*
 * Turns a screen point into a ray along +z; both ray tests return empty for every input, and the
 * phase and unload hooks do nothing.
 */
#include "platform/physics.hpp"

#include "platform/box_collider.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"

namespace gloop {

struct Physics::State {};

Physics::Physics(Engine& engine) : engine_(engine), state_(std::make_unique<State>()) {}
// Defaulted here because unique_ptr needs the complete State to delete it.
Physics::~Physics() = default;

Ray Physics::screen_ray(const Camera& camera, Vec2 p) const {
    return {camera.screen_to_world(p, engine_.backend().screen_size(), 0), {0, 0, 1}};
}

std::optional<RayHit> Physics::raycast(const BoxCollider&, const Ray&, float) const { return {}; }
std::optional<RayHit> Physics::raycast_all(const Ray&, float) const { return {}; }
void Physics::pointer_phase() {}
void Physics::trigger_phase() {}
void Physics::on_scene_unloaded() {}

} // namespace gloop
