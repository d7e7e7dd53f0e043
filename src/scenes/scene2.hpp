// Scene 2, mixing: the camera pans left to the bowl; the player opens the water valve, takes the
// lids off four ingredient bottles that the conveyor brings in one by one and drags each into the
// bowl (whose zone, BowlCollider, tips it and calls BowlLayerScaleUp), opens the second valve,
// pulls the lever that lowers the mixing rod, opens the drain valve, and once the camera has
// panned right turns the four handles that fill the tubs. Then the Next button jumps in, and it
// loads "scene3". Every step ends by enabling the control of the next one, so at most one control
// is live at a time (the four handles count as one).
//
// Each operation that starts a sequence runs it as a routine that reads in order, waiting for its
// tweens; the objects it uses are reference fields (bound by name, checked when the scene loads),
// and the numbered ones ("Bottle" + k) are declared with their ranges.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"
#include "platform/world/routine.hpp"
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
    void CameraLeft();
    void AddWater();
    void GolButton(int num);
    void BottlesIn();
    void LidButton(int num);
    void BowlLayerScaleUp();
    void LiverUpButton();
    void MixtureMix();
    void MixtureMix1();
    void CameraMove();
    void HandleButton(int num);

private:
    Routine pan_to_bowl();
    Routine open_valve(int num);
    Routine bring_bottle(int k);
    Routine take_lid(int k);
    Routine pour(int k);
    Routine lower_rod();
    Routine raise_rod();
    Routine pan_to_tubs();
    Routine fill_tub(int num);
};

} // namespace gloop
