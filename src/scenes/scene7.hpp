// Scene 7, packing and loading: six bottles ride in on the conveyor one by one and the player drags
// each into the open box (its zone, PackingCollider, seats it and calls BottlesIn); after the sixth
// the open box gives way to the closed "PackBox", which hops. A bus drives in and opens its door,
// the player drags the box into it (BusCollider swallows it and calls DoorClose), the door closes
// and the bus drives off. Then the Next button jumps in, and it loads "scene8". At most one item
// is draggable at a time, and each step is opened only by a completion, a timed call or a zone.
// The controller sits on the object named "scene7"; the zones reach it by that name, and the
// packing zone reads the box's slots through InstanceScene7.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"
#include "platform/world/routine.hpp"
#include "shell/scene_common.hpp"
#include "zones/packing_collider.hpp"

#include <functional>
#include <vector>

namespace gloop {

class GameObject;

class scene7 : public Component, public PackingTarget {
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
    NextComeDesc ending; // the end-of-scene values (form B), from the scene file

    // Objects the script uses, bound by their names.
    ObjectRef Belt, Arrow1, Arrow2, PackingZone, Bus, EndP2;

    void start() override;

    void ConveyerPlay();
    void ConveyerStop();
    void BottlesIn();
    void BusIn();
    void AddDragBox();
    void DoorClose();

    GameObject* bottle_slot(int k) const override;

private:
    // Entry k-1 of a list of six, or null.
    GameObject* entry(const std::vector<ObjectRef>& list, int k) const;
    void for_each_tyre(const std::function<void(GameObject&)>& act);
    // The bus drives to (x, 0.33, 0) at a steady speed; `arrived` is called by name at the end.
    void drive_bus(float x, std::string_view arrived);
    Routine bring_bottle(int k);
    Routine close_box();
    Routine open_door();
    Routine close_door();
};

} // namespace gloop
