#include "scenes/scene2.hpp"

#include "effects/left_arrow_effect.hpp"
#include "effects/scale_btn_effect.hpp"
#include "input/drag_scene2.hpp"
#include "input/tapped.hpp"
#include "platform/media/sprite_animator.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"

#include <string>

namespace gloop {

namespace {
constexpr int kBottles = 4;
constexpr int kTubs = 4;
// The camera's stops along x (world units): the bowl corner, then the tubs.
constexpr float kBowlViewX = -6.4f;
constexpr float kTubsViewX = 6.4f;
constexpr float kPanSeconds = 3.0f;
// Seconds of game time before the first pan and between that pan and the first valve.
constexpr double kIntroPause = 1.0;
constexpr double kValvePause = 1.0;
// Each fill and drain runs this long; the second valve only paces the step with it.
constexpr float kWaterSeconds = 3.0f;
// The conveyor's stop for the bottle in play, and where bottles and the belt go when it leaves.
constexpr float kBottleStopX = -11;
constexpr float kBottleInSeconds = 1.25f;
constexpr float kBottleExitLocalX = -20;
constexpr float kBottleExitSeconds = 1.5f;
constexpr float kBeltRestX = -15;
constexpr float kBeltSeconds = 1.0f;
// The lid comes up off the neck, then flies away to the left.
constexpr float kLidLift = 1.5f;
constexpr float kLidLiftSeconds = 0.75f;
constexpr float kLidAwayX = -15;
constexpr float kLidAwaySeconds = 1.0f;
constexpr float kShakeAmount = 0.08f;
constexpr float kShakeSeconds = 1.0f;
// Pouring one bottle, then setting it upright again with a bounce.
constexpr float kPourSeconds = 3.5f;
constexpr float kUprightSeconds = 0.5f;
constexpr float kUprightDelay = 0.5f;
// The mixing rod: down into the bowl, mixing, and back up (world y).
constexpr float kRodDownY = 2;
constexpr float kRodUpY = 5;
constexpr float kRodSeconds = 1.5f;
constexpr double kMixSeconds = 8.0;
// A tub handle turns, then the tub fills.
constexpr float kHandleAngle = 135; // degrees about z
constexpr float kHandleSeconds = 1.0f;
constexpr float kFillSeconds = 2.0f;

constexpr Color kShown{1, 1, 1, 1};
constexpr Color kHidden{1, 1, 1, 0};
// Layers that have been replaced by the mix disappear altogether.
constexpr Color kGone{0, 0, 0, 0};
constexpr Vec3 kFull{1, 1, 1};
constexpr Vec3 kNone{0, 0, 0};

SpriteAnimator* animator_of(GameObject* o) {
    if (!o) {
        return nullptr;
    }
    auto* animator = o->get<SpriteAnimator>();
    if (!animator) {
        o->engine().log("scene object \"" + o->name() + "\" has no SpriteAnimator");
    }
    return animator;
}

} // namespace

void scene2::describe(TypeBuilder<scene2>& t) {
    t.ref("LiverUp", &scene2::LiverUp);
    t.ref("LiverDown", &scene2::LiverDown);
    t.field("counter", &scene2::counter);
    t.field("PourCounter", &scene2::PourCounter);
    describe_controller(t);
    t.ref("MainCamera", &scene2::MainCamera, "Main Camera");
    t.ref("WaterLayer", &scene2::WaterLayer);
    t.ref("WaterSound1", &scene2::WaterSound1);
    t.ref("WaterP", &scene2::WaterP);
    t.ref("Belt", &scene2::Belt, "belt");
    t.ref("MixRod", &scene2::MixRod);
    t.ref("MixLayer", &scene2::MixLayer);
    t.ref("MixLayerFinal", &scene2::MixLayerFinal);
    t.ref("ButtonSound5", &scene2::ButtonSound5);
    t.ref("Arrow1", &scene2::Arrow1);
    t.ref("Arrow3", &scene2::Arrow3);
    t.ref("Arrow4", &scene2::Arrow4);
    t.ref("Arrow5", &scene2::Arrow5);
    t.numbered("Gol", 1, 3);
    for (const char* base : {"Bottle", "ArrowLid", "Lid", "BottleP", "Layer"}) {
        t.numbered(base, 1, kBottles);
    }
    for (const char* base : {"handle", "ArrowHandle", "PourLayer", "BaseLayer"}) {
        t.numbered(base, 1, kTubs);
    }
    t.op<&scene2::ButtonFalse>("ButtonFalse");
    t.op<&scene2::CameraLeft>("CameraLeft");
    t.op<&scene2::AddWater>("AddWater");
    t.op<&scene2::GolButton>("GolButton");
    t.op<&scene2::LidButton>("LidButton");
    t.op<&scene2::BowlLayerScaleUp>("BowlLayerScaleUp");
    t.op<&scene2::LiverUpButton>("LiverUpButton");
    t.op<&scene2::MixtureMix1>("MixtureMix1");
    t.op<&scene2::HandleButton>("HandleButton");
}

void scene2::start() {
    screen_setup(*this);
    ButtonFalse();
    counter = 0;
    PourCounter = 0;
    start_routine(play());
}

void scene2::ButtonFalse() {
    for (int i = 1; i <= 3; ++i) {
        disable_control(find("Gol", i));
    }
    disable_control(get(LiverUp));
    for (int i = 1; i <= kTubs; ++i) {
        disable_control(find("handle", i));
    }
}

void scene2::GolButton(int num) {
    tapped_valve = num;
    valve_tapped.fire();
}

void scene2::LidButton(int /*num*/) {
    lid_tapped.fire();
}

void scene2::HandleButton(int num) {
    tapped_handle = num;
    handle_tapped.fire();
}

// The whole scene, step by step; each step makes its own control live and waits for it.
Routine scene2::play() {
    invoke<&scene2::CameraLeft>(kIntroPause);
    co_await CameraLeft;
    co_await pan_camera(kBowlViewX);
    invoke<&scene2::AddWater>(kValvePause);
    co_await AddWater;

    co_await open_valve(1, Arrow1);
    co_await pour_water();
    for (int k = 1; k <= kBottles; ++k) {
        counter = k;
        co_await bring_bottle(k);
        co_await take_lid(k);
        co_await BowlLayerScaleUp; // the bowl has taken bottle k and tipped it over
        co_await pour(k);
    }
    counter = kBottles + 1;

    co_await open_valve(2, Arrow3);
    // The water is already full: this scale only gives the valve its time before the lever.
    co_await scale_layer(WaterLayer, kFull, kWaterSeconds);
    co_await pull_lever();
    co_await mix();

    co_await open_valve(3, Arrow4);
    co_await scale_layer(MixLayerFinal, kNone, kWaterSeconds); // the drain
    co_await pan_camera(kTubsViewX);
    co_await fill_tubs();
    next_come(*this);
}

// A step of the story that is one tween; an object gone meanwhile makes it no step at all.
Routine scene2::pan_camera(float x) {
    if (GameObject* camera = get(MainCamera)) {
        co_await tween::move_x(*camera, x, kPanSeconds);
    }
}

Routine scene2::scale_layer(ObjectRef layer, Vec3 to, float seconds) {
    if (GameObject* o = get(layer)) {
        co_await tween::scale(*o, to, seconds);
    }
}

Routine scene2::pour_water() {
    play_sound(get(WaterSound1));
    play_particles(get(WaterP));
    co_await scale_layer(WaterLayer, kFull, kWaterSeconds);
    stop_sound(get(WaterSound1));
    stop_particles(get(WaterP));
}

Routine scene2::open_valve(int num, ObjectRef hint) {
    set_color(get(hint), kShown);
    enable_control(find("Gol", num));
    do {
        co_await valve_tapped;
    } while (tapped_valve != num);
    GameObject* wheel = find("Gol", num);
    disable_control(wheel);
    if (wheel) {
        turn_valve(*wheel);
    }
    set_color(get(hint), kHidden);
}

Routine scene2::bring_bottle(int k) {
    GameObject* bottle = find("Bottle", k);
    if (!bottle) {
        co_return;
    }
    // The belt rides along under the bottle, so the conveyor seems to carry it in.
    if (GameObject* belt = get(Belt)) {
        belt->set_parent(bottle, true);
    }
    co_await tween::move_x(*bottle, kBottleStopX, kBottleInSeconds);
    if (GameObject* belt = get(Belt)) {
        belt->set_parent(nullptr, true);
    }
}

// Whatever number the lid's button sends, the lid that comes off is bottle k's: only that one is
// ever live.
Routine scene2::take_lid(int k) {
    enable_control(find("Lid", k));
    if (GameObject* hint = find("ArrowLid", k)) {
        set_color(hint, kShown);
        hint->add<LeftArrowEffect>();
    }
    co_await lid_tapped;
    GameObject* lid = find("Lid", k);
    GameObject* bottle = find("Bottle", k);
    disable_control(lid);
    if (!bottle || !lid) {
        co_return;
    }
    set_color(find("ArrowLid", k), kHidden);
    keyed::shake_position(*bottle, {.x = kShakeAmount, .y = kShakeAmount, .z = 0},
                          {.time = kShakeSeconds});
    co_await tween::local_move_y(*lid, lid->local_position().y + kLidLift, kLidLiftSeconds);
    lid->set_parent(nullptr, true);
    co_await tween::move_x(*lid, kLidAwayX, kLidAwaySeconds);
    bottle->add<ScaleBtnEffect>();
    bottle->add<DragScene2>();
}

// Bottle k is tipped over the bowl: it pours, springs upright with a cheer and leaves on the belt.
Routine scene2::pour(int k) {
    log(" Bowl Layer Scale Up Function for Layer = " + std::to_string(k));
    play_sound(get(WaterSound1));
    play_particles(find("BottleP", k));
    GameObject* layer = find("Layer", k);
    GameObject* bottle = find("Bottle", k);
    GameObject* belt = get(Belt);
    if (!layer || !bottle || !belt) {
        co_return;
    }
    co_await tween::scale(*layer, kFull, kPourSeconds);
    stop_sound(get(WaterSound1));
    stop_particles(find("BottleP", k));
    co_await tween::rotate(*bottle, {0, 0, 0}, kUprightSeconds)
        .ease(Ease::OutElastic)
        .delay(kUprightDelay);
    sound_play(*this);
    particle_play(*this);
    co_await tween::local_move_x(*bottle, kBottleExitLocalX, kBottleExitSeconds);
    co_await tween::move_x(*belt, kBeltRestX, kBeltSeconds);
}

Routine scene2::pull_lever() {
    set_color(get(Arrow5), kShown);
    enable_control(get(LiverUp));
    co_await tapped(LiverUp);
    set_color(get(Arrow5), kHidden);
    GameObject* lever = get(LiverUp);
    disable_control(lever);
    set_color(lever, kHidden);
    if (GameObject* down = get(LiverDown)) {
        down->set_active(true);
    }
}

// The rod goes down into the bowl, the layers become one mix that turns for a while, then the
// finished mix shows and the rod rises.
Routine scene2::mix() {
    GameObject* rod = get(MixRod);
    if (!rod) {
        co_return;
    }
    if (SpriteAnimator* a = animator_of(rod)) {
        a->play("MixRod1");
    }
    co_await tween::move_y(*rod, kRodDownY, kRodSeconds);
    for (int i = 1; i <= kBottles; ++i) {
        set_color(find("Layer", i), kGone);
    }
    set_color(get(WaterLayer), kGone);
    set_color(get(MixLayer), kShown);
    if (SpriteAnimator* a = animator_of(get(MixRod))) {
        a->play("MixRod2");
    }
    if (SpriteAnimator* a = animator_of(get(MixLayer))) {
        a->play();
    }
    invoke<&scene2::MixtureMix1>(kMixSeconds);
    co_await MixtureMix1;

    sound_play(*this);
    particle_play(*this);
    // Back to the rod's resting picture, held still.
    if (SpriteAnimator* a = animator_of(get(MixRod))) {
        a->play("MixRod1");
        a->stop();
    }
    if (SpriteAnimator* a = animator_of(get(MixLayer))) {
        a->stop();
    }
    set_color(get(MixLayer), kGone);
    set_color(get(MixLayerFinal), kShown);
    rod = get(MixRod);
    if (!rod) {
        co_return;
    }
    co_await tween::move_y(*rod, kRodUpY, kRodSeconds);
}

Routine scene2::fill_tubs() {
    for (int i = 1; i <= kTubs; ++i) {
        start_routine(fill_tub(i));
    }
    while (PourCounter < kTubs) {
        co_await tub_filled;
        PourCounter += 1;
    }
    PourCounter = 0;
}

Routine scene2::fill_tub(int num) {
    set_color(find("ArrowHandle", num), kShown);
    enable_control(find("handle", num));
    do {
        co_await handle_tapped;
    } while (tapped_handle != num);
    GameObject* handle = find("handle", num);
    disable_control(handle);
    GameObject* base = find("BaseLayer", num);
    if (!handle || !base) {
        co_return;
    }
    co_await tween::rotate(*handle, {0, 0, kHandleAngle}, kHandleSeconds);
    set_color(find("PourLayer", num), kShown);
    set_color(find("ArrowHandle", num), kHidden);
    co_await tween::scale(*base, kFull, kFillSeconds);
    play_sound(get(ButtonSound5));
    set_color(find("PourLayer", num), kHidden);
    tub_filled.fire();
}

GLOOP_REGISTER_COMPONENT(scene2)

} // namespace gloop
