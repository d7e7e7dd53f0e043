// Scene 8, the delivery drive: the camera pans left to the loaded bus; two drive buttons slide up
// and, while the player holds Right (or Left), the camera travels along the road with the bus
// fixed in view and its tyres turning; lifting the finger stops both. Where the drive stands is
// held by the camera's and tyres' keyed tweens (running, paused or done), not by the controller.
// At the end of the road the bus drives off on its own and Replay, Rate Us and Home grow in turn:
// Replay loads "loading" (the eight scenes again), Home "mainmenu", Rate Us opens the store page.
// A car passes in the background the whole time. There is no Next button here.
// The controller sits on the object named "scene8"; the keyed completions reach it by that name.
// A short tap on Right or Left sets the bus going that way until the next tap on either (a tap
// on the way it already goes stops it); a press held longer drives while held, as before, and
// the steering wheel turns with the drive.
// The story is one routine, play(): the pan, the drive until the camera's drive to the right end
// completes (BusOut), the bus leaving until its drive completes (ButtonsIn), the end buttons. The
// drive buttons' messages only start, turn and pause the drive's tweens. The background car is a
// loop of its own, car_passes().
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"
#include "platform/world/routine.hpp"
#include "platform/world/signal.hpp"

namespace gloop {

class GameObject;

class scene8 : public Component {
public:
    static constexpr std::string_view kTypeName = "scene8";
    static void describe(TypeBuilder<scene8>& t);

    // The drive buttons: their touch buttons send LeftButton / RightButton on press, Up on release.
    ObjectRef Left;
    ObjectRef Right;
    ObjectRef Bus; // the object named "Bus"
    // The end buttons, at zero scale until they grow; they send HomeButton, RateUsButton and
    // ReplayButton.
    ObjectRef Home;
    ObjectRef RateUs;
    ObjectRef Replay;
    // The parental gate before the store page (the object "ParentalGate").
    ObjectRef Gate;

    // Objects the script uses, bound by their names.
    ObjectRef MainCamera, BusTyre1, BusTyre2, Car, CarTyre1, CarTyre2, TaskSound14, EndP2;
    ObjectRef SteeringWheel;
    // The delivery: a box of slime hops from the bus into the shop, with hearts, as the bus
    // leaves.
    ObjectRef DeliveryBox, DeliveryHearts;

    // A press let go within this many seconds of game time is a tap: the drive goes on by itself.
    static constexpr double kTapSeconds = 0.4;
    // The steering wheel leans this far into the drive (degrees, clockwise for right) and gets
    // there at this pace (degrees per second of game time).
    static constexpr float kWheelLean = 28.0f;
    static constexpr float kWheelTurnSpeed = 160.0f;

    void start() override;
    void update() override;

    // Which way the drive goes by itself after a tap: +1 right, -1 left, 0 none.
    int coasting() const { return coasting_; }

    void ButtonFalse();
    void ButtonTrue1();
    void LeftButton();
    void RightButton();
    void Up();
    void Resume();
    void ButtonTrue2();
    void ReplayButton();
    void HomeButton();
    // Rate Us asks a grown-up first; the store page opens once the gate is passed.
    void RateUsButton();
    void OpenStorePage();
    // The completion of each pass of the background car: puts it back at the far end.
    void CarReposition();
    // Entry points of the intro's timed call and of two keyed completions; each lets play() go on
    // from where it waits (see Signal).
    Signal CameraMove; // the intro pause is over
    Signal BusOut;     // the camera has reached the end of the road
    Signal ButtonsIn;  // the bus has driven out of the picture

private:
    // The scene's story, from the intro pause to the live end buttons.
    Routine play();
    // The background car, pass after pass, for as long as the scene lasts.
    Routine car_passes();
    Routine slide_in_drive_buttons();
    Routine grow_end_buttons();
    // Left, Right and the bus become children of the camera (or roots again), where they stand.
    void ride_with_view(bool riding);
    // The drive buttons go off and slide down out of the picture.
    void drive_buttons_leave();
    void bus_drives_off();
    Routine deliver();
    // Whether a drive button still drives: it goes off at the end of the road, and a press it
    // took just before then must not drive the view back from there.
    bool drives(ObjectRef button) const;
    // The camera and the bus's tyres: what a drive moves and what Up stops.
    void for_each_driven(void (*act)(GameObject&));
    void turn_bus_tyres(float z);
    // A drive button went down: remembered so that its Up can tell a tap from a hold.
    void drive_pressed(int way);
    // Either drive button is held by a finger other than the one that sent this Up.
    bool both_drive_buttons_held() const;
    // The wheel's lean follows the drive: into the way the camera moves, upright when it stands.
    void steer(double dt);

    int coasting_ = 0;
    int coasting_before_press_ = 0;
    int pressed_way_ = 0;
    double pressed_at_ = 0;
    float last_camera_x_ = 0;
    bool seen_camera_ = false;
};

} // namespace gloop
