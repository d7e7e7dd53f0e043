// Scene 6, cups, crane, middle machine and lid press: six cups of slime come in on the conveyor one
// after another. For each, the player taps the crane, which lowers its rod, closes its two levers
// on the cup and carries it up onto the raised belt at the middle machine; taps the machine's
// switch, which lights it green, spins its fan, blinks its lamp and shakes it for two seconds;
// and taps the lid press, which stamps the cup's lid on before the belt carries the cup out of
// view. After the sixth cup the Next button jumps in, and it loads "scene7". At most one control
// is live at a time.
//
// The controller sits on the object named "scene6". The story is one routine, play(), a loop over
// the six cups that waits for tweens and taps in turn; the messages the scene file names are thin
// entry points that let it go on. The objects it uses are reference fields, checked at load.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"
#include "platform/world/routine.hpp"
#include "platform/world/signal.hpp"
#include "shell/scene_common.hpp"

#include <vector>

namespace gloop {

class GameObject;

class scene6 : public Component {
public:
    static constexpr std::string_view kTypeName = "scene6";
    static void describe(TypeBuilder<scene6>& t);

    // The cycle now in play: 1..6 while cups are handled, 0 before the first and after the sixth.
    int counter = 0;
    // Entry k-1: the cup of cycle k, which the belt brings in and the crane carries.
    std::vector<ObjectRef> Cups;
    // Entry k-1: what the belt takes from the middle machine to the press and out of view in
    // cycle k; its first child is its lid. In our scene these are the cups themselves.
    std::vector<ObjectRef> Bottles;
    ObjectRef Rod1;        // the crane's rod, moving along its local y; the cup hangs on it
    ObjectRef Rod3;        // the lid press's rod
    ObjectRef Lever1;      // the crane's two grab levers
    ObjectRef Lever2;      //
    ObjectRef NextBtn;     // the Next control; its touch button sends NextButton
    ObjectRef MachineBtn1; // the crane: its control, and the body that travels along x with Rod1
    ObjectRef MachineBtn2; // the lid press's control
    ObjectRef OnBtn;       // the switch's control, and its face while the machine stands
    ObjectRef OffBtn;      // the switch's face while the machine runs
    ObjectRef Green;       // the middle machine's lights
    ObjectRef Red;         //
    // The conveyor's wheels; each carries a looping keyed spin that the belt pauses and resumes.
    std::vector<ObjectRef> Wheels;
    NextComeDesc ending; // the end-of-scene values (form B), from the scene file

    // Objects the script uses, bound by their names.
    ObjectRef Belt, Arrow1, Arrow2, Arrow3, Fan, Blink1, MiddleMachine, ButtonSound1, EndP2;

    void start() override;

    void ButtonFalse();
    void ConveyerPlay();
    void ConveyerStop();
    // The intro's timed call: starts play().
    void CupsIn();
    // Entry points the scene file's controls and the machine's timed call name; each lets play()
    // go on from where it waits (see Signal).
    Signal MachineButton1; // the crane's control was tapped
    Signal OnButton;       // the switch was tapped
    Signal LidPlace;       // the machine has run its two seconds
    Signal MachineButton2; // the lid press's control was tapped
    void ChangeToGreen();
    void ChangeToRed();
    void LidShow();

private:
    // Gives the cups the slime picture of the colour chosen in scene 3, if one was.
    void fill_cups_with_chosen_colour();
    // Entry k-1 of `Cups` or `Bottles`, or null (logged) when k is out of the list's range.
    GameObject* of_cycle(const std::vector<ObjectRef>& list, int k) const;

    // The scene's story, one cup after another, from the intro pause to the Next button.
    Routine play();
    // Hint shown and control live until its tap, then both off again.
    Routine tap_with_hint(ObjectRef control, ObjectRef hint);
    Routine crane_carry(GameObject& cup);
    void run_machine();
    Routine press_lid(GameObject& bottle);
};

} // namespace gloop
