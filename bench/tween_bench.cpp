// The tween step: 100,000 object-bound move tweens easing out-quad, against the same three-float
// interpolation in the tweeny library writing into plain structs. Both report nanoseconds per
// tween per frame and heap allocations per frame; the side-by-side runs (steady tweens, tweens
// that start and finish, tweens on children) time each library in its own loop over the same
// inputs and report the ratio.
#include "platform/backend/headless/headless_backend.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"

#include "heap_count.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <tweeny/tweeny.h>

#include <chrono>
#include <memory>
#include <vector>

namespace gloop {
namespace {

constexpr int kTweens = 100'000;
constexpr double kFrame = 1.0 / 60.0; // seconds of game time per step
constexpr float kDuration = 3600.0f;  // seconds: no tween ends while the benchmark runs

Vec3 start_of(int i) {
    return {static_cast<float>(i % 400), static_cast<float>(i / 400), 0};
}
Vec3 end_of(int i) {
    return start_of(i) + Vec3{5, 2, 1};
}

// An engine with one root object per tween, each moving to its own end point.
struct GloopScene {
    HeadlessBackend backend;
    std::unique_ptr<Engine> engine;
    std::vector<GameObject*> objects;

    GloopScene() {
        EngineDesc desc;
        desc.backend = &backend;
        desc.assets = GLOOP_BUILD_ASSETS;
        desc.log_to_stderr = false;
        engine = std::make_unique<Engine>(desc);
        objects.reserve(kTweens);
        for (int i = 0; i < kTweens; ++i) {
            GameObject& o = engine->create_object("mover");
            o.set_position(start_of(i));
            tween::move(o, end_of(i), kDuration);
            objects.push_back(&o);
        }
        step(); // the tweens start and read where their objects are
    }
    void step() { engine->tweens().step(kFrame); }
};

// The same interpolation in tweeny: durations in milliseconds, results copied to plain structs.
struct TweenyScene {
    struct Plain {
        float x, y, z;
    };
    std::vector<tweeny::tween<float, float, float>> tweens;
    std::vector<Plain> out;
    static constexpr std::int32_t kFrameMs = 1000 / 60;

    TweenyScene() : out(kTweens) {
        tweens.reserve(kTweens);
        for (int i = 0; i < kTweens; ++i) {
            const Vec3 a = start_of(i);
            const Vec3 b = end_of(i);
            tweens.push_back(tweeny::from(a.x, a.y, a.z)
                                 .to(b.x, b.y, b.z)
                                 .during(static_cast<std::uint32_t>(kDuration * 1000))
                                 .via(tweeny::easing::quadraticOut));
        }
        step();
    }
    void step() {
        for (std::size_t i = 0; i < tweens.size(); ++i) {
            const auto& v = tweens[i].step(kFrameMs);
            out[i] = {v[0], v[1], v[2]};
        }
    }
};

void report(benchmark::State& state, std::uint64_t allocations) {
    const auto frames = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kTweens);
    state.counters["ns_per_tween"] = benchmark::Counter(
        frames * kTweens, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
}

void BM_TweenStepGloop(benchmark::State& state) {
    GloopScene scene;
    const std::uint64_t before = heap_allocations();
    for (auto _ : state) {
        scene.step();
    }
    const std::uint64_t allocations = heap_allocations() - before;
    benchmark::DoNotOptimize(scene.objects.back()->local_position());
    report(state, allocations);
}
BENCHMARK(BM_TweenStepGloop)->Unit(benchmark::kMicrosecond);

void BM_TweenStepTweeny(benchmark::State& state) {
    TweenyScene scene;
    const std::uint64_t before = heap_allocations();
    for (auto _ : state) {
        scene.step();
        benchmark::ClobberMemory();
    }
    const std::uint64_t allocations = heap_allocations() - before;
    benchmark::DoNotOptimize(scene.out.back());
    report(state, allocations);
}
BENCHMARK(BM_TweenStepTweeny)->Unit(benchmark::kMicrosecond);

// Times ours, then tweeny's, each as one whole loop, and counts each one's heap allocations.
struct Apart {
    double gloop_ns = 0, tweeny_ns = 0;
    std::uint64_t gloop_allocations = 0, tweeny_allocations = 0;

