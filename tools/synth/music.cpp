// The two background-music loops: a bouncy one for the menu and a calmer one for the factory.
// Each is eight bars ending on the dominant chord, so the last bar leads back into the first;
// notes and reverb that ring past the end are folded onto the start.
#include "score.hpp"
#include "sounds.hpp"
#include "voices.hpp"

#include <string>

namespace synth {
namespace {

// Composes two looping stereo tracks from note scores and step patterns. Each track fills a dry
// and a send mix, part by part, and hands both to a common finishing step that closes the loop,
// adds the reverb and sets the level. Positions are counted in beats from the start of the loop,
// four to a bar, and turned into seconds by the tempo. Parts that use random noise share one
// generator per track, so their order affects the samples.
constexpr int kBars = 8;

// A loop in the making: `dry` is heard as is, `send` only through the reverb.
struct Mix {
    // While parts are being added these buffers may differ in length and run past the loop's end;
    // finishLoop brings them to one length.
    Stereo dry;
    Stereo send;
};

std::string repeatPattern(std::string_view bar, int times, std::string_view lastBar = {}) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        // Only the final repeat is swapped for lastBar, and only when one is given, so a fill can
        // end the loop. Both bars need the same number of steps or the fill would shift the loop's
        // end.
        out += (i + 1 == times && !lastBar.empty()) ? lastBar : bar;
    }
    return out;
}

// Folds tails onto the start, adds a wide reverb that carries over the seam and sets the peak.
Sound finishLoop(std::string file, Mix mix, double bpm, double wet) {
    // Eight bars of four beats: 32 beats take about 16.55 s at 116 beats per minute and 20.87 s at
    // 92.
    const std::size_t length = toSamples(kBars * 4 * 60.0 / bpm);
    for (Mono* m : {&mix.dry.left, &mix.dry.right, &mix.send.left, &mix.send.right}) {
        // Folding comes before the reverb so that the room also hears the tails that now sound at
        // the start.
        wrapTail(*m, length);
    }
    // The rooms differ in the last argument alone, which keeps left and right from being identical
    // and makes the reverb wide.
    Reverb roomLeft(0.75, 0.4, 0), roomRight(0.75, 0.4, 23);
    // Four seconds is longer than the room takes to fall silent.
    const Mono wetLeft = processLoop(
        mix.send.left, [&](double x) { return roomLeft.process(x); }, 4.0);
    const Mono wetRight = processLoop(
        mix.send.right, [&](double x) { return roomRight.process(x); }, 4.0);
    std::vector<Mono> channels{mix.dry.left, mix.dry.right};
    for (std::size_t i = 0; i < length; ++i) {
        channels[0][i] += static_cast<float>(wet * wetLeft[i]);
        channels[1][i] += static_cast<float>(wet * wetRight[i]);
    }
    double peak = 0.0;
    for (Mono& c : channels) {
        // A fresh filter for each channel, so the right one doesn't inherit state from the left.
        // The peak is taken after filtering, since removing the offset changes it.
        OnePole dc(20.0);
        c = processLoop(
            c, [&dc](double x) { return dc.highpass(x); }, 1.0);
        peak = std::max(peak, peakOf(c));
    }
    for (Mono& c : channels) {
        // Both channels are scaled by the one shared peak, which keeps the stereo balance. That
        // peak is a divisor, so the mix must not be silent.
        scaleBy(c, dbToGain(kBackgroundPeakDb) / peak);
    }
    return {std::move(file), std::move(channels)};
}

// Plays `score` into both the dry mix and, at `send` of its level, the reverb.
template <class Voice>
void part(Mix& mix, const std::vector<Note>& notes, double bpm, Voice&& voice, double gain,
          double pan, double send) {
    const double secondsPerBeat = 60.0 / bpm;
    for (const Note& n : notes) {
        // The voice runs once per note and the result goes to both mixes, so a voice with random
        // noise sends the same samples to each.
        const Mono note = voice(noteHz(n.midi), n.beats * secondsPerBeat, n.velocity);
        mixPanned(mix.dry, note, n.beat * secondsPerBeat, gain, pan);
        // The send level multiplies the part's gain: 0.33 at 0.35 reaches the room at about 0.12,
        // before the loop's overall wet level.
        mixPanned(mix.send, note, n.beat * secondsPerBeat, gain * send, pan);
    }
}

