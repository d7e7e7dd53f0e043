/*
 * Turns a component's clip and settings into backend voices, at a level worked out from the
 * preferences when the sound starts. play() keeps its voice number, and through it stop() and
 * volume_changed() reach the running sound. A one-shot's number is not kept, so neither of them
 * touches it.
 */
#include "platform/media/audio_source.hpp"

#include "platform/world/engine.hpp"

#include <algorithm>

namespace gloop {

int volume_percent(Engine& engine, std::string_view key) {
    const std::optional<int> stored = engine.prefs().get_int(key);
    // A stored 0 stays silent, while an out-of-range 250 or -5 reads as 100 and is not clamped.
    return stored && *stored >= 0 && *stored <= 100 ? *stored : 100;
}

void set_volume_percent(Engine& engine, std::string_view key, int percent) {
    engine.prefs().set_int(key, std::clamp(percent, 0, 100));
}

float AudioSource::gain() const {
    return static_cast<float>(volume_percent(engine(), music ? kMusicVolumeKey : kSoundVolumeKey)) /
           100.0f;
}

SoundStart AudioSource::start_as(SoundPriority priority) const {
    const ObjectId id = object().id();
    // Generation 2, index 5 gives 0x200000005. The cast comes first so that the shift has 64 bits
    // to work in.
    return {.source = (static_cast<std::uint64_t>(id.generation) << 32) | id.index,
            .priority = music ? SoundPriority::Music : priority};
}

void AudioSource::volume_changed() {
    // The music goes on where it is, only louder or softer.
    if (playing()) {
        engine().backend().set_sound_volume(voice_, volume * gain());
    }
}

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip);
    t.field("volume", &AudioSource::volume, {0, 1});
    t.field("loop", &AudioSource::loop);
    t.field("playOnAwake", &AudioSource::play_on_awake);
    t.field("music", &AudioSource::music);
}

void AudioSource::awake() {
    if (play_on_awake) {
        play();
    }
}

void AudioSource::on_disable() {
    stop();
}

void AudioSource::play(SoundPriority priority) {
    // Must come before voice_ is overwritten, or the old sound could no longer be stopped. With a
    // null clip, play() therefore only stops.
    stop();
    engine().trace_event("sound", {{"object", object().name()}, {"clip", clip.name}});
    if (!clip.is_null()) {
        voice_ =
            engine().backend().play_sound(clip.name, volume * gain(), loop, start_as(priority));
    }
}

void AudioSource::stop() {
    if (voice_ != 0) {
        engine().backend().stop_sound(voice_);
        // Cleared so that playing() turns false and a second stop() does nothing.
        voice_ = 0;
    }
}

void AudioSource::play_one_shot(const SoundRef& one_shot, float one_shot_volume) {
    if (one_shot.is_null()) {
        return;
    }
    engine().trace_event(
        "sound", {{"object", object().name()}, {"clip", one_shot.name}, {"one_shot", true}});
    engine().backend().play_sound(one_shot.name, one_shot_volume * volume * gain(), false,
                                  start_as(SoundPriority::Effect));
}

GLOOP_REGISTER_COMPONENT(AudioSource)

} // namespace gloop