    // Returns the seconds both loops took.
    template <class Ours, class Theirs> double run(Ours&& ours, Theirs&& theirs) {
        using Clock = std::chrono::steady_clock;
        const std::uint64_t a0 = heap_allocations();
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        const std::uint64_t a1 = heap_allocations();
        theirs();
        const auto t2 = Clock::now();
        gloop_allocations += a1 - a0;
        tweeny_allocations += heap_allocations() - a1;
        gloop_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
        tweeny_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
        return std::chrono::duration<double>(t2 - t0).count();
    }
};

// Ours, then tweeny's, each in its own loop over the same 100,000 tweens and the same number of
// frames, so neither warms the caches for the other: the ratio is the figure to watch (at most
// 0.5).
void BM_TweenSideBySide(benchmark::State& state) {
    constexpr int kFrames = 60;
    Apart apart;
    for (auto _ : state) {
        GloopScene gloop;
        TweenyScene tweeny;
        apart.run(
            [&] {
                for (int f = 0; f < kFrames; ++f) {
                    gloop.step();
                }
            },
            [&] {
                for (int f = 0; f < kFrames; ++f) {
                    tweeny.step();
                    benchmark::ClobberMemory();
                }
            });
        benchmark::DoNotOptimize(gloop.objects.back()->local_position());
        benchmark::DoNotOptimize(tweeny.out.back());
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["gloop_ns_per_tween"] = apart.gloop_ns / (frames * kTweens);
    state.counters["tweeny_ns_per_tween"] = apart.tweeny_ns / (frames * kTweens);
    state.counters["ratio"] = apart.gloop_ns / apart.tweeny_ns;
    state.counters["gloop_allocs_per_frame"] =
        static_cast<double>(apart.gloop_allocations) / frames;
    state.counters["tweeny_allocs_per_frame"] =
        static_cast<double>(apart.tweeny_allocations) / frames;
}
BENCHMARK(BM_TweenSideBySide)->Unit(benchmark::kMillisecond);

// Tweens that start and finish: every frame 1,000 new quarter-second moves begin (so about
// 15,000 run at once) while as many end, in ours and in tweeny over the same inputs, each in
// its own loop; allocations counted per tween started.
constexpr int kStartedPerFrame = 1000;
constexpr float kShort = 0.25f; // seconds

void BM_TweenStartAndFinish(benchmark::State& state) {
    constexpr int kFrames = 120;
    constexpr int kLive = 16 * kStartedPerFrame; // slots, more than are ever live
    Apart apart;
    for (auto _ : state) {
        HeadlessBackend backend;
        Engine engine({.backend = &backend, .assets = GLOOP_BUILD_ASSETS, .log_to_stderr = false});
        std::vector<GameObject*> objects;
        for (int i = 0; i < kLive; ++i) {
            objects.push_back(&engine.create_object("mover"));
        }
        std::vector<tweeny::tween<float, float, float>> tweens(kLive);
        std::vector<TweenyScene::Plain> out(kLive);
        std::vector<bool> live(kLive, false);
        const double seconds = apart.run(
            [&] {
                for (int f = 0; f < kFrames; ++f) {
                    for (int k = 0; k < kStartedPerFrame; ++k) {
                        const int i = (f * kStartedPerFrame + k) % kLive;
                        tween::move(*objects[static_cast<std::size_t>(i)], end_of(i), kShort);
                    }
                    engine.tweens().step(kFrame);
                }
            },
            [&] {
                for (int f = 0; f < kFrames; ++f) {
                    for (int k = 0; k < kStartedPerFrame; ++k) {
                        const int n = (f * kStartedPerFrame + k) % kLive;
                        const auto i = static_cast<std::size_t>(n);
                        const Vec3 a = start_of(n), b = end_of(n);
                        tweens[i] = tweeny::from(a.x, a.y, a.z)
                                        .to(b.x, b.y, b.z)
                                        .during(static_cast<std::uint32_t>(kShort * 1000))
                                        .via(tweeny::easing::quadraticOut);
                        live[i] = true;
                    }
                    for (std::size_t i = 0; i < tweens.size(); ++i) {
                        if (live[i]) {
                            const auto& v = tweens[i].step(TweenyScene::kFrameMs);
                            out[i] = {v[0], v[1], v[2]};
                            live[i] = tweens[i].progress() < 1.0f;
                        }
                    }
                    benchmark::ClobberMemory();
                }
            });
        benchmark::DoNotOptimize(out.back());
        // Only the two loops count: making the scene and its teardown are not the tweens' cost.
        state.SetIterationTime(seconds);
    }
    const double started = static_cast<double>(state.iterations()) * kFrames * kStartedPerFrame;
    state.counters["gloop_ns_per_started_tween"] = apart.gloop_ns / started;
    state.counters["tweeny_ns_per_started_tween"] = apart.tweeny_ns / started;
    state.counters["ratio"] = apart.gloop_ns / apart.tweeny_ns;
    state.counters["gloop_allocs_per_started_tween"] =
        static_cast<double>(apart.gloop_allocations) / started;
    state.counters["tweeny_allocs_per_started_tween"] =
        static_cast<double>(apart.tweeny_allocations) / started;
}
BENCHMARK(BM_TweenStartAndFinish)->UseManualTime()->Unit(benchmark::kMillisecond);

// Tweens on children: 1,000 parents, each moving, with 10 children that each move too (11,000
// tweens), against tweeny writing local positions and composing each child's world position
// from its parent's, as a hierarchy must. Separate loops over the same inputs.
void BM_TweenChildren(benchmark::State& state) {
    constexpr int kParents = 1000, kChildren = 10, kFrames = 60;
    Apart apart;
    float sink = 0;
    for (auto _ : state) {
        HeadlessBackend backend;
        Engine engine({.backend = &backend, .assets = GLOOP_BUILD_ASSETS, .log_to_stderr = false});
        std::vector<GameObject*> children;
        std::vector<tweeny::tween<float, float, float>> tweens;
        for (int p = 0; p < kParents; ++p) {
            GameObject& parent = engine.create_object("parent");
            parent.set_position(start_of(p));
            tween::move(parent, end_of(p), kDuration);
            tweens.push_back(tweeny::from(start_of(p).x, start_of(p).y, 0.0f)
                                 .to(end_of(p).x, end_of(p).y, 1.0f)
                                 .during(static_cast<std::uint32_t>(kDuration * 1000))
                                 .via(tweeny::easing::quadraticOut));
            for (int c = 0; c < kChildren; ++c) {
                GameObject& child = engine.create_object("child", &parent);
                const float x = static_cast<float>(c);
                child.set_local_position({x, 0, 0});
                tween::local_move_x(child, x + 1, kDuration);
                children.push_back(&child);
                tweens.push_back(tweeny::from(x, 0.0f, 0.0f)
                                     .to(x + 1, 0.0f, 0.0f)
                                     .during(static_cast<std::uint32_t>(kDuration * 1000))
                                     .via(tweeny::easing::quadraticOut));
            }
        }
        engine.tweens().step(kFrame); // the tweens start
        std::vector<TweenyScene::Plain> world(tweens.size());

        const double seconds = apart.run(
            [&] {
                for (int f = 0; f < kFrames; ++f) {
                    engine.tweens().step(kFrame);
                    for (GameObject* child : children) { // what drawing them reads
                        sink += child->position().x;
                    }
                }
            },
            [&] {
                for (int f = 0; f < kFrames; ++f) {
                    for (std::size_t p = 0; p < kParents; ++p) {
                        const std::size_t at = p * (kChildren + 1);
                        const auto& pv = tweens[at].step(TweenyScene::kFrameMs);
                        world[at] = {pv[0], pv[1], pv[2]};
                        for (std::size_t c = 1; c <= kChildren; ++c) {
                            const auto& cv = tweens[at + c].step(TweenyScene::kFrameMs);
                            world[at + c] = {pv[0] + cv[0], pv[1] + cv[1], pv[2] + cv[2]};
                            sink += world[at + c].x;
                        }
                    }
                    benchmark::ClobberMemory();
                }
            });
        state.SetIterationTime(seconds);
    }
    benchmark::DoNotOptimize(sink);
    const double per =
        static_cast<double>(state.iterations()) * kFrames * kParents * (kChildren + 1);
    state.counters["gloop_ns_per_tween"] = apart.gloop_ns / per;
    state.counters["tweeny_ns_per_tween"] = apart.tweeny_ns / per;
    state.counters["ratio"] = apart.gloop_ns / apart.tweeny_ns;
}
BENCHMARK(BM_TweenChildren)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace gloop
