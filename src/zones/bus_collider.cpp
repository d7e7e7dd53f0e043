#include "zones/bus_collider.hpp"

namespace gloop {

GLOOP_REGISTER_COMPONENT(BusCollider)

} // namespace gloop
