#include "scenes/scene2.hpp"

#include "effects/left_arrow_effect.hpp"
#include "effects/scale_btn_effect.hpp"
#include "input/drag_scene2.hpp"
#include "platform/audio_source.hpp"
#include "platform/engine.hpp"
#include "platform/particle_effect.hpp"
#include "platform/sprite.hpp"
#include "platform/sprite_animator.hpp"
#include "platform/tween.hpp"
#include "shell/scene_common.hpp"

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
// The valve wheels spin several turns while the valve opens.
constexpr float kValveAngle = -1600; // degrees about z
constexpr float kValveSeconds = 2.0f;
constexpr float kValveDelay = 0.1f;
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

std::string numbered(std::string_view base, int n) {
    return std::string(base) + std::to_string(n);
}

void stop_sound(Component& from, const std::string& name) {
    if (GameObject* o = from.find(name)) {
        if (auto* source = o->get<AudioSource>()) {
            source->stop();
        }
    }
}

void stop_particles(Component& from, const std::string& name) {
    if (GameObject* o = from.find(name)) {
        if (auto* effect = o->get<ParticleEffect>()) {
            effect->stop();
        }
    }
}

SpriteAnimator* animator_of(Component& from, const std::string& name) {
    GameObject* o = from.find(name);
    if (!o) {
        return nullptr;
    }
    auto* animator = o->get<SpriteAnimator>();
    if (!animator) {
        from.log("scene object \"" + name + "\" has no SpriteAnimator");
    }
    return animator;
}
} // namespace

void scene2::describe(TypeBuilder<scene2>& t) {
    t.field("LiverUp", &scene2::LiverUp);
    t.field("LiverDown", &scene2::LiverDown);
    t.field("NextBtn", &scene2::NextBtn);
    t.field("counter", &scene2::counter);
    t.field("PourCounter", &scene2::PourCounter);
    t.op<&scene2::ButtonFalse>("ButtonFalse");
    t.op<&scene2::CameraLeft>("CameraLeft");
    t.op<&scene2::AddWater>("AddWater");
    t.op<&scene2::GolButton>("GolButton");
    t.op<&scene2::BottlesIn>("BottlesIn");
    t.op<&scene2::LidButton>("LidButton");
    t.op<&scene2::BowlLayerScaleUp>("BowlLayerScaleUp");
    t.op<&scene2::LiverUpButton>("LiverUpButton");
    t.op<&scene2::MixtureMix>("MixtureMix");
    t.op<&scene2::MixtureMix1>("MixtureMix1");
    t.op<&scene2::CameraMove>("CameraMove");
    t.op<&scene2::HandleButton>("HandleButton");
    t.op<&scene2::SoundPlay>("SoundPlay");
    t.op<&scene2::ParticlePlay>("ParticlePlay");
    t.op<&scene2::NextCome>("NextCome");
    t.op<&scene2::NextButton>("NextButton");
}

void scene2::start() {
    screen_setup(*this);
    ButtonFalse();
    counter = 0;
    PourCounter = 0;
    invoke("CameraLeft", kIntroPause);
}

void scene2::update() {
    orientation_lock(*this);
}

void scene2::ButtonFalse() {
    for (int i = 1; i <= 3; ++i) {
        disable_control(find(numbered("Gol", i)));
    }
    disable_control(find("LiverUp"));
    for (int i = 1; i <= kTubs; ++i) {
        disable_control(find(numbered("handle", i)));
    }
}

void scene2::CameraLeft() {
    GameObject* camera = find("Main Camera");
    if (!camera) {
        return;
    }
    tween::move_x(*camera, kBowlViewX, kPanSeconds).on_complete(*this, [this] {
        invoke("AddWater", kValvePause);
    });
}

void scene2::AddWater() {
    set_color(find("Arrow1"), kShown);
    enable_control(find("Gol1"));
}

void scene2::turn_valve(GameObject& wheel) {
    keyed::rotate_to(wheel, {.z = kValveAngle},
                     {.time = kValveSeconds,
                      .delay = kValveDelay,
                      .ease = Ease::Linear,
                      .loop = LoopType::None});
}

