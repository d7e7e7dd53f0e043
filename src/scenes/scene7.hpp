// Scene 7, packing and loading: six bottles ride in on the conveyor one by one and the player drags
// each into the open box (its zone, PackingCollider, seats it and calls BottlesIn); after the sixth
// the open box gives way to the closed "PackBox", which hops. A bus drives in and opens its door,
// the player drags the box into it (BusCollider swallows it and calls DoorClose), the door closes
// and the bus drives off. Then the Next button jumps in, and it loads "scene8".
// The controller sits on the object named "scene7"; the zones reach it by that name.
#pragma once

#include "platform/component.hpp"
#include "platform/handle.hpp"

#include <vector>

namespace gloop {

class scene7 : public Component {
public:
    static constexpr std::string_view kTypeName = "scene7";
    static void describe(TypeBuilder<scene7>& t);

    std::vector<ObjectRef> Bottles;       // entry k-1: bottle k, named "Bottle{k}"
    std::vector<ObjectRef> BottlesInside; // entry k-1: bottle k's slot inside the open box
    std::vector<ObjectRef> Wheels;        // the conveyor's wheels, each spinning by a looping tween
    ObjectRef PackBox;                    // the closed box: inactive until the sixth bottle is in
    ObjectRef OpenBox;                    // the open box that takes the bottles
    ObjectRef NextBtn;                    // the Next control; its touch button sends NextButton
    ObjectRef Door;                       // the bus door; slides along its local x
    // The bottle in play: 1..6; 7 only within the call that closes the box, which sets it to 0.
    int counter = 0;
};

} // namespace gloop
