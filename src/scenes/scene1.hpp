// Scene 1, picking: a pop-up greets the player; after OK the player drags the shelf items onto the
// conveyor belt, whose zone (BeltCollider) counts them in GameManager::PickCounter. When the
// twenty-third has been taken the Next button jumps in with a cheer, and it loads "scene2".
// The controller sits on the object named "scene1"; the belt zone finds it by that name.
//
// The story is one routine, play(): it waits for the belt to take items until the count is 23,
// then brings the Next button in. The greeting runs beside it (greet()), since the picking is
// never held up by the pop-up; OKButton is a thin entry point that lets the greeting go on.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"
#include "platform/world/routine.hpp"
#include "platform/world/signal.hpp"
#include "shell/scene_common.hpp"

namespace gloop {

class scene1 : public Component {
public:
    static constexpr std::string_view kTypeName = "scene1";
    static void describe(TypeBuilder<scene1>& t);

    ObjectRef PopUp;   // the greeting pop-up; active while shown
    ObjectRef OkBtn;   // the pop-up's OK control; its touch button sends OKButton
    ObjectRef NextBtn; // the Next control; its touch button sends NextButton
    // The end of the scene has not been triggered yet; cleared when it is, so it triggers once.
    bool Next = true;
    NextComeDesc ending;    // the end-of-scene values (form A), from the scene file
    ObjectRef ButtonSound5; // the pop-up's closing sound
    ObjectRef ShineP1;      // the pop-up's closing sparkle
    ObjectRef Belt;         // the belt's drop zone, "BeltCollider", whose take-overs play() awaits

    void start() override;

    // The OK control was tapped: the entry point its touch button names (see Signal).
    Signal OKButton;

private:
    // The scene's story, from the start to the Next button's entrance.
    Routine play();
    // The pop-up grows, then every OK tap sends it away, each with its own shrink.
    Routine greet();
    Routine put_away_popup();
};

} // namespace gloop
