/*
 * Registers the component; its behaviour on a hit comes from MachineZone.
 */
#include "zones/machine_collider1.hpp"

namespace gloop {

GLOOP_REGISTER_COMPONENT(MachineCollider1)

} // namespace gloop
