// Scene 3, colouring: the player picks one of six colours in a pop-up, opens the first valve, which
// brings in the bottle of that colour, drags it into machine 1 and then into machine 2 (their
// zones, MachineCollider1 and MachineCollider2, tip it and call ColorAddition1), opens the second
// valve, pulls each machine's lever in turn (the machine runs and shows its coloured slime) and
// opens the third valve, upon which both slimes shrink away. Then the Next button jumps in and
// loads "scene4". At most one control is live at a time (the six colour buttons count as one).
//
// The controller sits on the object named "scene3"; the machine zones and the controller's own
// cheers reach it by that name. The story is one routine, play(), which waits for tweens, taps and
// the zones' pours in turn; the messages the scene file and the zones send are thin entry points
// that let it go on. The chosen colour and the machine whose turn it is are session values
// (GameManager's ColorSelect and BottleDrag), which the bottle's drag and the zones read too.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"
#include "platform/world/routine.hpp"
#include "platform/world/signal.hpp"
#include "shell/scene_common.hpp"

namespace gloop {

class GameObject;

class scene3 : public Component {
public:
    static constexpr std::string_view kTypeName = "scene3";
    static void describe(TypeBuilder<scene3>& t);

    ObjectRef PopUp;            // the colour pop-up holding "color1".."color6"; grows in at start
    ObjectRef NextBtn;          // the Next control; its touch button sends NextButton
    ObjectRef MachineCollider1; // machine 1's zone object, active only for the first drag
    ObjectRef MachineCollider2; // machine 2's zone object, active only for the second drag
    NextComeDesc ending;        // the end-of-scene values (form A), from the scene file

    // Objects the script uses, bound by their names.
    ObjectRef EndP1, TaskSound5, ShineP1, TaskSound7, Star2, WaterSound1, MachineSound, Arrow1,
        Arrow2, Arrow5, Arrow6, Arrow7, Arrow8;
    // The slime on the colour sign: the colour chosen in this session, hidden until there is one.
    ObjectRef ChosenColour;

    void start() override;

    void ButtonFalse();
    // Entry points of the controls, which send their number: each keeps the number and lets
    // play() go on where it waits for that control.
    void ColorSelectButton(int num);
    void GolButton(int num);
    void LiverUpButton(int num);
    // A machine's zone has tipped the bottle over its funnel: play() pours.
    Signal ColorAddition1;
    // Small steps of the story, callable by name as the scene's operations.
    void GolBtnTrue1();
    void LiverButton1();
    // Brings the bottle to its waiting place on a routine of its own; play() awaits the same
    // step itself.
    void BottleIn();

private:
    // The scene's story, from the pop-up to the Next button.
    Routine play();
    // Waits until `tapped` fires with `number` at `k`; taps of other numbers are passed by.
    Routine tap_of(Signal& tapped, const int& number, int k);
    void choose_colour(int c);
    void show_chosen_colour();
    void open_valve(int k, ObjectRef hint);
    Routine bring_bottle();
    void pop_cork(GameObject& bottle);
    Routine pour();
    Routine send_bottle_away();
    Routine run_machine(int m);
    Routine drain_slimes();

    // The colour chosen (ColorSelect) and its bottle ("Bottle" + ColorSelect), or null.
    int colour() const;
    GameObject* bottle() const;
    // SoundPlay and ParticlePlay through the object named "scene3".
    void cheer();

    // What the number-sending controls last sent, and the signals their taps fire.
    int tapped_colour_ = 0;
    int tapped_valve_ = 0;
    int pulled_lever_ = 0;
    Signal colour_tapped_;
    Signal valve_tapped_;
    Signal lever_pulled_;
};

} // namespace gloop
