#include "app/app.hpp"

#include "ads/stand_in/stand_in_ads.hpp"
#include "app/autoplay.hpp"
#include "app/cli.hpp"
#include "app/monkey.hpp"
#include "app/soak.hpp"
#include "platform/backend/headless/headless_backend.hpp"
#include "platform/backend/window_backend.hpp"
#include "platform/core/frame_stats.hpp"
#include "platform/media/sound_figures.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/messages.hpp"
#include "platform/world/scene_file.hpp"
#include "shell/child_settings.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace gloop {

namespace fs = std::filesystem;

namespace {

fs::path default_assets_dir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        return exe.parent_path() / "assets";
    }
    return fs::current_path() / "assets";
}

void print_errors(const std::vector<AssetError>& errors) {
    for (const auto& e : errors) {
        std::fprintf(stderr, "%s\n", e.to_string().c_str());
    }
}

// The messages a scene's texts name that a catalogue lacks (a word would show as its key).
std::vector<AssetError> check_messages(const SceneDesc& scene, const Messages& messages) {
    std::vector<AssetError> errors;
    for (std::size_t oi = 0; oi < scene.objects.size(); ++oi) {
        const std::string path = scene.path_of(static_cast<int>(oi));
        for (const ComponentDesc& c : scene.objects[oi].components) {
            const FieldValue* key =
                c.type && c.type->name == "Text" ? field_value(c, "message") : nullptr;
            const auto* text = key ? std::get_if<std::string>(key) : nullptr;
            if (!text || text->empty()) {
                continue;
            }
            if (messages.catalogues().empty()) {
                errors.push_back({scene.file, path, "component 'Text', field 'message'",
                                  "no message \"" + *text + "\": the build has no lang/*.po"});
            }
            for (const Catalogue& language : messages.catalogues()) {
                if (!language.find(*text)) {
                    errors.push_back(
                        {scene.file, path, "component 'Text', field 'message'",
                         "no message \"" + *text + "\" in lang/" + language.language + ".po"});
                }
            }
        }
    }
    return errors;
}

// Validates every scene of the build's scene list, or only `only` when it is given. Returns the
// exit status.
int check_assets(const fs::path& assets, const std::string& only) {
    HeadlessBackend backend;
    EngineDesc desc;
    desc.backend = &backend;
    desc.assets = assets;
    desc.log_to_stderr = false;
    Engine engine(desc);
    if (!engine.startup_errors().empty()) {
        print_errors(engine.startup_errors());
        return 1;
    }
    std::vector<std::string> scenes = engine.manifest().scenes;
    scenes.insert(scenes.end(), engine.manifest().extras.begin(), engine.manifest().extras.end());
    if (!only.empty()) {
        if (!engine.manifest().listed(only)) {
            std::fprintf(stderr, "gloopworks: scene \"%s\" is not in the build's scene list\n",
                         only.c_str());
            return 1;
        }
        scenes = {only};
    }
    std::size_t problems = 0;
    const Messages& words = messages(engine);
    if (only.empty()) {
        std::vector<AssetError> catalogues;
        for (const std::string& e : words.errors()) {
            catalogues.push_back({"lang", "", "", e});
        }
        print_errors(catalogues);
        problems += catalogues.size();
        const std::vector<AssetError> figures = check_sound_figures(assets, engine.catalog());
        print_errors(figures);
        problems += figures.size();
    }
    for (const auto& name : scenes) {
        auto result = engine.read_scene(name);
        if (auto* errors = std::get_if<std::vector<AssetError>>(&result)) {
            print_errors(*errors);
            problems += errors->size();
        } else {
            const auto& missing = std::get<SceneDesc>(result).missing_files;
            print_errors(missing);
            problems += missing.size();
            const auto unknown = check_messages(std::get<SceneDesc>(result), words);
            print_errors(unknown);
            problems += unknown.size();
        }
    }
    if (problems > 0) {
        std::fprintf(stderr, "%zu problem(s) in the scene assets under %s\n", problems,
                     assets.string().c_str());
        return 1;
    }
    if (!only.empty()) {
        std::printf("scene %s is valid\n", only.c_str());
        return 0;
    }
    std::printf("all %zu scenes of the build are valid\n", scenes.size());
    return 0;
}

