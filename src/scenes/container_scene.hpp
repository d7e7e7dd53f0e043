// What scenes 4 and 5 share: a six-compartment container that rides in on the conveyor belt and
// stops under six taps "Gol1".."Gol6" (hint arrows "Arrow1".."Arrow6"), which the player uses in
// any order; each fill that completes is counted, and the sixth sends the container out. Both
// controllers declare the same objects and operations; what a tap does is each scene's own.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/component.hpp"
#include "platform/world/routine.hpp"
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
// For n = 1..6 in turn: "Arrow{n}" shown and "Gol{n}" live.
void taps_on(const Component& controller);
// The first thing a tap on "Gol{n}" does: its arrow hidden, the tap itself dead for good.
void tap_used(const Component& controller, int n);
// One more compartment done; at six the count goes back to 0 and "ContainerOut" is called
// 1.5 s later.
template <class T> void count_fill(T& controller, int& FillCounter) {
    FillCounter += 1;
    if (FillCounter == kCompartments) {
        FillCounter = 0;
        controller.template invoke<&T::ContainerOut>(kOutAfterLastFill);
    }
}

// The start of both scenes: the screen set-up, every tap dead, the confetti, no fill yet, and
// "ContainerIn" 1 s later.
template <class T> void start_container_scene(T& c) {
    screen_setup(c);
    c.ButtonFalse();
    play_particles(c.get(c.EndP1));
    c.FillCounter = 0;
    c.template invoke<&T::ContainerIn>(kContainerInDelay);
}

// The ride in: the tread runs (its wheels already spin) and the container slides under the taps
// in 4 s at constant speed; on arrival the scene's own feedback, then the belt stops and all six
// taps come live together.
template <class T, class Arrival> Routine ride_in(T& c, Arrival arrived) {
    GameObject* container = c.get(c.Container);
    if (!container) {
        co_return;
    }
    play_belt(c.get(c.Belt));
    co_await tween::move(*container, kUnderTheTaps, kRideInSeconds).ease(Ease::Linear);
    arrived();
    stop_belt(c, c.get(c.Belt), c.Wheels);
    taps_on(c);
}

// The ride out, belt running, in 3 s; then the belt stops and the scene cheers (scene 5 cheers
// first), and "NextCome" follows 1 s later.
enum class CheerAtExit { AfterTheBeltStops, BeforeTheBeltStops };
template <class T> Routine ride_out(T& c, CheerAtExit cheer) {
    GameObject* container = c.get(c.Container);
    if (!container) {
        co_return;
    }
    run_belt(c, c.get(c.Belt), c.Wheels);
    co_await tween::move(*container, kAway, kRideOutSeconds).ease(Ease::OutQuad);
    if (cheer == CheerAtExit::AfterTheBeltStops) {
        stop_belt(c, c.get(c.Belt), c.Wheels);
    }
    sound_play(c);
    particle_play(c);
    if (cheer == CheerAtExit::BeforeTheBeltStops) {
        stop_belt(c, c.get(c.Belt), c.Wheels);
    }
    next_come_after(c, kNextAfterOut);
}

// The fields, names and operations both controllers have. T declares `Container`, `NextBtn`,
// `ending`, `Numbers`, `BaseLayers`, `Lights`, `Wheels`, `FillCounter`, `Belt`, `ButtonSound3`,
// `EndP1` and the operations below; the shared tail (SoundPlay, NextCome, …) comes with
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
