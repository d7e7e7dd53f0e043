#include "platform/ease.hpp"

namespace gloop {

float ease(Ease, float t) { return t; }

} // namespace gloop
