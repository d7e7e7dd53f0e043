// The desktop mixer's voices and the sum of them, without a device: the voice rules
// (voice_rules.hpp) and the master stage (limiter.hpp) applied to clips already decoded into
// the output's format. The caller shares one lock between its main-thread calls and mix(), which
// runs on the audio thread and never allocates or frees: ended voices keep their clip until the
// main thread reaps them.
#pragma once

#include "platform/core/voice_rules.hpp"
#include "platform/media/limiter.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gloop {

// A clip in the output's format, decoded once by whoever fills it (a worker thread). Until it is
// Ready its voices wait silently; a Failed clip ends them.
struct DecodedClip {
    enum State : int { Pending, Ready, Failed };

    explicit DecodedClip(std::string clip_name) : name(std::move(clip_name)) {}
    // Hands over the samples (interleaved, the output's channels) and marks the clip Ready.
    void fill(std::vector<float> decoded) {
        samples = std::move(decoded);
        state.store(Ready, std::memory_order_release);
    }
    void fail(std::string why) {
        error = std::move(why);
        state.store(Failed, std::memory_order_release);
    }

    const std::string name;
    // Written once, before state becomes Ready or Failed; read only after seeing that state.
    std::vector<float> samples;
    std::string error;
    std::atomic<int> state{Pending};
};

struct MixFormat {
    double sample_rate = 48000;
    int channels = 2;
};

class VoiceMixer {
public:
    explicit VoiceMixer(const MixFormat& format, const LimiterDesc& master = {});

    // A voice playing `clip` (0..1 volume) started at `now` (seconds, any steady clock), or the
    // voice of the same clip the same source started within kRepeatWindowSeconds; 0 when the cap
    // is reached and only music and fanfares play.
    std::uint64_t start(std::shared_ptr<const DecodedClip> clip, float volume, bool loop,
                        const SoundStart& how, double now);
    void set_volume(std::uint64_t voice, float volume);
    void stop(std::uint64_t voice);
    // Voices not ended (waiting for their clip counts as playing).
    std::size_t live() const;
    // A playing voice's clip by name, so that a clip let go of by its cache is not decoded again
    // while it still plays.
    std::shared_ptr<const DecodedClip> playing_clip(const std::string& name) const;
    // Forgets ended voices; their clips are freed here (the main thread), never in mix().
    void reap();

    // The audio thread: writes `frames` interleaved frames, the voices' sum after the master
    // stage.
    void mix(float* out, std::size_t frames);

private:
    struct Voice {
        std::uint64_t id = 0;
        std::shared_ptr<const DecodedClip> clip;
        std::size_t frame = 0; // next frame to play
        float volume = 1;
        bool loop = false;
        SoundStart how;
        double started = 0;
        float fade = 1; // 1, or falling to 0 as the voice makes way
        bool ended = false;
    };
    bool live(const Voice& v) const { return !v.ended && v.fade == 1; }

    std::size_t channels_;
    MasterLimiter master_;
    float fade_step_;
    double duck_attack_; // per-frame coefficients of the duck's approach to its target
    double duck_release_;
    float duck_ = 1;
    std::vector<Voice> voices_;
    std::uint64_t next_voice_ = 1;
};

} // namespace gloop
