// The thirteen "well done" jingles, one per task; each has its own instrument so that no two
// tasks sound alike.
#include "score.hpp"
#include "sounds.hpp"
#include "voices.hpp"

namespace synth {
namespace {

// Longest a jingle may ring, in seconds: the next step of the scene follows quickly.
constexpr double kMaxJingleSeconds = 1.5;

// Seconds the reverb rings on after the dry jingle is cut.
constexpr double kRoomTail = 0.2;

// Voice adapters for play(): struck instruments ignore how long a note is held, and nothing
// needs to ring past the jingle's end.
constexpr auto kGlock = [](double hz, double, double v) { return glock(hz, v, kMaxJingleSeconds); };
constexpr auto kMarimba = [](double hz, double, double v) {
    return marimba(hz, v, kMaxJingleSeconds);
};
constexpr auto kChime = [](double hz, double, double v) { return chime(hz, v, kMaxJingleSeconds); };
constexpr auto kMusicBox = [](double hz, double, double v) {
    return musicBox(hz, v, kMaxJingleSeconds);
};
constexpr auto kEpiano = [](double hz, double gate, double v) { return epiano(hz, gate, v); };
constexpr auto kBrass = [](double hz, double gate, double v) { return brass(hz, gate, v); };
constexpr auto kChip = [](double hz, double gate, double v) { return chip(hz, gate, v); };

// Cuts the dry jingle short enough for the room to ring on within kMaxJingleSeconds.
Sound jingle(int task, Mono dry, double wet) {
    if (toSeconds(dry.size()) > kMaxJingleSeconds - kRoomTail) {
        setLength(dry, kMaxJingleSeconds - kRoomTail);
        fadeEdges(dry, 0.0, 0.3);
    }
    Mono m = withReverb(std::move(dry), wet, kRoomTail);
    fadeEdges(m, 0.0, 0.1);
    return oneShot("task" + std::to_string(task) + ".wav", std::move(m));
}

Mono risingArpeggio() {
    Mono m;
    play(m, parseScore("C5:0.5 E5 G5 C6:3", 0.8), 300, kEpiano);
    play(m, parseScore("C7:2", 0.6, 1.5), 300, kGlock, 0.45);
    return m;
}

Mono sparklyChimes() {
    Mono m;
    play(m, parseScore("A6 F#6 E6 D6 B5 A5 D6+F#6+A6:4", 0.7), 800, kChime);
    Rng rng(2);
    static constexpr std::array<const char*, 5> kGlitter{"D7", "F#7", "A7", "B7", "D8"};
    for (int i = 0; i < 7; ++i) {
        const double hz = noteHz(parsePitch(kGlitter[rng.below(kGlitter.size())]));
        // One draw per statement: argument order is up to the compiler, the bytes must not be.
        const double velocity = rng.range(0.2, 0.5);
        const double at = 0.45 + 0.06 * i + rng.range(0.0, 0.03);
        mixInto(m, glock(hz, velocity, kMaxJingleSeconds), at, 0.5);
    }
    return m;
}

Mono littleFanfare() {
    Mono m;
    play(m, parseScore("G4:0.5 G4 G4 C5:3", 0.9), 180, kBrass);
    play(m, parseScore("r:1.5 E4+G4:3", 0.7), 180, kBrass, 0.6);
    play(m, parseScore("r:1.5 C7:2", 0.5), 180, kGlock, 0.4);
    mixInto(m, kick(0.8), 0.5, 0.5);
    return m;
}

Mono bubblyBloop() {
    Mono m;
    static constexpr std::array<const char*, 4> kNotes{"C5", "E5", "G5", "C6"};
    for (std::size_t i = 0; i < kNotes.size(); ++i) {
        const bool last = i + 1 == kNotes.size();
        const double rise = last ? 1.0 : 0.8;
        const double seconds = last ? 0.28 : 0.16;
        // The ear hears a rising bubble at about its middle pitch, so start below the note.
        const double hz = noteHz(parsePitch(kNotes[i])) / (1.0 + rise / 2.0);
        mixInto(m, bubble(hz, seconds, rise), 0.17 * static_cast<double>(i));
    }
    return m;
}

Mono marimbaRun() {
    Mono m;
    play(m, parseScore("F4:0.5 A4 C5 F5 A5 C6 F6:2", 0.85), 428, kMarimba);
    play(m, parseScore("r:3 A5+C6:2", 0.5), 428, kMarimba, 0.6);
    return m;
}

Mono glockTwinkle() {
    Mono m;
    play(m, parseScore("G6:0.5 D7 B6 D7 G6 B6 D7 G7:2", 0.75), 375, kGlock);
    play(m, parseScore("r:4 G7:0.5 D7 G7", 0.3), 375, kGlock, 0.6);
    return m;
}

Mono slideWhistle() {
    Rng rng(7);
    const auto glide = [](double t, double t0, double t1, double from, double to) {
        return from * std::pow(to / from, smoothstep((t - t0) / (t1 - t0)));
    };
    const auto pitch = [&glide](double t) {
        double hz = glide(t, 0.0, 0.42, 450.0, 1400.0);
        if (t > 0.42) {
            hz = glide(t, 0.42, 0.55, 1400.0, 1150.0);
        }
        if (t > 0.55) {
            hz = glide(t, 0.55, 0.75, 1150.0, 1900.0);
        }
        return hz * (1.0 + 0.01 * smoothstep((t - 0.6) / 0.1) * std::sin(kTwoPi * 6.0 * t));
    };
    Mono m = whistle(pitch, 0.95, rng, 0.12, 0.05);
    for (std::size_t i = 0; i < m.size(); ++i) {
        m[i] = static_cast<float>(m[i] * (1.0 - 0.6 * smoothstep((toSeconds(i) - 0.75) / 0.2)));
    }
    return m;
}

Mono harpGliss() {
    Mono m;
    Rng rng(8);
    const std::vector<Note> run = parseScore("C4 D4 E4 F4 G4 A4 B4 C5 D5 E5 F5 G5 A5 B5 C6");
    for (std::size_t i = 0; i < run.size(); ++i) {
        const double velocity = 0.55 + 0.45 * static_cast<double>(i) / run.size();
        mixInto(m, pluck(noteHz(run[i].midi), 1.4, rng, 1.6, 0.45, velocity),
                0.04 * static_cast<double>(i));
    }
    for (const char* low : {"C3", "G3", "E4"}) {
        mixInto(m, pluck(noteHz(parsePitch(low)), 1.0, rng, 1.4, 0.35, 0.6), 0.62);
    }
    return m;
}

Mono kazooTaDa() {
    Mono m;
    Rng rng(9);
    mixInto(m, kazoo(noteHz(parsePitch("G4")), 0.13, rng, 0.8), 0.0);
    mixInto(m, kazoo(noteHz(parsePitch("C5")), 0.55, rng), 0.2);
    mixInto(m, kick(0.7), 0.2, 0.35);
    mixInto(m, glock(noteHz(parsePitch("C7")), 0.4, kMaxJingleSeconds), 0.2, 0.35);
    return m;
}

Mono musicBoxTune() {
    Mono m;
    play(m, parseScore("G5 C6 E6 D6:0.5 C6 G6:2.5", 0.8), 400, kMusicBox);
    play(m, parseScore("r:4 C6+E6:2", 0.45), 400, kMusicBox);
    return m;
}

Mono ukuleleStrum() {
    Mono m;
    Rng rng(11);
    // Re-entrant tuning (high G) gives the ukulele its bright, bouncy chords.
    struct Strum {
        double at;         // seconds
        const char* chord; // notes from the top string down to the bottom one
        bool down;         // a down-strum starts on the top string
        double ring;       // seconds to fade by 60 dB
    };
    static constexpr std::array<Strum, 5> kStrums{{{0.0, "G4+C4+E4+C5", true, 0.5},
                                                   {0.15, "G4+C4+E4+C5", false, 0.5},
                                                   {0.3, "A4+C4+F4+A4", true, 0.5},
                                                   {0.45, "G4+D4+G4+B4", true, 0.5},
                                                   {0.62, "G4+C4+E4+C5", true, 1.2}}};
    for (const Strum& s : kStrums) {
        std::vector<Note> strings = parseScore(s.chord);
        if (!s.down) {
            std::reverse(strings.begin(), strings.end());
        }
        for (std::size_t i = 0; i < strings.size(); ++i) {
            const double velocity = s.down ? 0.8 : 0.5;
            mixInto(m, pluck(noteHz(strings[i].midi), 1.2, rng, s.ring, 0.45, velocity),
                    s.at + 0.012 * static_cast<double>(i));
        }
    }
    return m;
}

Mono birdTweet() {
    Rng rng(12);
    // Two rising chirps, a trill between C7 and E7, then a last upward flick.
    const auto segment = [](double t, double t0, double t1) {
        return smoothstep((t - t0) / 0.012) * smoothstep((t1 - t) / 0.015);
    };
    const auto pitch = [](double t) {
        if (t < 0.25) {
            const double u = std::fmod(t, 0.13) / 0.09;
            return 1400.0 * std::pow(2200.0 / 1400.0, smoothstep(u));
        }
        if (t < 0.62) {
            const double trill = 0.5 + 0.5 * std::sin(kTwoPi * 15.0 * (t - 0.25));
            return 2093.0 * std::pow(2637.0 / 2093.0, trill);
        }
        return 2093.0 * std::pow(3136.0 / 2093.0, smoothstep((t - 0.64) / 0.12));
    };
    Mono m = whistle(pitch, 0.85, rng, 0.08, 0.01);
    for (std::size_t i = 0; i < m.size(); ++i) {
        const double t = toSeconds(i);
        const double gate = segment(t, 0.0, 0.09) + segment(t, 0.13, 0.22) + segment(t, 0.26, 0.6) +
                            segment(t, 0.64, 0.84) * (1.0 - (t - 0.64));
        m[i] = static_cast<float>(m[i] * gate);
    }
    return m;
}

Mono chipPowerUp() {
    Mono dry;
    play(dry, parseScore("C5:0.5 E5 G5 C6 E6 G6 C7:3", 0.7), 600, kChip);
    Mono m = dry;
    mixInto(m, dry, 0.09, 0.35);
    mixInto(m, dry, 0.18, 0.15);
    return m;
}

} // namespace

std::vector<Sound> jingleSounds() {
    struct Recipe {
        Mono (*dry)();
        double wet; // reverb level
    };
    static constexpr std::array<Recipe, 13> kTasks{{
        {risingArpeggio, 0.25},
        {sparklyChimes, 0.35},
        {littleFanfare, 0.2},
        {bubblyBloop, 0.15},
        {marimbaRun, 0.15},
        {glockTwinkle, 0.3},
        {slideWhistle, 0.12},
        {harpGliss, 0.25},
        {kazooTaDa, 0.15},
        {musicBoxTune, 0.3},
        {ukuleleStrum, 0.15},
        {birdTweet, 0.2},
        {chipPowerUp, 0.0},
    }};
    std::vector<Sound> out;
    for (std::size_t i = 0; i < kTasks.size(); ++i) {
        out.push_back(jingle(static_cast<int>(i + 1), kTasks[i].dry(), kTasks[i].wet));
    }
    return out;
}

} // namespace synth
