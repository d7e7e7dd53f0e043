// Building blocks of the sound synthesiser: sample buffers, a seeded noise source, oscillators,
// envelopes, filters, a small reverb and the helpers that make loops seamless.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace synth {

// Samples per second of every sound the game ships.
inline constexpr double kSampleRate = 44100.0;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

// One channel of samples at kSampleRate; full scale is -1..1.
using Mono = std::vector<float>;

// Two channels of equal length.
struct Stereo {
    Mono left;
    Mono right;
};

inline std::size_t toSamples(double seconds) {
    return seconds <= 0.0 ? 0 : static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}

inline double toSeconds(std::size_t sample) {
    return static_cast<double>(sample) / kSampleRate;
}

// MIDI note number to hertz; 69 is A4 at 440 Hz.
inline double noteHz(double midi) {
    return 440.0 * std::exp2((midi - 69.0) / 12.0);
}

inline double dbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

// 0 at x <= 0, 1 at x >= 1, with flat ends: ramps shaped like this never click.
inline double smoothstep(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

// splitmix64: the same numbers on every compiler and platform, so a fixed seed gives the same
// bytes on every build (the standard library's distributions do not promise that).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Uniform in [lo, hi).
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Uniform in [-1, 1): white noise.
    double bipolar() { return range(-1.0, 1.0); }
    // Log-uniform in [lo, hi): even spread over pitch rather than over hertz.
    double logRange(double lo, double hi) { return lo * std::pow(hi / lo, uniform()); }
    // Uniform integer in [0, count).
    std::size_t below(std::size_t count) {
        return static_cast<std::size_t>(uniform() * static_cast<double>(count));
    }

private:
    std::uint64_t state_;
};

// Phase accumulator: the pitch may change every sample (glides, vibrato) without phase jumps.
// Each call returns the current sample and advances by one sample at the given pitch in hertz.
class Osc {
public:
    explicit Osc(double phase = 0.0) : phase_(phase) {}

    double sine(double hz) {
        const double v = std::sin(kTwoPi * phase_);
        advance(hz);
        return v;
    }

    // Starts at zero going up, like the sine, so a note never begins on a step.
    double triangle(double hz) {
        const double p = std::fmod(phase_ + 0.25, 1.0);
        advance(hz);
        return 1.0 - 4.0 * std::abs(p - 0.5);
    }

    // Band-limited with polyBLEP so high notes do not alias into whistles.
    double saw(double hz) {
        const double dt = hz / kSampleRate;
        const double v = 2.0 * phase_ - 1.0 - blep(phase_, dt);
        advance(hz);
        return v;
    }

    // Pulse of the given duty cycle (0..1), band-limited like saw().
    double square(double hz, double width = 0.5) {
        const double dt = hz / kSampleRate;
        double v = phase_ < width ? 1.0 : -1.0;
        v += blep(phase_, dt);
        v -= blep(std::fmod(phase_ + 1.0 - width, 1.0), dt);
        advance(hz);
        return v;
    }

private:
    void advance(double hz) {
        phase_ += hz / kSampleRate;
        phase_ -= std::floor(phase_);
    }

    static double blep(double t, double dt) {
        if (t < dt) {
            t /= dt;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - dt) {
            t = (t - 1.0) / dt;
            return t * t + t + t + 1.0;
        }
        return 0.0;
    }

    double phase_; // cycles, 0..1
};

// Times in seconds; sustain is a level 0..1. The attack is an S-curve, the decay exponential
// (about 95% done after `decay`), the release a curve that reaches exactly zero.
struct Adsr {
    double attack = 0.005;
    double decay = 0.2;
    double sustain = 0.7;
    double release = 0.1;
};

// Level of `env` at `t` seconds after note-on for a note held `gate` seconds.
inline double adsrLevel(const Adsr& env, double t, double gate) {
    const auto held = [&env](double u) {
        if (u < env.attack) {
            return smoothstep(u / env.attack);
        }
        const double d = (u - env.attack) / std::max(env.decay, 1e-6);
        return env.sustain + (1.0 - env.sustain) * std::exp(-3.0 * d);
    };
    if (t < gate) {
        return held(t);
    }
    const double r = 1.0 - (t - gate) / std::max(env.release, 1e-6);
    return r <= 0.0 ? 0.0 : held(gate) * r * r * r;
}

// Soft percussive strike: an S-curve attack of `attack` seconds, then exponential decay with
// time constant `tau` seconds.
inline double percLevel(double t, double attack, double tau) {
    if (t < attack) {
        return smoothstep(t / attack);
    }
    return std::exp(-(t - attack) / tau);
}

