// Rendering: building the draw list, and a whole frame of 2,000 sprites through the SDL
// backend's software renderer (the slowest renderer the game may meet) and its accelerated one.
// The SDL cases use the display when there is one and SDL's offscreen driver otherwise (the
// label names the video driver and renderer); they are skipped when neither opens. Cold start is
// measured as a whole process in process_bench.cpp.
#include "platform/backend/headless/headless_backend.hpp"
#include "platform/backend/sdl/sdl_backend.hpp"
#include "platform/media/camera.hpp"
#include "platform/media/render.hpp"
#include "platform/media/sprite.hpp"
#include "platform/world/engine.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace gloop {
namespace {

constexpr int kSprites = 2000;

// The shared particle pictures: 60 to 75 pixels, 0.4 to 0.5 world units, like a busy scene's
// small sprites and particles.
constexpr const char* kPictures[] = {"shared/particle_circle", "shared/particle_heart",
                                     "shared/particle_star", "shared/particle_sparkle"};

std::unique_ptr<Backend> open_window(bool software = true) {
    const char* display = std::getenv("DISPLAY");
    SdlBackendDesc desc{
        .assets = GLOOP_BUILD_ASSETS, .software = software, .vsync = false, .audio = false};
    if (!display || !*display) {
        desc.video_driver = "offscreen";
    }
    return make_sdl_backend(desc);
}

std::unique_ptr<Engine> make_engine(Backend& backend) {
    auto engine = std::make_unique<Engine>(
        EngineDesc{.backend = &backend, .assets = GLOOP_BUILD_ASSETS, .log_to_stderr = false});
    GameObject& camera = engine->create_object("Main Camera");
    camera.set_position({0, 0, -10});
    camera.add<Camera>();
    return engine;
}

// `turned`: every sprite at its own angle (the renderer's slower, rotating copy). The angle is
// drawn either way, so upright and turned frames hold the same sprites at the same places, sizes,
// orders and tints, and differ only in the turn.
void fill(Engine& engine, bool turned) {
    for (int i = 0; i < kSprites; ++i) {
        GameObject& o = engine.create_object("S" + std::to_string(i));
        o.set_position({engine.random_value() * 16 - 8, engine.random_value() * 10 - 5, 0});
        const float angle = engine.random_value() * 360;
        if (turned) {
            o.set_local_euler({0, 0, angle});
        }
        Sprite& s = *o.add<Sprite>();
        s.picture = {kPictures[i % 4]};
        s.order = engine.random_range(0, 8);
        if (i % 4 == 0) {
            s.color = {1, engine.random_value(), 1, 0.8f}; // a tinted, see-through one in four
        }
    }
}

void BM_BuildDrawList(benchmark::State& state) {
    HeadlessBackend backend;
    auto engine = make_engine(backend);
    fill(*engine, false);
    DrawListBuilder builder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(builder.build(*engine, {1280, 800}).items.data());
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMillisecond);

// One whole frame: clock, input, draw list, drawing and presenting a 1280 x 800 window.
// Arguments: turned sprites (0 / 1), software renderer (1) or the accelerated one if any (0).
void BM_Frame(benchmark::State& state) {
    auto backend = open_window(state.range(1) != 0);
    if (!backend) {
        state.SkipWithError("no display and no offscreen video driver");
        return;
    }
    auto engine = make_engine(*backend);
    fill(*engine, state.range(0) != 0);
    // Every sprite steps a pixel sideways each frame, as in a busy scene: no part of the frame
    // stays as it was, so the compositor cannot keep any of it.
    std::vector<GameObject*> sprites;
    engine->for_each_object([&](GameObject& o) {
        if (o.get<Sprite>()) {
            sprites.push_back(&o);
        }
    });
    const auto step = [&](float dx) {
        for (GameObject* o : sprites) {
            Vec3 p = o->local_position();
            p.x += dx;
            o->set_local_position(p);
        }
    };
    engine->run_frame(); // pictures load on first use
    for (int i = 0; i < 300; ++i) {
        engine->run_frame(); // and their scaled copies are made over the first frames
    }
    float dx = 1.0f / 80; // a pixel of a 1280 x 800 window
    for (auto _ : state) {
        step(dx);
        dx = -dx;
        engine->run_frame();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
    state.SetLabel(std::string(state.range(0) != 0 ? "2000 turned sprites, " : "2000 sprites, ") +
                   "all moving, " + describe_display(*backend));
}
BENCHMARK(BM_Frame)
    ->ArgNames({"turned", "software"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace gloop
