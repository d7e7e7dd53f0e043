/*
 * Runs one round of filling: play() brings the container in, starts open_valve() once for each of
 * six valves and waits until six fills have been reported. GolButton() passes a tap's number
 * through taps to the open_valve() routine waiting for it, and that routine reports its finished
 * fill through compartment_full. Only play() changes FillCounter, so the fills may end in any
 * order.
 */
#include "scenes/scene4.hpp"

#include "effects/loop_rotate_fast.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
#include "scenes/container_scene.hpp"

namespace gloop {

namespace {
// The stream pours a while before the slime rises; the fill completes 3.5 s after the tap.
constexpr float kFillDelay = 1.5f;
constexpr float kFillSeconds = 2.0f;
constexpr Vec3 kFull{1, 1, 1};
} // namespace

void scene4::describe(TypeBuilder<scene4>& t) {
    describe_container_scene(t);
    t.field("Fans", &scene4::Fans);
    t.field("GolButtons", &scene4::GolButtons);
    t.numbered("ColorP", 1, kCompartments);
    // open_valve() indexes all five lists by valve number, so each needs an entry for every valve;
    // Wheels is not numbered by valve and stays out.
    t.scene_check(six_entries_each({"Numbers", "BaseLayers", "Fans", "Lights", "GolButtons"}));
}

void scene4::start() {
    screen_setup(*this);
    start_routine(play());
}

void scene4::ButtonFalse() {
    taps_off(*this);
}

void scene4::GolButton(int num) {
    if (num < 1 || num > kCompartments) {
        log("GolButton: no valve " + std::to_string(num));
        return;
    }
    taps.deliver(num);
}

Routine scene4::play() {
    ButtonFalse();
    play_particles(get(EndP1));
    FillCounter = 0;
    invoke<&scene4::ContainerIn>(kContainerInDelay);
    co_await ContainerIn;
    co_await ride_in(*this);
    sound_play(*this);
    particle_play(*this);
    stop_belt(*this, get(Belt), Wheels);
    // All six valves are offered at once and opened in whatever order the player likes; their
    // fills overlap, so the story counts them as they complete.
    for (int n = 1; n <= kCompartments; ++n) {
        start_routine(open_valve(n));
    }
    while (FillCounter < kCompartments) {
        // Valves tapped at 0 s and 1 s are full at 3.5 s and 4.5 s, so the count goes to 1 and
        // then 2.
        co_await compartment_full;
        FillCounter += 1;
    }
    FillCounter = 0;
    invoke<&scene4::ContainerOut>(kOutAfterLastFill);
    co_await ContainerOut;
    co_await ride_out(*this);
    stop_belt(*this, get(Belt), Wheels);
    sound_play(*this);
    particle_play(*this);
    next_come_after(*this, kNextAfterOut);
}

Routine scene4::open_valve(int n) {
    co_await taps.tap_with_hint(*this, n);
    if (GameObject* wheel = entry(*this, GolButtons, n)) {
        turn_valve(*wheel);
    }
    if (GameObject* fan = entry(*this, Fans, n)) {
        fan->add<LoopRotateFast>();
    }
    for (const auto* list : {&Numbers, &Lights}) {
        if (GameObject* o = entry(*this, *list, n)) {
            o->set_active(true);
        }
    }
    play_particles(find("ColorP", n));
    GameObject* layer = entry(*this, BaseLayers, n);
    if (!layer) {
        co_return;
    }
    co_await tween::scale(*layer, kFull, kFillSeconds).delay(kFillDelay).ease(Ease::OutQuad);
    play_sound(get(ButtonSound3));
    particle_play(*this);
    // Fired last, so the sound and particles of the sixth compartment come before play() starts
    // the exit delay.
    compartment_full.fire();
}

GLOOP_REGISTER_COMPONENT(scene4)

} // namespace gloop
