#include "scenes/scene3.hpp"

#include "effects/loop_rotate_fast.hpp"
#include "input/drag_scene3.hpp"
#include "platform/animation.hpp"
#include "platform/box_collider.hpp"
#include "platform/engine.hpp"
#include "platform/sprite.hpp"
#include "platform/tween.hpp"
#include "shell/game_manager.hpp"
#include "shell/scene_common.hpp"

#include <string>

namespace gloop {

namespace {
constexpr int kColours = 6;
constexpr int kValves = 3;
constexpr float kPopUpSeconds = 1.0f;
constexpr float kPopUpDelay = 0.5f;
// The valve wheels spin several turns while the valve opens.
constexpr float kValveAngle = -1600; // degrees about z
constexpr float kValveSeconds = 2.0f;
constexpr float kValveDelay = 0.1f;
// Where the bottle waits to be dragged, and how it gets there: the valve's 3 s, then 1 s.
constexpr Vec3 kBottleWait{-5.25f, -2.75f, 0};
constexpr float kBottleInSeconds = 1.0f;
constexpr float kBottleInDelay = 3.0f;
// After pouring, the bottle waits for the stream to end, then straightens.
constexpr float kStraightenSeconds = 1.0f;
constexpr float kStraightenDelay = 1.5f;
// After the second pour the bottle leaves to the right, off the picture.
constexpr float kBottleAwayX = 10;
constexpr float kBottleAwaySeconds = 1.0f;
// A machine's slime grows in its window as it runs, and both shrink away at the end.
constexpr float kSlimeSeconds = 1.0f;
// Slime pictures are loaded by this path followed by the colour number.
constexpr std::string_view kSlimePictures = "SlimeColor/SlimeColor";

constexpr Color kShown{1, 1, 1, 1};
constexpr Color kHidden{1, 1, 1, 0};

std::string numbered(std::string_view base, int n) {
    return std::string(base) + std::to_string(n);
}

void turn_valve(GameObject& wheel) {
    keyed::rotate_to(wheel, {.z = kValveAngle},
                     {.time = kValveSeconds,
                      .delay = kValveDelay,
                      .ease = Ease::Linear,
                      .loop = LoopType::None});
}

void set_picture(GameObject* o, const std::string& picture) {
    if (!o) {
        return;
    }
    if (auto* sprite = o->get<Sprite>()) {
        sprite->picture = PictureRef{picture};
    }
}

void enable_animation(GameObject* o) {
    if (!o) {
        return;
    }
    if (auto* animation = o->get<Animation>()) {
        animation->set_enabled(true);
    }
}

void set_active(GameObject* o, bool active) {
    if (o) {
        o->set_active(active);
    }
}
} // namespace

void scene3::describe(TypeBuilder<scene3>& t) {
    t.field("PopUp", &scene3::PopUp);
    t.field("NextBtn", &scene3::NextBtn);
    t.field("MachineCollider1", &scene3::MachineCollider1);
    t.field("MachineCollider2", &scene3::MachineCollider2);
    t.op<&scene3::ButtonFalse>("ButtonFalse");
    t.op<&scene3::ColorSelectButton>("ColorSelectButton");
    t.op<&scene3::GolBtnTrue1>("GolBtnTrue1");
    t.op<&scene3::GolButton>("GolButton");
    t.op<&scene3::BottleIn>("BottleIn");
    t.op<&scene3::ColorAddition1>("ColorAddition1");
    t.op<&scene3::LiverButton1>("LiverButton1");
    t.op<&scene3::LiverUpButton>("LiverUpButton");
    t.op<&scene3::SoundPlay>("SoundPlay");
    t.op<&scene3::ParticlePlay>("ParticlePlay");
    t.op<&scene3::NextCome>("NextCome");
    t.op<&scene3::NextButton>("NextButton");
}

void scene3::start() {
    screen_setup(*this);
    ButtonFalse();
    play_particles(*this, "EndP1");
    GameManager::Instance().BottleDrag = 0;
    GameObject* popup = engine().get(PopUp);
    if (!popup) {
        return;
    }
    tween::scale(*popup, {1, 1, 1}, kPopUpSeconds).delay(kPopUpDelay).on_complete(*this, [this] {
        for (int i = 1; i <= kColours; ++i) {
            enable_control(find(numbered("color", i)));
        }
    });
}

void scene3::update() {
    orientation_lock(*this);
}

void scene3::ButtonFalse() {
    disable_control(engine().get(NextBtn));
    for (int i = 1; i <= kColours; ++i) {
        disable_control(find(numbered("color", i)));
    }
    for (int i = 1; i <= kValves; ++i) {
        disable_control(find(numbered("Gol", i)));
    }
    disable_control(find("LiverUp1"));
    disable_control(find("LiverUp2"));
}

void scene3::ColorSelectButton(int num) {
    GameManager::Instance().ColorSelect = num;
    log(" Color Selected for Slime is = " + std::to_string(num));
    for (int i = 1; i <= kColours; ++i) {
        disable_control(find(numbered("color", i)));
    }
    const std::string picture = numbered(kSlimePictures, num);
    set_picture(find("Slime1"), picture);
    set_picture(find("Slime2"), picture);
    GameObject* popup = engine().get(PopUp);
    if (!popup) {
        return;
    }
    tween::scale(*popup, {0, 0, 0}, kPopUpSeconds).delay(kPopUpDelay).on_complete(*this, [this] {
        set_active(engine().get(PopUp), false);
        play_sound(*this, "TaskSound5");
        play_particles(*this, "ShineP1");
        GolBtnTrue1();
    });
}

void scene3::GolBtnTrue1() {
    set_color(find("Arrow1"), kShown);
    enable_control(find("Gol1"));
}

void scene3::GolButton(int num) {
    GameObject* wheel = find(numbered("Gol", num));
    disable_control(wheel);
    switch (num) {
    case 1:
        if (wheel) {
            turn_valve(*wheel);
        }
        set_color(find("Arrow1"), kHidden);
        BottleIn();
        return;
    case 2:
        if (wheel) {
            turn_valve(*wheel);
        }
        set_color(find("Arrow5"), kHidden);
        LiverButton1();
        return;
    case 3: {
        if (wheel) {
            turn_valve(*wheel);
        }
        set_color(find("Arrow8"), kHidden);
        GameObject* slime = find("Slime1");
        if (!slime) {
            return;
        }
        tween::scale(*slime, {0, 0, 0}, kSlimeSeconds).on_complete(*this, [this] {
            GameObject* other = find("Slime2");
            if (!other) {
                return;
            }
            tween::scale(*other, {0, 0, 0}, kSlimeSeconds).on_complete(*this, [this] {
                NextCome();
            });
        });
        return;
    }
    default:
        return;
    }
}

void scene3::BottleIn() {
    GameObject* b = bottle();
    if (!b) {
        return;
    }
    tween::move(*b, kBottleWait, kBottleInSeconds).delay(kBottleInDelay).on_complete(*this, [this] {
        play_sound(*this, "TaskSound7");
        play_particles(*this, "Star2");
        GameManager& game = GameManager::Instance();
        game.BottleDrag += 1;
        if (GameObject* arrived = bottle()) {
            arrived->add<DragScene3>();
            if (auto* box = arrived->get<BoxCollider>()) {
                box->set_enabled(true);
            }
        }
        set_color(find("Arrow2"), kShown);
        // Only the zone of the machine whose turn it is can take the bottle.
        if (game.BottleDrag == 1) {
            log("Bottle Drag " + std::to_string(1));
            set_active(engine().get(MachineCollider1), true);
            set_active(engine().get(MachineCollider2), false);
        } else if (game.BottleDrag == 2) {
            log("Bottle Drag " + std::to_string(2));
            set_active(engine().get(MachineCollider1), false);
            set_active(engine().get(MachineCollider2), true);
        }
    });
}

void scene3::ColorAddition1() {
    const int c = GameManager::Instance().ColorSelect;
    play_sound(*this, "WaterSound1");
    play_particles(*this, numbered("ColorP", c));
    GameObject* b = bottle();
    if (!b) {
        return;
    }
    tween::rotate(*b, {0, 0, 0}, kStraightenSeconds)
        .delay(kStraightenDelay)
        .on_complete(*this, [this, c] {
            if (GameManager::Instance().BottleDrag != 2) {
                BottleIn();
                return;
            }
            play_sound(*this, numbered("TaskSound", c));
            play_particles(*this, "EndP1");
            GameObject* poured = bottle();
            if (!poured) {
                return;
            }
            tween::move_x(*poured, kBottleAwayX, kBottleAwaySeconds).on_complete(*this, [this] {
                cheer();
                set_color(find("Arrow5"), kShown);
                enable_control(find("Gol2"));
            });
        });
}

void scene3::LiverButton1() {
    set_color(find("Arrow6"), kShown);
    enable_control(find("LiverUp1"));
}

void scene3::LiverUpButton(int num) {
    if (num != 1 && num != 2) {
        return;
    }
    const int m = num;
    set_color(find(m == 1 ? "Arrow6" : "Arrow7"), kHidden);
    GameObject* lever = find(numbered("LiverUp", m));
    disable_control(lever);
    set_color(lever, kHidden);
    set_color(find(numbered("LiverDown", m)), kShown);
    enable_animation(find(numbered("RedBar", m)));
    enable_animation(find(numbered("GreenBar", m)));
    for (const char* part : {"fan", "Round"}) {
        if (GameObject* o = find(numbered(part, m))) {
            o->add<LoopRotateFast>();
        }
    }
    set_color(find(numbered("light", m)), kShown);
    GameObject* slime = find(numbered("Slime", m));
    if (!slime) {
        return;
    }
    tween::scale(*slime, {1, 1, 1}, kSlimeSeconds).on_complete(*this, [this, m] {
        if (m == 1) {
            set_color(find("Arrow7"), kShown);
            enable_control(find("LiverUp2"));
            cheer();
            play_sound(*this, "MachineSound");
        } else {
            set_color(find("Arrow8"), kShown);
            enable_control(find("Gol3"));
            cheer();
        }
    });
}

void scene3::SoundPlay() {
    sound_play(*this);
}

void scene3::ParticlePlay() {
    particle_play(*this);
}

// Form A: the end sound, the stars and "GreatText" at once; the Next button jumps to (5.25, -3)
// after 1 s and is enabled on landing.
void scene3::NextCome() {
    next_come(*this, NextBtn, next_come_desc(3));
}

void scene3::NextButton() {
    engine().load_scene("scene4");
}

GameObject* scene3::bottle() const {
    return find(numbered("Bottle", GameManager::Instance().ColorSelect));
}

void scene3::cheer() {
    if (GameObject* o = find("scene3")) {
        engine().send_message(*o, "SoundPlay");
        engine().send_message(*o, "ParticlePlay");
    }
}

GLOOP_REGISTER_COMPONENT(scene3)

} // namespace gloop