Sound menuMusic() {
    constexpr double kBpm = 116.0;
    Mix mix;
    Rng rng(301);
    // One literal per bar, each adding up to four beats; a length holds until the next one is
    // given. The space closing each literal keeps the last note of a bar apart from the first of
    // the next.
    const std::string melody = "E5:0.5 G5 C6:1 B5:0.5 A5 G5:1 "
                               "A5:0.5 G5 E5:1 C5 E5 "
                               "F5:0.5 A5 C6:1 A5:0.5 F5 A5:1 "
                               "G5:1.5 F5:0.5 E5:1 D5 "
                               "E5:0.5 G5 C6:1 D6:0.5 C6 B5 G5 "
                               "A5:1 C6:0.5 A5 E5:2 "
                               "F5:0.5 E5 D5 F5 A5:1 G5:0.5 F5 "
                               "E5:1 D5 G4:0.5 B4 D5:1";
    const std::vector<Note> tune = parseScore(melody, 0.8);
    part(
        mix, tune, kBpm,
        [](double hz, double gate, double v) { return toyFlute(hz, gate * 0.8, v); }, 0.33, 0.1,
        0.35);
    // The glockenspiel doubles the tune an octave up in the second half, for lift.
    std::vector<Note> sparkle;
    for (Note n : tune) {
        // Beat 16 is the start of the fifth bar. The loop variable is a copy, so raising it by 12
        // semitones leaves the tune itself alone.
        if (n.beat >= 16.0) {
            n.midi += 12.0;
            sparkle.push_back(n);
        }
    }
    part(
        mix, sparkle, kBpm,
        [](double hz, double gate, double v) { return glock(hz, v, gate + 0.8); }, 0.12, -0.25,
        0.5);

    // Off-beat plucked chords, the bounce of the tune.
    static constexpr std::array<const char*, kBars> kChords{"E4+G4+C5", "E4+A4+C5", "F4+A4+C5",
                                                            "D4+G4+B4", "E4+G4+C5", "E4+A4+C5",
                                                            "D4+F4+A4", "D4+G4+B4"};
    std::vector<Note> stabs;
    for (int bar = 0; bar < kBars; ++bar) {
        for (int beat = 0; beat < 4; ++beat) {
            // The third argument shifts the chord to its place: bar index 2, beat index 1 starts
            // at 9.5, half a beat after the beat.
            for (const Note& n : parseScore(kChords[bar], 0.7, bar * 4.0 + beat + 0.5)) {
                stabs.push_back(n);
            }
        }
    }
    // The note length is ignored. A pluck fades by 60 dB in 0.35 s, well before the next chord
    // 0.52 s later.
    part(
        mix, stabs, kBpm,
        [&rng](double hz, double, double v) { return pluck(hz, 0.6, rng, 0.35, 0.5, v); }, 0.16,
        -0.4, 0.3);

    static constexpr std::array<const char*, kBars> kRoots{"C3", "A2", "F2", "G2",
                                                           "C3", "A2", "D3", "G2"};
    std::vector<Note> line;
    for (int bar = 0; bar < kBars; ++bar) {
        const double root = parsePitch(kRoots[bar]);
        const double b = bar * 4.0;
        // Fields are start beat, length in beats, pitch and velocity. Seven semitones up is the
        // fifth, so a bar on C3 alternates with G3.
        for (const Note& n : std::initializer_list<Note>{{b, 0.75, root, 1.0},
                                                         {b + 1.5, 0.4, root, 0.7},
                                                         {b + 2.0, 0.75, root + 7.0, 0.9},
                                                         {b + 3.0, 0.4, root, 0.7},
                                                         {b + 3.5, 0.4, root + 7.0, 0.7}}) {
            line.push_back(n);
        }
    }
    // The bass goes to the dry mix alone, which keeps low notes out of the reverb.
    play(
        mix.dry, line, kBpm, [](double hz, double gate, double v) { return bass(hz, gate, v); },
        0.42, 0.0);

    // A sixteenth note, about 0.129 s. Patterns have 16 steps per bar, so 128 steps span the loop
    // exactly.
    const double step = 60.0 / kBpm / 4.0;
    drumPattern(
        mix.dry, repeatPattern("X.......X.x.....", kBars), step, [](double v) { return kick(v); },
        0.45, 0.0);
    // Hits fall on the second and fourth beats; the last bar fills its final beat with four
    // sixteenths to lead back to the start.
    const std::string snares = repeatPattern("....X.......X...", kBars, "....X.......XxXx");
    drumPattern(
        mix.dry, snares, step, [&rng](double v) { return snare(rng, v); }, 0.2, 0.05);
    // The same pattern is played again for the reverb at half the gain. These hits take new random
    // draws, so they are not copies of the dry ones.
    drumPattern(
        mix.send, snares, step, [&rng](double v) { return snare(rng, v); }, 0.1, 0.05);
    drumPattern(
        mix.dry, repeatPattern("x.X.x.X.x.X.x.X.", kBars), step,
        [&rng](double v) { return shaker(rng, v); }, 0.12, 0.35);
    return finishLoop("music_menu.wav", std::move(mix), kBpm, 0.3);
}

