// Scene 7, packing and loading: six bottles ride in on the conveyor one by one and the player drags
// each into the open box (its zone, PackingCollider, seats it and calls BottlesIn); after the sixth
// the open box gives way to the closed "PackBox", which hops. A bus drives in and opens its door,
// the player drags the box into it (BusCollider swallows it and calls DoorClose), the door closes
// and the bus drives off. Then the Next button jumps in, and it loads "scene8". At most one item
// is draggable at a time.
// The controller sits on the object named "scene7"; the zones reach it by that name, and the
// packing zone reads the box's slots through InstanceScene7. The story is one routine, play(), a
// loop over the six bottles and then the box, that waits for tweens, the zones' calls and its own
// timed calls and completions; those operations are thin entry points that let it go on.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"
#include "platform/world/routine.hpp"
#include "platform/world/signal.hpp"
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
    // The bottle in play: 1..6; 0 before the first and once the sixth is packed.
    int counter = 0;
    NextComeDesc ending; // the end-of-scene values (form B), from the scene file

    // Objects the script uses, bound by their names.
    ObjectRef Belt, Arrow1, Arrow2, PackingZone, Bus, EndP2;

    void start() override;

    void ConveyerPlay();
    void ConveyerStop();
    // Entry points of the timed calls, the bus's arrival and the zones; each lets play() go on
    // from where it waits (see Signal).
    Signal BottlesIn;  // the intro pause is over, or the packing zone has seated the bottle
    Signal BusIn;      // the closed box has hopped and a second has passed
    Signal AddDragBox; // the bus stands at the box
    Signal DoorClose;  // the bus zone has swallowed the box

    GameObject* bottle_slot(int k) const override;

private:
    // Gives the bottles the slime picture of the colour chosen in scene 3, if one was.
    void fill_bottles_with_chosen_colour();
    // Entry k-1 of a list of six, or null.
    GameObject* entry(const std::vector<ObjectRef>& list, int k) const;
    void for_each_tyre(const std::function<void(GameObject&)>& act);
    // The bus's tyres roll (a looping spin), until paused.
    void spin_tyres();
    // The bus drives to (x, 0.33, 0) at a steady speed; `arrived` is called by name at the end.
    void drive_bus(float x, std::string_view arrived);
    // The scene's story, from the intro pause to the Next button.
    Routine play();
    // counter and GameManager::Counter, which the drag and the packing zone read, to bottle k.
    void set_bottle_in_play(int k);
    // A DragScene7 on the item and its collider on: the player may drag it.
    void make_draggable(GameObject* item);
    Routine close_box();
    Routine slide_door(float x);
};

} // namespace gloop
