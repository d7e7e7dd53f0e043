// Instruments and drums. Each returns one note as a fresh buffer that starts and ends silent;
// `hz` is the pitch, `gate` how long the note is held in seconds, `velocity` 0..1.
#pragma once

#include "dsp.hpp"

#include <span>

namespace synth {

// A sine partial of a struck bar or bell: `ratio` to the fundamental, starting `gain` and
// exponential decay time constant in seconds.
struct Partial {
    double ratio;
    double gain;
    double decay;
};

// Ratios and decays from real instruments, tuned a little towards harmonic so chords stay sweet.
inline constexpr std::array<Partial, 4> kGlockenspiel{
    {{1.0, 1.0, 0.9}, {2.76, 0.35, 0.3}, {5.40, 0.18, 0.12}, {8.93, 0.07, 0.05}}};
inline constexpr std::array<Partial, 3> kMarimba{
    {{1.0, 1.0, 0.42}, {3.99, 0.3, 0.07}, {9.9, 0.06, 0.025}}};
inline constexpr std::array<Partial, 3> kMusicBox{
    {{1.0, 1.0, 1.1}, {3.0, 0.1, 0.35}, {5.93, 0.14, 0.12}}};
inline constexpr std::array<Partial, 5> kChime{
    {{1.0, 1.0, 1.3}, {2.0, 0.45, 0.8}, {3.0, 0.22, 0.5}, {4.16, 0.16, 0.3}, {5.43, 0.1, 0.2}}};
inline constexpr std::array<Partial, 3> kVibraphone{
    {{1.0, 1.0, 0.9}, {4.0, 0.22, 0.25}, {10.0, 0.04, 0.07}}};

// Rings a struck note out in full (to 50 dB down).
inline constexpr double kLetRing = 1e9;

// Struck bars and bells: a sum of sine partials, each dying away at its own rate, rendered until
// the slowest is 50 dB down or, like a player's damping hand, until `damp` seconds.
// `decayScale` shortens (below 1) or lengthens every decay.
inline Mono struck(double hz, std::span<const Partial> partials, double velocity = 1.0,
                   double attack = 0.002, double decayScale = 1.0, double damp = kLetRing) {
    double longest = 0.0;
    for (const Partial& p : partials) {
        longest = std::max(longest, p.decay * decayScale);
    }
    const bool damped = damp < attack + 6.0 * longest;
    Mono out(toSamples(damped ? damp : attack + 6.0 * longest));
    for (const Partial& p : partials) {
        const double f = hz * p.ratio;
        if (f > 0.42 * kSampleRate) {
            continue; // above the audible band it would only fold back as a whistle
        }
        // A decaying phasor turned one sample at a time: no sin() or exp() per sample, which
        // keeps a whole build's worth of bells well under a second.
        const double w = kTwoPi * f / kSampleRate;
        const double fade = std::exp(-1.0 / (p.decay * decayScale * kSampleRate));
        const double c = std::cos(w) * fade;
        const double s = std::sin(w) * fade;
        double re = p.gain;
        double im = 0.0;
        const std::size_t audible =
            std::min(out.size(), toSamples(attack + 6.0 * p.decay * decayScale));
        for (std::size_t i = 0; i < audible; ++i) {
            out[i] += static_cast<float>(im);
            const double next = re * c - im * s;
            im = re * s + im * c;
            re = next;
        }
    }
    scaleBy(out, velocity);
    fadeEdges(out, attack, damped ? 0.08 : 0.01);
    return out;
}

inline Mono glock(double hz, double velocity = 1.0, double damp = kLetRing) {
    return struck(hz, kGlockenspiel, velocity, 0.002, 1.0, damp);
}
inline Mono marimba(double hz, double velocity = 1.0, double damp = kLetRing) {
    return struck(hz, kMarimba, velocity, 0.003, 1.0, damp);
}
inline Mono musicBox(double hz, double velocity = 1.0, double damp = kLetRing) {
    return struck(hz, kMusicBox, velocity, 0.002, 1.0, damp);
}
inline Mono chime(double hz, double velocity = 1.0, double damp = kLetRing) {
    return struck(hz, kChime, velocity, 0.002, 1.0, damp);
}

// Vibraphone: a bar with the motor's gentle tremolo.
inline Mono vibes(double hz, double velocity = 1.0, double damp = kLetRing) {
    Mono out = struck(hz, kVibraphone, velocity, 0.004, 1.0, damp);
    const double w = kTwoPi * 5.5 / kSampleRate;
    const double c = std::cos(w), s = std::sin(w);
    double re = 1.0, im = 0.0; // the motor's phase as a unit phasor
    for (float& sample : out) {
        sample = static_cast<float>(sample * (0.85 + 0.15 * re));
        const double next = re * c - im * s;
        im = re * s + im * c;
        re = next;
    }
    return out;
}

// Two-operator FM electric piano: a round tone with a bell-like bloom at the strike.
inline Mono epiano(double hz, double gate, double velocity = 1.0) {
    const double release = 0.35;
    Mono out = render(gate + release, [&](double t) {
        const double index = 1.6 * velocity * std::exp(-t / 0.25) + 0.25;
        const double mod = std::sin(kTwoPi * hz * t);
        const double body = std::sin(kTwoPi * hz * t + index * mod);
        const double tine = hz * 14.0 < 0.42 * kSampleRate
                                ? 0.08 * std::sin(kTwoPi * hz * 14.0 * t) * std::exp(-t / 0.02)
                                : 0.0;
        const double hold = adsrLevel({0.0, 0.0, 1.0, release}, t, gate);
        return (body + tine) * percLevel(t, 0.004, 0.7) * hold * velocity;
    });
    fadeEdges(out, 0.0, 0.005);
    return out;
}

// Plucked string (Karplus-Strong): a burst of seeded noise circulating in a tuned delay line.
// `ring` is the time in seconds to fade by 60 dB; `brightness` 0..1 colours the burst.
inline Mono pluck(double hz, double seconds, Rng& rng, double ring = 1.2, double brightness = 0.5,
                  double velocity = 1.0) {
    // The two-tap average in the loop delays by half a sample more than the line.
    const double delay = kSampleRate / hz - 0.5;
    const std::size_t size = static_cast<std::size_t>(delay) + 4;
    std::vector<double> line(size, 0.0);
    const double loss = std::pow(0.001, 1.0 / (hz * ring));
    // Two poles and a smooth window on the burst: a fingertip rather than a plectrum scratch.
    const double cutoff = 150.0 + 7000.0 * brightness * brightness;
    OnePole colour(cutoff), colour2(cutoff);
    const std::size_t burst = static_cast<std::size_t>(delay);
    Mono out(toSamples(seconds));
    std::size_t write = 0;
    const auto tap = [&](double back) {
        const double pos = static_cast<double>(write) + static_cast<double>(size) - back;
        const std::size_t i0 = static_cast<std::size_t>(pos) % size;
        const double frac = pos - std::floor(pos);
        return line[i0] * (1.0 - frac) + line[(i0 + 1) % size] * frac;
    };
    for (std::size_t i = 0; i < out.size(); ++i) {
        double excite = 0.0;
        if (i < burst) {
            const double window = std::sin(kPi * static_cast<double>(i) / burst);
            excite = 2.0 * colour2.lowpass(colour.lowpass(rng.bipolar())) * window * window;
        }
        const double y = excite + loss * 0.5 * (tap(delay) + tap(delay + 1.0));
        line[write] = y;
        write = (write + 1) % size;
        out[i] = static_cast<float>(y * velocity);
    }
    fadeEdges(out, 0.001, 0.02);
    return out;
}

// Soft brass: two slightly detuned saws through a lowpass that opens with the envelope.
inline Mono brass(double hz, double gate, double velocity = 1.0) {
    const Adsr env{0.03, 0.15, 0.75, 0.12};
    Osc a, b(0.37);
    Svf filter;
    return render(gate + env.release, [&](double t) {
        const double level = adsrLevel(env, t, gate);
        const double vibrato = 1.0 + 0.004 * smoothstep((t - 0.2) / 0.2) * std::sin(kTwoPi * 5 * t);
        filter.set(hz * (1.2 + 5.0 * level * velocity), 0.8);
        const double x = 0.5 * (a.saw(hz * vibrato) + b.saw(hz * vibrato * 1.004));
        return filter.process(x).low * level * velocity;
    });
}

// Kazoo: a buzzing saw that scoops up into the note, shaped by the two vowel formants of a
// hummed "oo-ah".
inline Mono kazoo(double hz, double gate, Rng& rng, double velocity = 1.0) {
    const Adsr env{0.025, 0.1, 0.85, 0.08};
    Osc osc;
    OnePole buzz(300.0);
    Svf f1(650.0, 4.0), f2(1100.0, 5.0), f3(2600.0, 6.0);
    OnePole soften(5000.0);
    return render(gate + env.release, [&](double t) {
        const double scoop = std::exp2(-1.0 * std::exp(-t / 0.04) / 12.0);
        const double vibrato = 1.0 + 0.012 * smoothstep(t / 0.3) * std::sin(kTwoPi * 6.0 * t);
        const double x = osc.saw(hz * scoop * vibrato) * (1.0 + 0.6 * buzz.lowpass(rng.bipolar()));
        const double voiced =
            f1.process(x).band + 0.7 * f2.process(x).band + 0.3 * f3.process(x).band;
        return soften.lowpass(voiced) * adsrLevel(env, t, gate) * velocity;
    });
}

// Whistle or flute following the pitch curve `hz(t)` for `seconds`: a sine with a trace of
// second harmonic and breath noise tuned to the note.
template <class Pitch>
Mono whistle(Pitch&& hz, double seconds, Rng& rng, double breath = 0.15, double attack = 0.03) {
    Osc osc, octave;
    Svf air(1000.0, 8.0);
    return render(seconds, [&](double t) {
        const double f = hz(t);
        air.set(f, 8.0);
        const double tone = osc.sine(f) + 0.08 * octave.sine(2.0 * f);
        const double level = smoothstep(t / attack) * smoothstep((seconds - t) / 0.04);
        return (tone + breath * 3.0 * air.process(rng.bipolar()).band) * level;
    });
}

// Soft chiptune square: narrow pulse, rounded off so it chirps rather than buzzes.
inline Mono chip(double hz, double gate, double velocity = 1.0) {
    const Adsr env{0.003, 0.08, 0.5, 0.06};
    Osc osc;
    OnePole round1(2500.0), round2(4000.0);
    return render(gate + env.release, [&](double t) {
        const double blip = std::exp2(std::exp(-t / 0.015) / 12.0);
        const double x = osc.square(hz * blip, 0.25);
        return round2.lowpass(round1.lowpass(x)) * adsrLevel(env, t, gate) * velocity;
    });
}

// A bubble: a sine whose pitch rises as it shrinks, starting at `hz` and rising by `rise` times
// itself over `seconds`.
inline Mono bubble(double hz, double seconds, double rise = 1.0, double velocity = 1.0) {
    Osc osc;
    return render(seconds, [&](double t) {
        const double f = hz * (1.0 + rise * t / seconds);
        const double level = percLevel(t, 0.003, seconds / 4.0) * smoothstep((seconds - t) / 0.01);
        return osc.sine(f) * level * velocity;
    });
}

// Toy flute lead for the menu tune: triangle plus a soft octave, with vibrato on long notes.
inline Mono toyFlute(double hz, double gate, double velocity = 1.0) {
    const Adsr env{0.012, 0.15, 0.6, 0.12};
    Osc tri, oct;
    return render(gate + env.release, [&](double t) {
        const double vibrato =
            1.0 + 0.005 * smoothstep((t - 0.25) / 0.2) * std::sin(kTwoPi * 5 * t);
        const double x = tri.triangle(hz * vibrato) + 0.25 * oct.sine(2.0 * hz * vibrato);
        return x * adsrLevel(env, t, gate) * velocity;
    });
}

// Round bass: sine with a little triangle for definition on small speakers.
inline Mono bass(double hz, double gate, double velocity = 1.0) {
    const Adsr env{0.008, 0.25, 0.55, 0.08};
    Osc sine, tri;
    OnePole round(1200.0);
    return render(gate + env.release, [&](double t) {
        const double x = sine.sine(hz) + 0.3 * tri.triangle(2.0 * hz);
        return round.lowpass(x) * adsrLevel(env, t, gate) * velocity;
    });
}

// Warm pad: three detuned saws under a gentle lowpass, with slow swells.
inline Mono pad(double hz, double gate, double velocity = 1.0) {
    const Adsr env{0.4, 0.6, 0.8, 0.9};
    Osc a, b(0.31), c(0.67);
    Svf filter(1300.0, 0.6);
    return render(gate + env.release, [&](double t) {
        const double x = a.saw(hz) + b.saw(hz * 1.004) + c.saw(hz * 0.996);
        return filter.process(x / 3.0).low * adsrLevel(env, t, gate) * velocity;
    });
}

// Soft kick: a sine that drops quickly from 155 Hz to 45 Hz.
inline Mono kick(double velocity = 1.0) {
    Osc osc;
    return render(0.35, [&](double t) {
        const double f = 45.0 + 110.0 * std::exp(-t / 0.035);
        return osc.sine(f) * percLevel(t, 0.002, 0.11) * velocity;
    });
}

// Gentle snare: a band of noise with a short body tone, more brush than crack.
inline Mono snare(Rng& rng, double velocity = 1.0) {
    Svf band(1800.0, 0.9);
    Osc body;
    return render(0.25, [&](double t) {
        const double noise = band.process(rng.bipolar()).band * percLevel(t, 0.0015, 0.05);
        const double tone = 0.4 * body.sine(190.0) * percLevel(t, 0.0015, 0.03);
        return (noise + tone) * velocity;
    });
}

// Shaker: very short bright noise with a soft front.
inline Mono shaker(Rng& rng, double velocity = 1.0) {
    Svf high(7000.0, 0.7);
    return render(0.09, [&](double t) {
        return high.process(rng.bipolar()).high * percLevel(t, 0.008, 0.022) * velocity;
    });
}

// Wood block: two partials of a hollow block, for ticks and tocks.
inline Mono woodblock(double hz, double velocity = 1.0, double tau = 0.025) {
    return render(0.15, [&](double t) {
        const double x = std::sin(kTwoPi * hz * t) + 0.35 * std::sin(kTwoPi * 2.7 * hz * t);
        return x * percLevel(t, 0.0008, tau) * velocity;
    });
}

} // namespace synth
