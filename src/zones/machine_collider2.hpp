// Machine 2 of scene 3 as a drop target: it takes the colour bottle on the second drag (the scene
// activates its object only then) and hides "Arrow4", the hint at it.
#pragma once

#include "zones/machine_zone.hpp"

namespace gloop {

class MachineCollider2 : public MachineZone {
public:
    static constexpr std::string_view kTypeName = "MachineCollider2";
    static void describe(TypeBuilder<MachineCollider2>& t) { describe_machine(t); }

    MachineCollider2() : MachineZone(kTypeName, "Arrow4") {}
};

} // namespace gloop
