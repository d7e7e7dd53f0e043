#include "shell/bg_sound_controller.hpp"

#include "platform/engine.hpp"

namespace gloop {

BgSoundController* BgSoundController::instance = nullptr;

void BgSoundController::describe(TypeBuilder<BgSoundController>&) {}

BgSoundController::~BgSoundController() {
    // An engine frees its objects without on_destroy when it is torn down.
    if (instance == this) {
        instance = nullptr;
    }
}

void BgSoundController::awake() {
    if (instance != nullptr && instance != this) {
        engine().destroy(object());
        return;
    }
    instance = this;
    engine().keep_across_loads(object());
}

void BgSoundController::on_destroy() {
    if (instance == this) {
        instance = nullptr;
    }
}

GLOOP_REGISTER_COMPONENT(BgSoundController)

} // namespace gloop