Sound gameMusic() {
    constexpr double kBpm = 92.0;
    Mix mix;
    Rng rng(302);
    const std::string melody = "A4:1 C5 F5:1.5 E5:0.5 "
                               "D5:1 F5 A5:2 "
                               "Bb4:1 D5 F5 D5 "
                               "E5:1.5 D5:0.5 C5:2 "
                               "A4:1 C5 F5 G5 "
                               "A5:1.5 G5:0.5 E5:2 "
                               "F5:1 D5 Bb4 D5 "
                               "C5:1 E5 G5 E5";
    // Notes ring 0.6 s past their written length, so the last one crosses the loop's end and is
    // folded onto the start.
    part(
        mix, parseScore(melody, 0.75), kBpm,
        [](double hz, double gate, double v) { return vibes(hz, v, gate + 0.6); }, 0.4, 0.1, 0.4);

    // Pad chords under a gently rocking marimba.
    static constexpr std::array<const char*, kBars> kPads{"F3+A3+C4",  "D3+F3+A3", "D3+F3+Bb3",
                                                          "E3+G3+C4",  "F3+A3+C4", "E3+A3+C4",
                                                          "D3+F3+Bb3", "E3+G3+C4"};
    static constexpr std::array<const char*, kBars> kArpeggios{
        "F4 A4 C5 F5", "D4 F4 A4 D5", "Bb3 D4 F4 Bb4", "C4 E4 G4 C5",
        "F4 A4 C5 F5", "A3 C4 E4 A4", "Bb3 D4 F4 Bb4", "C4 E4 G4 C5"};
    // Indexes into the bar's four arpeggio tones, one per half beat. The first bar becomes F4 A4
    // C5 A4 F5 A4 C5 A4. Every arpeggio string needs at least four notes.
    static constexpr std::array<std::size_t, 8> kRocking{0, 1, 2, 1, 3, 1, 2, 1};
    std::vector<Note> pads;
    std::vector<Note> rocking;
    for (int bar = 0; bar < kBars; ++bar) {
        for (const Note& n : parseScore(kPads[bar], 0.8, bar * 4.0)) {
            // The chord strings carry no lengths, so each note is rebuilt to last the whole bar of
            // four beats.
            pads.push_back({n.beat, 4.0, n.midi, n.velocity});
        }
        const std::vector<Note> tones = parseScore(kArpeggios[bar]);
        for (std::size_t i = 0; i < kRocking.size(); ++i) {
            // Even steps fall on the beat and are struck harder than those between.
            const double velocity = i % 2 == 0 ? 0.7 : 0.5;
            rocking.push_back({bar * 4.0 + 0.5 * i, 0.5, tones[kRocking[i]].midi, velocity});
        }
    }
    part(
        mix, pads, kBpm, [](double hz, double gate, double v) { return pad(hz, gate, v); }, 0.14,
        -0.3, 0.4);
    part(
        mix, rocking, kBpm,
        [](double hz, double gate, double v) { return marimba(hz, v, gate + 0.6); }, 0.2, -0.15,
        0.3);

    static constexpr std::array<const char*, kBars> kRoots{"F2", "D3", "Bb2", "C3",
                                                           "F2", "A2", "Bb2", "C3"};
    std::vector<Note> line;
    for (int bar = 0; bar < kBars; ++bar) {
        const double root = parsePitch(kRoots[bar]);
        // Root, then fifth, each held 1.8 of its two beats, which leaves a short gap before the
        // next note.
        line.push_back({bar * 4.0, 1.8, root, 1.0});
        line.push_back({bar * 4.0 + 2.0, 1.8, root + 7.0, 0.8});
    }
    play(
        mix.dry, line, kBpm, [](double hz, double gate, double v) { return bass(hz, gate, v); },
        0.38, 0.0);

    const double step = 60.0 / kBpm / 4.0;
    drumPattern(
        mix.dry, repeatPattern("X.......x.......", kBars), step, [](double v) { return kick(v); },
        0.3, 0.0);
    // The woodblock takes the second and fourth beats, where the menu loop has its snare.
    drumPattern(
        mix.dry, repeatPattern("....x.......x...", kBars), step,
        [](double v) { return woodblock(1200.0, v); }, 0.07, -0.2);
    // The one part of this loop that draws on the random generator.
    drumPattern(
        mix.dry, repeatPattern("x.x.x.x.x.x.x.x.", kBars), step,
        [&rng](double v) { return shaker(rng, v); }, 0.06, 0.35);
    return finishLoop("music_game.wav", std::move(mix), kBpm, 0.35);
}

} // namespace

std::vector<Sound> musicSounds() {
    std::vector<Sound> out;
    out.push_back(menuMusic());
    out.push_back(gameMusic());
    return out;
}

} // namespace synth
