/*
 * Plays named WAV clips as voices on one SDL audio device. A play request looks for the clip among
 * the playing voices, then in the loader, then on disk, and starts a voice that the device
 * callback mixes into SDL's buffer. Until open succeeds, device_ is 0 and the voice calls do
 * nothing, though the pause flag and announced names are still recorded. The mixer is shared with
 * the audio thread, so calls on it from outside the callback hold the device lock.
 */
#include "platform/backend/sdl/sdl_mixer.hpp"

#include <chrono>
#include <utility>

namespace gloop {

namespace {

// A short buffer keeps a tap's sound close to the tap.
constexpr Uint16 kBufferFrames = 1024;
constexpr int kPreferredRate = 48000;

// Holds the device lock for one scope.
class DeviceLock {
public:
    // Waits for a running callback to finish and keeps the next one out, so a scope held too long
    // makes the sound drop out.
    explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) {
        SDL_LockAudioDevice(device_);
    }
    ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

// The steady clock never jumps back when the system time is set; its epoch is arbitrary, so only
// differences between two readings mean anything.
double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

SdlMixer::SdlMixer(std::filesystem::path sounds, Log log, SoundLoader::Decode decode)
    : sounds_(std::move(sounds)), log_(std::move(log)), decode_(std::move(decode)) {}

SdlMixer::~SdlMixer() {
    loader_.reset(); // the worker decodes for this device's format: stopped first
    // Closing the device ends the callbacks, which use mixer_; the mixer itself is destroyed only
    // afterwards, with the other members.
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
    // Tracked apart from device_, since the subsystem can be up when opening the device failed.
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
    // Rate and channel count may differ from the request, the sample format may not, so the
    // callback can write floats. If the device grants 44100 Hz, spec_ holds 44100 and both mixer
    // and decoder follow it.
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &want, &spec_,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) {
        log_(std::string("no audio device: ") + SDL_GetError() + "; sounds are silent");
        return false;
    }
    mixer_ =
        std::make_unique<VoiceMixer>(MixFormat{static_cast<double>(spec_.freq), spec_.channels});
    loader_ = std::make_unique<SoundLoader>(
        decode_ ? decode_ : [this](const std::string& name) { return decode_wav(name); });
    // SDL opens a device paused, so no callback has run before mixer_ exists. A pause set before
    // open takes effect here.
    SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
    return true;
}

// Runs on the loader's worker. SDL's WAV reader and converter keep no state between calls.
std::variant<std::vector<float>, std::string> SdlMixer::decode_wav(const std::string& name) const {
    const std::string path = (sounds_ / (name + ".wav")).string();
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &data, &length)) {
        return "cannot be read from " + path + ": " + SDL_GetError();
    }
    // Converted through an audio stream, so that the clip's buffer is allocated once at its
    // exact size rather than at the converter's worst case.
    SDL_AudioStream* stream = SDL_NewAudioStream(spec.format, spec.channels, spec.freq,
                                                 spec_.format, spec_.channels, spec_.freq);
    if (!stream) {
        SDL_FreeWAV(data);
        return "(" + path + ") cannot be converted: " + SDL_GetError();
    }
    // The flush releases the tail the converter holds back while waiting for more input; without
    // it the clip's end would be missing.
    const bool put = SDL_AudioStreamPut(stream, data, static_cast<int>(length)) == 0 &&
                     SDL_AudioStreamFlush(stream) == 0;
    SDL_FreeWAV(data);
    std::vector<float> samples;
    if (put) {
        // The stream counts bytes: one second of stereo at 48000 Hz is 384000 bytes, so 96000
        // floats.
        samples.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)) / sizeof(float));
    }
    const int got = put ? SDL_AudioStreamGet(stream, samples.data(),
                                             static_cast<int>(samples.size() * sizeof(float)))
                        : -1;
    SDL_FreeAudioStream(stream);
    if (got < 0) {
        return "(" + path + ") cannot be converted: " + SDL_GetError();
    }
    samples.resize(static_cast<std::size_t>(got) / sizeof(float));
    return samples;
}

std::uint64_t SdlMixer::play(const std::string& name, float volume, bool loop,
                             const SoundStart& how) {
    if (device_ == 0) {
        return 0;
    }
    if (!announced_.contains(name)) {
        unannounced_.insert(name);
    }
    std::shared_ptr<const DecodedClip> clip;
    {
        // Locked for the lookup alone: the file check and loader calls below must not hold up the
        // audio thread. The shared pointer keeps the clip alive between the two locks.
        DeviceLock lock(device_);
        clip = mixer_->playing_clip(name);
    }
    if (!clip) {
        clip = loader_->find(name);
    }
    if (!clip) {
        std::error_code error;
        // Checked again at each play, so a file added later is found; only the message is limited
        // to once per name.
        if (!std::filesystem::is_regular_file(sounds_ / (name + ".wav"), error)) {
            if (missing_.insert(name).second) {
                log_("sound \"" + name + "\" cannot be read from " +
                     (sounds_ / (name + ".wav")).string() + ": no such file");
            }
            return 0;
        }
        clip = loader_->get(name); // decoded on the worker if not yet: the voice waits for it
    }
    DeviceLock lock(device_);
    return mixer_->start(std::move(clip), volume, loop, how, seconds_now());
}

void SdlMixer::stop(std::uint64_t voice) {
    if (device_ == 0 || voice == 0) {
        return;
    }
    DeviceLock lock(device_);
    mixer_->stop(voice);
}

void SdlMixer::set_volume(std::uint64_t voice, float volume) {
    if (device_ == 0 || voice == 0) {
        return;
    }
    DeviceLock lock(device_);
    mixer_->set_volume(voice, volume);
}

void SdlMixer::set_paused(bool paused) {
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
    return mixer_->live();
}

void SdlMixer::update() {
    if (device_ == 0) {
        return;
    }
    for (const std::string& failure : loader_->take_failures()) {
        log_("sound " + failure);
    }
    DeviceLock lock(device_);
    mixer_->reap();
}

void SdlMixer::keep_only(const Names& keep) {
    // Replaces the announced names, where prefetch adds to them: after keep_only {a} and prefetch
    // {b}, playing b is not recorded as unannounced, but after a further keep_only {c} it is.
    announced_ = keep;
    if (loader_) {
        loader_->keep_only(keep);
    }
}

void SdlMixer::prefetch(const Names& ahead) {
    announced_.insert(ahead.begin(), ahead.end());
    if (loader_) {
        loader_->prefetch(ahead);
    }
}

SdlMixer::Names SdlMixer::take_unannounced() {
    return std::exchange(unannounced_, {});
}

std::size_t SdlMixer::clips_held() const {
    return loader_ ? loader_->held() : 0;
}

void SDLCALL SdlMixer::callback(void* self, Uint8* stream, int bytes) {
    auto* mixer = static_cast<SdlMixer*>(self);
    // A frame is one sample per channel: 8192 bytes in stereo are 2048 floats, or 1024 frames.
    const auto channels = static_cast<std::size_t>(mixer->spec_.channels);
    // SDL holds the device lock around the callback.
    mixer->mixer_->mix(reinterpret_cast<float*>(stream),
                       static_cast<std::size_t>(bytes) / sizeof(float) / channels);
}

} // namespace gloop
