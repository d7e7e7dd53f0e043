#include "app/autoplay.hpp"

#include "platform/engine.hpp"

namespace gloop {

Autoplay::Autoplay(Engine& engine) : engine_(engine) {}

void Autoplay::drive(PointerState&) {}

} // namespace gloop
