// Sounds of buttons, picking, motion and rewards: short, soft and bright, never harsh.
#include "score.hpp"
#include "sounds.hpp"
#include "voices.hpp"

namespace synth {
namespace {

// Adapts glock() to the voice(hz, gate, velocity) call that play() makes. The gate is dropped
// because a struck bar ignores how long it is held; the note is damped at 1 second instead.
constexpr auto kGlock = [](double hz, double, double v) { return glock(hz, v, 1.0); };
constexpr auto kBrass = [](double hz, double gate, double v) { return brass(hz, gate, v); };

// Throws std::invalid_argument on a malformed name, which main() reports before ending the run.
// "E6" gives 12 * (6 + 1) + 4 = MIDI 88.
double pitchOf(const char* name) {
    return noteHz(parsePitch(name));
}

Mono click() {
    Rng rng(101);
    Svf band(3000.0, 1.5);
    return render(0.06, [&](double t) {
        // Both frequencies are fixed, so the phase can come straight from t; sounds with a gliding
        // pitch step an Osc instead.
        const double tone = std::sin(kTwoPi * 1250.0 * t) * percLevel(t, 0.0008, 0.008) +
                            0.2 * std::sin(kTwoPi * 2500.0 * t) * percLevel(t, 0.0008, 0.004);
        const double tick = 0.3 * band.process(rng.bipolar()).band * percLevel(t, 0.0005, 0.003);
        return tone + tick;
    });
}

Mono pop() {
    Osc osc;
    return render(0.14, [&](double t) {
        // Rises from 300 Hz towards 1600 Hz, reaching about 1120 Hz after 20 ms.
        const double hz = 300.0 + 1300.0 * (1.0 - std::exp(-t / 0.02));
        return osc.sine(hz) * percLevel(t, 0.002, 0.03);
    });
}

Mono buttonDown() {
    Osc osc, octave;
    return render(0.12, [&](double t) {
        const double hz = 700.0 + 200.0 * std::exp(-t / 0.02);
        return (osc.sine(hz) + 0.15 * octave.sine(2.0 * hz)) * percLevel(t, 0.002, 0.035);
    });
}

Mono buttonUp() {
    Osc osc, hollow;
    return render(0.13, [&](double t) {
        // Falls from 520 to 420 Hz, below buttonDown()'s 900 to 700 Hz, so press and release stay
        // distinct.
        const double hz = 420.0 + 100.0 * std::exp(-t / 0.02);
        return (osc.sine(hz) + 0.25 * hollow.sine(2.7 * hz) * std::exp(-t / 0.015)) *
               percLevel(t, 0.002, 0.04);
    });
}

Mono buttonPressed() {
    Mono m;
    // The last argument of each voice is its damping time, chosen to end by the 0.55 s cut: 0.045
    // + 0.5 = 0.545 and 0.09 + 0.46 = 0.55.
    mixInto(m, chime(pitchOf("E6"), 0.8, 0.55), 0.0);
    mixInto(m, chime(pitchOf("B6"), 0.7, 0.5), 0.045);
    mixInto(m, glock(pitchOf("E7"), 0.4, 0.46), 0.09);
    setLength(m, 0.55);
    // Fade before adding the reverb, so that its 0.25 s tail rings on past the faded notes.
    fadeEdges(m, 0.0, 0.2);
    return withReverb(std::move(m), 0.25, 0.2);
}

Mono ok() {
    Mono m;
    mixInto(m, vibes(pitchOf("G5"), 0.8, 0.75), 0.0);
    mixInto(m, vibes(pitchOf("C6"), 0.9, 0.61), 0.14);
    setLength(m, 0.75);
    fadeEdges(m, 0.0, 0.25);
    return withReverb(std::move(m), 0.25, 0.25);
}

Mono whoosh() {
    Rng rng(107);
    Svf band, body;
    OnePole soften(6000.0);
    constexpr double kSeconds = 0.5;
    return render(kSeconds, [&](double t) {
        // Louder and brighter as it passes closest, at 60% of the way.
        const double u = t / kSeconds;
        // Zero at both ends. The exponent 0.75 brings the peak forward to u = 0.5^(4/3), about
        // 0.4, or 0.2 s in.
        const double near = std::pow(std::sin(kPi * std::pow(u, 0.75)), 2.0);
        band.set(450.0 + 2600.0 * near, 1.3);
        body.set(300.0 + 600.0 * near, 0.7);
        // One draw feeds both filters, so they colour the same noise.
        const double n = rng.bipolar();
        return soften.lowpass(band.process(n).band + 0.5 * body.process(n).low) * near;
    });
}

Mono boing() {
    Osc osc, tri, twang;
    constexpr double kSeconds = 0.55;
    return render(kSeconds, [&](double t) {
        const double wobble = 1.0 + 0.22 * std::exp(-t / 0.15) * std::sin(kTwoPi * 16.0 * t);
        // The base pitch climbs from 180 to 310 Hz while the 16 Hz wobble, at first up to 22%
        // either way, dies down.
        const double hz = (180.0 + 130.0 * t / kSeconds) * wobble;
        const double x = osc.sine(hz) + 0.3 * tri.triangle(hz) +
                         0.15 * twang.sine(3.1 * hz) * std::exp(-t / 0.05);
        return x * percLevel(t, 0.003, 0.17);
    });
}

Mono land() {
    Rng rng(109);
    Osc thump;
    OnePole dull(300.0);
    Mono m = render(0.3, [&](double t) {
        const double hz = 45.0 + 65.0 * std::exp(-t / 0.04);
        return thump.sine(hz) * percLevel(t, 0.002, 0.08) +
               1.5 * dull.lowpass(rng.bipolar()) * percLevel(t, 0.001, 0.02);
    });
    static constexpr std::array<const char*, 4> kTinks{"G6", "C7", "E7", "G7"};
    for (std::size_t i = 0; i < kTinks.size(); ++i) {
        mixInto(m, glock(pitchOf(kTinks[i]), 0.35 - 0.05 * i, 0.5), 0.04 + 0.05 * i, 0.6);
    }
    // The last two tinks start at 0.14 and 0.19 s and are damped after 0.5 s, so they would run
    // past this cut; the fade below hides it.
    setLength(m, 0.6);
    fadeEdges(m, 0.0, 0.2);
    return withReverb(std::move(m), 0.2, 0.2);
}

// Glitter: a cloud of tiny high bells thinning out, over a faint hiss of shimmer.
Mono sparkleCloud(std::uint64_t seed, double seconds, int grains) {
    Rng rng(seed);
    static constexpr std::array<const char*, 8> kPentatonic{"C7", "D7", "E7", "G7",
                                                            "A7", "C8", "D8", "E8"};
    Svf air(9000.0, 0.7);
    // The hiss draws from rng before the grains do, so changing its length also changes every
    // grain.
    Mono m = render(seconds, [&](double t) {
        const double swell = smoothstep(t / 0.1) * std::exp(-t / (seconds * 0.35));
        return 0.08 * air.process(rng.bipolar()).high * swell;
    });
    for (int i = 0; i < grains; ++i) {
        // The power crowds grains towards the start: a draw of 0.5 lands at 0.33 * 0.8, about 26%
        // of the length. Keep these draws in separate statements so that their order is fixed.
        const double at = std::pow(rng.uniform(), 1.6) * seconds * 0.8;
        const double hz = pitchOf(kPentatonic[rng.below(kPentatonic.size())]);
        mixInto(m, struck(hz, kGlockenspiel, rng.range(0.25, 1.0), 0.002, 0.15), at, 0.4);
    }
    setLength(m, seconds);
    fadeEdges(m, 0.0, 0.15);
    return m;
}

Mono sparkle() {
    return withReverb(sparkleCloud(110, 1.0, 40), 0.35, 0.2);
}

Mono fanfare() {
    Mono m;
    // One beat lasts 0.25 s, so beat 3, where the long chord enters, falls at 0.75 s together with
    // the second kick and the glitter.
    constexpr double kBpm = 240.0;
    play(m, parseScore("C5:0.5 C5 C5 E5:1 C5:0.5 G5:3", 0.9), kBpm, kBrass);
    play(m, parseScore("G4:0.5 G4 G4 C5:1 G4:0.5 E5:3", 0.7), kBpm, kBrass, 0.6);
    play(m, parseScore("r:3 C4+G4:3", 0.6), kBpm, kBrass, 0.5);
    play(m, parseScore("r:3 G6:0.5 C7 E7 G7:2", 0.5), kBpm, kGlock, 0.35);
    mixInto(m, kick(0.8), 0.0, 0.4);
    mixInto(m, kick(1.0), 0.75, 0.5);
    mixInto(m, sparkleCloud(111, 0.8, 14), 0.75, 0.5);
    // Brass releases, bells and glitter all run past 1.5 s, hence the long fade.
    setLength(m, 1.5);
    fadeEdges(m, 0.0, 0.3);
    return withReverb(std::move(m), 0.2, 0.15);
}

} // namespace

std::vector<Sound> interfaceSounds() {
    std::vector<Sound> out;
    // oneShot() levels each finished sound, so gains within a recipe mainly set the balance
    // between its parts.
    out.push_back(oneShot("click.wav", click()));
    out.push_back(oneShot("pop.wav", pop()));
    out.push_back(oneShot("button_down.wav", buttonDown()));
    out.push_back(oneShot("button_up.wav", buttonUp()));
    out.push_back(oneShot("button_pressed.wav", buttonPressed()));
    out.push_back(oneShot("ok.wav", ok()));
    out.push_back(oneShot("whoosh.wav", whoosh()));
    out.push_back(oneShot("boing.wav", boing()));
    out.push_back(oneShot("land.wav", land()));
    out.push_back(oneShot("sparkle.wav", sparkle()));
    out.push_back(oneShot("fanfare.wav", fanfare()));
    // Must directly follow the fanfare's push_back, as it changes the last element. The others
    // leave the group empty and get main()'s "clicks".
    out.back().group = "cheers";
    return out;
}

} // namespace synth
