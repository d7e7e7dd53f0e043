// A tiny note sequencer: tunes are written as text and played on any voice from voices.hpp.
#pragma once

#include "dsp.hpp"

#include <stdexcept>
#include <string>
#include <string_view>

namespace synth {

struct Note {
    double beat;     // start, in beats from the start of the score
    double beats;    // length held, in beats
    double midi;     // pitch as a MIDI note number
    double velocity; // 0..1
};

// Parses a MIDI note name such as "C5", "F#4" or "Bb3" (C4 is middle C, 60).
inline double parsePitch(std::string_view name) {
    static constexpr std::array<int, 7> kSemitones{9, 11, 0, 2, 4, 5, 7}; // A..G
    std::size_t i = 0;
    if (name.empty() || name[0] < 'A' || name[0] > 'G') {
        throw std::invalid_argument("bad note name '" + std::string(name) + "' in a score");
    }
    int semitone = kSemitones[static_cast<std::size_t>(name[0] - 'A')];
    ++i;
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) {
        semitone += name[i] == '#' ? 1 : -1;
        ++i;
    }
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') {
        throw std::invalid_argument("bad octave in note '" + std::string(name) + "' in a score");
    }
    return 12.0 * (name[i] - '0' + 1) + semitone;
}

// Parses a score such as "E5:0.5 G5 C6:2 r:1 C4+E4+G4:4": whitespace-separated notes, chords
// joined by '+', 'r' for a rest; ":beats" sets the length, which carries on to the following
// notes until changed (it starts at 1 beat). Scores are constants in this tool, so a bad one is
// our own bug and throws with the offending text.
inline std::vector<Note> parseScore(std::string_view score, double velocity = 1.0,
                                    double startBeat = 0.0) {
    std::vector<Note> notes;
    double beat = startBeat;
    double length = 1.0;
    std::size_t pos = 0;
    while (pos < score.size()) {
        if (score[pos] == ' ' || score[pos] == '\n') {
            ++pos;
            continue;
        }
        const std::size_t end = std::min(score.find_first_of(" \n", pos), score.size());
        std::string_view token = score.substr(pos, end - pos);
        pos = end;
        if (const std::size_t colon = token.find(':'); colon != std::string_view::npos) {
            const std::string digits(token.substr(colon + 1));
            std::size_t used = 0;
            try {
                length = std::stod(digits, &used);
            } catch (const std::logic_error&) {
                used = 0;
            }
            if (used != digits.size() || length <= 0.0) {
                throw std::invalid_argument("bad length in '" + std::string(token) +
                                            "' in a score");
            }
            token = token.substr(0, colon);
        }
        if (token != "r") {
            std::size_t from = 0;
            while (from <= token.size()) {
                const std::size_t plus = std::min(token.find('+', from), token.size());
                notes.push_back(
                    {beat, length, parsePitch(token.substr(from, plus - from)), velocity});
                from = plus + 1;
            }
        }
        beat += length;
    }
    return notes;
}

// Renders each note with voice(hz, gateSeconds, velocity) -> Mono and mixes it into `dst`,
// the score's beat 0 falling at `atSeconds`.
template <class Voice>
void play(Mono& dst, const std::vector<Note>& notes, double bpm, Voice&& voice, double gain = 1.0,
          double atSeconds = 0.0) {
    const double secondsPerBeat = 60.0 / bpm;
    for (const Note& n : notes) {
        mixInto(dst, voice(noteHz(n.midi), n.beats * secondsPerBeat, n.velocity),
                atSeconds + n.beat * secondsPerBeat, gain);
    }
}

// Stereo play(), every note at the same pan position.
template <class Voice>
void play(Stereo& dst, const std::vector<Note>& notes, double bpm, Voice&& voice, double gain,
          double pan) {
    const double secondsPerBeat = 60.0 / bpm;
    for (const Note& n : notes) {
        mixPanned(dst, voice(noteHz(n.midi), n.beats * secondsPerBeat, n.velocity),
                  n.beat * secondsPerBeat, gain, pan);
    }
}

// Drum pattern, one character per step of `stepSeconds`: 'X' an accented hit, 'x' a soft one,
// anything else silence. hit(velocity) -> Mono renders one hit.
template <class Hit>
void drumPattern(Stereo& dst, std::string_view steps, double stepSeconds, Hit&& hit, double gain,
                 double pan) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i] == 'X' || steps[i] == 'x') {
            mixPanned(dst, hit(steps[i] == 'X' ? 1.0 : 0.55), static_cast<double>(i) * stepSeconds,
                      gain, pan);
        }
    }
}

} // namespace synth
