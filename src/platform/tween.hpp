// The two tween facilities: chainable tweens and keyed-argument tweens.
#pragma once

namespace gloop {

class Engine;

class Tweens {
public:
    explicit Tweens(Engine& engine) : engine_(engine) {}

    // Advances every tween by this frame's game time and runs the completions that are due.
    void step(double game_dt);
    // The scene is being replaced: drop the tweens of the objects that go with it.
    void on_scene_unloaded();

private:
    Engine& engine_;
};

} // namespace gloop
