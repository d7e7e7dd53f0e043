// Colliders, ray tests, pointer callbacks on colliders and trigger entries.
#pragma once

namespace gloop {

class Engine;

class Physics {
public:
    explicit Physics(Engine& engine) : engine_(engine) {}

    // Press, drag step and release on colliders, from this frame's pointer state.
    void pointer_phase();
    // Trigger entries, after everything that moves objects in this frame.
    void trigger_phase();
    // The scene is being replaced: forget what refers to its objects.
    void on_scene_unloaded();

private:
    Engine& engine_;
};

} // namespace gloop
