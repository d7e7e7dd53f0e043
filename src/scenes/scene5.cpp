/*
 * Plays the glitter round: play() sees the container in, lets six add_glitter() routines run side
 * by side, and sees it out once six layers are reported. A tap reaches its routine through
 * GolButton() and taps, and the routine answers through compartment_full when its layer has grown.
 * play() does the counting, so the order of taps does not matter to it.
 */
#include "scenes/scene5.hpp"

#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
#include "scenes/container_scene.hpp"

namespace gloop {

namespace {
constexpr float kFillSeconds = 2.0f;
constexpr Vec3 kFull{1, 1, 1};
constexpr Color kLit{1, 1, 1, 1};
} // namespace

void scene5::describe(TypeBuilder<scene5>& t) {
    describe_container_scene(t);
    t.field("GreenButtonnss", &scene5::GreenButtonnss);
    t.field("Glitterss", &scene5::Glitterss);
    t.ref("ButtonSound4", &scene5::ButtonSound4);
    t.ref("ShineP1", &scene5::ShineP1);
    t.scene_check(
        six_entries_each({"Numbers", "BaseLayers", "Lights", "GreenButtonnss", "Glitterss"}));
}

void scene5::start() {
    screen_setup(*this);
    start_routine(play());
}

void scene5::ButtonFalse() {
    taps_off(*this);
}

void scene5::GolButton(int num) {
    if (num < 1 || num > kCompartments) {
        log("GolButton: no button " + std::to_string(num));
        return;
    }
    taps.deliver(num);
}

Routine scene5::play() {
    ButtonFalse();
    play_particles(get(EndP1));
    FillCounter = 0;
    // The call is delayed, so play() is already waiting on ContainerIn when it comes.
    invoke<&scene5::ContainerIn>(kContainerInDelay);
    co_await ContainerIn;
    co_await ride_in(*this);
    play_sound(get(ButtonSound4));
    play_particles(get(ShineP1));
    stop_belt(*this, get(Belt), Wheels);
    // All six buttons are offered at once and tapped in whatever order the player likes; their
    // fills overlap, so the story counts them as they complete.
    for (int n = 1; n <= kCompartments; ++n) {
        start_routine(add_glitter(n));
    }
    while (FillCounter < kCompartments) {
        co_await compartment_full;
        FillCounter += 1;
    }
    FillCounter = 0;
    invoke<&scene5::ContainerOut>(kOutAfterLastFill);
    co_await ContainerOut;
    co_await ride_out(*this);
    sound_play(*this);
    particle_play(*this);
    stop_belt(*this, get(Belt), Wheels);
    next_come_after(*this, kNextAfterOut);
}

Routine scene5::add_glitter(int n) {
    co_await taps.tap_with_hint(*this, n);
    set_color(entry(*this, GreenButtonnss, n), kLit);
    // These come on with the tap, before the layer starts to grow; a missing object is passed over
    // and the others still show.
    for (const auto* list : {&Glitterss, &Numbers, &Lights}) {
        if (GameObject* o = entry(*this, *list, n)) {
            o->set_active(true);
        }
    }
    GameObject* layer = entry(*this, BaseLayers, n);
    if (!layer) {
        co_return;
    }
    // The growth starts without a delay: a tap at 5 s gives a full layer at 7 s.
    co_await tween::scale(*layer, kFull, kFillSeconds).ease(Ease::OutQuad);
    play_sound(get(ButtonSound3));
    particle_play(*this);
    // Only the glitter goes off again; the number and the lamp stay on once the compartment is
    // done.
    if (GameObject* glitter = entry(*this, Glitterss, n)) {
        glitter->set_active(false);
    }
    compartment_full.fire();
}

GLOOP_REGISTER_COMPONENT(scene5)

} // namespace gloop
