#include "scenes/scene1.hpp"

#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
#include "shell/game_manager.hpp"

namespace gloop {

namespace {
// Items the belt must take before the scene is done.
constexpr int kItemsToPick = 23;
// Seconds of game time between the last item being seen on the belt and the Next button's entrance.
constexpr double kCheerPause = 1.5;
constexpr float kPopUpGrowSeconds = 1.0f;
constexpr float kPopUpShrinkSeconds = 1.0f;
constexpr float kPopUpShrinkDelay = 0.15f;
} // namespace

void scene1::describe(TypeBuilder<scene1>& t) {
    t.ref("PopUp", &scene1::PopUp);
    t.ref("OkBtn", &scene1::OkBtn);
    t.field("Next", &scene1::Next);
    describe_controller(t);
    t.ref("ButtonSound5", &scene1::ButtonSound5);
    t.ref("ShineP1", &scene1::ShineP1);
    t.op<&scene1::OKButton>("OKButton");
}

void scene1::start() {
    screen_setup(*this);
    // A replay arrives here with whatever the last play-through left.
    GameManager::Instance(engine()).PickCounter = 0;
    Next = true;
    disable_control(engine().get(OkBtn));
    GameObject* popup = engine().get(PopUp);
    if (popup) {
        popup->set_active(true);
    }
    // The Next button is live from the start, but waits off-screen until NextCome brings it in,
    // so the scene cannot be skipped.
    enable_control(engine().get(NextBtn));
    if (popup) {
        tween::scale(*popup, {1, 1, 1}, kPopUpGrowSeconds).on_complete(*this, [this] {
            enable_control(engine().get(OkBtn));
        });
    } else {
        log("scene1: the greeting pop-up (PopUp) is not set");
    }
}

void scene1::OKButton() {
    GameObject* popup = engine().get(PopUp);
    if (!popup) {
        return;
    }
    // The OK control stays enabled: each tap that gets here starts its own shrink.
    tween::scale(*popup, {0, 0, 0}, kPopUpShrinkSeconds)
        .delay(kPopUpShrinkDelay)
        .on_complete(*this, [this] {
            if (GameObject* p = engine().get(PopUp)) {
                p->set_active(false);
            }
            play_sound(get(ButtonSound5));
            play_particles(get(ShineP1));
        });
}

void scene1::update() {
    GameManager& gm = GameManager::Instance(engine());
    if (gm.PickCounter == kItemsToPick && Next) {
        Next = false;
        gm.PickCounter = 0;
        next_come_after(*this, kCheerPause);
    }
}

GLOOP_REGISTER_COMPONENT(scene1)

} // namespace gloop
