#include "scenes/scene8.hpp"

#include "input/touch_button.hpp"
#include "platform/box_collider.hpp"
#include "platform/device.hpp"
#include "platform/engine.hpp"
#include "platform/tween.hpp"
#include "shell/scene_common.hpp"

namespace gloop {

namespace {
// The camera's stops along x (world units): the bus at the factory gate, the end of the road.
constexpr float kStartViewX = -6.3f;
constexpr float kEndViewX = 32.0f;
constexpr float kCameraZ = -10.0f;
constexpr double kIntroPause = 2.0; // seconds of game time before the pan
constexpr float kPanSeconds = 4.5f;
// Camera and bus drive at this many world units per second; tyres turn at degrees per second.
constexpr float kDriveSpeed = 4.0f;
constexpr float kTyreSpeed = 300.0f;
constexpr float kTyreForward = -2100.0f; // degrees about z: clockwise, rolling right
// The drive buttons slide up into view, and away again once the road has ended (world y).
constexpr float kButtonShownY = -3.2f;
constexpr float kButtonSlideSeconds = 1.0f;
constexpr float kButtonGoneY = -6.0f;
constexpr float kButtonLeaveSeconds = 0.5f;
// Where the bus leaves the picture.
constexpr Vec3 kBusExit{42.0f, -2.6f, 0.0f};
// Each end button grows after this wait, one after the other.
constexpr float kGrowDelay = 0.25f;
constexpr float kGrowSeconds = 0.5f;
// The background car: it drives left at this speed from one end of the road to the other.
constexpr Vec3 kCarGone{-15.0f, -2.3f, 0.0f};
constexpr Vec3 kCarEnters{41.0f, -2.3f, 0.0f};
constexpr float kCarSpeed = 5.0f;
constexpr float kCarTyreTurn = 2100.0f; // anticlockwise, rolling left

// Buttons here are switched touch button first, then box collider, in both directions.
void set_button(GameObject* button, bool on) {
    if (!button) {
        return;
    }
    if (auto* touch = button->get<TouchButton>()) {
        touch->set_enabled(on);
    }
    if (auto* box = button->get<BoxCollider>()) {
        box->set_enabled(on);
    }
}
} // namespace

void scene8::describe(TypeBuilder<scene8>& t) {
    t.field("Left", &scene8::Left);
    t.field("Right", &scene8::Right);
    t.field("Bus", &scene8::Bus);
    t.field("Home", &scene8::Home);
    t.field("RateUs", &scene8::RateUs);
    t.field("Replay", &scene8::Replay);
    t.op<&scene8::ButtonFalse>("ButtonFalse");
    t.op<&scene8::CameraMove>("CameraMove");
    t.op<&scene8::ButtonTrue1>("ButtonTrue1");
    t.op<&scene8::LeftButton>("LeftButton");
    t.op<&scene8::RightButton>("RightButton");
    t.op<&scene8::Up>("Up");
    t.op<&scene8::Resume>("Resume");
    t.op<&scene8::BusOut>("BusOut");
    t.op<&scene8::ButtonsIn>("ButtonsIn");
    t.op<&scene8::ButtonTrue2>("ButtonTrue2");
    t.op<&scene8::ReplayButton>("ReplayButton");
    t.op<&scene8::HomeButton>("HomeButton");
    t.op<&scene8::RateUsButton>("RateUsButton");
    t.op<&scene8::CarReposition>("CarReposition");
    t.op<&scene8::SoundPlay>("SoundPlay");
    t.op<&scene8::ParticlePlay>("ParticlePlay");
}

void scene8::start() {
    screen_setup(*this);
    ButtonFalse();
    invoke("CameraMove", kIntroPause);
}

void scene8::update() {
    orientation_lock(*this);
    // Issued every frame: while a pass runs the identical request is dropped, so the car keeps
    // its pace; once a pass has ended (and CarReposition has put it back) the next one starts.
    if (GameObject* car = find("Car")) {
        keyed::move_to(*car, {.x = kCarGone.x, .y = kCarGone.y, .z = kCarGone.z},
                       {.speed = kCarSpeed,
                        .ease = Ease::Linear,
                        .loop = LoopType::None,
                        .complete_target = object().ref(),
                        .on_complete = "CarReposition"});
    }
    for (const char* name : {"CarTyre1", "CarTyre2"}) {
        if (GameObject* tyre = find(name)) {
            keyed::rotate_to(*tyre, {.z = kCarTyreTurn},
                             {.speed = kTyreSpeed, .ease = Ease::Linear, .loop = LoopType::Loop});
        }
    }
}

void scene8::ButtonFalse() {
    for (ObjectRef button : {Left, Right, Home, RateUs, Replay}) {
        set_button(engine().get(button), false);
    }
}

void scene8::CameraMove() {
    GameObject* camera = find("Main Camera");
    if (!camera) {
        return;
    }
    tween::move_x(*camera, kStartViewX, kPanSeconds).ease(Ease::Linear).on_complete(*this, [this] {
        GameObject* cam = find("Main Camera");
        if (GameObject* left = engine().get(Left)) {
            tween::move_y(*left, kButtonShownY, kButtonSlideSeconds).on_complete(*this, [this] {
                if (GameObject* right = engine().get(Right)) {
                    tween::move_y(*right, kButtonShownY, kButtonSlideSeconds);
                }
            });
        }
        // From now on the drive buttons and the bus travel with the view.
        for (ObjectRef rider : {Left, Right, Bus}) {
            if (GameObject* o = engine().get(rider); o && cam) {
                o->set_parent(cam, true);
            }
        }
        ButtonTrue1();
    });
}

void scene8::ButtonTrue1() {
    set_button(engine().get(Left), true);
    set_button(engine().get(Right), true);
}

void scene8::RightButton() {
    Resume();
    if (GameObject* camera = find("Main Camera")) {
        keyed::move_to(*camera, {.x = kEndViewX, .y = 0, .z = kCameraZ},
                       {.speed = kDriveSpeed,
                        .ease = Ease::Linear,
                        .loop = LoopType::None,
                        .complete_target = object().ref(),
                        .on_complete = "BusOut"});
    }
    turn_bus_tyres(kTyreForward);
}

void scene8::LeftButton() {
    Resume();
    if (GameObject* camera = find("Main Camera")) {
        keyed::move_to(*camera, {.x = kStartViewX, .y = 0, .z = kCameraZ},
                       {.speed = kDriveSpeed, .ease = Ease::Linear, .loop = LoopType::None});
    }
    turn_bus_tyres(-kTyreForward);
}

void scene8::Up() {
    for_each_driven(&keyed::pause);
}

void scene8::Resume() {
    for_each_driven(&keyed::resume);
}

void scene8::for_each_driven(void (*act)(GameObject&)) {
    for (const char* name : {"Main Camera", "BusTyre1", "BusTyre2"}) {
        if (GameObject* o = find(name)) {
            act(*o);
        }
    }
}

void scene8::turn_bus_tyres(float z) {
    for (const char* name : {"BusTyre1", "BusTyre2"}) {
        if (GameObject* tyre = find(name)) {
            keyed::rotate_to(*tyre, {.z = z},
                             {.speed = kTyreSpeed, .ease = Ease::Linear, .loop = LoopType::Loop});
        }
    }
}

void scene8::BusOut() {
    for (ObjectRef rider : {Left, Right, Bus}) {
        if (GameObject* o = engine().get(rider)) {
            o->set_parent(nullptr, true);
        }
    }
    // They slide away but stay enabled: a press that still catches one drives as before.
    for (ObjectRef button : {Left, Right}) {
        if (GameObject* o = engine().get(button)) {
            tween::move_y(*o, kButtonGoneY, kButtonLeaveSeconds);
        }
    }
    Resume();
    if (GameObject* bus = find("Bus")) {
        keyed::move_to(*bus, {.x = kBusExit.x, .y = kBusExit.y, .z = kBusExit.z},
                       {.speed = kDriveSpeed,
                        .ease = Ease::Linear,
                        .loop = LoopType::None,
                        .complete_target = object().ref(),
                        .on_complete = "ButtonsIn"});
    }
    turn_bus_tyres(kTyreForward);
}

void scene8::grow(ObjectRef button, std::function<void()> then) {
    GameObject* o = engine().get(button);
    if (!o) {
        return;
    }
    tween::scale(*o, {1, 1, 1}, kGrowSeconds)
        .delay(kGrowDelay)
        .ease(Ease::InOutExpo)
        .on_complete(*this, std::move(then));
}

void scene8::ButtonsIn() {
    grow(Replay, [this] {
        grow(RateUs, [this] {
            grow(Home, [this] {
                play_sound(*this, "TaskSound14");
                play_particles(*this, "EndP2");
                ButtonTrue2();
            });
        });
    });
}

void scene8::ButtonTrue2() {
    for (ObjectRef button : {Home, RateUs, Replay}) {
        set_button(engine().get(button), true);
    }
}

void scene8::ReplayButton() {
    engine().load_scene("loading");
}

void scene8::HomeButton() {
    engine().load_scene("mainmenu");
}

void scene8::RateUsButton() {
    device::open_url(engine(), device::store_page_url());
}

void scene8::CarReposition() {
    if (GameObject* car = find("Car")) {
        car->set_position(kCarEnters);
    }
}

void scene8::SoundPlay() {
    sound_play(*this);
}

void scene8::ParticlePlay() {
    particle_play(*this);
}

GLOOP_REGISTER_COMPONENT(scene8)

} // namespace gloop
