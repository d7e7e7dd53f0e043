// Scene 3, colouring: the player picks one of six colours in a pop-up, opens the first valve, which
// brings in the bottle of that colour, drags it into machine 1 and then into machine 2 (their
// zones, MachineCollider1 and MachineCollider2, tip it and call ColorAddition1), opens the second
// valve, pulls each machine's lever in turn (the machine runs and shows its coloured slime) and
// opens the third valve, upon which both slimes shrink away. Then the Next button jumps in and
// loads "scene4". Every step ends by enabling the control of the next one, so at most one control
// is live at a time (the six colour buttons count as one). The controller sits on the object named
// "scene3"; the machine zones and the controller's own completion actions reach it by that name.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"
#include "platform/world/routine.hpp"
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

    void start() override;

    void ButtonFalse();
    void ColorSelectButton(int num);
    void GolBtnTrue1();
    void GolButton(int num);
    void BottleIn();
    void ColorAddition1();
    void LiverButton1();
    void LiverUpButton(int num);

private:
    Routine open_popup();
    Routine close_popup();
    Routine drain_slimes();
    Routine bring_bottle();
    Routine after_pour();
    Routine run_machine(int m);

    // The chosen colour's bottle ("Bottle" + ColorSelect), or null.
    GameObject* bottle() const;
    // SoundPlay and ParticlePlay through the object named "scene3".
    void cheer();
};

} // namespace gloop
