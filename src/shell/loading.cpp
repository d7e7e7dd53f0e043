#include "shell/loading.hpp"

#include "platform/media/sprite.hpp"
#include "platform/world/engine.hpp"
#include "shell/game_manager.hpp"
#include "shell/scene_common.hpp"

#include <utility>

namespace gloop {

namespace {
// Fraction of the bar's width added per second of game time.
constexpr float kGrowthPerSecond = 0.15f;
// Seconds of game time before the bar starts.
constexpr double kWait = 1.0;
} // namespace

void loading::describe(TypeBuilder<loading>& t) {
    t.op<&loading::MaskMove>("MaskMove");
}

void loading::start() {
    screen_setup(*this);
    isOk = false;
    invoke<&loading::MaskMove>(kWait);
}

void loading::MaskMove() {
    isOk = true;
}

void loading::update() {
    if (!isOk) {
        return;
    }
    GameObject* bar = find("bar");
    Sprite* sprite = bar ? bar->get<Sprite>() : nullptr;
    if (!sprite) {
        // A broken scene: say it once rather than every frame.
        if (bar) {
            log("loading: the object \"bar\" has no Sprite");
        }
        isOk = false;
        return;
    }
    const float w = sprite->clip.w;
    if (w <= 1) {
        sprite->clip = {0, 0, w + kGrowthPerSecond * static_cast<float>(engine().clock().delta), 1};
    } else {
        isOk = false;
        // Going on with stored progress leads to that scene; a new round to the first.
        GameManager& session = GameManager::Instance(engine());
        if (session.GoOnScene.empty()) {
            engine().load_next();
        } else {
            const std::string scene = std::exchange(session.GoOnScene, {});
            engine().load_scene(scene);
        }
    }
}

GLOOP_REGISTER_COMPONENT(loading)

} // namespace gloop
