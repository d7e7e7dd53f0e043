// How the mixers (desktop and web) treat sounds that pile up: the same clip started again by the
// same source straight away does not add a second copy; the number of live voices is capped,
// and when a new sound finds no room the oldest one-shot effect makes way (music and the scene's
// end fanfare never do); the music ducks a few dB while effects burst over it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gloop {

// What a sound is to the mix; a higher priority is never dropped for a lower one.
enum class SoundPriority : std::uint8_t {
    Effect,  // a one-shot click, cheer or splash
    Fanfare, // the scene's end sound: never dropped
    Music,   // music and looping beds the player's music volume sets: never dropped, ducked
};

// What the backend is told about a sound besides its clip, volume and looping.
struct SoundStart {
    // Who plays it (an object's id packed by sound_source_of), for the repeat rule; 0: nobody in
    // particular, never taken for a repeat.
    std::uint64_t source = 0;
    SoundPriority priority = SoundPriority::Effect;
};

// A one-shot clip started again by the same source within this many seconds of its last start
// (a double tap, two zones firing in one frame) does not start a second full-level copy.
inline constexpr double kRepeatWindowSeconds = 0.05;
// Live voices at most (music and fanfares may go past it; nothing else does).
inline constexpr std::size_t kMaxVoices = 12;
// One-shot effects playing at once that make a burst (looping beds do not count), and how far
// the music ducks under one.
inline constexpr std::size_t kBurstVoices = 3;
inline constexpr double kDuckDb = -5;
// Time constants of the duck going down and coming back, seconds.
inline constexpr double kDuckAttackSeconds = 0.04;
inline constexpr double kDuckReleaseSeconds = 0.35;
// A voice cut to make room fades out over this long instead of clicking off.
inline constexpr double kDropFadeSeconds = 0.005;

} // namespace gloop
