// The desktop backend's sound: one SDL audio device, clips loaded from WAV files on first use
// and converted once to the device's format, and our own mixer in the device callback. Any
// number of voices play at once; starting one never cuts another.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gloop {

class SdlMixer {
public:
    using Log = std::function<void(const std::string&)>;

    // `sounds`: the directory holding <clip>.wav. Opens no device yet.
    SdlMixer(std::filesystem::path sounds, Log log);
    SdlMixer(const SdlMixer&) = delete;
    SdlMixer& operator=(const SdlMixer&) = delete;
    ~SdlMixer();

    // Opens the default output device. False (logged once) when there is none: sounds are silent.
    bool open();
    // A new voice playing `clip` at `volume` (0..1); 0 when nothing plays (no device, no file).
    std::uint64_t play(const std::string& clip, float volume, bool loop);
    // The voice goes on where it is at the new volume (0..1).
    void set_volume(std::uint64_t voice, float volume);
    // Stops a voice; voices that already ended and unknown ids are ignored.
    void stop(std::uint64_t voice);
    // Holds every voice where it is (the window lost focus) or lets them go on.
    void set_paused(bool paused);
    // Voices still playing (one-shot voices end by themselves).
    std::size_t voices() const;

private:
    // Interleaved samples in the device's format (32-bit float, the device's channel count).
    struct Clip {
        std::vector<float> samples;
    };
    struct Voice {
        std::uint64_t id = 0;
        std::shared_ptr<const Clip> clip;
        std::size_t frame = 0; // next frame to play
        float volume = 1;
        bool loop = false;
    };

    static void SDLCALL callback(void* self, Uint8* stream, int bytes);
    void mix(float* out, std::size_t frames);
    // The clip, loaded and converted on first use; null (logged once) when unreadable.
    std::shared_ptr<const Clip> clip(const std::string& name);

    std::filesystem::path sounds_;
    Log log_;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    bool subsystem_ = false;
    bool paused_ = false;
    std::unordered_map<std::string, std::shared_ptr<const Clip>> clips_;
    // Shared with the audio thread: touched only under SDL_LockAudioDevice.
    std::vector<Voice> voices_;
    std::uint64_t next_voice_ = 1;
};

} // namespace gloop
