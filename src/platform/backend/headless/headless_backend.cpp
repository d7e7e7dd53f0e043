/*
 * Runs frames without a screen or speaker: each begin_frame() moves the clock one fixed step,
 * poll() hands over the scripted pointer, and sounds are only noted down.
 */
#include "platform/backend/headless/headless_backend.hpp"

#include "platform/core/pointer_tracker.hpp"

namespace gloop {

double HeadlessBackend::begin_frame() {
    now_ += step_;
    return step_;
}

void HeadlessBackend::poll(PointerState& pointer, BackendEvents& events) {
    // Copied before the advance, so this frame still sees one-frame flags that the next must not.
    pointer = next_;
    events.focused = focused_;
    events.quit_requested = quit_;
    advance_pointer_frame(next_);
}

std::uint64_t HeadlessBackend::play_sound(const std::string& clip, float volume, bool,
                                          const SoundStart& how) {
    if (keep_clips_) {
        played_clips_.push_back(clip);
        played_starts_.push_back(how);
        played_volumes_.push_back(volume);
        // The four lists grow together; set_sound_volume() relies on an index meaning the same
        // sound in each.
        played_voices_.push_back(next_voice_);
    }
    return next_voice_++;
}

void HeadlessBackend::set_sound_volume(std::uint64_t voice, float volume) {
    for (std::size_t i = 0; i < played_voices_.size(); ++i) {
        if (played_voices_[i] == voice) {
            played_volumes_[i] = volume;
        }
    }
}

void HeadlessBackend::stop_sound(std::uint64_t) {}

} // namespace gloop
