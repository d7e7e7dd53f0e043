// A particle effect: bursts and streams of small pictures. play() starts it (a burst emits at
// once; a stream keeps emitting for its duration, or for ever when it loops), stop() stops
// emitting and lets the live particles finish. Particles are emitted at the object's world
// position and then live in world space on their own: moving the emitter does not drag them.
// They advance on game time in the animation phase of the frame.
#pragma once

#include "platform/core/math.hpp"
#include "platform/world/component.hpp"

#include <cstdint>
#include <vector>

namespace gloop {

// One live particle, as the renderer draws it: the effect's picture centred at `position`.
struct Particle {
    Vec3 position;   // world units
    float size;      // world units, the picture's larger side
    float rotation;  // degrees about z
    Color color;     // tint
    float width = 1; // 0..1 of the picture's width that faces the camera: a fluttering piece
                     // turns edge-on and back
};

// The most particles one effect keeps alive; a burst or stream beyond it is cut short.
inline constexpr int kMaxParticlesPerEffect = 10000;

class ParticleEffect : public Component {
public:
    static constexpr std::string_view kTypeName = "ParticleEffect";
    static void describe(TypeBuilder<ParticleEffect>& t);

    PictureRef picture;
    int burst = 20;            // particles emitted at once when played
    float rate = 0;            // particles per second while playing (streams)
    float duration = 1;        // seconds a stream emits
    bool loop = false;         // a stream that never stops by itself
    float lifetime = 1;        // seconds a particle lives
    float speed = 3;           // world units per second at emission
    float speed_variation = 0; // 0..1: each particle's speed is speed * (1 - variation * random)
    float spread = 360;        // degrees of the emission cone, centred on `direction`
    float direction = 90;      // degrees, 0 = +x, 90 = up
    float gravity = 0;         // world units per second squared, downwards
    float start_size = 0.3f;   // world units
    float end_size = 0.1f;
    Color start_color{1, 1, 1, 1};
    Color end_color{1, 1, 1, 0};
    float rotation_spread =
        0;          // degrees: each particle starts turned at random within this, about 0
    float spin = 0; // degrees per second: each particle turns at up to this, either way
    // The look of paper confetti: each piece takes one of `colors` (times the start-to-end colour;
    // none: the start-to-end colour alone), turns about its own long axis `flutter` times a
    // second (give or take a third) and sways sideways by up to `wobble` world units,
    // `wobble_rate` times a second. Each piece starts at its own point of the turn and the sway.
    std::vector<Color> colors;
    float flutter = 0;     // turns per second
    float wobble = 0;      // world units
    float wobble_rate = 1; // sways per second
    int order = 60;        // sorting order of the particles
    bool play_on_awake = false;

    void play();
    void stop();
    // Still emitting (a stream within its duration, or a looping one until stopped).
    bool emitting() const { return emitting_; }
    // Emitting, or particles still alive.
    bool playing() const { return emitting_ || !particles_.empty(); }
    // The live particles, in no particular order. Valid until the next animation phase.
    const std::vector<Particle>& particles() const { return particles_; }

    // Ages, moves and retires the particles and emits the stream's share of `dt` game seconds.
    // Called by the animation phase for every enabled effect on an active object.
    void advance(double dt);

    void awake() override;
    void on_disable() override;

private:
    // What the renderer does not need; kept parallel to particles_ (same index).
    struct Motion {
        Vec3 velocity;      // world units per second
        float age;          // seconds
        float lifetime;     // seconds
        float spin;         // degrees per second
        std::uint64_t born; // frame of emission; a particle does not age in its own frame
        Color tint;         // its entry of `colors`, or white
        float flutter;      // turns per second about its long axis
        float phase;        // turns: where in the flutter and the sway it started
        float sway;         // world units it is swayed sideways now
    };
    // The piece's look at `age` seconds: its width, its sideways sway and its colour.
    void dress(Particle& p, Motion& m) const;
    // A draw for the look from the effect's own sequence, 0..1: the engine's random draws stay
    // the scenes' (their cheers, their picks), whatever the effects look like.
    float look_value();

    void emit(float age);
    void reserve_for_play();
    void retire(std::size_t index);

    bool emitting_ = false;
    float emit_time_ = 0;  // seconds the stream has emitted since play()
    float emit_carry_ = 0; // fraction of a particle owed to the next frame
    std::uint64_t played_frame_ = 0;
    std::uint64_t look_state_ = 0; // the look's sequence, seeded from the object's name
    std::vector<Particle> particles_;
    std::vector<Motion> motion_;
};

} // namespace gloop