// Prints the catalog of the assets as a list for a backend that cannot look into directories.
// A picture whose pixel size cannot be read would reach that backend without a size, so it fails
// the list. Returns the exit status.
int print_asset_list(const fs::path& assets) {
    const AssetCatalog catalog = AssetCatalog::scan(assets);
    std::size_t problems = 0;
    for (const std::string& name : catalog.pictures) {
        if (!catalog.picture_pixels.contains(name)) {
            std::fprintf(stderr, "%s: the picture's size cannot be read\n",
                         (assets / "art" / (name + ".png")).string().c_str());
            ++problems;
        }
    }
    if (problems > 0) {
        return 1;
    }
    std::printf("%s", catalog.to_list().c_str());
    return 0;
}

int finish_monkey(const Monkey& monkey) {
    std::printf("%s", monkey.summary().c_str());
    if (!monkey.failure().empty()) {
        std::fprintf(stderr, "gloopworks: monkey: %s\n", monkey.failure().c_str());
        return 1;
    }
    return 0;
}

int finish_soak(const Soak& soak, int wanted) {
    std::printf("soak: %d play-throughs\n", soak.playthroughs());
    for (int p : {1, 2, soak.playthroughs() / 2, soak.playthroughs()}) {
        if (p >= 1) {
            std::printf("%s", soak.table(p).c_str());
        }
    }
    int status = 0;
    if (soak.playthroughs() < wanted) {
        std::fprintf(stderr, "gloopworks: soak: only %d of %d play-throughs were played\n",
                     soak.playthroughs(), wanted);
        status = 1;
    }
    for (const std::string& line : soak.growth()) {
        std::fprintf(stderr, "gloopworks: soak: more alive than in the first: %s\n", line.c_str());
        status = 1;
    }
    return status;
}

// One frame of the app at a time, for whichever loop drives the frames: the backend's own, or a
// browser page's animation callback. step() runs a frame and its bookkeeping (figures, the
// players that drive the input, stop conditions) and says whether the run goes on.
class AppFrames {
public:
    AppFrames(Engine& engine, Backend& backend, FrameStats& stats, const Options& opt)
        : engine_(engine), backend_(backend), stats_(stats), opt_(opt) {
        engine_.set_load_observer([this](const std::string& name) {
            // The scene need not be in the build's list: a run can stop where the game goes on
            // to a scene that is not built yet. Any other request for an unlisted scene stays an
            // error.
            if (!opt_.until_scene.empty() && name == opt_.until_scene) {
                until_reached_ = true;
            }
            pending_ = PendingLoad{name, Clock::now()};
        });
        if (opt_.monkey > 0) {
            // The monkey plays its own stretches of autoplay.
            monkey_ = std::make_unique<Monkey>(
                engine_,
                MonkeyDesc{.events = opt_.monkey, .seed = opt_.seed_given ? opt_.seed : 1});
            engine_.set_input_filter([this](PointerState& pointer) { monkey_->drive(pointer); });
        } else if (opt_.autoplay || opt_.soak > 0) {
            autoplay_ = opt_.soak > 0 ? std::make_unique<Autoplay>(engine_, AutoplayEnd::Replay,
                                                                   opt_.soak - 1)
                                      : std::make_unique<Autoplay>(engine_, opt_.autoplay_end);
            engine_.set_input_filter([this](PointerState& pointer) { autoplay_->drive(pointer); });
        }
        if (opt_.soak > 0) {
            soak_ = std::make_unique<Soak>(engine_, opt_.soak);
        }
    }

