// Machine 1 of scene 3 as a drop target: it takes the colour bottle on the first drag (the scene
// activates its object only then) and hides "Arrow3", the hint at it.
#pragma once

#include "zones/machine_zone.hpp"

namespace gloop {

class MachineCollider1 : public MachineZone {
public:
    static constexpr std::string_view kTypeName = "MachineCollider1";
    static void describe(TypeBuilder<MachineCollider1>& t) { describe_machine(t); }

    MachineCollider1() : MachineZone(kTypeName, "Arrow3") {}
};

} // namespace gloop
