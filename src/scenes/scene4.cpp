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
    t.scene_check(six_entries_each({"Numbers", "BaseLayers", "Fans", "Lights", "GolButtons"}));
}

void scene4::start() {
    start_container_scene(*this);
}

void scene4::ButtonFalse() {
    taps_off(*this);
}

void scene4::ContainerIn() {
    start_routine(ride_in(*this, [this] {
        sound_play(*this);
        particle_play(*this);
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
    count_fill(*this, FillCounter);
}

void scene4::ContainerOut() {
    start_routine(ride_out(*this, CheerAtExit::AfterTheBeltStops));
}

GLOOP_REGISTER_COMPONENT(scene4)

} // namespace gloop
