// The tween step: 100,000 object-bound move tweens easing out-quad, against the same three-float
// interpolation in the tweeny library writing into plain structs. Both report nanoseconds per
// tween per frame and heap allocations per frame; the side-by-side run reports the ratio.
#include "platform/backend/headless/headless_backend.hpp"
#include "platform/engine.hpp"
#include "platform/tween.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <tweeny/tweeny.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

// Every heap allocation of the program, so that a benchmark can tell whether a step allocates.
// Replacing the global allocator is the only way to see allocations made inside a library.
std::atomic<std::uint64_t> heap_allocations{0};

void* counted_alloc(std::size_t size) {
    heap_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return counted_alloc(size);
}
void* operator new[](std::size_t size) {
    return counted_alloc(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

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
    const std::uint64_t before = heap_allocations.load();
    for (auto _ : state) {
        scene.step();
    }
    const std::uint64_t allocations = heap_allocations.load() - before;
    benchmark::DoNotOptimize(scene.objects.back()->local_position());
    report(state, allocations);
}
BENCHMARK(BM_TweenStepGloop)->Unit(benchmark::kMicrosecond);

void BM_TweenStepTweeny(benchmark::State& state) {
    TweenyScene scene;
    const std::uint64_t before = heap_allocations.load();
    for (auto _ : state) {
        scene.step();
        benchmark::ClobberMemory();
    }
    const std::uint64_t allocations = heap_allocations.load() - before;
    benchmark::DoNotOptimize(scene.out.back());
    report(state, allocations);
}
BENCHMARK(BM_TweenStepTweeny)->Unit(benchmark::kMicrosecond);

// Both in one loop, frame for frame, timed apart: the ratio is the figure to watch (at most 0.5).
void BM_TweenSideBySide(benchmark::State& state) {
    GloopScene gloop;
    TweenyScene tweeny;
    using Clock = std::chrono::steady_clock;
    Clock::duration gloop_time{}, tweeny_time{};
    const std::uint64_t before = heap_allocations.load();
    std::uint64_t gloop_allocations = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const std::uint64_t a0 = heap_allocations.load(std::memory_order_relaxed);
        gloop.step();
        gloop_allocations += heap_allocations.load(std::memory_order_relaxed) - a0;
        const auto t1 = Clock::now();
        tweeny.step();
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        gloop_time += t1 - t0;
        tweeny_time += t2 - t1;
    }
    const std::uint64_t allocations = heap_allocations.load() - before;
    benchmark::DoNotOptimize(gloop.objects.back()->local_position());
    benchmark::DoNotOptimize(tweeny.out.back());
    const double per = static_cast<double>(state.iterations()) * kTweens;
    const double g = std::chrono::duration<double, std::nano>(gloop_time).count() / per;
    const double t = std::chrono::duration<double, std::nano>(tweeny_time).count() / per;
    state.counters["gloop_ns_per_tween"] = g;
    state.counters["tweeny_ns_per_tween"] = t;
    state.counters["ratio"] = g / t;
    state.counters["gloop_allocs_per_frame"] =
        static_cast<double>(gloop_allocations) / static_cast<double>(state.iterations());
    state.counters["tweeny_allocs_per_frame"] =
        static_cast<double>(allocations - gloop_allocations) /
        static_cast<double>(state.iterations());
}
BENCHMARK(BM_TweenSideBySide)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace gloop
