// The tween step: 100,000 object-bound move tweens easing out-quad, against the same three-float
// interpolation in the tweeny library writing into plain structs. Both report nanoseconds per
// tween per frame and heap allocations per frame; the side-by-side runs (steady tweens, tweens
// that start and finish, tweens on children) time each library in its own loop over the same
// inputs on the thread's processor clock and report the ratio (ours / tweeny's) as the median of
// many passes, with its lowest and highest.
#include "platform/backend/headless/headless_backend.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"

#include "heap_count.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <tweeny/tweeny.h>

#include <time.h>

#include <algorithm>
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

// Seconds of processor time this thread has used: unlike the wall clock it does not count
// the time other processes of a busy machine take from it.
double thread_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Times ours, then tweeny's, each as one whole loop on the thread's processor clock, and counts
// each one's heap allocations. Every pass gives a ratio; the figure is their median, with the
// lowest and highest beside it for the spread.
struct Apart {
    double gloop_ns = 0, tweeny_ns = 0;
    std::uint64_t gloop_allocations = 0, tweeny_allocations = 0;
    std::vector<double> ratios; // one a pass

    // Returns the processor seconds both loops took.
    template <class Ours, class Theirs> double run(Ours&& ours, Theirs&& theirs) {
        const std::uint64_t a0 = heap_allocations();
        const double t0 = thread_seconds();
        ours();
        const double t1 = thread_seconds();
        const std::uint64_t a1 = heap_allocations();
        theirs();
        const double t2 = thread_seconds();
        gloop_allocations += a1 - a0;
        tweeny_allocations += heap_allocations() - a1;
        gloop_ns += (t1 - t0) * 1e9;
        tweeny_ns += (t2 - t1) * 1e9;
        if (t2 > t1) {
            ratios.push_back((t1 - t0) / (t2 - t1));
        }
        return t2 - t0;
    }

    void report_ratio(benchmark::State& state) {
        if (ratios.empty()) {
            return;
        }
        std::sort(ratios.begin(), ratios.end());
        state.counters["ratio"] = ratios[ratios.size() / 2];
        state.counters["ratio_min"] = ratios.front();
        state.counters["ratio_max"] = ratios.back();
        state.counters["passes"] = static_cast<double>(ratios.size());
    }
};

// Enough passes for the spread to mean something: each pass is tens of milliseconds.
constexpr double kSideBySideSeconds = 2.0;

// Ours, then tweeny's, each in its own loop over the same 100,000 tweens and the same number of
// frames, so neither warms the caches for the other: the ratio is the figure to watch (at most
// 0.5).
void BM_TweenSideBySide(benchmark::State& state) {
    constexpr int kFrames = 60;
    Apart apart;
    for (auto _ : state) {
        GloopScene gloop;
        TweenyScene tweeny;
        const double seconds = apart.run(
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
        state.SetIterationTime(seconds);
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["gloop_ns_per_tween"] = apart.gloop_ns / (frames * kTweens);
    state.counters["tweeny_ns_per_tween"] = apart.tweeny_ns / (frames * kTweens);
    apart.report_ratio(state);
    state.counters["gloop_allocs_per_frame"] =
        static_cast<double>(apart.gloop_allocations) / frames;
    state.counters["tweeny_allocs_per_frame"] =
        static_cast<double>(apart.tweeny_allocations) / frames;
}
BENCHMARK(BM_TweenSideBySide)
    ->UseManualTime()
    ->MinTime(kSideBySideSeconds)
    ->Unit(benchmark::kMillisecond);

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
    apart.report_ratio(state);
    state.counters["gloop_allocs_per_started_tween"] =
        static_cast<double>(apart.gloop_allocations) / started;
    state.counters["tweeny_allocs_per_started_tween"] =
        static_cast<double>(apart.tweeny_allocations) / started;
}
BENCHMARK(BM_TweenStartAndFinish)
    ->UseManualTime()
    ->MinTime(kSideBySideSeconds)
    ->Unit(benchmark::kMillisecond);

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
    apart.report_ratio(state);
}
BENCHMARK(BM_TweenChildren)
    ->UseManualTime()
    ->MinTime(kSideBySideSeconds)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace gloop