void scene2::GolButton(int num) {
    GameObject* wheel = find(numbered("Gol", num));
    disable_control(wheel);
    switch (num) {
    case 1: {
        if (wheel) {
            turn_valve(*wheel);
        }
        set_color(find("Arrow1"), kHidden);
        play_sound(*this, "WaterSound1");
        play_particles(*this, "WaterP");
        GameObject* water = find("WaterLayer");
        if (!water) {
            return;
        }
        tween::scale(*water, {1, 1, 1}, kWaterSeconds).on_complete(*this, [this] {
            stop_sound(*this, "WaterSound1");
            stop_particles(*this, "WaterP");
            BottlesIn();
        });
        return;
    }
    case 2: {
        if (wheel) {
            turn_valve(*wheel);
        }
        set_color(find("Arrow3"), kHidden);
        GameObject* water = find("WaterLayer");
        if (!water) {
            return;
        }
        // The water is already full: this scale only gives the valve its time before the lever.
        tween::scale(*water, {1, 1, 1}, kWaterSeconds).on_complete(*this, [this] {
            set_color(find("Arrow5"), kShown);
            enable_control(engine().get(LiverUp));
        });
        return;
    }
    case 3: {
        if (wheel) {
            turn_valve(*wheel);
        }
        set_color(find("Arrow4"), kHidden);
        GameObject* mix = find("MixLayerFinal");
        if (!mix) {
            return;
        }
        tween::scale(*mix, {0, 0, 0}, kWaterSeconds).on_complete(*this, [this] { CameraMove(); });
        return;
    }
    default:
        return;
    }
}

void scene2::BottlesIn() {
    counter += 1;
    const int k = counter;
    if (k > kBottles) {
        set_color(find("Arrow3"), kShown);
        enable_control(find("Gol2"));
        return;
    }
    GameObject* bottle = find(numbered("Bottle", k));
    if (!bottle) {
        return;
    }
    // The belt rides along under the bottle, so the conveyor seems to carry it in.
    if (GameObject* belt = find("belt")) {
        belt->set_parent(bottle, true);
    }
    tween::move_x(*bottle, kBottleStopX, kBottleInSeconds).on_complete(*this, [this, k] {
        if (GameObject* belt = find("belt")) {
            belt->set_parent(nullptr, true);
        }
        enable_control(find(numbered("Lid", k)));
        GameObject* b = find(numbered("Bottle", k));
        if (!b) {
            return;
        }
        if (GameObject* hint = b->child(1)) {
            set_color(hint, kShown);
            hint->add<LeftArrowEffect>();
        } else {
            log("scene object \"" + b->name() + "\" has no hint arrow (child number 1)");
        }
    });
}

// Whatever number the lid's button sends, the lid that comes off is the current bottle's: only
// that one is ever live.
void scene2::LidButton(int /*num*/) {
    const int k = counter;
    GameObject* lid = find(numbered("Lid", k));
    GameObject* bottle = find(numbered("Bottle", k));
    disable_control(lid);
    if (!bottle || !lid) {
        return;
    }
    if (GameObject* hint = bottle->child(1)) {
        set_color(hint, kHidden);
    }
    keyed::shake_position(*bottle, {.x = kShakeAmount, .y = kShakeAmount, .z = 0},
                          {.time = kShakeSeconds});
    tween::local_move_y(*lid, lid->local_position().y + kLidLift, kLidLiftSeconds)
        .on_complete(*this, [this, k] {
            GameObject* l = find(numbered("Lid", k));
            if (!l) {
                return;
            }
            l->set_parent(nullptr, true);
            tween::move_x(*l, kLidAwayX, kLidAwaySeconds).on_complete(*this, [this, k] {
                if (GameObject* b = find(numbered("Bottle", k))) {
                    b->add<ScaleBtnEffect>();
                    b->add<DragScene2>();
                }
            });
        });
}

void scene2::BowlLayerScaleUp() {
    const int k = counter;
    log(" Bowl Layer Scale Up Function for Layer = " + std::to_string(k));
    play_sound(*this, "WaterSound1");
    play_particles(*this, numbered("BottleP", k));
    GameObject* layer = find(numbered("Layer", k));
    if (!layer) {
        return;
    }
    tween::scale(*layer, {1, 1, 1}, kPourSeconds).on_complete(*this, [this, k] {
        stop_sound(*this, "WaterSound1");
        stop_particles(*this, numbered("BottleP", k));
        GameObject* bottle = find(numbered("Bottle", k));
        if (!bottle) {
            return;
        }
        tween::rotate(*bottle, {0, 0, 0}, kUprightSeconds)
            .ease(Ease::OutElastic)
            .delay(kUprightDelay)
            .on_complete(*this, [this, k] {
                if (scene2* c = named_controller()) {
                    c->SoundPlay();
                    c->ParticlePlay();
                }
                GameObject* b = find(numbered("Bottle", k));
                if (!b) {
                    return;
                }
                tween::local_move_x(*b, kBottleExitLocalX, kBottleExitSeconds)
                    .on_complete(*this, [this] {
                        GameObject* belt = find("belt");
                        if (!belt) {
                            return;
                        }
                        tween::move_x(*belt, kBeltRestX, kBeltSeconds).on_complete(*this, [this] {
                            BottlesIn();
                        });
                    });
            });
    });
}

