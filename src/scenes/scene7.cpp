#include "scenes/scene7.hpp"

namespace gloop {

void scene7::describe(TypeBuilder<scene7>& t) {
    t.field("Bottles", &scene7::Bottles);
    t.field("BottlesInside", &scene7::BottlesInside);
    t.field("Wheels", &scene7::Wheels);
    t.field("PackBox", &scene7::PackBox);
    t.field("OpenBox", &scene7::OpenBox);
    t.field("NextBtn", &scene7::NextBtn);
    t.field("Door", &scene7::Door);
    t.field("counter", &scene7::counter);
}

GLOOP_REGISTER_COMPONENT(scene7)

} // namespace gloop
