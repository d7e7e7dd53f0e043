// What the engine needs from the machine it runs on, behind one short interface. Two backends:
// headless (tests, tools, --headless) and SDL (a real window). A backend that cannot do something
// says so once in the log.
#pragma once

#include "platform/core/input.hpp"
#include "platform/core/math.hpp"
#include "platform/core/voice_rules.hpp"
#include "platform/storage/prefs_store.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gloop {

class Engine;

enum class ScreenOrientation { LandscapeLeft, LandscapeRight, Portrait, PortraitUpsideDown, Auto };

// What a backend reports about the window each frame.
struct BackendEvents {
    bool quit_requested = false; // the window was closed
    bool focused = true;         // false while the window has lost focus (the engine may pause)
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::string_view name() const = 0;

    // Seconds of real time since start-up; not scaled, not paused.
    virtual double real_time() const = 0;
    // Returns the real seconds since the last frame began (headless: the fixed step). Never
    // waits: where the machine drives the frames (a browser page), nothing may block.
    virtual double begin_frame() = 0;
    // The backend's own loop: calls `step` (one frame of the app) once per frame, at the pace
    // of the display, until it returns false. Without a display, frames follow each other at
    // once.
    virtual void run(const std::function<bool()>& step) {
        while (step()) {
        }
    }
    // How the frame just run was shown, for the run's figures.
    struct FrameShown {
        double waited = 0; // real seconds slept in it to keep to the display's pace
        std::chrono::steady_clock::time_point woke{}; // when that sleep ended
        bool over = false;       // its work did not fit its slot: shown late, at once
        bool screenshot = false; // it wrote a screenshot (slow, and not the game's own work)
        // When its picture was shown; none where the backend does not say (its end stands in).
        std::optional<std::chrono::steady_clock::time_point> at;
    };
    virtual FrameShown frame_shown() const { return {}; }
    // Once the run's first scene is loaded, before its first frame: the work that belongs to
    // start-up (a window's first surface, the scene's pictures read, its texts laid out), so
    // that the first frame fits its slot like any other.
    virtual void prepare_first_frame(Engine& engine) { (void)engine; }
    // Fills this frame's pointer state and window events.
    virtual void poll(PointerState& pointer, BackendEvents& events) = 0;
    // The drawable size in pixels.
    virtual Vec2 screen_size() const = 0;
    // Draws and shows the frame the engine has built.
    virtual void present(Engine& engine) = 0;
    // The engine this backend serves: the engine passes itself as it is made and null as it goes.
    // A backend that is asked about the game between frames (a browser page's exports) or logs
    // outside the engine's calls keeps it; the others need not.
    virtual void attach(Engine* engine) { (void)engine; }
    // The languages the machine's user prefers, most preferred first, as language tags or
    // locale names ("fr-CA", "pt_BR.UTF-8"); none where the machine does not say.
    virtual std::vector<std::string> preferred_languages() const { return {}; }

    // Starts a sound clip (asset name) on a new voice; returns the voice, to stop a looping one.
    // `how` says who plays it and what it is to the mix (voice_rules.hpp).
    virtual std::uint64_t play_sound(const std::string& clip, float volume, bool loop,
                                     const SoundStart& how) = 0;
    // A sound of no source in particular, an effect.
    std::uint64_t play_sound(const std::string& clip, float volume, bool loop) {
        return play_sound(clip, volume, loop, SoundStart{});
    }
    // Changes the volume (0..1) of a voice that plays, where it is; an ended voice is ignored.
    virtual void set_sound_volume(std::uint64_t voice, float volume) = 0;
    virtual void stop_sound(std::uint64_t voice) = 0;
    // Holds every playing voice where it is, or lets them go on (the game is paused).
    virtual void pause_sounds(bool paused) = 0;

    // Where the preferences are kept when the backend keeps them itself (a browser's storage);
    // null: in the engine's preferences file.
    virtual std::unique_ptr<PrefsStore> prefs_store() { return nullptr; }
    // The build's list of assets (AssetCatalog::to_list) when the backend cannot look into
    // directories; nullopt: the engine scans the assets directory.
    virtual std::optional<std::string> asset_list() { return std::nullopt; }

    virtual void open_url(const std::string& url) = 0;
    virtual void set_fullscreen(bool on) = 0;
    virtual void request_orientation(ScreenOrientation orientation) = 0;

    // Called once as the run ends, at `game_time`: one line for each output the backend was asked
    // to write and did not write completely (a screenshot that failed or whose time never came).
    virtual std::vector<std::string> unwritten_outputs(double game_time) {
        (void)game_time;
        return {};
    }
};

} // namespace gloop
