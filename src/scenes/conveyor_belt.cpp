/*
 * Switches a belt's tread animation and its wheels' keyed tweens on and off together, skipping
 * whichever object or animator is absent.
 */
#include "scenes/conveyor_belt.hpp"

#include "platform/media/sprite_animator.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/component.hpp"
#include "platform/world/engine.hpp"

namespace gloop {

namespace {
// A null belt gives null silently, while a missing animator is logged on every call; callers need
// only test the result.
SpriteAnimator* tread_of(GameObject* belt) {
    if (!belt) {
        return nullptr;
    }
    auto* tread = belt->get<SpriteAnimator>();
    if (!tread) {
        belt->engine().log("scene object \"" + belt->name() + "\" has no SpriteAnimator");
    }
    return tread;
}
} // namespace

void play_belt(GameObject* belt) {
    if (SpriteAnimator* tread = tread_of(belt)) {
        tread->play();
    }
}

void run_belt(const Component& controller, GameObject* belt, const std::vector<ObjectRef>& wheels) {
    play_belt(belt);
    // Runs even when the belt is null; a reference that resolves to null is skipped.
    for (ObjectRef ref : wheels) {
        if (GameObject* wheel = controller.get(ref)) {
            keyed::resume(*wheel);
        }
    }
}

void stop_belt(const Component& controller, GameObject* belt,
               const std::vector<ObjectRef>& wheels) {
    if (SpriteAnimator* tread = tread_of(belt)) {
        tread->stop();
    }
    for (ObjectRef ref : wheels) {
        if (GameObject* wheel = controller.get(ref)) {
            // Paused rather than ended, so run_belt can resume the same tween.
            keyed::pause(*wheel);
        }
    }
}

} // namespace gloop
