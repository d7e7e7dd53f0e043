#include "platform/media/limiter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace gloop {

namespace {

// Between two samples the waveform can rise above both (a true peak). It is estimated at seven
// points between each pair, an eighth apart, by a windowed sinc over twelve samples: the ones at
// offsets -5..6 around the earlier sample of the pair.
constexpr int kTapsBefore = 5;
constexpr int kTapsAfter = 6;
constexpr int kTaps = kTapsBefore + kTapsAfter + 1;
constexpr std::array<double, 7> kFractions = {0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875};

struct Interpolator {
    std::array<std::array<float, kTaps>, kFractions.size()> taps{};
    // No estimate comes out higher than the highest of its twelve samples times this: the
    // largest sum of a phase's taps by size (at least 1, for the sample itself), with room for
    // the float sums' rounding.
    float bound = 1;

    Interpolator() {
        for (std::size_t p = 0; p < kFractions.size(); ++p) {
            for (int j = -kTapsBefore; j <= kTapsAfter; ++j) {
                const double t = kFractions[p] - j;
                const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
                const double window = 0.5 * (1 + std::cos(std::numbers::pi * t / kTapsAfter));
                taps[p][static_cast<std::size_t>(j + kTapsBefore)] =
                    static_cast<float>(sinc * window);
            }
        }
        double largest = 1;
        for (const auto& phase : taps) {
            double sum = 0;
            for (const float t : phase) {
                sum += std::abs(static_cast<double>(t));
            }
            largest = std::max(largest, sum);
        }
        bound = static_cast<float>(largest * (1 + 1e-4));
    }
};

const Interpolator& interpolator() {
    static const Interpolator made;
    return made;
}

// The estimate of a true peak misses a little on the sharpest edges (a full-scale square wave's
// ringing): the limiter aims this far under the ceiling so that what it misses stays under too.
constexpr double kEstimateMarginDb = -0.2;

float db_to_gain(double db) {
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

} // namespace

MasterLimiter::MasterLimiter(const LimiterDesc& desc)
    : channels_(std::max(1, desc.channels)), headroom_(db_to_gain(desc.headroom_db)),
      ceiling_(db_to_gain(desc.ceiling_db + kEstimateMarginDb)), quiet_pass_(desc.quiet_pass) {
    const double rate = std::max(1.0, desc.sample_rate);
    window_ = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::lround(desc.lookahead_seconds * rate)));
    delay_ = window_ + kTapsAfter - 1;
    release_step_ =
        static_cast<float>(1.0 - std::exp(-1.0 / (std::max(1e-4, desc.release_seconds) * rate)));
    ring_frames_ = delay_ + kTaps + 1;
    ring_.assign(ring_frames_ * static_cast<std::size_t>(channels_), 0.0f);
    needed_.assign(window_, 1.0f);
    envelope_.assign(window_, 1.0f);
    sum_ = static_cast<double>(window_);
    frames_at_unity_ = window_; // the gain starts at rest
    (void)interpolator();       // made here, never on the audio thread's first call
}

double MasterLimiter::take_deepest_reduction_db() {
    const double db = 20.0 * std::log10(std::max(deepest_, 1e-6f));
    deepest_ = 1;
    return db;
}

// The highest level, over the channels, at the frame kTapsAfter before the newest and in the
// seven points after it.
float MasterLimiter::true_peak_of_newest() const {
    const auto& taps = interpolator().taps;
    const auto frame_at = [this](std::size_t back) {
        return ((newest_ + ring_frames_ - back) % ring_frames_) *
               static_cast<std::size_t>(channels_);
    };
    float peak = 0;
    for (int c = 0; c < channels_; ++c) {
        std::array<float, kTaps> x{};
        for (int j = 0; j < kTaps; ++j) {
            // j = 0 is the oldest (offset -kTapsBefore), j = kTaps - 1 the newest.
            x[static_cast<std::size_t>(j)] =
                ring_[frame_at(static_cast<std::size_t>(kTaps - 1 - j)) +
                      static_cast<std::size_t>(c)];
        }
        peak = std::max(peak, std::abs(x[kTapsBefore]));
        for (const auto& phase : taps) {
            float y = 0;
            for (std::size_t j = 0; j < static_cast<std::size_t>(kTaps); ++j) {
                y += phase[j] * x[j];
            }
            peak = std::max(peak, std::abs(y));
        }
    }
    return peak;
}

