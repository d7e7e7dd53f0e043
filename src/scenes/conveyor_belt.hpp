// The conveyor belt of the later scenes: the object "Belt", whose sprite animation is the moving
// tread, and the controller's `Wheels`, each spinning by a looping keyed rotation that the scene
// file gives it (LoopRotate). Running the belt plays the tread and resumes the wheels; stopping it
// freezes both where they are.
#pragma once

#include "platform/core/handle.hpp"

#include <vector>

namespace gloop {

class Component;
class GameObject;

// Plays the tread's default clip; the wheels are left as they are.
void play_belt(GameObject* belt);
void run_belt(const Component& controller, GameObject* belt, const std::vector<ObjectRef>& wheels);
void stop_belt(const Component& controller, GameObject* belt, const std::vector<ObjectRef>& wheels);

} // namespace gloop
