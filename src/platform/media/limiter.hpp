// The master stage every mix goes through before it reaches the speakers: a fixed headroom gain,
// then a true-peak limiter with a short look-ahead, so that however many sounds pile up the
// output never goes past the ceiling, while a sound playing alone passes untouched (only the
// headroom gain applies). Pure arithmetic on interleaved float buffers: no device, no threads,
// no allocation once made, so the audio callback can run it and tests can feed it buffers.
#pragma once

#include <cstddef>
#include <vector>

namespace gloop {

struct LimiterDesc {
    double sample_rate = 48000; // frames a second
    int channels = 2;           // interleaved; the gain is shared, so the stereo image holds
    double headroom_db = -3;    // applied to every sample before the limiter looks at it
    double ceiling_db = -1;     // highest true peak let through, dBFS
    double lookahead_seconds = 0.003;
    double release_seconds = 0.08; // time constant of the gain's return to unity
    // While the gain is at rest and the input so far under the ceiling that no true peak
    // between its samples can reach it, frames pass without the peak estimate: the same output
    // at a fraction of the cost (most of the time a game's mix is quiet). False estimates every
    // frame, so the two can be compared.
    bool quiet_pass = true;
};

class MasterLimiter {
public:
    explicit MasterLimiter(const LimiterDesc& desc = {});

    // Limits `frames` interleaved frames in place. The output is the input of latency_frames()
    // frames ago; the first call's first frames are silence.
    void process(float* samples, std::size_t frames);
    // Frames by which the output trails the input.
    std::size_t latency_frames() const { return delay_; }
    // The gain (linear, 0..1, headroom not counted) applied to the last frame written.
    float gain() const { return applied_; }
    // The deepest gain reduction since the last call, in dB (0 or negative).
    double take_deepest_reduction_db();
    // Frames let through at rest without the true-peak estimate, since made.
    std::size_t quiet_frames() const { return passed_; }

private:
    float true_peak_of_newest() const;
    // Puts one frame of input, after headroom, into the ring as its newest.
    void take_in(const float* frame);
    // Limits frames one by one, the true peak estimated for each.
    void limit(float* samples, std::size_t frames);
    // Whether `frames` new frames can pass as they are: the gain rests at unity and the highest
    // true peak they and the frames before them in the ring could make stays under the ceiling.
    bool quiet(const float* samples, std::size_t frames) const;
    // Delays `frames` frames, with the headroom gain only (what limit() makes of quiet frames).
    void pass(float* samples, std::size_t frames);

    int channels_;
    float headroom_;
    float ceiling_;
    float release_step_; // share of the way back to unity gained per frame
    std::size_t window_; // look-ahead, frames: the gain starts falling this long before a peak
    std::size_t delay_;  // window_ plus the interpolator's half length
    // The input after headroom, a ring of delay_ + 1 + the interpolator's future taps frames.
    std::vector<float> ring_;
    std::size_t ring_frames_;
    std::size_t newest_ = 0; // ring frame of the newest input
    // The gain each of the last window_ frames needs, and the held, released envelope of those.
    std::vector<float> needed_;
    std::vector<float> envelope_;
    std::size_t slot_ = 0;
    float released_ = 1;    // the envelope's value last frame
    float below_unity_ = 0; // 1 - released_, kept on its own
    double sum_ = 0;        // sum of envelope_ (the smoothed gain is its average)
    float applied_ = 1;
    float deepest_ = 1;
    bool quiet_pass_;
    std::size_t frames_at_unity_ = 0; // frames in a row whose released gain was 1
    std::size_t passed_ = 0;
};

} // namespace gloop
