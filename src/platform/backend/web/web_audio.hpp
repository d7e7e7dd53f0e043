// Sounds through the page's Web Audio (Module.gloopAudio: its AudioContext, unlocked by the
// page on the first touch, and the decoded buffers by sound name). Each voice is a buffer source
// through a gain node. A sound whose buffer is not decoded yet is skipped (logged once); a
// looping one waits and starts as soon as its buffer and the unlocked context are there.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace gloop {

class WebAudio {
public:
    using Log = std::function<void(const std::string&)>;

    explicit WebAudio(Log log) : log_(std::move(log)) {}

    // Returns the voice (never 0), also for a sound that is skipped: stopping it is harmless.
    std::uint64_t play(const std::string& clip, float volume, bool loop);
    void set_volume(std::uint64_t voice, float volume);
    void stop(std::uint64_t voice);
    // Holds every voice where it is, or lets them go on; the page's unlock is left alone.
    void set_paused(bool paused);
    // Once a frame: starts the looping voices that were waiting for their buffer or the unlock.
    void update();

private:
    Log log_;
    std::uint64_t next_voice_ = 0;
    std::set<std::string, std::less<>> skipped_; // logged once each
};

} // namespace gloop
