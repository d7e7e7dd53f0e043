/*
 * Provides an animation step that does nothing and ignores its arguments.
 */
#include "platform/animation_system.hpp"

#include "platform/engine.hpp"

namespace gloop {

void step_animations(Engine&, double) {}

} // namespace gloop
