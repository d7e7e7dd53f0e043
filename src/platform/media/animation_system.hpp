// Advances what plays by itself each frame: keyframed animations, sprite animator clips and
// particle effects. Runs in the animation phase, after tweens and before trigger tests.
#pragma once

#include <cstddef>

namespace gloop {

class Engine;

// The particles of every effect of the engine's scene, held to one budget (kMaxSceneParticles):
// each effect counts what it makes and retires here.
struct ParticleBudget {
    explicit ParticleBudget(Engine&) {}
    std::size_t live = 0;
    bool told = false; // the log has said once that the budget was reached
};

void step_animations(Engine& engine, double game_dt);
// Plugs step_animations into the engine's animation phase, once; each animated component calls
// it as it wakes, so the phase runs from the first of them on.
void run_animations_in(Engine& engine);
// The engine's particle count; made (with the animation phase) on first use.
ParticleBudget& particle_budget(Engine& engine);

} // namespace gloop
