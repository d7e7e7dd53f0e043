/*
 * Keeps a list of voices and sums them into the output buffer. start() applies the repeat and cap
 * rules and adds a voice, mix() advances the voices and marks the finished ones ended, and reap()
 * erases those later. Ending is only a flag because erasing a voice may free its clip, which must
 * not happen inside mix(). The duck level is carried from one buffer to the next.
 */
#include "platform/media/voice_mixer.hpp"

#include <algorithm>
#include <cmath>

namespace gloop {

namespace {

// The output format replaces any rate and channel count in the caller's description.
LimiterDesc with_format(LimiterDesc desc, const MixFormat& format) {
    desc.sample_rate = format.sample_rate;
    desc.channels = format.channels;
    return desc;
}

} // namespace

VoiceMixer::VoiceMixer(const MixFormat& format, const LimiterDesc& master)
    : channels_(static_cast<std::size_t>(std::max(1, format.channels))),
      master_(with_format(master, format)) {
    const double rate = std::max(1.0, format.sample_rate);
    // The inner max keeps the step at 1 or below; a fade lasting 480 frames steps by 1/480.
    fade_step_ = static_cast<float>(1.0 / std::max(1.0, kDropFadeSeconds * rate));
    duck_attack_ = 1.0 / (kDuckAttackSeconds * rate);
    duck_release_ = 1.0 / (kDuckReleaseSeconds * rate);
    // Room for a full house and the voices fading out of it, so starting one rarely allocates.
    voices_.reserve(2 * kMaxVoices);
}

std::uint64_t VoiceMixer::start(std::shared_ptr<const DecodedClip> clip, float volume, bool loop,
                                const SoundStart& how, double now) {
    if (!clip) {
        return 0;
    }
    // Clearing ended voices first keeps the list within its reserved room for longer.
    reap();
    if (!loop && how.source != 0) {
        // Clips are matched by pointer, not by name. The voice found keeps its own volume and the
        // one asked for is dropped.
        for (const Voice& v : voices_) {
            if (!v.ended && v.clip == clip && v.how.source == how.source &&
                now - v.started < kRepeatWindowSeconds) {
                return v.id; // already sounding at full level
            }
        }
    }
    if (live() >= kMaxVoices) {
        Voice* oldest = nullptr;
        for (Voice& v : voices_) {
            if (live(v) && v.how.priority == SoundPriority::Effect &&
                (!oldest || v.started < oldest->started)) {
                oldest = &v;
            }
        }
        if (oldest) {
            // One step is enough to start the fade: live(v) tests for exactly 1, and mix() goes on
            // lowering a fade that is below 1 until the voice ends.
            oldest->fade -= fade_step_; // from now on it fades out and no longer counts
        } else if (how.priority == SoundPriority::Effect) {
            // Any other priority passes on and is added although nothing made way, so live() can
            // exceed kMaxVoices.
            return 0; // only music and fanfares play: they keep the room
        }
    }
    const std::uint64_t id = next_voice_++;
    voices_.push_back({.id = id,
                       .clip = std::move(clip),
                       .volume = std::clamp(volume, 0.0f, 1.0f),
                       .loop = loop,
                       .how = how,
                       .started = now});
    return id;
}

void VoiceMixer::set_volume(std::uint64_t voice, float volume) {
    for (Voice& v : voices_) {
        if (v.id == voice) {
            v.volume = std::clamp(volume, 0.0f, 1.0f);
        }
    }
}

void VoiceMixer::stop(std::uint64_t voice) {
    if (voice == 0) {
        return;
    }
    for (Voice& v : voices_) {
        if (v.id == voice) {
            // From the next buffer mix() skips the voice, so it is cut off without a fade.
            v.ended = true;
        }
    }
}

std::size_t VoiceMixer::live() const {
    // A voice that is fading out is not counted, though it can still be heard.
    return static_cast<std::size_t>(
        std::count_if(voices_.begin(), voices_.end(), [this](const Voice& v) { return live(v); }));
}

std::shared_ptr<const DecodedClip> VoiceMixer::playing_clip(const std::string& name) const {
    for (const Voice& v : voices_) {
        if (!v.ended && v.clip->name == name) {
            return v.clip;
        }
    }
    return nullptr;
}

void VoiceMixer::reap() {
    std::erase_if(voices_, [](const Voice& v) { return v.ended; });
}

void VoiceMixer::mix(float* out, std::size_t frames) {
    std::fill(out, out + frames * channels_, 0.0f);

    // The music ducks while a burst of one-shot effects plays over it (a looping bed, water or a
    // machine, is no burst), following its target smoothly across the buffer.
    std::size_t effects = 0;
    for (const Voice& v : voices_) {
        if (!v.ended && !v.loop && v.how.priority != SoundPriority::Music &&
            v.clip->state.load(std::memory_order_acquire) == DecodedClip::Ready) {
            ++effects;
        }
    }
    // Decibels become a gain factor: -6, for example, would give about 0.5.
    const double target = effects >= kBurstVoices ? std::pow(10.0, kDuckDb / 20.0) : 1.0;
    const double rate = target < duck_ ? duck_attack_ : duck_release_;
    const float duck_from = duck_;
    // The exponential makes the result depend on the time passed and not on the buffer size: under
    // one target, two buffers of 256 frames move the duck as far as one of 512.
    const auto duck_to = static_cast<float>(
        target + (duck_from - target) * std::exp(-rate * static_cast<double>(frames)));
    duck_ = duck_to;

    for (Voice& v : voices_) {
        if (v.ended) {
            continue;
        }
        // The acquire pairs with the release store in fill(), so the samples are complete once
        // Ready is seen.
        const int state = v.clip->state.load(std::memory_order_acquire);
        if (state == DecodedClip::Failed) {
            v.ended = true;
            continue;
        }
        if (state != DecodedClip::Ready) {
            continue; // starts once its clip is decoded
        }
        const std::vector<float>& s = v.clip->samples;
        const std::size_t length = s.size() / channels_;
        // This has to come before the loop: a looping voice with no frames would wrap to 0 and
        // read past the end of its samples.
        if (length == 0) {
            v.ended = true;
            continue;
        }
        const bool music = v.how.priority == SoundPriority::Music;
        for (std::size_t f = 0; f < frames && !v.ended; ++f) {
            // The wrap can happen several times in a buffer: a loop of 100 frames begun at 0 wraps
            // at f = 100 and 200 in a buffer of 256.
            if (v.frame >= length) {
                if (!v.loop) {
                    v.ended = true;
                    break;
                }
                v.frame = 0;
            }
            float gain = v.volume * v.fade;
            if (music) {
                // The ramp starts at the level the previous buffer was heading for, so the gain
                // does not jump between buffers.
                const float t = static_cast<float>(f) / static_cast<float>(frames);
                gain *= duck_from + (duck_to - duck_from) * t;
            }
            const float* src = s.data() + v.frame * channels_;
            float* dst = out + f * channels_;
            for (std::size_t c = 0; c < channels_; ++c) {
                dst[c] += src[c] * gain;
            }
            ++v.frame;
            if (v.fade < 1) {
                v.fade -= fade_step_;
                if (v.fade <= 0) {
                    v.ended = true;
                }
            }
        }
        // A clip whose last frame falls on the buffer's last frame leaves the loop before the test
        // at its top, so it is ended here and not one buffer later.
        if (!v.loop && v.frame >= length) {
            v.ended = true;
        }
    }
    // Runs once on the finished sum, which can go beyond 1 when several voices add up.
    master_.process(out, frames);
}

} // namespace gloop
