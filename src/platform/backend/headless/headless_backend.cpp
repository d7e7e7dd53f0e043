#include "platform/backend/headless/headless_backend.hpp"

#include <algorithm>

namespace gloop {

double HeadlessBackend::begin_frame() {
    now_ += step_;
    return step_;
}

void HeadlessBackend::poll(PointerState& pointer, BackendEvents& events) {
    pointer = next_;
    events.focused = focused_;
    events.quit_requested = quit_;
    next_.mouse_went_down = false;
    next_.mouse_went_up = false;
    next_.back_released = false;
    std::erase_if(next_.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
    });
    for (Touch& t : next_.touches) {
        if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved) {
            t.phase = TouchPhase::Stationary;
        }
    }
}

std::uint64_t HeadlessBackend::play_sound(const std::string& clip, float volume, bool) {
    if (keep_clips_) {
        played_clips_.push_back(clip);
        played_volumes_.push_back(volume);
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
