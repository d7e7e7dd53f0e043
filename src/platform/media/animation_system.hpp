// Advances what plays by itself each frame: keyframed animations, sprite animator clips and
// particle effects. Runs in the animation phase, after tweens and before trigger tests.
#pragma once

namespace gloop {

class Engine;

void step_animations(Engine& engine, double game_dt);

} // namespace gloop
