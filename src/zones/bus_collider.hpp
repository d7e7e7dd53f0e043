// The bus of scene 7 as a drop target. Its object, a child of the bus, carries a trigger box over
// the bus; the "PackBox" that enters it is taken from the player, set in the doorway (2 to the
// right of the local position of the bus's fifth child, which marks it) and shrunk to nothing in
// 1.5 s; then the scene closes the door and drives off (DoorClose).
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/routine.hpp"
#include "zones/trigger_zone.hpp"

namespace gloop {

class BusCollider : public TriggerZone {
public:
    static constexpr ControllerCall kDoorClose{"DoorClose"};
    static constexpr std::string_view kTypeName = "BusCollider";
    static void describe(TypeBuilder<BusCollider>& t);

    ObjectRef Arrow2; // the hint at the box
    ObjectRef Arrow3; // the hint at the bus

    void on_trigger_enter(BoxCollider& other) override;

private:
    Routine swallow(GameObject& box);
};

} // namespace gloop