    // Loads the run's first scene; false (with the errors on stderr) when it cannot be loaded.
    bool load_first_scene() {
        const std::string first =
            opt_.scene.empty() ? engine_.manifest().scenes.front() : opt_.scene;
        pending_ = PendingLoad{first, Clock::now(), 0, true};
        // The engine has logged each error on stderr.
        if (!engine_.load_scene_now(first).empty()) {
            return false;
        }
        backend_.prepare_first_frame(engine_);
        last_shown_ = Clock::now();
        return true;
    }

    // Runs one frame; false once the run is over (see status()).
    bool step() {
        if (engine_.quit_requested() || until_reached_) {
            return false;
        }
        const std::string shown = engine_.scene_name();
        engine_.run_frame();
        // Measured from picture to picture, as the player sees them: a scene change's work after
        // a frame's present belongs to the next frame's interval.
        const Backend::FrameShown paced = backend_.frame_shown();
        const Clock::time_point now = paced.at.value_or(Clock::now());
        const double interval = std::chrono::duration<double>(now - last_shown_).count();
        last_shown_ = now;
        const double waited = paced.waited;
        const bool changed = shown != engine_.scene_name();
        if (changed || stats_.frames() == 0) {
            stats_.begin_scene(engine_.scene_name()); // the change's frame is the new scene's
        }
        const bool first_shown = pending_ && pending_->applied;
        // The frame that changes the scene and the first that shows the new one carry the load;
        // the run's first frame is its cold start instead.
        stats_.add_frame(interval, interval - waited,
                         changed ? shown + ", then " + engine_.scene_name() : shown,
                         changed || (first_shown && stats_.frames() > 0), paced.over);
        if (interval >= stats_.scene_slowest()) {
            stats_.note_slowest(paced.screenshot       ? "wrote a screenshot"
                                : stats_.frames() == 1 ? "the run's first frame"
                                : changed              ? "changed the scene from \"" + shown + "\""
                                : first_shown          ? "the scene's first frame shown"
                                                       : "played");
        }
        if (pending_) {
            // A wait before the frame's work (a vsynced renderer's pacing) came before the
            // request; one before its present (paced presents), after it.
            pending_->waited += paced.woke > pending_->requested ? waited : 0.0;
            if (pending_->applied) {
                stats_.add_load(pending_->scene,
                                std::chrono::duration<double>(now - pending_->requested).count() -
                                    pending_->waited);
                pending_.reset();
            } else if (engine_.scene_name() == pending_->scene && engine_.load_errors().empty()) {
                pending_->applied = true; // its first frame is the next one
            } else {
                pending_.reset(); // it could not be loaded
            }
        }
        if (until_reached_) {
            return false;
        }
        if (monkey_) {
            monkey_->after_frame();
            if (monkey_->done()) {
                return false;
            }
        }
        if (soak_) {
            soak_->after_frame();
        }
        if (!engine_.load_errors().empty() && opt_.headless) {
            // The game asked for a scene that cannot be loaded (the engine has logged why); a
            // headless run cannot go on.
            status_ = 1;
            return false;
        }
        if (opt_.seconds && engine_.clock().time >= *opt_.seconds) {
            return false;
        }
        // Played to its end: a headless run has nothing more to show.
        return !(opt_.headless && autoplay_ && autoplay_->finished());
    }

    // The exit status the frames decided: 0 unless the run could not go on.
    int status() const { return status_; }
    const Monkey* monkey() const { return monkey_.get(); }
    const Soak* soak() const { return soak_.get(); }

private:
    using Clock = std::chrono::steady_clock;
    // The load being timed: from its request to the end of the new scene's first frame.
    struct PendingLoad {
        std::string scene;
        Clock::time_point requested;
        double waited = 0; // seconds of that span spent pacing, not loading
        bool applied = false;
    };

    Engine& engine_;
    Backend& backend_;
    FrameStats& stats_;
    const Options& opt_;
    bool until_reached_ = false;
    std::optional<PendingLoad> pending_;
    std::unique_ptr<Autoplay> autoplay_;
    std::unique_ptr<Monkey> monkey_;
    std::unique_ptr<Soak> soak_;
    Clock::time_point last_shown_ = Clock::now(); // the last frame's picture (or its end)
    int status_ = 0;
};

} // namespace

