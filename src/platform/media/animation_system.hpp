// Advances what plays by itself each frame: keyframed animations, sprite animator clips and
// particle effects. Runs in the animation phase, after tweens and before trigger tests.
#pragma once

namespace gloop {

class Engine;

void step_animations(Engine& engine, double game_dt);
// Plugs step_animations into the engine's animation phase, once; each animated component calls
// it as it wakes, so the phase runs from the first of them on.
void run_animations_in(Engine& engine);

} // namespace gloop
