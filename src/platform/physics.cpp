#include "platform/physics.hpp"

namespace gloop {

void Physics::pointer_phase() {}
void Physics::trigger_phase() {}
void Physics::on_scene_unloaded() {}

} // namespace gloop
