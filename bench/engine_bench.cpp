// The engine core: loading a scene, dispatching a message, a frame of updating components.
#include "platform/backend/headless/headless_backend.hpp"
#include "platform/world/engine.hpp"

#include "heap_count.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace gloop {
namespace {

class BenchProbe : public Component {
public:
    static constexpr std::string_view kTypeName = "BenchProbe";
    static void describe(TypeBuilder<BenchProbe>& t) {
        t.field("value", &BenchProbe::value);
        t.field("speed", &BenchProbe::speed);
        t.field("label", &BenchProbe::label);
        t.field("target", &BenchProbe::target);
        t.op<&BenchProbe::Ping>("Ping");
        t.op<&BenchProbe::Add>("Add");
    }
    int value = 0;
    float speed = 0;
    std::string label;
    ObjectRef target;
    void Ping() { ++value; }
    void Add(int n) { value += n; }
    void update() override { value += 1; }
};
GLOOP_REGISTER_COMPONENT(BenchProbe)

// A throwaway assets folder of its own (removed when done) with one scene of `objects`
// objects, each with a sprite-like component carrying four fields and a reference to its
// neighbour.
class BenchAssets {
public:
    explicit BenchAssets(int objects);
    ~BenchAssets() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    BenchAssets(const BenchAssets&) = delete;
    BenchAssets& operator=(const BenchAssets&) = delete;
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

BenchAssets::BenchAssets(int objects) {
    std::string pattern = (std::filesystem::temp_directory_path() / "gloop-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    dir_ = pattern;
    const auto& dir = dir_;
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "manifest.json") << R"({"scenes": ["big"]})";
    std::ofstream scene(dir / "scenes" / "big.json");
    scene << "{\"objects\": [";
    for (int i = 0; i < objects; ++i) {
        scene << (i ? "," : "") << "{\"name\": \"obj" << i << "\", \"position\": [" << i % 16
              << ", " << i / 16 << "], \"tag\": \"PickItems\", \"components\": [{\"type\": "
              << "\"BenchProbe\", \"value\": " << i << ", \"speed\": 1.5, \"label\": \"item\", "
              << "\"target\": \"obj" << (i + 1) % objects << "\"}]}";
    }
    scene << "]}";
}

// The measured time per object (printed in seconds with an SI prefix: "1.6us").
void per_object(benchmark::State& state, int objects) {
    state.counters["per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * objects,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Pages of memory touched for the first time since the program started.
long minor_page_faults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The machine's data caches, "L1 48 KiB, L2 1024 KiB, L3 32768 KiB": what a load's memory is
// to be measured against.
std::string data_caches() {
    std::string out;
    for (const auto& cache : benchmark::CPUInfo::Get().caches) {
        if (cache.type != "Instruction") {
            out += (out.empty() ? "L" : ", L") + std::to_string(cache.level) + " " +
                   std::to_string(cache.size / 1024) + " KiB";
        }
    }
    return out.empty() ? "cache sizes unknown" : out;
}

// Reading, parsing, validating and making a scene of N objects, which also unloads the one
// before. The cost per object should stay flat from 500 objects up to the most a scene may
// hold (500: < 2 ms). A load the loader refuses is reported, never timed as if it were one.
// What a load allocates is reported beside its time, with the machine's cache sizes: a scene
// whose memory outgrows the caches costs more per object for that alone. So do page faults: the
// C library hands memory freed at the top of the heap back to the system, and a load that finds
// it gone touches fresh pages again (faults_per_load).
void BM_LoadValidateInstantiate(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const BenchAssets assets(objects);
    HeadlessBackend backend;
    Engine engine({.backend = &backend, .assets = assets.dir(), .log_to_stderr = false});
    const std::uint64_t allocations = heap_allocations();
    const std::uint64_t bytes = heap_bytes_requested();
    const long faults = minor_page_faults();
    for (auto _ : state) {
        engine.forget_read_scenes(); // read, parse and validate every time
        if (const auto errors = engine.load_scene_now("big"); !errors.empty()) {
            state.SkipWithError(("the scene does not load: " + errors.front().to_string()).c_str());
            return;
        }
    }
    per_object(state, objects);
    const double made = static_cast<double>(state.iterations()) * objects;
    state.counters["allocs_per_object"] =
        static_cast<double>(heap_allocations() - allocations) / made;
    const double bytes_per_object = static_cast<double>(heap_bytes_requested() - bytes) / made;
    state.counters["bytes_per_object"] = bytes_per_object;
    // Memory the allocator gave back to the system after one load and takes again in the next.
    state.counters["faults_per_load"] =
        static_cast<double>(minor_page_faults() - faults) / static_cast<double>(state.iterations());
    state.SetLabel("per object flat from 500 to " + std::to_string(kMaxSceneObjects) + "; " +
                   std::to_string(static_cast<long>(bytes_per_object * objects / 1024)) +
                   " KiB allocated a load; " + data_caches());
}
BENCHMARK(BM_LoadValidateInstantiate)
    ->ArgName("objects")
    ->Arg(500)
    ->Arg(5000)
    ->Arg(static_cast<int>(kMaxSceneObjects))
    ->Unit(benchmark::kMillisecond);

// This thread's CPU time in seconds: what a load costs, whatever else the machine runs.
double thread_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Whether a load stays flat: the cost per object at the most a scene may hold against that at
// 500, on the thread's CPU clock. The sizes take turns within each round, so a machine that gets
// busier halfway slows both alike; each round gives one ratio (the quickest load of each size),
// and the ratio is printed as the median of the rounds with the lowest and highest beside it.
// Page faults are counted per load of each size.
void BM_LoadFlatness(benchmark::State& state) {
    struct Size {
        int objects;
        int loads; // per round, so that each size loads for about as long
        std::unique_ptr<BenchAssets> assets;
        std::unique_ptr<Engine> engine;
        std::vector<double> per_object; // seconds, the quickest load of each round
        long faults = 0;
        long timed_loads = 0;
    };
    constexpr int kRounds = 9;
    HeadlessBackend backend;
    std::array<Size, 3> sizes{{{500, 61, {}, {}, {}},
                               {5000, 9, {}, {}, {}},
                               {static_cast<int>(kMaxSceneObjects), 5, {}, {}, {}}}};
    for (Size& size : sizes) {
        size.assets = std::make_unique<BenchAssets>(size.objects);
        size.engine = std::make_unique<Engine>(
            EngineDesc{.backend = &backend, .assets = size.assets->dir(), .log_to_stderr = false});
    }
    const auto load = [&](Size& size) {
        size.engine->forget_read_scenes();
        const auto errors = size.engine->load_scene_now("big");
        if (!errors.empty()) {
            state.SkipWithError(("the scene does not load: " + errors.front().to_string()).c_str());
        }
        return errors.empty();
    };
    std::vector<double> ratios, ratios_5000;
    for (auto _ : state) {
        for (Size& size : sizes) {
            if (!load(size)) { // the first load of each, untimed: the allocator warms up
                return;
            }
        }
        for (int round = 0; round < kRounds; ++round) {
            for (Size& size : sizes) {
                std::vector<double> times;
                const long faults = minor_page_faults();
                for (int i = 0; i < size.loads; ++i) {
                    const double start = thread_seconds();
                    if (!load(size)) {
                        return;
                    }
                    times.push_back(thread_seconds() - start);
                }
                size.faults += minor_page_faults() - faults;
                size.timed_loads += size.loads;
                // The quickest load of the round: what the load costs, less what other programs
                // took from this one's caches meanwhile.
                size.per_object.push_back(*std::min_element(times.begin(), times.end()) /
                                          size.objects);
            }
            ratios.push_back(sizes[2].per_object.back() / sizes[0].per_object.back());
            ratios_5000.push_back(sizes[1].per_object.back() / sizes[0].per_object.back());
        }
    }
    for (const Size& size : sizes) {
        const std::string n = std::to_string(size.objects);
        state.counters["us_per_object_" + n] = median(size.per_object) * 1e6;
        state.counters["faults_per_load_" + n] =
            static_cast<double>(size.faults) / static_cast<double>(size.timed_loads);
    }
    state.counters["ratio_5000"] = median(ratios_5000);
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_lowest"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_highest"] = *std::max_element(ratios.begin(), ratios.end());
    state.SetLabel("per object at " + std::to_string(kMaxSceneObjects) +
                   " over that at 500, thread CPU, median of " + std::to_string(kRounds) +
                   " rounds: target <= 1.2");
}
BENCHMARK(BM_LoadFlatness)->Iterations(1)->Unit(benchmark::kMillisecond);

// Reading the game's own scenes one after another, in the order the game plays them, as scene
// changes read them: with one reader that keeps its buffers from scene to scene (the engine's),
// and with a new reader for each scene, which takes fresh memory for every file. Thread CPU
// time per round of every scene, the quickest of the rounds, and page faults per round.
void BM_ReadGameScenes(benchmark::State& state) {
    const bool kept = state.range(0) != 0;
    const ManifestResult manifest = load_manifest(GLOOP_BUILD_ASSETS);
    const auto* m = std::get_if<Manifest>(&manifest);
    if (!m) {
        state.SkipWithError("the build's scene list cannot be read");
        return;
    }
    const AssetCatalog catalog = AssetCatalog::scan(GLOOP_BUILD_ASSETS);
    SceneReader reader;
    const auto read_all = [&] {
        for (const std::string& scene : m->scenes) {
            SceneReader fresh;
            SceneReader& used = kept ? reader : fresh;
            const SceneLoadResult read =
                used.load(GLOOP_BUILD_ASSETS, scene, catalog, MissingFiles::Allow);
            if (!std::holds_alternative<SceneDesc>(read)) {
                return false;
            }
        }
        return true;
    };
    if (!read_all()) { // untimed: the reader's buffers and the allocator warm up
        state.SkipWithError("a scene of the build does not load");
        return;
    }
    std::vector<double> rounds;
    const long faults = minor_page_faults();
    for (auto _ : state) {
        const double start = thread_seconds();
        if (!read_all()) {
            state.SkipWithError("a scene of the build does not load");
            return;
        }
        rounds.push_back(thread_seconds() - start);
    }
    state.counters["us_per_round"] = *std::min_element(rounds.begin(), rounds.end()) * 1e6;
    state.counters["faults_per_round"] =
        static_cast<double>(minor_page_faults() - faults) / static_cast<double>(state.iterations());
    state.SetLabel(std::to_string(m->scenes.size()) + " scenes a round, " +
                   (kept ? "one reader kept" : "a new reader for each"));
}
BENCHMARK(BM_ReadGameScenes)->ArgName("kept")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Destroying a scene of N root objects and freeing them at the end of the frame. The objects
// are made in code as a load makes them (a component each, awake and enabled): a scene file
// may not hold more than kMaxSceneObjects, and teardown is measured beyond that.
void BM_Teardown(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const BenchAssets assets(1);
    HeadlessBackend backend;
    Engine engine({.backend = &backend, .assets = assets.dir(), .log_to_stderr = false});
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < objects; ++i) {
            engine.create_object("obj" + std::to_string(i)).add<BenchProbe>()->value = i;
        }
        std::vector<GameObject*> roots = engine.roots();
        state.ResumeTiming();
        for (GameObject* root : roots) {
            engine.destroy(*root);
        }
        engine.run_frame(); // frees them at its end
    }
    per_object(state, objects);
    state.SetLabel("50,000 objects: target < 10 ms");
}
BENCHMARK(BM_Teardown)
    ->ArgName("objects")
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

void BM_MessageDispatch(benchmark::State& state) {
    HeadlessBackend backend;
    const BenchAssets assets(1);
    Engine engine({.backend = &backend, .assets = assets.dir(), .log_to_stderr = false});
    GameObject& target = engine.create_object("controller");
    target.add<BenchProbe>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.send_message(target, "Add", 2));
    }
    state.SetLabel("target < 100 ns");
}
BENCHMARK(BM_MessageDispatch);

void BM_FrameWith1000UpdatingComponents(benchmark::State& state) {
    HeadlessBackend backend;
    const BenchAssets assets(1);
    Engine engine({.backend = &backend, .assets = assets.dir(), .log_to_stderr = false});
    for (int i = 0; i < 1000; ++i) {
        engine.create_object("o" + std::to_string(i)).add<BenchProbe>();
    }
    engine.run_frame(); // starts
    for (auto _ : state) {
        engine.run_frame();
    }
    state.SetLabel("target < 0.1 ms");
}
BENCHMARK(BM_FrameWith1000UpdatingComponents)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace gloop