void scene2::LiverUpButton() {
    set_color(find("Arrow5"), kHidden);
    GameObject* lever = engine().get(LiverUp);
    disable_control(lever);
    set_color(lever, kHidden);
    if (GameObject* down = engine().get(LiverDown)) {
        down->set_active(true);
    }
    MixtureMix();
}

void scene2::MixtureMix() {
    GameObject* rod = find("MixRod");
    if (!rod) {
        return;
    }
    if (SpriteAnimator* a = animator_of(*this, "MixRod")) {
        a->play("MixRod1");
    }
    tween::move_y(*rod, kRodDownY, kRodSeconds).on_complete(*this, [this] {
        for (int i = 1; i <= kBottles; ++i) {
            set_color(find(numbered("Layer", i)), kGone);
        }
        set_color(find("WaterLayer"), kGone);
        set_color(find("MixLayer"), kShown);
        if (SpriteAnimator* a = animator_of(*this, "MixRod")) {
            a->play("MixRod2");
        }
        if (SpriteAnimator* a = animator_of(*this, "MixLayer")) {
            a->play();
        }
        invoke("MixtureMix1", kMixSeconds);
    });
}

void scene2::MixtureMix1() {
    if (scene2* c = named_controller()) {
        c->SoundPlay();
        c->ParticlePlay();
    }
    // Back to the rod's resting picture, held still.
    if (SpriteAnimator* a = animator_of(*this, "MixRod")) {
        a->play("MixRod1");
        a->stop();
    }
    if (SpriteAnimator* a = animator_of(*this, "MixLayer")) {
        a->stop();
    }
    set_color(find("MixLayer"), kGone);
    set_color(find("MixLayerFinal"), kShown);
    GameObject* rod = find("MixRod");
    if (!rod) {
        return;
    }
    tween::move_y(*rod, kRodUpY, kRodSeconds).on_complete(*this, [this] {
        set_color(find("Arrow4"), kShown);
        enable_control(find("Gol3"));
    });
}

void scene2::CameraMove() {
    GameObject* camera = find("Main Camera");
    if (!camera) {
        return;
    }
    tween::move_x(*camera, kTubsViewX, kPanSeconds).on_complete(*this, [this] {
        for (int i = 1; i <= kTubs; ++i) {
            set_color(find(numbered("ArrowHandle", i)), kShown);
            enable_control(find(numbered("handle", i)));
        }
    });
}

void scene2::HandleButton(int num) {
    GameObject* handle = find(numbered("handle", num));
    disable_control(handle);
    if (!handle) {
        return;
    }
    tween::rotate(*handle, {0, 0, kHandleAngle}, kHandleSeconds).on_complete(*this, [this, num] {
        set_color(find(numbered("PourLayer", num)), kShown);
        set_color(find(numbered("ArrowHandle", num)), kHidden);
        GameObject* base = find(numbered("BaseLayer", num));
        if (!base) {
            return;
        }
        tween::scale(*base, {1, 1, 1}, kFillSeconds).on_complete(*this, [this, num] {
            play_sound(*this, "ButtonSound5");
            set_color(find(numbered("PourLayer", num)), kHidden);
            PourCounter += 1;
            if (PourCounter == kTubs) {
                PourCounter = 0;
                NextCome();
            }
        });
    });
}

void scene2::SoundPlay() {
    sound_play(*this);
}

void scene2::ParticlePlay() {
    particle_play(*this);
}

// Form A: the end sound, the confetti and "FuntasticText" at once; the Next button jumps to
// (12, -0.85) after 2 s and is enabled on landing.
void scene2::NextCome() {
    next_come(*this, NextBtn, next_come_desc(2));
}

void scene2::NextButton() {
    engine().load_scene("scene3");
}

scene2* scene2::named_controller() const {
    GameObject* o = find("scene2");
    if (!o) {
        return nullptr;
    }
    auto* c = o->get<scene2>();
    if (!c) {
        log("scene object \"scene2\" has no scene2 controller");
    }
    return c;
}

GLOOP_REGISTER_COMPONENT(scene2)

} // namespace gloop
