// Scene 2, mixing: the camera pans left to the bowl; the player opens the water valve, takes the
// lids off four ingredient bottles that the conveyor brings in one by one and drags each into the
// bowl (whose zone, BowlCollider, tips it and calls BowlLayerScaleUp), opens the second valve,
// pulls the lever that lowers the mixing rod, opens the drain valve, and once the camera has
// panned right turns the four handles that fill the tubs. Then the Next button jumps in, and it
// loads "scene3". At most one control is live at a time (the four handles count as one).
//
// The story is one routine, play(), from the intro pause to the Next button: a `for` over the four
// bottles, each step waiting for its tweens, its tap or the bowl as it comes. The messages the
// scene file names, the timed calls and the bowl's call are thin entry points that let it go on;
// the objects it uses are reference fields (bound by name, checked when the scene loads), and the
// numbered ones ("Bottle" + k) are declared with their ranges.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"
#include "platform/world/routine.hpp"
#include "platform/world/signal.hpp"
#include "shell/scene_common.hpp"

namespace gloop {

class GameObject;

class scene2 : public Component {
public:
    static constexpr std::string_view kTypeName = "scene2";
    static void describe(TypeBuilder<scene2>& t);

    ObjectRef LiverUp;   // the lever, up: a control whose touch button sends LiverUpButton
    ObjectRef LiverDown; // the lever, down: inactive until the lever is pulled
    ObjectRef NextBtn;   // the Next control; its touch button sends NextButton
    // The bottle now in play: 1..4 while the bottles are handled, 5 once all four are done.
    int counter = 0;
    // Tubs filled so far in the last step; back to 0 when the fourth is full.
    int PourCounter = 0;
    NextComeDesc ending; // the end-of-scene values (form A), from the scene file

    // Objects the script uses, bound by their names.
    ObjectRef MainCamera, WaterLayer, WaterSound1, WaterP, Belt, MixRod, MixLayer, MixLayerFinal,
        ButtonSound5, Arrow1, Arrow3, Arrow4, Arrow5;

    void start() override;

    void ButtonFalse();
    // Entry points: each lets play() go on from where it waits (see Signal).
    Signal CameraLeft;       // the intro pause is over (a timed call)
    Signal AddWater;         // the pause after the pan is over (a timed call)
    Signal BowlLayerScaleUp; // the bowl has tipped the bottle in play over it (the bowl's call)
    Signal LiverUpButton;    // the lever was pulled
    Signal MixtureMix1;      // the mixing has run its time (a timed call)
    // The controls that send their number keep it and fire their signal.
    void GolButton(int num);    // valve wheel num (1..3) was tapped
    void LidButton(int num);    // the lid of the bottle in play was tapped; the number is not used
    void HandleButton(int num); // tub handle num (1..4) was tapped

private:
    // The scene's story, from the intro pause to the Next button's entrance.
    Routine play();
    // Hint shown and wheel live until that wheel's tap; then the wheel is dead, turns, and the
    // hint goes.
    Routine open_valve(int num, ObjectRef hint);
    Routine pan_camera(float x);
    Routine scale_layer(ObjectRef layer, Vec3 to, float seconds);
    Routine pour_water();
    Routine bring_bottle(int k);
    Routine take_lid(int k);
    Routine pour(int k);
    Routine pull_lever();
    Routine mix();
    // The four handles are live together; each tub fills on its own handle's tap.
    Routine fill_tubs();
    Routine fill_tub(int num);

    Signal valve_tapped;  // GolButton: the wheel's number is in tapped_valve
    Signal lid_tapped;    // LidButton
    Signal handle_tapped; // HandleButton: the handle's number is in tapped_handle
    Signal tub_filled;    // a tub has filled (fill_tub)
    int tapped_valve = 0;
    int tapped_handle = 0;
};

} // namespace gloop
