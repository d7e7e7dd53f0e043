/*
 * Keeps one music object per engine session: awake() either claims the session's slot or destroys
 * its own object, and Instance() reads that slot.
 */
#include "shell/bg_sound_controller.hpp"

#include "platform/media/audio_source.hpp"
#include "platform/world/engine.hpp"

namespace gloop {

void BgSoundController::describe(TypeBuilder<BgSoundController>&) {}

BgSoundController* BgSoundController::Instance(Engine& engine) {
    Component* kept = engine.get(engine.session<Kept>().instance);
    return kept && !kept->is_destroyed() ? static_cast<BgSoundController*>(kept) : nullptr;
}

void BgSoundController::awake() {
    Kept& kept = engine().session<Kept>();
    Component* other = engine().get(kept.instance);
    if (other && other != this && !other->is_destroyed()) {
        // Leaving before the lines below keeps the slot with the first keeper, and this doomed
        // object is never marked to outlive a load.
        engine().destroy(object());
        return;
    }
    kept.instance = id();
    // What the keeper carries is the background music: the player's music volume applies to it.
    if (auto* source = get<AudioSource>()) {
        source->music = true;
    }
    engine().keep_across_loads(object());
}

GLOOP_REGISTER_COMPONENT(BgSoundController)

} // namespace gloop
