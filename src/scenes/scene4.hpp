// Scene 4, container filling: a six-compartment container rides in on the conveyor and stops
// under six valves; each valve wheel the player taps turns, spins its fan, lights its number and
// lamp and pours its colour until the compartment is full. With all six full the container rides
// out and the Next button jumps in; it loads "scene5".
// The controller sits on the object named "scene4". The story is one routine, play(), from the
// start to the Next button; each valve's own sequence, from its tap to its full compartment, is a
// routine that play() starts for all six at once and counts as they complete. The operations the
// timed calls and the taps name are thin entry points that let the waiting routine go on. Scene 5
// shares the container's ride and the taps' hints (container_scene.hpp).
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"
#include "platform/world/routine.hpp"
#include "platform/world/signal.hpp"
#include "scenes/container_scene.hpp"
#include "shell/scene_common.hpp"

#include <vector>

namespace gloop {

class scene4 : public Component {
public:
    static constexpr std::string_view kTypeName = "scene4";
    static void describe(TypeBuilder<scene4>& t);

    ObjectRef Container;               // rides in to (0, 0, 0) and out to (15, 0, 0)
    ObjectRef NextBtn;                 // the Next control; its touch button sends NextButton
    std::vector<ObjectRef> Numbers;    // entry n-1: compartment n's number, inactive until tapped
    std::vector<ObjectRef> BaseLayers; // entry n-1: compartment n's slime, grown to (1, 1, 1)
    std::vector<ObjectRef> Fans;       // entry n-1: valve n's fan, spun once its wheel is tapped
    std::vector<ObjectRef> Lights;     // entry n-1: compartment n's lamp, inactive until tapped
    std::vector<ObjectRef> GolButtons; // entry n-1: the wheel body that turns for valve n
    std::vector<ObjectRef> Wheels;     // the conveyor's wheels, paused and resumed with the belt
    int FillCounter = 0;               // compartments full so far; back to 0 at six
    NextComeDesc ending;               // the end-of-scene values (form B), from the scene file

    // Objects the script uses, bound by their names.
    ObjectRef Belt, ButtonSound3, EndP1;

    void start() override;

    void ButtonFalse();
    // Entry points of the timed calls; each lets play() go on from where it waits (see Signal).
    Signal ContainerIn;  // 1 s after the start: the container rides in
    Signal ContainerOut; // 1.5 s after the sixth compartment is full: it rides out
    // The message of "Gol{num}"'s touch button: the valve waiting for that tap opens, inside this
    // call. A number outside 1..6 is logged and changes nothing.
    void GolButton(int num);

private:
    // The scene's story, from the confetti to the Next button.
    Routine play();
    // Valve n, from its hint to its full compartment.
    Routine open_valve(int n);

    CompartmentTaps taps;    // what GolButton hands on to the valve waiting for its number
    Signal compartment_full; // a valve's compartment has filled
};

} // namespace gloop