int run_app(const std::vector<std::string>& args) {
    const ParseResult parsed = parse_command_line(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "gloopworks: %s\n%s", parsed.error.c_str(), usage_text());
        return 2;
    }
    const Options& opt = parsed.options;
    if (opt.help) {
        std::printf("%s", usage_text());
        return 0;
    }
    const fs::path assets =
        opt.assets_dir.empty() ? default_assets_dir() : fs::path(opt.assets_dir);
    if (!fs::is_directory(assets)) {
        std::fprintf(stderr, "gloopworks: the assets directory %s does not exist\n",
                     assets.string().c_str());
        return 1;
    }
    if (opt.check_assets) {
        return check_assets(assets, opt.scene);
    }
    if (opt.asset_list) {
        return print_asset_list(assets);
    }

    // Always kept: a window shows the figures on F3; --stats prints them at the end.
    FrameStats stats;
    std::unique_ptr<Backend> backend;
    if (opt.headless) {
        auto headless = std::make_unique<HeadlessBackend>();
        // Nothing reads the record of played sounds in a run of the program.
        headless->keep_played_clips(false);
        backend = std::move(headless);
    } else {
        WindowBackendDesc wd;
        wd.window = opt.window;
        wd.assets = assets.string();
        wd.stats = &stats;
        for (const Screenshot& shot : opt.screenshots) {
            wd.screenshots.push_back({shot.seconds, shot.file});
        }
        backend = make_window_backend(wd);
        if (!backend) {
            return 1;
        }
    }

    EngineDesc desc;
    desc.backend = backend.get();
    desc.assets = assets;
    desc.trace_file = opt.trace_file;
    desc.prefs_file = opt.prefs_file.empty() ? default_prefs_path() : fs::path(opt.prefs_file);
    // A frame must not wait for the disk (a fsync can take longer than several frames).
    desc.prefs_in_background = window_backend_has_threads();
    AdSettings ads = opt.ads;
    // In a window the networks answer in real time; a headless run counts its own frames, and
    // a browser page has no threads for them.
    ads.threaded = !opt.headless && window_backend_has_threads();
    desc.ads = stand_in_ads(ads);
    desc.seed = opt.seed_given ? opt.seed
                               : static_cast<std::uint64_t>(
                                     std::chrono::steady_clock::now().time_since_epoch().count());
    Engine engine(desc);
    apply_settings(engine);
    // Nothing reads the stand-in networks' record of requests and shows in a run of the program.
    stand_in_ads_of(engine)->keep_records(false);
    if (!engine.startup_errors().empty()) {
        print_errors(engine.startup_errors());
        return 1;
    }
    if (opt.stats) {
        stats.set_scene_line_sink(
            [](const std::string& line) { std::printf("%s\n", line.c_str()); });
    }
    AppFrames frames(engine, *backend, stats, opt);
    if (!frames.load_first_scene()) {
        return 1;
    }
    backend->run([&frames] { return frames.step(); });
    if (frames.status() != 0) {
        return frames.status();
    }
    if (opt.stats) {
        stats.end_scene();
        std::printf("%s", stats.summary().c_str());
    }
    // What the run was asked to write and did not is a failure of the run, said at its end.
    std::vector<std::string> unwritten = backend->unwritten_outputs(engine.clock().time);
    if (!engine.trace().flush()) {
        unwritten.push_back(engine.trace().failure());
    }
    for (const std::string& line : unwritten) {
        std::fprintf(stderr, "gloopworks: %s\n", line.c_str());
    }
    int status = unwritten.empty() ? 0 : 1;
    if (const Monkey* monkey = frames.monkey()) {
        status = std::max(status, finish_monkey(*monkey));
    }
    if (const Soak* soak = frames.soak()) {
        status = std::max(status, finish_soak(*soak, opt.soak));
    }
    return status;
}

} // namespace gloop