// One-pole lowpass (6 dB per octave); highpass() is the input minus the lowpass.
class OnePole {
public:
    explicit OnePole(double hz = 1000.0) { setCutoff(hz); }
    void setCutoff(double hz) { a_ = 1.0 - std::exp(-kTwoPi * hz / kSampleRate); }
    double lowpass(double x) {
        y_ += a_ * (x - y_);
        return y_;
    }
    double highpass(double x) { return x - lowpass(x); }

private:
    double a_ = 0.0;
    double y_ = 0.0;
};

// Two-pole state-variable filter (the biquad family in trapezoidal form). Unlike a direct-form
// biquad it stays stable and quiet while its cutoff is swept every sample, which the swooshes,
// squelches and brass need.
class Svf {
public:
    struct Out {
        double low;
        double band; // unity gain at the centre frequency
        double high;
    };

    Svf(double hz = 1000.0, double q = 0.707) { set(hz, q); }

    void set(double hz, double q) {
        const double g = std::tan(kPi * std::clamp(hz, 10.0, 0.45 * kSampleRate) / kSampleRate);
        k_ = 1.0 / q;
        a1_ = 1.0 / (1.0 + g * (g + k_));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }

    Out process(double x) {
        const double v3 = x - ic2_;
        const double v1 = a1_ * ic1_ + a2_ * v3;
        const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        return {v2, k_ * v1, x - k_ * v1 - v2};
    }

private:
    double k_ = 1.0;
    double a1_ = 0.0, a2_ = 0.0, a3_ = 0.0;
    double ic1_ = 0.0, ic2_ = 0.0;
};

// A small bright room (damped combs into allpasses, after Schroeder and Moorer). `spread` shifts
// the delay lengths so the left and right rooms differ and the music sounds wide.
class Reverb {
public:
    explicit Reverb(double roomSize = 0.7, double damping = 0.4, std::size_t spread = 0) {
        static constexpr std::array<std::size_t, 8> kCombs{1116, 1188, 1277, 1356,
                                                           1422, 1491, 1557, 1617};
        static constexpr std::array<std::size_t, 4> kAllpasses{556, 441, 341, 225};
        for (std::size_t i = 0; i < kCombs.size(); ++i) {
            combs_[i].line.assign(kCombs[i] + spread, 0.0f);
        }
        for (std::size_t i = 0; i < kAllpasses.size(); ++i) {
            allpasses_[i].line.assign(kAllpasses[i] + spread, 0.0f);
        }
        feedback_ = 0.7 + 0.28 * roomSize;
        damping_ = damping;
    }

    // Returns the wet signal only.
    double process(double x) {
        const double in = x * 0.03;
        double out = 0.0;
        for (Comb& c : combs_) {
            const double y = c.line[c.pos];
            c.store = y * (1.0 - damping_) + c.store * damping_;
            c.line[c.pos] = static_cast<float>(in + c.store * feedback_);
            if (++c.pos == c.line.size()) {
                c.pos = 0;
            }
            out += y;
        }
        for (Allpass& a : allpasses_) {
            const double y = a.line[a.pos];
            a.line[a.pos] = static_cast<float>(out + y * 0.5);
            if (++a.pos == a.line.size()) {
                a.pos = 0;
            }
            out = y - out;
        }
        return out;
    }

private:
    struct Comb {
        std::vector<float> line;
        std::size_t pos = 0;
        double store = 0.0;
    };
    struct Allpass {
        std::vector<float> line;
        std::size_t pos = 0;
    };
    std::array<Comb, 8> combs_;
    std::array<Allpass, 4> allpasses_;
    double feedback_ = 0.84;
    double damping_ = 0.4;
};

// Calls f(t) for every sample of `seconds`, t in seconds from the start.
template <class F> Mono render(double seconds, F&& f) {
    Mono out(toSamples(seconds));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<float>(f(toSeconds(i)));
    }
    return out;
}

// Adds `src` scaled by `gain` into `dst` from `atSeconds` on, growing `dst` as needed.
inline void mixInto(Mono& dst, const Mono& src, double atSeconds, double gain = 1.0) {
    const std::size_t at = toSamples(atSeconds);
    if (dst.size() < at + src.size()) {
        dst.resize(at + src.size(), 0.0f);
    }
    for (std::size_t i = 0; i < src.size(); ++i) {
        dst[at + i] += static_cast<float>(gain * src[i]);
    }
}

