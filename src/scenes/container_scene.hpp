// What scenes 4 and 5 share: a six-compartment container that rides in on the conveyor belt and
// stops under six taps "Gol1".."Gol6" (hint arrows "Arrow1".."Arrow6"), which the player uses in
// any order; each compartment's fill runs on its own, and once all six are full the container
// rides out. Each controller tells its story in its own play(); the pieces both use are here.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/component.hpp"
#include "platform/world/routine.hpp"
#include "platform/world/signal.hpp"
#include "scenes/conveyor_belt.hpp"
#include "shell/scene_common.hpp"

#include <string>
#include <vector>

namespace gloop {

class GameObject;

inline constexpr int kCompartments = 6;

// Seconds of game time, and where the container stops and leaves to (world units).
inline constexpr double kContainerInDelay = 1.0;
inline constexpr float kRideInSeconds = 4.0f;
inline constexpr float kRideOutSeconds = 3.0f;
inline constexpr Vec3 kUnderTheTaps{0, 0, 0};
inline constexpr Vec3 kAway{15, 0, 0};
inline constexpr double kOutAfterLastFill = 1.5;
inline constexpr double kNextAfterOut = 1.0;

// A scene check for fields that hold one entry per compartment: exactly six each.
SceneCheck six_entries_each(std::vector<std::string> fields);

// The entry of compartment n (1..6) in one of the controller's arrays; null, and logged, when
// the array has no such entry or its object is gone.
GameObject* entry(const Component& controller, const std::vector<ObjectRef>& list, int n);

// "Gol1".."Gol6" all dead (the Next button is left alone).
void taps_off(const Component& controller);

// The six taps all send GolButton with their number, so one signal serves them: the entry point
// keeps the number and fires it, and the routine of each compartment lets the others' go by.
class CompartmentTaps {
public:
    // What GolButton does with a number 1..6: the routine waiting for that tap goes on, inside
    // this call. A number no routine waits for (its tap is used, or not offered yet) does nothing.
    void deliver(int n);
    // "Arrow{n}" shown and "Gol{n}" live; once its tap is delivered, the arrow hidden and the tap
    // dead for good, before anything else of the tap happens.
    Routine tap_with_hint(const Component& controller, int n);

private:
    Signal tapped_;  // GolButton ran, with `number_`
    int number_ = 0; // the number of the tap being delivered
};

// The ride in: the tread runs (its wheels already spin) and the container slides under the taps
// in 4 s at constant speed. The belt is left running.
template <class T> Routine ride_in(T& c) {
    play_belt(c.get(c.Belt));
    if (GameObject* container = c.get(c.Container)) {
        co_await tween::move(*container, kUnderTheTaps, kRideInSeconds).ease(Ease::Linear);
    }
}

// The ride out: the belt runs, wheels and all, and the container slides away in 3 s. The belt
// is left running.
template <class T> Routine ride_out(T& c) {
    run_belt(c, c.get(c.Belt), c.Wheels);
    if (GameObject* container = c.get(c.Container)) {
        co_await tween::move(*container, kAway, kRideOutSeconds).ease(Ease::OutQuad);
    }
}

// The fields, names and operations both controllers have. T declares `Container`, `NextBtn`,
// `ending`, `Numbers`, `BaseLayers`, `Lights`, `Wheels`, `FillCounter`, `Belt`, `ButtonSound3`,
// `EndP1`, the method `ButtonFalse`, the entry points `ContainerIn` and `ContainerOut` (Signal
// members) and `GolButton(int)`; the shared tail (SoundPlay, NextCome, …) comes with
// describe_controller.
template <class T> void describe_container_scene(TypeBuilder<T>& t) {
    describe_controller(t);
    t.ref("Container", &T::Container);
    t.field("Numbers", &T::Numbers);
    t.field("BaseLayers", &T::BaseLayers);
    t.field("Lights", &T::Lights);
    t.field("Wheels", &T::Wheels);
    t.field("FillCounter", &T::FillCounter);
    t.ref("Belt", &T::Belt);
    t.ref("ButtonSound3", &T::ButtonSound3);
    t.ref("EndP1", &T::EndP1);
    t.numbered("Gol", 1, kCompartments);
    t.numbered("Arrow", 1, kCompartments);
    t.template op<&T::ButtonFalse>("ButtonFalse");
    t.template op<&T::ContainerIn>("ContainerIn");
    t.template op<&T::GolButton>("GolButton");
    t.template op<&T::ContainerOut>("ContainerOut");
}

} // namespace gloop