void MasterLimiter::process(float* samples, std::size_t frames) {
    // In short stretches, so that a loud sound starting in a buffer costs the full estimate
    // only from about where it starts.
    constexpr std::size_t kStretch = 64;
    const auto channels = static_cast<std::size_t>(channels_);
    for (std::size_t at = 0; at < frames; at += kStretch) {
        const std::size_t n = std::min(kStretch, frames - at);
        float* part = samples + at * channels;
        if (quiet_pass_ && quiet(part, n)) {
            pass(part, n);
        } else {
            limit(part, n);
        }
    }
}

bool MasterLimiter::quiet(const float* samples, std::size_t frames) const {
    // At rest: every held and released gain in the window is 1 and so is their average, exactly
    // as limit() would leave them after a quiet stretch.
    if (frames_at_unity_ < window_ || sum_ != static_cast<double>(window_) || applied_ != 1.0f) {
        return false;
    }
    const auto channels = static_cast<std::size_t>(channels_);
    // The estimates for these frames reach back over the kTaps - 1 frames before them.
    float highest = 0;
    for (std::size_t back = 0; back + 1 < static_cast<std::size_t>(kTaps); ++back) {
        const float* f = ring_.data() + ((newest_ + ring_frames_ - back) % ring_frames_) * channels;
        for (std::size_t c = 0; c < channels; ++c) {
            highest = std::max(highest, std::abs(f[c]));
        }
    }
    float loudest_in = 0;
    for (std::size_t i = 0; i < frames * channels; ++i) {
        loudest_in = std::max(loudest_in, std::abs(samples[i]));
    }
    // Rounded as limit() rounds each sample times the headroom (the rounding keeps the order).
    highest = std::max(highest, loudest_in * headroom_);
    // Also false for a NaN or an infinity: those go the long way.
    return highest * interpolator().bound <= ceiling_;
}

void MasterLimiter::take_in(const float* frame) {
    const auto channels = static_cast<std::size_t>(channels_);
    newest_ = (newest_ + 1) % ring_frames_;
    float* in = ring_.data() + newest_ * channels;
    for (std::size_t c = 0; c < channels; ++c) {
        in[c] = frame[c] * headroom_;
    }
}

void MasterLimiter::pass(float* samples, std::size_t frames) {
    const auto channels = static_cast<std::size_t>(channels_);
    for (std::size_t f = 0; f < frames; ++f) {
        float* frame = samples + f * channels;
        take_in(frame);
        const float* out =
            ring_.data() + ((newest_ + ring_frames_ - delay_) % ring_frames_) * channels;
        for (std::size_t c = 0; c < channels; ++c) {
            frame[c] = out[c]; // times the gain at rest, 1
        }
    }
    // The needed, held and released gains stay 1 and their sum window_, as limit() keeps them.
    slot_ = (slot_ + frames) % window_;
    frames_at_unity_ += frames;
    passed_ += frames;
}

void MasterLimiter::limit(float* samples, std::size_t frames) {
    const auto channels = static_cast<std::size_t>(channels_);
    for (std::size_t f = 0; f < frames; ++f) {
        float* frame = samples + f * channels;
        take_in(frame);

        // The gain the frame kTapsAfter back needs, the lowest of the look-ahead window held
        // for the window's length, then let back up at the release rate.
        const float peak = true_peak_of_newest();
        needed_[slot_] = peak > ceiling_ ? ceiling_ / peak : 1.0f;
        const float held = *std::min_element(needed_.begin(), needed_.end());
        // The way left to unity shrinks by a share a frame. Kept as that way left (floats are
        // fine near 0, coarse near 1), the gain does come back to exactly 1 instead of stalling
        // a few rounding steps short, and quiet stretches pass untouched again.
        below_unity_ = std::max(1.0f - held, below_unity_ * (1.0f - release_step_));
        released_ = 1.0f - below_unity_;
        frames_at_unity_ = released_ == 1.0f ? frames_at_unity_ + 1 : 0;
        sum_ += static_cast<double>(released_) - envelope_[slot_];
        envelope_[slot_] = released_;
        slot_ = (slot_ + 1) % window_;
        if (slot_ == 0) {
            // Summed afresh once a window, so rounding cannot build up over an hour of play.
            sum_ = 0;
            for (float e : envelope_) {
                sum_ += e;
            }
        }

        // Averaged over the window, the gain falls smoothly ahead of the peak and is at or
        // under what the peak needs when it comes out.
        applied_ = std::min(1.0f, static_cast<float>(sum_ / static_cast<double>(window_)));
        deepest_ = std::min(deepest_, applied_);
        const float* out =
            ring_.data() + ((newest_ + ring_frames_ - delay_) % ring_frames_) * channels;
        for (std::size_t c = 0; c < channels; ++c) {
            frame[c] = out[c] * applied_;
        }
    }
}

} // namespace gloop
