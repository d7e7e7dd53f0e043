// The game as a player meets it, each case a whole gloopworks process in a 1280 x 800 window:
// cold start (start to the exit after its first presented frame), the idle main menu's frame
// rate and processor use, and a whole autoplay run's slowest scene-change frame and peak
// memory (from its --stats). Every case names the video driver and renderer it ran on, and runs
// on the display when there is one, else on SDL's offscreen driver. "software" cases ask SDL for
// its software renderer as a user would, with SDL_RENDER_DRIVER=software alone.
#include "platform/world/scene_file.hpp"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <variant>
#include <vector>

extern char** environ;

namespace {

struct Run {
    int status = -1;
    std::string output; // stdout and stderr together
    double wall = 0;    // seconds
    double cpu = 0;     // seconds of user and system time
};

// Runs the game with `args` in a folder of its own for its preferences, removed afterwards.
Run run_game(std::vector<std::string> args, bool software) {
    std::string folder = (std::filesystem::temp_directory_path() / "gloop-bench-XXXXXX").string();
    Run run;
    if (!::mkdtemp(folder.data())) {
        return run;
    }
    args.insert(args.begin(), GLOOP_GAME_BINARY);
    args.insert(args.end(), {"--window", "1280x800", "--prefs", folder + "/prefs.json"});
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        env.emplace_back("SDL_VIDEODRIVER=offscreen");
    }
    if (software) {
        env.emplace_back("SDL_RENDER_DRIVER=software");
    }
    env.emplace_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> argv, envp;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
            run.output.append(buffer, static_cast<std::size_t>(n));
        }
        rusage usage{};
        int status = 0;
        ::wait4(pid, &status, 0, &usage);
        run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const auto seconds = [](const timeval& tv) { return tv.tv_sec + tv.tv_usec / 1e6; };
        run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    ::close(pipe_fds[0]);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return run;
}

// The first match of `pattern`'s group 1 in the run's output, as a number; -1 when absent.
double figure(const Run& run, const char* pattern) {
    std::smatch m;
    if (std::regex_search(run.output, m, std::regex(pattern))) {
        return std::stod(m[1].str());
    }
    return -1;
}

// "video driver x11, window 1280x800, renderer software" as the game printed it.
std::string display_of(const Run& run) {
    std::smatch m;
    if (std::regex_search(run.output, m, std::regex("gloopworks: (video driver [^\\n]*?), at"))) {
        return m[1].str();
    }
    return "display unknown";
}

bool check(benchmark::State& state, const Run& run) {
    if (run.status != 0) {
        state.SkipWithError(("the game failed: " + run.output.substr(0, 300)).c_str());
        return false;
    }
    return true;
}

// A long case: once with SDL's software renderer, once with its default one.
void once_per_renderer(benchmark::internal::Benchmark* b) {
    b->ArgName("software")
        ->Arg(1)
        ->Arg(0)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
}

// From start to the exit after its first presented frame (--seconds 0 runs one frame): the
// whole process, loader, window, renderer, engine, consent screen and its pictures.
void BM_ColdStartToFirstPresent(benchmark::State& state) {
    // A display's first client pays for its keymap and the first run for the page cache: one
    // run first, not timed, so that the figure is the game's own start.
    run_game({"--seconds", "0"}, state.range(0) != 0);
    std::string label;
    for (auto _ : state) {
        const Run run = run_game({"--seconds", "0"}, state.range(0) != 0);
        if (!check(state, run)) {
            return;
        }
        state.SetIterationTime(run.wall);
        label = display_of(run);
    }
    state.SetLabel(label + "; target <= 200 ms");
}
BENCHMARK(BM_ColdStartToFirstPresent)
    ->ArgName("software")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Four seconds of the main menu with nothing touched: frames a second and the share of one
// core the process used.
void BM_IdleMenu(benchmark::State& state) {
    double fps = 0, cpu = 0;
    std::string label;
    for (auto _ : state) {
        const Run run =
            run_game({"--scene", "mainmenu", "--seconds", "4", "--stats"}, state.range(0) != 0);
        if (!check(state, run)) {
            return;
        }
        state.SetIterationTime(run.wall);
        fps = figure(run, "\\(([0-9.]+) frames a second\\)");
        cpu = 100 * run.cpu / run.wall;
        label = display_of(run);
    }
    state.counters["frames_per_second"] = fps;
    state.counters["cpu_percent_of_a_core"] = cpu;
    state.SetLabel(label + "; target <= 62 fps, <= 5 % of a core");
}
BENCHMARK(BM_IdleMenu)->Apply(once_per_renderer);

// Where a whole autoplay run stops: at the request of the first production scene the build
// does not have yet; once all eight are built, when autoplay has gone Home after scene 8, which
// a headless run of the same seed times first (its game time, frames of 1/60 s, and 2 s more).
std::vector<std::string> whole_game_end() {
    int last = 0;
    const gloop::ManifestResult manifest = gloop::load_manifest(GLOOP_BUILD_ASSETS);
    if (const auto* m = std::get_if<gloop::Manifest>(&manifest)) {
        while (m->position_of("scene" + std::to_string(last + 1)) >= 0) {
            ++last;
        }
    }
    if (last < 8) {
        return {"--until-scene", "scene" + std::to_string(last + 1)};
    }
    const Run headless = run_game(
        {"--headless", "--autoplay", "--autoplay-end", "home", "--seed", "7", "--stats"}, false);
    const double frames = figure(headless, "stats: ([0-9]+) frames");
    const double seconds = frames > 0 ? frames / 60 + 2 : 600;
    return {"--autoplay-end", "home", "--seconds", std::to_string(seconds)};
}

// The whole game played by autoplay from the consent screen (whole_game_end): the slowest
// frame of any scene change and the peak memory, as its --stats reports them.
void BM_WholeGameAutoplay(benchmark::State& state) {
    double slowest = 0, slowest_any = 0, peak = 0;
    std::string label;
    for (auto _ : state) {
        std::vector<std::string> args{"--autoplay", "--seed", "7", "--stats"};
        const std::vector<std::string> end = whole_game_end();
        args.insert(args.end(), end.begin(), end.end());
        const Run run = run_game(args, state.range(0) != 0);
        if (run.output.find("stats:") == std::string::npos) {
            state.SkipWithError(("no figures: " + run.output.substr(0, 300)).c_str());
            return;
        }
        state.SetIterationTime(run.wall);
        slowest = figure(run, "slowest frame of a scene change: ([0-9.]+) ms");
        slowest_any = figure(run, "frame time .* max ([0-9.]+) ms");
        peak = figure(run, "peak memory +([0-9.]+) MB");
        label = display_of(run);
    }
    state.counters["slowest_scene_change_ms"] = slowest;
    state.counters["slowest_frame_ms"] = slowest_any;
    state.counters["peak_memory_mb"] = peak;
    state.SetLabel(label + "; targets: no frame over 20 ms, <= 128 MB");
}
BENCHMARK(BM_WholeGameAutoplay)->Apply(once_per_renderer);

} // namespace
