#include "scenes/scene5.hpp"

namespace gloop {

void scene5::describe(TypeBuilder<scene5>& t) {
    t.field("Container", &scene5::Container);
    t.field("NextBtn", &scene5::NextBtn);
    t.field("Numbers", &scene5::Numbers);
    t.field("BaseLayers", &scene5::BaseLayers);
    t.field("Lights", &scene5::Lights);
    t.field("GreenButtonnss", &scene5::GreenButtonnss);
    t.field("Glitterss", &scene5::Glitterss);
    t.field("Wheels", &scene5::Wheels);
    t.field("FillCounter", &scene5::FillCounter);
}

GLOOP_REGISTER_COMPONENT(scene5)

} // namespace gloop
