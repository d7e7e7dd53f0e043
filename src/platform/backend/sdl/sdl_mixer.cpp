/*
 * Loads WAV sounds by name, converts them to the audio device's sample layout and mixes the
 * playing ones into its output. Opening the device comes first, because the layout it reports
 * decides what each clip is converted to; without a device, asking for a sound yields 0. A played
 * sound becomes a voice holding a shared clip and a position, which the device's callback advances
 * as it sums the voices. The voice list is shared with that callback, so the other methods touch
 * it only under the device lock.
 */
#include "platform/backend/sdl/sdl_mixer.hpp"

#include <algorithm>
#include <cstring>

namespace gloop {

namespace {

// A short buffer keeps a tap's sound close to the tap.
constexpr Uint16 kBufferFrames = 1024;
// A request only: the device may settle on another rate, and clips are converted to whatever it
// reports.
constexpr int kPreferredRate = 48000;

// Holds the device lock for one scope.
class DeviceLock {
public:
    // While this is held SDL does not run the callback, so keep the scope short or the output runs
    // dry.
    explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) {
        SDL_LockAudioDevice(device_);
    }
    ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

} // namespace

SdlMixer::SdlMixer(std::filesystem::path sounds, Log log)
    : sounds_(std::move(sounds)), log_(std::move(log)) {}

// The device closes first, since its callback uses this object. The subsystem has its own flag
// because it can be up with no device opened.
SdlMixer::~SdlMixer() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool SdlMixer::open() {
    if (device_ != 0) {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_(std::string("no audio: ") + SDL_GetError() + "; sounds are silent");
        return false;
    }
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = kPreferredRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &SdlMixer::callback;
    want.userdata = this;
    // Only rate and channel count may differ from the request. The sample format may not, which is
    // what lets the callback treat the stream as floats.
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &want, &spec_,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) {
        log_(std::string("no audio device: ") + SDL_GetError() + "; sounds are silent");
        return false;
    }
    // SDL opens devices paused, so this call starts playback, or keeps it held if a pause was
    // asked for earlier.
    SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
    return true;
}

std::shared_ptr<const SdlMixer::Clip> SdlMixer::clip(const std::string& name) {
    if (const auto it = clips_.find(name); it != clips_.end()) {
        return it->second;
    }
    std::shared_ptr<const Clip>& slot = clips_[name]; // a failure stays null: logged once
    const std::string path = (sounds_ / (name + ".wav")).string();
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &data, &length)) {
        log_("sound \"" + name + "\" cannot be read from " + path + ": " + SDL_GetError());
        return slot;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, spec_.format, spec_.channels,
                          spec_.freq) < 0) {
        log_("sound \"" + name + "\" (" + path + ") cannot be converted: " + SDL_GetError());
        SDL_FreeWAV(data);
        return slot;
    }
    // SDL converts in place, so the buffer needs room for the largest stage: 1000 bytes of 16-bit
    // mono become 4000 as float stereo at the same rate.
    std::vector<Uint8> buffer(static_cast<std::size_t>(length) *
                              static_cast<std::size_t>(cvt.len_mult));
    std::memcpy(buffer.data(), data, length);
    SDL_FreeWAV(data);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&cvt) != 0) {
        log_("sound \"" + name + "\" (" + path + ") cannot be converted: " + SDL_GetError());
        return slot;
    }
    auto converted = std::make_shared<Clip>();
    // The converted length can be less than the buffer's, so the clip is sized by what was really
    // produced.
    converted->samples.resize(static_cast<std::size_t>(cvt.len_cvt) / sizeof(float));
    std::memcpy(converted->samples.data(), buffer.data(),
                converted->samples.size() * sizeof(float));
    slot = std::move(converted);
    return slot;
}

std::uint64_t SdlMixer::play(const std::string& name, float volume, bool loop) {
    if (device_ == 0) {
        return 0;
    }
    // Loaded before the lock is taken, so reading the disk does not stall the callback.
    std::shared_ptr<const Clip> c = clip(name);
    if (!c || c->samples.empty()) {
        return 0;
    }
    const std::uint64_t id = next_voice_++;
    DeviceLock lock(device_);
    voices_.push_back({id, std::move(c), 0, std::clamp(volume, 0.0f, 1.0f), loop});
    return id;
}

void SdlMixer::stop(std::uint64_t voice) {
    if (device_ == 0 || voice == 0) {
        return;
    }
    DeviceLock lock(device_);
    std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

void SdlMixer::set_volume(std::uint64_t voice, float volume) {
    if (device_ == 0 || voice == 0) {
        return;
    }
    DeviceLock lock(device_);
    for (Voice& v : voices_) {
        if (v.id == voice) {
            v.volume = std::clamp(volume, 0.0f, 1.0f);
        }
    }
}

void SdlMixer::set_paused(bool paused) {
    // Remembered even with no device, for open() to apply.
    paused_ = paused;
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    }
}

std::size_t SdlMixer::voices() const {
    if (device_ == 0) {
        return 0;
    }
    DeviceLock lock(device_);
    return voices_.size();
}

void SDLCALL SdlMixer::callback(void* self, Uint8* stream, int bytes) {
    auto* mixer = static_cast<SdlMixer*>(self);
    const std::size_t channels = mixer->spec_.channels;
    // Bytes become frames, one sample per channel: 8192 bytes in stereo are 1024 frames.
    mixer->mix(reinterpret_cast<float*>(stream),
               static_cast<std::size_t>(bytes) / sizeof(float) / channels);
}

// Runs on the audio thread with the device lock held. Must not allocate: the voices' clips are
// also held by the clip cache, so dropping a voice never frees a clip here.
void SdlMixer::mix(float* out, std::size_t frames) {
    const std::size_t channels = spec_.channels;
    std::fill(out, out + frames * channels, 0.0f);
    for (Voice& v : voices_) {
        const std::vector<float>& s = v.clip->samples;
        const std::size_t length = s.size() / channels;
        std::size_t written = 0;
        // Each pass copies up to the end of the clip or the output. With 1024 frames wanted, a
        // looping clip of 400 gives 400, 400 and 224, and resumes at 224 next time. A clip of
        // length 0 never enters, so it cannot spin here.
        while (written < frames && v.frame < length) {
            const std::size_t n = std::min(frames - written, length - v.frame);
            const float* src = s.data() + v.frame * channels;
            float* dst = out + written * channels;
            for (std::size_t i = 0; i < n * channels; ++i) {
                dst[i] += src[i] * v.volume;
            }
            written += n;
            v.frame += n;
            if (v.frame >= length && v.loop) {
                v.frame = 0;
            }
        }
    }
    // Looping voices stay until stop() removes them.
    std::erase_if(voices_, [channels](const Voice& v) {
        return !v.loop && v.frame >= v.clip->samples.size() / channels;
    });
    // Clamped after the whole sum, so voices that cancel out are not cut early: 0.8 + 0.8 - 0.9
    // stays 0.7, while 0.8 + 0.8 becomes 1.
    for (std::size_t i = 0; i < frames * channels; ++i) {
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
}

} // namespace gloop
