// Scene 5, glitter filling: the container rides in again; each green button the player taps
// lights up, sets glitter pouring over its compartment while the sparkling layer rises, and shows
// the compartment's number and lamp. With all six done the container rides out and the Next
// button jumps in; it loads "scene6".
// The controller sits on the object named "scene5". It differs from scene 4 in what arrives with
// the container (a sparkle and its sound instead of a cheer), in what a tap moves (no valve, fan
// or stream), in its fill (2 s, at once) and in cheering before the belt stops at the exit. As
// there, the story is one routine, play(), and each compartment's own sequence a routine that
// play() starts for all six at once and counts as they complete.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"
#include "platform/world/routine.hpp"
#include "platform/world/signal.hpp"
#include "scenes/container_scene.hpp"
#include "shell/scene_common.hpp"

#include <vector>

namespace gloop {

class scene5 : public Component {
public:
    static constexpr std::string_view kTypeName = "scene5";
    static void describe(TypeBuilder<scene5>& t);

    ObjectRef Container;               // rides in to (0, 0, 0) and out to (15, 0, 0)
    ObjectRef NextBtn;                 // the Next control; its touch button sends NextButton
    std::vector<ObjectRef> Numbers;    // entry n-1: compartment n's number, inactive until tapped
    std::vector<ObjectRef> BaseLayers; // entry n-1: compartment n's glitter, grown to (1, 1, 1)
    std::vector<ObjectRef> Lights;     // entry n-1: compartment n's lamp, inactive until tapped
    std::vector<ObjectRef> GreenButtonnss; // entry n-1: button n's cap, lit when tapped
    std::vector<ObjectRef> Glitterss;      // entry n-1: glitter over compartment n, while it fills
    std::vector<ObjectRef> Wheels; // the conveyor's wheels, paused and resumed with the belt
    int FillCounter = 0;           // compartments done so far; back to 0 at six
    NextComeDesc ending;           // the end-of-scene values (form B), from the scene file

    // Objects the script uses, bound by their names.
    ObjectRef Belt, ButtonSound3, ButtonSound4, EndP1, ShineP1;

    void start() override;

    void ButtonFalse();
    // Entry points of the timed calls; each lets play() go on from where it waits (see Signal).
    Signal ContainerIn;  // 1 s after the start: the container rides in
    Signal ContainerOut; // 1.5 s after the sixth compartment is done: it rides out
    // The message of "Gol{num}"'s touch button: the compartment waiting for that tap gets its
    // glitter, inside this call. A number outside 1..6 is logged and changes nothing.
    void GolButton(int num);

private:
    // The scene's story, from the confetti to the Next button.
    Routine play();
    // Compartment n, from its hint to its full layer.
    Routine add_glitter(int n);

    CompartmentTaps taps;    // what GolButton hands on to the compartment waiting for its number
    Signal compartment_full; // a compartment's layer has risen
};

} // namespace gloop
