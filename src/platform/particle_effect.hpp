// A particle effect: bursts and streams of small pictures. play() starts it (a burst emits at
// once; a stream keeps emitting for its duration), stop() stops emitting.
#pragma once

#include "platform/component.hpp"
#include "platform/math.hpp"

namespace gloop {

class ParticleEffect : public Component {
public:
    static constexpr std::string_view kTypeName = "ParticleEffect";
    static void describe(TypeBuilder<ParticleEffect>& t);

    PictureRef picture;
    int burst = 20;             // particles emitted at once when played
    float rate = 0;             // particles per second while playing (streams)
    float duration = 1;         // seconds a stream emits
    bool loop = false;          // a stream that never stops by itself
    float lifetime = 1;         // seconds a particle lives
    float speed = 3;            // world units per second at emission
    float spread = 360;         // degrees of the emission cone, centred on `direction`
    float direction = 90;       // degrees, 0 = +x, 90 = up
    float gravity = 0;          // world units per second squared, downwards
    float start_size = 0.3f;    // world units
    float end_size = 0.1f;
    Color start_color{1, 1, 1, 1};
    Color end_color{1, 1, 1, 0};
    int order = 60;             // sorting order of the particles
    bool play_on_awake = false;

    void play();
    void stop();
    bool playing() const { return playing_; }

    void awake() override;

protected:
    bool playing_ = false;
};

} // namespace gloop
