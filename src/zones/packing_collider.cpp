#include "zones/packing_collider.hpp"

namespace gloop {

GLOOP_REGISTER_COMPONENT(PackingCollider)

} // namespace gloop