// Equal-power pan: -1 is hard left, 0 centre, 1 hard right.
inline void mixPanned(Stereo& dst, const Mono& src, double atSeconds, double gain, double pan) {
    const double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * kPi / 4.0;
    mixInto(dst.left, src, atSeconds, gain * std::cos(angle));
    mixInto(dst.right, src, atSeconds, gain * std::sin(angle));
}

inline double peakOf(const Mono& m) {
    double p = 0.0;
    for (float s : m) {
        p = std::max(p, static_cast<double>(std::abs(s)));
    }
    return p;
}

inline void scaleBy(Mono& m, double gain) {
    for (float& s : m) {
        s = static_cast<float>(s * gain);
    }
}

// Scales so the loudest sample sits at `peakDb` dBFS.
inline void normalise(Mono& m, double peakDb) {
    const double p = peakOf(m);
    if (p > 0.0) {
        scaleBy(m, dbToGain(peakDb) / p);
    }
}

// Raised-cosine fades at both ends, so playback starts and stops without a click.
inline void fadeEdges(Mono& m, double inSeconds, double outSeconds) {
    const std::size_t n = m.size();
    const std::size_t in = std::min(toSamples(inSeconds), n);
    const std::size_t out = std::min(toSamples(outSeconds), n);
    for (std::size_t i = 0; i < in; ++i) {
        m[i] = static_cast<float>(m[i] * smoothstep(static_cast<double>(i) / in));
    }
    for (std::size_t i = 0; i < out; ++i) {
        m[n - 1 - i] = static_cast<float>(m[n - 1 - i] * smoothstep(static_cast<double>(i) / out));
    }
}

// Cuts the tail once it has faded below `floorDb` relative to the peak; keeps at least
// `minSeconds`.
inline void trimTail(Mono& m, double floorDb, double minSeconds) {
    const double floor = peakOf(m) * dbToGain(floorDb);
    std::size_t end = m.size();
    while (end > 0 && std::abs(m[end - 1]) < floor) {
        --end;
    }
    m.resize(std::max(end, std::min(toSamples(minSeconds), m.size())));
}

// Cuts or pads to exactly `seconds`.
inline void setLength(Mono& m, double seconds) {
    m.resize(toSamples(seconds), 0.0f);
}

// Folds everything that rings past `loopLength` samples back onto the start, so the last
// note's tail sounds under the first beat when the loop repeats.
inline void wrapTail(Mono& m, std::size_t loopLength) {
    if (m.size() < loopLength) {
        m.resize(loopLength, 0.0f);
    }
    for (std::size_t i = loopLength; i < m.size(); ++i) {
        m[i % loopLength] += m[i];
    }
    m.resize(loopLength);
}

// Runs a stateful per-sample process over a loop so that the state at the loop's start is what
// its end leaves behind: the process first hears the last `warmupSeconds` of the loop (at most a
// whole lap), which must outlast its memory (a reverb's tail, a filter's settling).
template <class Step> Mono processLoop(const Mono& loop, Step&& step, double warmupSeconds) {
    const std::size_t n = loop.size();
    for (std::size_t i = n - std::min(n, toSamples(warmupSeconds)); i < n; ++i) {
        step(static_cast<double>(loop[i]));
    }
    Mono out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(step(static_cast<double>(loop[i])));
    }
    return out;
}

// Like render(), for a loop of `length` samples: f(i) is called with the index within the loop
// for two laps and the second lap is kept. Whatever f reads must repeat with the loop
// (noise tables, loopPhase()), and its filters then carry over the seam.
template <class F> Mono renderLoop(std::size_t length, F&& f) {
    Mono out(length);
    for (std::size_t lap = 0; lap < 2; ++lap) {
        for (std::size_t i = 0; i < length; ++i) {
            const double y = f(i);
            if (lap == 1) {
                out[i] = static_cast<float>(y);
            }
        }
    }
    return out;
}

// Phase in radians of a wave near `hz` that fits a whole number of cycles in a loop of
// `length` samples, at sample `i` of the loop.
inline double loopPhase(std::size_t i, std::size_t length, double hz) {
    const double cycles = std::max(1.0, std::round(hz * toSeconds(length)));
    return kTwoPi * cycles * static_cast<double>(i) / static_cast<double>(length);
}

// White noise that repeats every `length` samples, for loops.
inline Mono noiseTable(std::size_t length, Rng& rng) {
    Mono table(length);
    for (float& s : table) {
        s = static_cast<float>(rng.bipolar());
    }
    return table;
}

} // namespace synth
