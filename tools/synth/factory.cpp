// Sounds of the slime factory: water, machines, the belt, the lever and the slime itself.
// The *_loop sounds repeat without a seam: their noise repeats with the loop, their modulations
// fit whole cycles into it, and events near the end ring on into the start.
#include "sounds.hpp"
#include "voices.hpp"

namespace synth {
namespace {

// A bubble of random pitch in [lowHz, highHz), length in [shortest, longest) seconds and rise
// in [minRise, maxRise). Random draws here and below are one statement each: the order in which
// a call's arguments are evaluated differs between compilers, and the bytes must not.
Mono randomBubble(Rng& rng, double lowHz, double highHz, double shortest, double longest,
                  double minRise, double maxRise) {
    const double hz = rng.logRange(lowHz, highHz);
    const double seconds = rng.range(shortest, longest);
    const double rise = rng.range(minRise, maxRise);
    return bubble(hz, seconds, rise);
}

// Sprinkles `count` small bubbles over `seconds`, pitches log-spread over [lowHz, highHz).
void sprinkleBubbles(Mono& m, Rng& rng, int count, double seconds, double lowHz, double highHz,
                     double gain) {
    for (int k = 0; k < count; ++k) {
        const double at = rng.range(0.0, seconds);
        const Mono drop = randomBubble(rng, lowHz, highHz, 0.015, 0.05, 0.3, 1.2);
        const double level = rng.range(0.2, 1.0);
        mixInto(m, drop, at, gain * level);
    }
}

void addInto(Mono& dst, const Mono& src, double gain) {
    for (std::size_t i = 0; i < dst.size() && i < src.size(); ++i) {
        dst[i] += static_cast<float>(gain * src[i]);
    }
}

Mono waterLoop() {
    const std::size_t n = toSamples(3.0);
    Rng rng(201);
    const Mono noise = noiseTable(n, rng);
    Svf rush(1100.0, 0.6), spray(2800.0, 1.2);
    OnePole soften(5000.0);
    Mono m = renderLoop(n, [&](std::size_t i) {
        const double swirl =
            0.8 + 0.12 * std::sin(loopPhase(i, n, 1.0)) + 0.08 * std::sin(loopPhase(i, n, 2.4));
        const double x = 0.5 * rush.process(noise[i]).band + 0.15 * spray.process(noise[i]).band;
        return soften.lowpass(x) * swirl;
    });
    // Babble: the many tiny bubbles that make noise sound like running water.
    Mono babble;
    sprinkleBubbles(babble, rng, 110, 3.0, 600.0, 2600.0, 1.0);
    wrapTail(babble, n);
    addInto(m, babble, 0.35);
    return m;
}

Mono pour() {
    constexpr double kSeconds = 2.0;
    Rng rng(202);
    Svf stream(900.0, 0.8);
    Mono m = render(kSeconds, [&](double t) {
        const double level = smoothstep(t / 0.12) * smoothstep((kSeconds - t) / 0.35);
        const double flutter = 0.8 + 0.2 * std::sin(kTwoPi * 7.0 * t);
        return 0.3 * stream.process(rng.bipolar()).band * flutter * level;
    });
    // Glugs rise in pitch as the air space above the liquid shrinks.
    for (double t = 0.05; t < 1.75; t += rng.range(0.12, 0.19)) {
        const double fill = t / kSeconds;
        const double hz = 220.0 * (1.0 + 0.8 * fill) * rng.range(0.95, 1.05);
        const double level = rng.range(0.6, 1.0);
        mixInto(m, bubble(hz, 0.09, 0.9), t, level);
        if (rng.uniform() < 0.5) {
            mixInto(m, bubble(rng.logRange(900.0, 1800.0), 0.03, 0.6), t + 0.04, 0.25);
        }
    }
    setLength(m, kSeconds);
    return m;
}

Mono splash() {
    Rng rng(203);
    Svf body;
    Mono m = render(0.8, [&](double t) {
        body.set(700.0 + 5000.0 * std::exp(-t / 0.08), 0.7);
        return body.process(rng.bipolar()).low * percLevel(t, 0.004, 0.12);
    });
    mixInto(m, bubble(160.0, 0.15, 1.2), 0.0, 0.8);
    for (int k = 0; k < 25; ++k) {
        const double at = 0.05 + std::pow(rng.uniform(), 1.5) * 0.6;
        const Mono drop = randomBubble(rng, 900.0, 3500.0, 0.02, 0.05, 0.5, 1.5);
        const double level = rng.range(0.15, 0.45) * (1.0 - at);
        mixInto(m, drop, at, level);
    }
    setLength(m, 0.8);
    fadeEdges(m, 0.0, 0.15);
    return m;
}

Mono machineHum() {
    const std::size_t n = toSamples(2.0);
    Rng rng(204);
    const Mono noise = noiseTable(n, rng);
    Svf whirr(700.0, 3.0);
    OnePole soften(900.0);
    const auto partial = [n](std::size_t i, double hz) { return std::sin(loopPhase(i, n, hz)); };
    return renderLoop(n, [&](std::size_t i) {
        // A low A with a soft fifth above: a hum that sounds content rather than ominous.
        const double hum = partial(i, 110.0) + 0.5 * partial(i, 220.0) + 0.25 * partial(i, 330.0) +
                           0.12 * partial(i, 440.0) + 0.3 * partial(i, 165.0);
        const double throb = 0.9 + 0.1 * std::sin(loopPhase(i, n, 2.0));
        const double air =
            0.6 * whirr.process(noise[i]).band * (0.8 + 0.2 * std::sin(loopPhase(i, n, 1.5)));
        return soften.lowpass(hum * throb + air);
    });
}

// One rattle of the belt over a roller: a short click with a woody body at `hz`.
Mono clack(Rng& rng, double hz) {
    Svf band(2500.0, 2.0);
    return render(0.05, [&](double t) {
        return (band.process(rng.bipolar()).band * percLevel(t, 0.0005, 0.005) +
                0.5 * std::sin(kTwoPi * hz * t) * percLevel(t, 0.001, 0.01));
    });
}

Mono beltLoop() {
    constexpr double kSeconds = 2.0;
    const std::size_t n = toSamples(kSeconds);
    Rng rng(205);
    const Mono noise = noiseTable(n, rng);
    OnePole rumble(180.0);
    const auto partial = [n](std::size_t i, double hz) { return std::sin(loopPhase(i, n, hz)); };
    Mono m = renderLoop(n, [&](std::size_t i) {
        const double motor =
            0.35 * (partial(i, 82.5) + 0.4 * partial(i, 165.0) + 0.2 * partial(i, 247.5));
        return (motor + 0.8 * rumble.lowpass(noise[i])) *
               (0.9 + 0.1 * std::sin(loopPhase(i, n, 2.0)));
    });
    // Twelve joints a second pass the rollers; every fourth is the heavier seam of the belt.
    Mono rattle;
    constexpr int kClacks = 24;
    for (int k = 0; k < kClacks; ++k) {
        const bool seam = k % 4 == 0;
        const double at = (k * kSeconds) / kClacks + 0.005 + rng.range(-0.004, 0.004);
        const double level = seam ? 0.9 : rng.range(0.35, 0.6);
        mixInto(rattle, clack(rng, seam ? 420.0 : 900.0), at, level);
    }
    wrapTail(rattle, n);
    addInto(m, rattle, 0.5);
    return m;
}

Mono lever() {
    Rng rng(206);
    Mono m;
    for (int k = 0; k < 3; ++k) {
        Svf band(3500.0, 2.0);
        const double velocity = 0.5 + 0.1 * k;
        mixInto(m,
                render(0.04,
                       [&](double t) {
                           return (band.process(rng.bipolar()).band +
                                   0.5 * std::sin(kTwoPi * 2300 * t)) *
                                  percLevel(t, 0.0005, 0.005) * velocity;
                       }),
                0.05 * k);
    }
    Osc thump;
    OnePole dull(600.0);
    Mono clunk = render(0.45, [&](double t) {
        const double body =
            thump.sine(60.0 + 80.0 * std::exp(-t / 0.05)) * percLevel(t, 0.002, 0.1);
        const double knock = 1.2 * dull.lowpass(rng.bipolar()) * percLevel(t, 0.001, 0.03);
        const double ring = 0.12 *
                            (std::sin(kTwoPi * 440 * t) + 0.6 * std::sin(kTwoPi * 1056 * t) +
                             0.4 * std::sin(kTwoPi * 1716 * t)) *
                            percLevel(t, 0.001, 0.12);
        return body + knock + ring;
    });
    mixInto(m, clunk, 0.16);
    return withReverb(std::move(m), 0.1, 0.15);
}

Mono squelch() {
    constexpr double kSeconds = 0.6;
    Rng rng(207);
    Svf wet;
    OnePole soften(3000.0);
    Osc bloop;
    Mono m = render(kSeconds, [&](double t) {
        const double u = t / kSeconds;
        const double wobble = 1.0 + 0.3 * std::sin(kTwoPi * 18.0 * t);
        wet.set(1200.0 * std::pow(0.3, u) * wobble, 3.0);
        const double level = smoothstep(t / 0.02) * (1.0 - smoothstep((t - 0.2) / 0.35));
        const double squish = wet.process(rng.bipolar()).band;
        const double body = 0.6 * bloop.sine(220.0 * std::pow(0.5, u) * wobble);
        return soften.lowpass((squish + body) * level);
    });
    mixInto(m, bubble(300.0, 0.06, 1.0), 0.33, 0.5);
    mixInto(m, bubble(420.0, 0.05, 1.0), 0.43, 0.4);
    setLength(m, kSeconds);
    return m;
}

Mono mixLoop() {
    constexpr double kSeconds = 2.0;
    const std::size_t n = toSamples(kSeconds);
    Rng rng(208);
    const Mono noise = noiseTable(n, rng);
    Svf goo;
    OnePole soften(2500.0);
    Mono m = renderLoop(n, [&](std::size_t i) {
        // Two turns of the rod per loop; the slime wobbles against it.
        const double turn = std::sin(loopPhase(i, n, 1.0));
        const double wobble = 1.0 + 0.25 * std::sin(loopPhase(i, n, 11.0));
        goo.set((500.0 + 300.0 * turn) * wobble, 2.5);
        const double level = 0.65 + 0.35 * std::sin(loopPhase(i, n, 1.0) + 0.8);
        return soften.lowpass(goo.process(noise[i]).band * level);
    });
    Mono blips;
    for (int k = 0; k < 14; ++k) {
        const Mono blip = randomBubble(rng, 200.0, 700.0, 0.05, 0.1, 0.6, 1.2);
        const double at = rng.range(0.0, kSeconds);
        const double level = rng.range(0.2, 0.5);
        mixInto(blips, blip, at, level);
    }
    wrapTail(blips, n);
    addInto(m, blips, 0.6);
    return m;
}

} // namespace

std::vector<Sound> factorySounds() {
    std::vector<Sound> out;
    out.push_back(loopSound("water_loop.wav", waterLoop()));
    out.push_back(oneShot("pour.wav", pour()));
    out.push_back(oneShot("splash.wav", splash()));
    out.push_back(loopSound("machine_hum.wav", machineHum()));
    out.push_back(loopSound("belt_loop.wav", beltLoop()));
    out.push_back(oneShot("lever.wav", lever()));
    out.push_back(oneShot("squelch.wav", squelch()));
    out.push_back(loopSound("mix_loop.wav", mixLoop()));
    return out;
}

} // namespace synth
