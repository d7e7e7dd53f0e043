// Sounds through the page's Web Audio (Module.gloopAudio: its AudioContext, unlocked by the
// page on the first touch, the decoded buffers by sound name, and the page's master stage).
// Each voice is a buffer source through a gain node into the master stage (music through its
// ducking gain). A sound whose buffer is not decoded yet is skipped (logged once); a looping one
// waits and starts as soon as its buffer and the unlocked context are there. The voice rules are
// the desktop's (voice_rules.hpp): the repeat rule here, the cap and the ducking on the page.
#pragma once

#include "platform/core/voice_rules.hpp"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace gloop {

class WebAudio {
public:
    using Log = std::function<void(const std::string&)>;

    explicit WebAudio(Log log) : log_(std::move(log)) {}

    // Returns the voice (never 0), also for a sound that is skipped: stopping it is harmless.
    // A one-shot clip the same source started within kRepeatWindowSeconds returns that voice.
    std::uint64_t play(const std::string& clip, float volume, bool loop, const SoundStart& how);
    void set_volume(std::uint64_t voice, float volume);
    void stop(std::uint64_t voice);
    // Holds every voice where it is, or lets them go on; the page's unlock is left alone.
    void set_paused(bool paused);
    // Once a frame: starts the looping voices that were waiting for their buffer or the unlock.
    void update();

private:
    struct Recent {
        std::string clip;
        std::uint64_t source = 0;
        double started = 0; // seconds, the page's clock
        std::uint64_t voice = 0;
    };
    Log log_;
    std::vector<Recent> recent_; // one-shots started within the repeat window
    std::uint64_t next_voice_ = 0;
    std::set<std::string, std::less<>> skipped_; // logged once each
};

} // namespace gloop
