// An audio source: plays sound clips at its object. play() restarts its own clip (a looping one
// keeps going until stop()); play_one_shot() adds a sound without cutting the others.
#pragma once

#include "platform/component.hpp"

#include <cstdint>

namespace gloop {

class AudioSource : public Component {
public:
    static constexpr std::string_view kTypeName = "AudioSource";
    static void describe(TypeBuilder<AudioSource>& t);

    SoundRef clip;
    float volume = 1; // 0..1
    bool loop = false;
    bool play_on_awake = false;

    void play();
    void stop();
    void play_one_shot(const SoundRef& clip, float volume = 1);
    bool playing() const { return voice_ != 0; }

    void awake() override;
    void on_disable() override;

private:
    std::uint64_t voice_ = 0; // the backend voice of play(), 0 = none
};

} // namespace gloop
