#include "scenes/scene4.hpp"

#include "effects/loop_rotate_fast.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
#include "scenes/container_scene.hpp"

namespace gloop {

namespace {
// The valve wheel spins several turns while the valve opens.
constexpr float kValveAngle = -1600; // degrees about z
constexpr float kValveSeconds = 2.0f;
constexpr float kValveDelay = 0.1f;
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
    t.scene_check(six_entries_each({"Numbers", "BaseLayers", "Fans", "Lights", "GolButtons"}));
}

void scene4::start() {
    start_container_scene(*this);
}

void scene4::update() {
    orientation_lock(*this);
}

void scene4::ButtonFalse() {
    taps_off(*this);
}

void scene4::ContainerIn() {
    start_routine(ride_in(*this, [this] {
        SoundPlay();
        ParticlePlay();
    }));
}

void scene4::GolButton(int num) {
    start_routine(open_valve(num));
}

Routine scene4::open_valve(int n) {
    if (n < 1 || n > kCompartments) {
        log("GolButton: no valve " + std::to_string(n));
        co_return;
    }
    tap_used(*this, n);
    if (GameObject* wheel = entry(*this, GolButtons, n)) {
        keyed::rotate_to(*wheel, {.z = kValveAngle},
                         {.time = kValveSeconds,
                          .delay = kValveDelay,
                          .ease = Ease::Linear,
                          .loop = LoopType::None});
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
    ParticlePlay();
    count_fill(*this, FillCounter);
}

void scene4::ContainerOut() {
    start_routine(ride_out(*this, CheerAtExit::AfterTheBeltStops));
}

void scene4::SoundPlay() {
    sound_play(*this);
}

void scene4::ParticlePlay() {
    particle_play(*this);
}

// Form B: the Next button jumps to (5.25, -1.25) after 2 s; only when it lands do "TaskSound6",
// "EndP1" and "GoodText" play and the button become live (the values are the scene file's).
void scene4::NextCome() {
    next_come(*this, NextBtn, ending);
}

void scene4::NextButton() {
    engine().load_scene("scene5");
}

GLOOP_REGISTER_COMPONENT(scene4)

} // namespace gloop
