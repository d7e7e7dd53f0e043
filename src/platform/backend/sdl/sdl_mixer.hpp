// The desktop backend's sound: one SDL audio device and our own mixer (VoiceMixer: the voice
// rules and the master stage) in the device callback. Clips are decoded from WAV files on the
// sound loader's worker, converted once to the device's format, never on the main thread.
#pragma once

#include "platform/backend/sdl/sound_loader.hpp"
#include "platform/media/voice_mixer.hpp"

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace gloop {

class SdlMixer {
public:
    using Log = std::function<void(const std::string&)>;
    using Names = std::set<std::string, std::less<>>;

    // `sounds`: the directory holding <clip>.wav. Opens no device yet. `decode` turns a clip into
    // the device's format on the loader's worker; empty: SDL's WAV reader and converter.
    SdlMixer(std::filesystem::path sounds, Log log, SoundLoader::Decode decode = {});
    SdlMixer(const SdlMixer&) = delete;
    SdlMixer& operator=(const SdlMixer&) = delete;
    ~SdlMixer();

    // Opens the default output device. False (logged once) when there is none: sounds are silent.
    bool open();
    // A new voice playing `clip` at `volume` (0..1), or the voice the repeat rule keeps; 0 when
    // nothing plays (no device, no file, no room for an effect).
    std::uint64_t play(const std::string& clip, float volume, bool loop, const SoundStart& how);
    // The voice goes on where it is at the new volume (0..1).
    void set_volume(std::uint64_t voice, float volume);
    // Stops a voice; voices that already ended and unknown ids are ignored.
    void stop(std::uint64_t voice);
    // Holds every voice where it is (the window lost focus) or lets them go on.
    void set_paused(bool paused);
    // Voices still playing (one-shot voices end by themselves).
    std::size_t voices() const;

    // Once a frame: logs clips that could not be decoded and lets go of ended voices.
    void update();
    // The scene's sounds (and the next one's) are decoded ahead; the clips of neither are let
    // go of. `keep` is what to hold, `ahead` what to decode now.
    void keep_only(const Names& keep);
    void prefetch(const Names& ahead);
    // Clips played since the last call that the last keep_only did not name (chosen by code).
    Names take_unannounced();
    // Clips held now (decoded or on their way).
    std::size_t clips_held() const;

private:
    static void SDLCALL callback(void* self, Uint8* stream, int bytes);
    std::variant<std::vector<float>, std::string> decode_wav(const std::string& name) const;

    std::filesystem::path sounds_;
    Log log_;
    SoundLoader::Decode decode_;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    bool subsystem_ = false;
    bool paused_ = false;
    Names announced_;
    Names unannounced_;
    Names missing_; // logged once each
    std::unique_ptr<SoundLoader> loader_;
    // Shared with the audio thread: touched only under SDL_LockAudioDevice.
    std::unique_ptr<VoiceMixer> mixer_;
};

} // namespace gloop
