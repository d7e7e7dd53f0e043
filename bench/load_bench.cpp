// Loading the game's own scenes as a scene change does: the scene file read, validated and
// made (unloading the one before), and every picture it names read in its ready form at the
// level a 1280 x 800 window draws. One case per scene of the build.
#include "platform/backend/headless/headless_backend.hpp"
#include "platform/backend/sdl/ready_picture.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/scene_pictures.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <variant>

namespace gloop {
namespace {

// 800 pixels for the camera's 10 world units.
constexpr double kScale = 80.0 / kPicturePixelsPerUnit;

void load_scene(benchmark::State& state, const std::string& scene) {
    HeadlessBackend backend;
    Engine engine({.backend = &backend, .assets = GLOOP_BUILD_ASSETS, .log_to_stderr = false});
    std::size_t pictures = 0, bytes = 0;
    for (auto _ : state) {
        engine.forget_read_scenes();
        if (!engine.load_scene_now(scene).empty()) {
            state.SkipWithError("the scene does not load");
            return;
        }
        const SceneLoadResult read = engine.read_scene(scene); // kept by the load above
        const auto& names = pictures_of(std::get<SceneDesc>(read), engine.catalog());
        pictures = names.size();
        bytes = 0;
        for (const std::string& name : names) {
            auto picture =
                read_ready_picture((engine.assets() / "art" / (name + ".pic")).string(), kScale);
            if (auto* p = std::get_if<ReadyPicture>(&picture)) {
                bytes += p->image.pixels.size() * 4;
                benchmark::DoNotOptimize(p->image.pixels.data());
            } else {
                state.SkipWithError(
                    ("picture " + name + ": " + std::get<std::string>(picture)).c_str());
                return;
            }
        }
    }
    state.counters["pictures"] = static_cast<double>(pictures);
    state.counters["picture_mb"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.SetLabel("scene \"" + scene + "\" with its pictures; a scene change: target < 50 ms");
}

const bool registered = [] {
    const ManifestResult manifest = load_manifest(GLOOP_BUILD_ASSETS);
    if (const auto* m = std::get_if<Manifest>(&manifest)) {
        for (const std::string& scene : m->scenes) {
            benchmark::RegisterBenchmark(("BM_LoadScene/" + scene).c_str(), load_scene, scene)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace
} // namespace gloop
