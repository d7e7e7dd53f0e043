// The game's sounds, grouped in families; each family lives in its own source file.
#pragma once

#include "dsp.hpp"

#include <string>

namespace synth {

struct Sound {
    std::string file;           // file name inside the output folder
    std::vector<Mono> channels; // one (mono) or two (stereo), equal lengths
    // Sounds whose loudness the build holds together (gloop-loudness): "clicks", "cheers",
    // "music" (music and the looping beds under it). Empty: the family's.
    std::string group = {};
};

// Peak level of one-shot effects: loud and clear, with headroom for the lossy encoders of the
// app stores' pipelines. The samples stop 0.6 dB under the build's -1 dBTP limit because a
// bright sound (a sparkle, a whoosh) rises up to half a dB higher between its samples.
inline constexpr double kEffectPeakDb = -1.6;
// Loudest average (RMS) level of a one-shot: a pure whistle normalised to its peak would sound
// far louder than a chime or a splash, so steady tones are held down to this.
inline constexpr double kEffectMaxRmsDb = -13.0;
// Peak level of music and of looping beds (water, machines): they play under the effects for
// minutes, so they sit well below them.
inline constexpr double kBackgroundPeakDb = -6.0;
// Loudest average level of a looping bed, so a steady hum stays as quiet as running water.
inline constexpr double kBedMaxRmsDb = -20.0;

// Scales to `peakDb`, or lower if the average level would exceed `maxRmsDb`.
inline void setLevel(Mono& m, double peakDb, double maxRmsDb) {
    normalise(m, peakDb);
    double energy = 0.0;
    for (float s : m) {
        energy += static_cast<double>(s) * s;
    }
    const double rms = m.empty() ? 0.0 : std::sqrt(energy / static_cast<double>(m.size()));
    if (rms > dbToGain(maxRmsDb)) {
        scaleBy(m, dbToGain(maxRmsDb) / rms);
    }
}

// A one-shot effect: DC removed, silent tail trimmed, short fades so it never clicks, levelled to
// kEffectPeakDb and kEffectMaxRmsDb.
inline Sound oneShot(std::string file, Mono m) {
    OnePole dc(20.0);
    for (float& s : m) {
        s = static_cast<float>(dc.highpass(s));
    }
    trimTail(m, -60.0, 0.05);
    fadeEdges(m, 0.003, 0.02);
    setLevel(m, kEffectPeakDb, kEffectMaxRmsDb);
    return {std::move(file), {std::move(m)}};
}

// A seamless mono loop: no fades (they would dip at every repeat), DC removed around the seam,
// levelled to kBackgroundPeakDb and kBedMaxRmsDb.
inline Sound loopSound(std::string file, const Mono& m) {
    OnePole dc(20.0);
    Mono out = processLoop(
        m, [&dc](double x) { return dc.highpass(x); }, 1.0);
    setLevel(out, kBackgroundPeakDb, kBedMaxRmsDb);
    return {std::move(file), {std::move(out)}, "music"};
}

// Adds a reverb of `wet` level to a one-shot, growing it by `tailSeconds` for the reverb to ring.
inline Mono withReverb(Mono dry, double wet, double tailSeconds, double roomSize = 0.6) {
    dry.resize(dry.size() + toSamples(tailSeconds), 0.0f);
    Reverb room(roomSize, 0.45);
    for (float& s : dry) {
        s = static_cast<float>(s + wet * room.process(s));
    }
    return dry;
}

std::vector<Sound> jingleSounds();
std::vector<Sound> interfaceSounds();
std::vector<Sound> factorySounds();
std::vector<Sound> musicSounds();

} // namespace synth
