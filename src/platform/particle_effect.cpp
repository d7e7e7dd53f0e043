/*
 * Publishes the effect's settings under text keys and tracks whether it is playing in one flag,
 * which play() sets, stop() clears and awake() can turn on through play().
 */
#include "platform/particle_effect.hpp"

#include "platform/engine.hpp"

namespace gloop {

// Keys are spelled separately from the members, as with "startSize" for start_size, so renaming a
// member leaves its key alone. The playing_ flag is not published.
void ParticleEffect::describe(TypeBuilder<ParticleEffect>& t) {
    t.field("picture", &ParticleEffect::picture);
    t.field("burst", &ParticleEffect::burst);
    t.field("rate", &ParticleEffect::rate);
    t.field("duration", &ParticleEffect::duration);
    t.field("loop", &ParticleEffect::loop);
    t.field("lifetime", &ParticleEffect::lifetime);
    t.field("speed", &ParticleEffect::speed);
    t.field("spread", &ParticleEffect::spread);
    t.field("direction", &ParticleEffect::direction);
    t.field("gravity", &ParticleEffect::gravity);
    t.field("startSize", &ParticleEffect::start_size);
    t.field("endSize", &ParticleEffect::end_size);
    t.field("startColor", &ParticleEffect::start_color);
    t.field("endColor", &ParticleEffect::end_color);
    t.field("order", &ParticleEffect::order);
    t.field("playOnAwake", &ParticleEffect::play_on_awake);
}

void ParticleEffect::awake() {
    if (play_on_awake) {
        play();
    }
}

// Calling this while already playing leaves the flag true but traces another event.
void ParticleEffect::play() {
    playing_ = true;
    engine().trace_event("particles", {{"object", object().name()}});
}

void ParticleEffect::stop() { playing_ = false; }

GLOOP_REGISTER_COMPONENT(ParticleEffect)

} // namespace gloop
