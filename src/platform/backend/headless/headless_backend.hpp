// The headless backend: no window, no audio device, a fixed-step clock. Tests, tools and
// --headless runs use it; the pointer is whatever the driver puts in next_pointer().
#pragma once

#include "platform/world/backend.hpp"

#include <string>
#include <vector>

namespace gloop {

class HeadlessBackend : public Backend {
public:
    // `step`: real (and, at time scale 1, game) seconds per frame.
    explicit HeadlessBackend(double step = 1.0 / 60.0, Vec2 screen = {1280, 800})
        : step_(step), screen_(screen) {}

    std::string_view name() const override { return "headless"; }
    double real_time() const override { return now_; }
    double begin_frame() override;
    void poll(PointerState& pointer, BackendEvents& events) override;
    Vec2 screen_size() const override { return screen_; }
    void present(Engine&) override {}
    using Backend::play_sound;
    std::uint64_t play_sound(const std::string& clip, float volume, bool loop,
                             const SoundStart& how) override;
    void stop_sound(std::uint64_t voice) override;
    void set_sound_volume(std::uint64_t voice, float volume) override;
    void pause_sounds(bool paused) override { sounds_paused_ = paused; }
    void open_url(const std::string& url) override { opened_urls_.push_back(url); }
    void set_fullscreen(bool on) override { fullscreen_ = on; }
    void request_orientation(ScreenOrientation o) override { orientation_ = o; }

    // The pointer state the next frame will see. Edge flags (went down, went up, back released)
    // and touch phases Began / Ended / Cancelled last one frame; poll() moves them on.
    PointerState& next_pointer() { return next_; }
    void set_screen_size(Vec2 screen) { screen_ = screen; }
    void set_focused(bool focused) { focused_ = focused; }
    void request_quit() { quit_ = true; }

    double step() const { return step_; }
    const std::vector<std::string>& opened_urls() const { return opened_urls_; }
    // Every clip played, in order, while keep_played_clips is on (the default, for tests).
    const std::vector<std::string>& played_clips() const { return played_clips_; }
    // The volume each of played_clips() plays at now (as started, or as changed since).
    const std::vector<float>& played_volumes() const { return played_volumes_; }
    // Who played each of played_clips() and what it is to the mix.
    const std::vector<SoundStart>& played_starts() const { return played_starts_; }
    // A long headless run (a soak, the monkey) plays sounds for hours; it turns the record
    // (clips, volumes and voices) off so that it does not grow with every sound.
    void keep_played_clips(bool on) { keep_clips_ = on; }
    bool fullscreen() const { return fullscreen_; }
    bool sounds_paused() const { return sounds_paused_; }
    ScreenOrientation orientation() const { return orientation_; }

private:
    double step_;
    double now_ = 0;
    Vec2 screen_;
    PointerState next_;
    bool focused_ = true;
    bool sounds_paused_ = false;
    bool quit_ = false;
    bool fullscreen_ = true;
    ScreenOrientation orientation_ = ScreenOrientation::Auto;
    std::uint64_t next_voice_ = 1;
    std::vector<std::string> opened_urls_;
    std::vector<std::string> played_clips_;
    bool keep_clips_ = true;
    std::vector<float> played_volumes_;
    std::vector<SoundStart> played_starts_;
    std::vector<std::uint64_t> played_voices_; // the voice of each of played_clips_
};

} // namespace gloop
