// An audio source: plays sound clips at its object. play() restarts its own clip (a looping one
// keeps going until stop()); play_one_shot() adds a sound without cutting the others. Every sound
// is played at its volume times the player's volume for its kind (music or sound), kept in the
// preferences, so a parent's choice holds across scenes and runs.
#pragma once

#include "platform/core/voice_rules.hpp"
#include "platform/world/component.hpp"

#include <cstdint>
#include <string_view>

namespace gloop {

class Engine;

// The player's volumes, in percent (0 to 100; missing or out of range: 100).
inline constexpr std::string_view kMusicVolumeKey = "MusicVolume";
inline constexpr std::string_view kSoundVolumeKey = "SoundVolume";
int volume_percent(Engine& engine, std::string_view key);
void set_volume_percent(Engine& engine, std::string_view key, int percent);

class AudioSource : public Component {
public:
    static constexpr std::string_view kTypeName = "AudioSource";
    static void describe(TypeBuilder<AudioSource>& t);

    SoundRef clip;
    float volume = 1; // 0..1
    bool loop = false;
    bool play_on_awake = false;
    bool music = false; // which of the player's two volumes applies

    // `priority`: Fanfare for the scene's end sound, which a crowded mix never drops (music
    // sources are Music whatever is asked).
    void play(SoundPriority priority = SoundPriority::Effect);
    void stop();
    void play_one_shot(const SoundRef& clip, float volume = 1);
    bool playing() const { return voice_ != 0; }
    // The player's volume changed: a playing clip starts again at the new level (the backend
    // cannot change a voice it has started).
    void volume_changed();

    void awake() override;
    void on_disable() override;

private:
    float gain() const;
    SoundStart start_as(SoundPriority priority) const;
    std::uint64_t voice_ = 0; // the backend voice of play(), 0 = none
};

} // namespace gloop
