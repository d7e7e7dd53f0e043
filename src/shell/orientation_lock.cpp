/*
 * Repeats the orientation request from each update() through the shared orientation_lock() helper.
 */
#include "shell/orientation_lock.hpp"

#include "shell/scene_common.hpp"

namespace gloop {

void OrientationLock::describe(TypeBuilder<OrientationLock>&) {}

void OrientationLock::update() {
    orientation_lock(*this);
}

GLOOP_REGISTER_COMPONENT(OrientationLock)

} // namespace gloop
