#include "scenes/scene6.hpp"

namespace gloop {

void scene6::describe(TypeBuilder<scene6>& t) {
    t.field("counter", &scene6::counter);
    t.field("Cups", &scene6::Cups);
    t.field("Bottles", &scene6::Bottles);
    t.field("Rod1", &scene6::Rod1);
    t.field("Rod3", &scene6::Rod3);
    t.field("Lever1", &scene6::Lever1);
    t.field("Lever2", &scene6::Lever2);
    t.field("NextBtn", &scene6::NextBtn);
    t.field("MachineBtn1", &scene6::MachineBtn1);
    t.field("MachineBtn2", &scene6::MachineBtn2);
    t.field("OnBtn", &scene6::OnBtn);
    t.field("OffBtn", &scene6::OffBtn);
    t.field("Green", &scene6::Green);
    t.field("Red", &scene6::Red);
    t.field("Wheels", &scene6::Wheels);
}

GLOOP_REGISTER_COMPONENT(scene6)

} // namespace gloop
