// The engine core: loading a scene, dispatching a message, a frame of updating components.
#include "platform/backend/headless/headless_backend.hpp"
#include "platform/engine.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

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

// A throwaway assets folder with one scene of `objects` objects, each with a sprite-like
// component carrying four fields and a reference to its neighbour.
std::filesystem::path make_assets(int objects) {
    const auto dir = std::filesystem::temp_directory_path() / "gloop-engine-bench";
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
    return dir;
}

void BM_LoadValidateInstantiate500(benchmark::State& state) {
    HeadlessBackend backend;
    Engine engine({.backend = &backend, .assets = make_assets(500), .log_to_stderr = false});
    for (auto _ : state) {
        engine.forget_read_scenes(); // read, parse and validate every time
        auto errors = engine.load_scene_now("big");
        benchmark::DoNotOptimize(errors);
    }
    state.SetLabel("target < 2 ms");
}
BENCHMARK(BM_LoadValidateInstantiate500)->Unit(benchmark::kMillisecond);

void BM_MessageDispatch(benchmark::State& state) {
    HeadlessBackend backend;
    Engine engine({.backend = &backend, .assets = make_assets(1), .log_to_stderr = false});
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
    Engine engine({.backend = &backend, .assets = make_assets(1), .log_to_stderr = false});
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
