#include "scenes/scene1.hpp"

#include "input/tapped.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
#include "shell/game_manager.hpp"
#include "zones/belt_collider.hpp"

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
    t.ref("Belt", &scene1::Belt, "BeltCollider");
    t.op<&scene1::OKButton>("OKButton");
}

void scene1::start() {
    screen_setup(*this);
    start_routine(play());
}

Routine scene1::play() {
    // A replay arrives here with whatever the last play-through left.
    GameManager::Instance(engine()).PickCounter = 0;
    Next = true;
    disable_control(get(OkBtn));
    if (GameObject* popup = get(PopUp)) {
        popup->set_active(true);
    }
    // The Next button is live from the start, but waits off-screen until NextCome brings it in,
    // so the scene cannot be skipped.
    enable_control(get(NextBtn));
    start_routine(greet());

    // The belt counts each item just after it has taken it, so the count is read in the next
    // frame, as a frame update would see it; the end comes at exactly 23.
    while (GameManager::Instance(engine()).PickCounter != kItemsToPick) {
        GameObject* zone = get(Belt);
        auto* belt = zone ? zone->get<BeltCollider>() : nullptr;
        if (!belt) {
            log("scene1: the belt zone (Belt) is gone; the picking cannot end");
            co_return;
        }
        co_await taken(*belt);
        co_await next_frame();
    }
    Next = false;
    GameManager::Instance(engine()).PickCounter = 0;
    next_come_after(*this, kCheerPause);
}

Routine scene1::greet() {
    GameObject* popup = get(PopUp);
    if (!popup) {
        log("scene1: the greeting pop-up (PopUp) is not set");
        co_return;
    }
    co_await tween::scale(*popup, {1, 1, 1}, kPopUpGrowSeconds);
    enable_control(get(OkBtn));
    // The OK control stays enabled while the pop-up shows (it goes with it): each tap that
    // reaches OKButton starts its own shrink. This wait lasts as long as the scene.
    for (;;) {
        co_await tapped(OkBtn);
        start_routine(put_away_popup());
    }
}

Routine scene1::put_away_popup() {
    GameObject* popup = get(PopUp);
    if (!popup) {
        co_return;
    }
    co_await tween::scale(*popup, {0, 0, 0}, kPopUpShrinkSeconds).delay(kPopUpShrinkDelay);
    if (GameObject* p = get(PopUp)) {
        p->set_active(false);
    }
    play_sound(get(ButtonSound5));
    play_particles(get(ShineP1));
}

GLOOP_REGISTER_COMPONENT(scene1)

} // namespace gloop
