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
    start_container_scene(*this);
}

void scene5::ButtonFalse() {
    taps_off(*this);
}

void scene5::ContainerIn() {
    start_routine(ride_in(*this, [this] {
        play_sound(get(ButtonSound4));
        play_particles(get(ShineP1));
    }));
}

void scene5::GolButton(int num) {
    start_routine(add_glitter(num));
}

Routine scene5::add_glitter(int n) {
    if (n < 1 || n > kCompartments) {
        log("GolButton: no button " + std::to_string(n));
        co_return;
    }
    tap_used(*this, n);
    set_color(entry(*this, GreenButtonnss, n), kLit);
    for (const auto* list : {&Glitterss, &Numbers, &Lights}) {
        if (GameObject* o = entry(*this, *list, n)) {
            o->set_active(true);
        }
    }
    GameObject* layer = entry(*this, BaseLayers, n);
    if (!layer) {
        co_return;
    }
    co_await tween::scale(*layer, kFull, kFillSeconds).ease(Ease::OutQuad);
    play_sound(get(ButtonSound3));
    particle_play(*this);
    if (GameObject* glitter = entry(*this, Glitterss, n)) {
        glitter->set_active(false);
    }
    count_fill(*this, FillCounter);
}

void scene5::ContainerOut() {
    start_routine(ride_out(*this, CheerAtExit::BeforeTheBeltStops));
}

GLOOP_REGISTER_COMPONENT(scene5)

} // namespace gloop
