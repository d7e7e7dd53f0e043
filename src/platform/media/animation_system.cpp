/*
 * Steps the self-playing components through one callback in the engine's animation phase, which
 * waking components and the first request for the particle count both plug in.
 */
#include "platform/media/animation_system.hpp"

#include "platform/media/animation.hpp"
#include "platform/media/particle_effect.hpp"
#include "platform/media/sprite_animator.hpp"
#include "platform/world/engine.hpp"

namespace gloop {

namespace {
// None of the advances below adds or removes components, so the lists stay put while walked.
template <class C> void advance_all(Engine& engine, double dt) {
    for (Component* c : engine.components_of(type_of<C>())) {
        // A disabled or inactive component gets no call at all, not a step of zero.
        if (c->is_active_and_enabled()) {
            static_cast<C*>(c)->advance(dt);
        }
    }
}
} // namespace

void step_animations(Engine& engine, double game_dt) {
    advance_all<Animation>(engine, game_dt);
    advance_all<SpriteAnimator>(engine, game_dt);
    advance_all<ParticleEffect>(engine, game_dt);
}

ParticleBudget& particle_budget(Engine& engine) {
    if (auto* made = engine.find_subsystem<ParticleBudget>(Subsystem::Animations)) {
        return *made;
    }
    run_animations_in(engine);
    return engine.make_subsystem<ParticleBudget>(Subsystem::Animations);
}

void run_animations_in(Engine& engine) {
    // Repeat calls change nothing, since a second one finds the phase already taken.
    if (!engine.runs_in_phase(Phase::Animations, Subsystem::Animations)) {
        // The delta is read when the phase runs, so each frame steps by its own time.
        engine.set_phase(Phase::Animations, Subsystem::Animations,
                         [&engine] { step_animations(engine, engine.clock().delta); });
    }
}

} // namespace gloop
