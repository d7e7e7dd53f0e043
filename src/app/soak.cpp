#include "app/soak.hpp"

#include "platform/media/camera.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

namespace gloop {

namespace {
// The scene each play-through begins with.
constexpr const char* kFirstScene = "scene1";
// Frames into a scene at which it is sampled: its start has run, autoplay has not moved yet (one
// second at 60 Hz). Counted in frames so that every round samples at the same step.
constexpr std::uint64_t kSampleAfter = 60;

long resident_kb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) {
        return 0;
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long heap_kb() {
#if defined(__GLIBC__)
    return static_cast<long>(mallinfo2().uordblks / 1024);
#else
    return static_cast<long>(mallinfo().uordblks / 1024); // emscripten's allocator
#endif
}

long peak_kb() {
    rusage usage{};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
}
} // namespace

Soak::Soak(Engine& engine, int playthroughs) : engine_(engine) {
    // Every scene of the build's list once a round, and the menu or loading screen between.
    samples_.reserve(static_cast<std::size_t>(std::max(playthroughs, 1)) *
                     (engine.manifest().scenes.size() + 2));
}

void Soak::after_frame() {
    const std::uint64_t now = engine_.clock().frame;
    // A new main camera tells a new scene, even one loaded again by the same name.
    const Camera* camera = Camera::main(engine_);
    const ObjectId token = camera ? camera->object().id() : ObjectId{};
    if (engine_.scene_name() != scene_ || token != scene_token_) {
        scene_ = engine_.scene_name();
        scene_token_ = token;
        scene_since_ = now;
        sampled_ = false;
        if (scene_ == kFirstScene) {
            ++playthrough_;
        }
    }
    if (sampled_ || now - scene_since_ < kSampleAfter) {
        return;
    }
    sampled_ = true;
    Sample s{.playthrough = playthrough_,
             .scene = scene_,
             .objects = engine_.object_count(),
             .tweens = engine_.tweens().live_count(),
             .timed_calls = engine_.timed_call_count(),
             .heap_kb = heap_kb(),
             .resident_kb = resident_kb(),
             .peak_kb = peak_kb()};
    engine_.for_each_routine([&](const Component*, bool) { ++s.routines; });
    samples_.push_back(s);
}

std::vector<std::string> Soak::growth() const {
    std::map<std::string, const Sample*> first;
    std::vector<std::string> out;
    for (const Sample& s : samples_) {
        if (s.playthrough < 1) {
            continue;
        }
        auto [it, fresh] = first.try_emplace(s.scene, &s);
        const Sample& f = *it->second;
        if (!fresh && (s.objects > f.objects || s.tweens > f.tweens || s.routines > f.routines ||
                       s.timed_calls > f.timed_calls)) {
            char line[256];
            std::snprintf(line, sizeof line,
                          "play-through %d, %s: objects %zu, tweens %zu, routines %zu, timed "
                          "calls %zu (first: %zu, %zu, %zu, %zu)",
                          s.playthrough, s.scene.c_str(), s.objects, s.tweens, s.routines,
                          s.timed_calls, f.objects, f.tweens, f.routines, f.timed_calls);
            out.emplace_back(line);
        }
    }
    return out;
}

std::string Soak::table(int playthrough) const {
    std::string out;
    for (const Sample& s : samples_) {
        if (s.playthrough != playthrough) {
            continue;
        }
        char line[256];
        std::snprintf(line, sizeof line,
                      "  %3d %-9s objects %4zu  tweens %3zu  routines %3zu  timed calls %2zu  "
                      "heap %6ld kB  memory %6ld kB  peak %6ld kB\n",
                      s.playthrough, s.scene.c_str(), s.objects, s.tweens, s.routines,
                      s.timed_calls, s.heap_kb, s.resident_kb, s.peak_kb);
        out += line;
    }
    return out;
}

} // namespace gloop
