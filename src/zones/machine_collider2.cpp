/*
 * Registers the component; MachineZone supplies what happens when a bottle enters.
 */
#include "zones/machine_collider2.hpp"

namespace gloop {

GLOOP_REGISTER_COMPONENT(MachineCollider2)

} // namespace gloop
