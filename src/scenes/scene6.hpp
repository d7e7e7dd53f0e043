// Scene 6, cups, crane, middle machine and lid press: six cups of slime come in on the conveyor one
// after another. For each, the player taps the crane, which lowers its rod, closes its two levers
// on the cup and carries it up onto the raised belt at the middle machine; taps the machine's
// switch, which lights it green, spins its fan, blinks its lamp and shakes it for two seconds;
// and taps the lid press, which stamps the cup's lid on before the belt carries the cup out of
// view. After the sixth cup the Next button jumps in, and it loads "scene7". At most one control
// is live at a time.
// The controller sits on the object named "scene6".
#pragma once

#include "platform/component.hpp"
#include "platform/handle.hpp"

#include <vector>

namespace gloop {

class scene6 : public Component {
public:
    static constexpr std::string_view kTypeName = "scene6";
    static void describe(TypeBuilder<scene6>& t);

    // The cycle now in play: 1..6 while cups are handled; the call after the sixth raises it to 7
    // and sets it back to 0.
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
};

} // namespace gloop
