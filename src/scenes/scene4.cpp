#include "scenes/scene4.hpp"

namespace gloop {

void scene4::describe(TypeBuilder<scene4>& t) {
    t.field("Container", &scene4::Container);
    t.field("NextBtn", &scene4::NextBtn);
    t.field("Numbers", &scene4::Numbers);
    t.field("BaseLayers", &scene4::BaseLayers);
    t.field("Fans", &scene4::Fans);
    t.field("Lights", &scene4::Lights);
    t.field("GolButtons", &scene4::GolButtons);
    t.field("Wheels", &scene4::Wheels);
    t.field("FillCounter", &scene4::FillCounter);
}

GLOOP_REGISTER_COMPONENT(scene4)

} // namespace gloop
