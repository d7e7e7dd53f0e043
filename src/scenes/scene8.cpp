#include "scenes/scene8.hpp"

#include "input/touch_button.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/device.hpp"
#include "platform/world/engine.hpp"
#include "shell/parental_gate.hpp"
#include "shell/scene_common.hpp"

#include <algorithm>
#include <utility>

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
// The background car drives left at this speed from one end of the road to the other.
constexpr Vec3 kCarGone{-15.0f, -2.3f, 0.0f};
constexpr Vec3 kCarEnters{41.0f, -2.3f, 0.0f};
constexpr float kCarSpeed = 5.0f;
constexpr float kCarTyreTurn = 2100.0f; // anticlockwise, rolling left
// The delivery box starts over the bus's roof and hops into the shop (world units, seconds).
constexpr Vec3 kBoxOverBus{0.4f, 1.3f, 0.0f};
constexpr float kBoxHop = 2.2f;
constexpr float kBoxHopSeconds = 1.1f;
constexpr float kBoxPopSeconds = 0.3f;

Axes axes(Vec3 v) {
    return {.x = v.x, .y = v.y, .z = v.z};
}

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

void rotate_for_ever(GameObject* wheel, float z) {
    if (wheel) {
        keyed::rotate_to(*wheel, {.z = z},
                         {.speed = kTyreSpeed, .ease = Ease::Linear, .loop = LoopType::Loop});
    }
}
} // namespace

void scene8::describe(TypeBuilder<scene8>& t) {
    describe_controller(t);
    t.ref("Left", &scene8::Left);
    t.ref("Right", &scene8::Right);
    t.ref("Bus", &scene8::Bus);
    t.ref("Home", &scene8::Home);
    t.ref("RateUs", &scene8::RateUs);
    t.ref("Replay", &scene8::Replay);
    t.ref("MainCamera", &scene8::MainCamera, "Main Camera");
    t.ref("BusTyre1", &scene8::BusTyre1);
    t.ref("BusTyre2", &scene8::BusTyre2);
    t.ref("Car", &scene8::Car);
    t.ref("CarTyre1", &scene8::CarTyre1);
    t.ref("CarTyre2", &scene8::CarTyre2);
    t.ref("TaskSound14", &scene8::TaskSound14);
    t.ref("EndP2", &scene8::EndP2);
    t.ref("SteeringWheel", &scene8::SteeringWheel);
    t.ref("DeliveryBox", &scene8::DeliveryBox);
    t.ref("DeliveryHearts", &scene8::DeliveryHearts);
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
    t.ref("Gate", &scene8::Gate, "ParentalGate");
    t.op<&scene8::OpenStorePage>("OpenStorePage");
    t.op<&scene8::CarReposition>("CarReposition");
}

void scene8::start() {
    screen_setup(*this);
    start_routine(play());
    start_routine(car_passes());
}

// The whole drive, from the intro pause to the end buttons; the background car goes its own way.
Routine scene8::play() {
    ButtonFalse();
    invoke<&scene8::CameraMove>(kIntroPause);
    co_await CameraMove;
    GameObject* camera = get(MainCamera);
    if (!camera) {
        co_return;
    }
    co_await tween::move_x(*camera, kStartViewX, kPanSeconds).ease(Ease::Linear); // to the bus
    start_routine(slide_in_drive_buttons());
    ride_with_view(true);
    ButtonTrue1(); // live at once, while they are still sliding in
    // Held, the drive buttons take the view along the road (RightButton, LeftButton, Up) until the
    // camera's drive reaches the right end.
    co_await BusOut;
    ride_with_view(false);
    drive_buttons_leave();
    Resume();
    bus_drives_off();
    start_routine(deliver());
    co_await ButtonsIn;
    co_await grow_end_buttons();
    play_sound(get(TaskSound14));
    play_particles(get(EndP2));
    ButtonTrue2();
}

// Pass after pass: the car drives left across the road, CarReposition puts it back at the right
// end, and the next pass starts in the following frame. Up never stops it.
Routine scene8::car_passes() {
    rotate_for_ever(get(CarTyre1), kCarTyreTurn);
    rotate_for_ever(get(CarTyre2), kCarTyreTurn);
    for (;;) {
        GameObject* car = get(Car);
        if (!car) {
            co_return;
        }
        KeyedTween pass =
            keyed::move_to(*car, axes(kCarGone),
                           {.speed = kCarSpeed,
                            .ease = Ease::Linear,
                            .loop = LoopType::None,
                            .complete_target = object().ref(),
                            .on_complete = std::string(op_name<&scene8::CarReposition>())});
        co_await pass;
        co_await next_frame();
    }
}

void scene8::ButtonFalse() {
    for (ObjectRef button : {Left, Right, Home, RateUs, Replay}) {
        set_button(get(button), false);
    }
}

Routine scene8::slide_in_drive_buttons() {
    if (GameObject* left = get(Left)) {
        co_await tween::move_y(*left, kButtonShownY, kButtonSlideSeconds);
    }
    if (GameObject* right = get(Right)) {
        tween::move_y(*right, kButtonShownY, kButtonSlideSeconds);
    }
}

void scene8::ride_with_view(bool riding) {
    GameObject* view = riding ? get(MainCamera) : nullptr;
    if (riding && !view) {
        return;
    }
    for (ObjectRef rider : {Left, Right, Bus}) {
        if (GameObject* o = get(rider)) {
            o->set_parent(view, true);
        }
    }
}

void scene8::ButtonTrue1() {
    set_button(get(Left), true);
    set_button(get(Right), true);
}

bool scene8::drives(ObjectRef button) const {
    const GameObject* o = get(button);
    const BoxCollider* box = o ? o->get<BoxCollider>() : nullptr;
    return box && box->enabled();
}

void scene8::drive_pressed(int way) {
    coasting_before_press_ = coasting_;
    coasting_ = 0;
    pressed_way_ = way;
    pressed_at_ = engine().clock().time;
}

bool scene8::both_drive_buttons_held() const {
    for (ObjectRef ref : {Left, Right}) {
        const GameObject* o = get(ref);
        const TouchButton* touch = o ? o->get<TouchButton>() : nullptr;
        if (!touch || !touch->buttonDown) {
            return false;
        }
    }
    return true;
}

void scene8::RightButton() {
    if (!drives(Right)) {
        return;
    }
    drive_pressed(+1);
    Resume();
    if (GameObject* camera = get(MainCamera)) {
        keyed::move_to(*camera, {.x = kEndViewX, .y = 0, .z = kCameraZ},
                       {.speed = kDriveSpeed,
                        .ease = Ease::Linear,
                        .loop = LoopType::None,
                        .complete_target = object().ref(),
                        .on_complete = std::string(op_name<&scene8::BusOut>())});
    }
    turn_bus_tyres(kTyreForward);
}

void scene8::LeftButton() {
    if (!drives(Left)) {
        return;
    }
    drive_pressed(-1);
    Resume();
    if (GameObject* camera = get(MainCamera)) {
        keyed::move_to(*camera, {.x = kStartViewX, .y = 0, .z = kCameraZ},
                       {.speed = kDriveSpeed, .ease = Ease::Linear, .loop = LoopType::None});
    }
    turn_bus_tyres(-kTyreForward);
}

void scene8::Up() {
    // A drive button let go after the end of the road would stop the bus's wheels as it leaves.
    if (!drives(Left) && !drives(Right)) {
        return;
    }
    // A tap (one finger, let go soon) sets the drive going that way, or stops it when it was
    // already going that way by itself; lifting after a hold, or one of two fingers, stops it.
    const bool tap = engine().clock().time - pressed_at_ < kTapSeconds && pressed_way_ != 0 &&
                     !both_drive_buttons_held();
    const int way = std::exchange(pressed_way_, 0);
    if (tap && coasting_before_press_ != way) {
        coasting_ = way;
        return;
    }
    coasting_ = 0;
    for_each_driven(&keyed::pause);
}

void scene8::update() {
    steer(engine().clock().delta);
}

void scene8::steer(double dt) {
    GameObject* wheel = get(SteeringWheel);
    GameObject* camera = get(MainCamera);
    if (!wheel || !camera) {
        return;
    }
    // Only the bus's own drive steers: not the pan to it, nor the view once it has left.
    const GameObject* bus = get(Bus);
    const bool riding = bus && bus->parent() == camera;
    const float x = camera->position().x;
    const float moved = seen_camera_ && riding ? x - last_camera_x_ : 0.0f;
    last_camera_x_ = x;
    seen_camera_ = true;
    // The finger's grip (RotateAxix) has the wheel while it is held.
    if (engine().physics().pressed_object() == wheel->id() || dt <= 0) {
        return;
    }
    const float target = moved > 0 ? -kWheelLean : moved < 0 ? kWheelLean : 0.0f;
    const Vec3 e = wheel->local_euler();
    float z = e.z > 180.0f ? e.z - 360.0f : e.z;
    const float step = kWheelTurnSpeed * static_cast<float>(dt);
    z += std::clamp(target - z, -step, step);
    wheel->set_local_euler({e.x, e.y, z});
}

void scene8::Resume() {
    for_each_driven(&keyed::resume);
}

void scene8::for_each_driven(void (*act)(GameObject&)) {
    for (ObjectRef ref : {MainCamera, BusTyre1, BusTyre2}) {
        if (GameObject* o = get(ref)) {
            act(*o);
        }
    }
}

void scene8::turn_bus_tyres(float z) {
    rotate_for_ever(get(BusTyre1), z);
    rotate_for_ever(get(BusTyre2), z);
}

// The drive is over: the buttons slide away, off. A press that still caught one could drive the
// view back along the road, away from where the end buttons grow, with no drive button left on
// the screen to bring it back.
void scene8::drive_buttons_leave() {
    for (ObjectRef button : {Left, Right}) {
        if (GameObject* o = get(button)) {
            set_button(o, false);
            tween::move_y(*o, kButtonGoneY, kButtonLeaveSeconds);
        }
    }
}

// The bus leaves the picture on its own, its tyres rolling forward; ButtonsIn once it has gone.
void scene8::bus_drives_off() {
    if (GameObject* bus = get(Bus)) {
        keyed::move_to(*bus, axes(kBusExit),
                       {.speed = kDriveSpeed,
                        .ease = Ease::Linear,
                        .loop = LoopType::None,
                        .complete_target = object().ref(),
                        .on_complete = std::string(op_name<&scene8::ButtonsIn>())});
    }
    turn_bus_tyres(kTyreForward);
}

// The box rises from the bus's roof, hops to the shop's window and pops in with hearts and a
// cheer; it takes nothing from the drive's own timing, which goes on beside it.
Routine scene8::deliver() {
    GameObject* box = get(DeliveryBox);
    const GameObject* bus = get(Bus);
    const GameObject* hearts = get(DeliveryHearts);
    if (!box || !bus || !hearts) {
        co_return;
    }
    box->set_position(bus->position() + kBoxOverBus);
    if (auto* sprite = box->get<Sprite>()) {
        sprite->color.a = 1;
    }
    const Vec3 shop = hearts->position();
    co_await tween::jump(*box, shop, kBoxHop, 1, kBoxHopSeconds).ease(Ease::Linear);
    if (GameObject* b = get(DeliveryBox)) {
        co_await tween::scale(*b, {0, 0, 0}, kBoxPopSeconds).ease(Ease::InBack);
    }
    play_particles(get(DeliveryHearts));
    sound_play(*this);
}

// Replay, Rate Us and Home grow one after the other.
Routine scene8::grow_end_buttons() {
    for (ObjectRef button : {Replay, RateUs, Home}) {
        GameObject* o = get(button);
        if (!o) {
            co_return;
        }
        co_await tween::scale(*o, {1, 1, 1}, kGrowSeconds).delay(kGrowDelay).ease(Ease::InOutExpo);
    }
}

void scene8::ButtonTrue2() {
    for (ObjectRef button : {Home, RateUs, Replay}) {
        set_button(get(button), true);
    }
}

void scene8::ReplayButton() {
    engine().load_after(kMainMenuScene);
}

void scene8::HomeButton() {
    engine().load_scene(kMainMenuScene);
}

void scene8::RateUsButton() {
    ask_parent(*this, Gate, op_name<&scene8::OpenStorePage>());
}

void scene8::OpenStorePage() {
    device::open_url(engine(), device::store_page_url());
}

void scene8::CarReposition() {
    if (GameObject* car = get(Car)) {
        car->set_position(kCarEnters);
    }
}

GLOOP_REGISTER_COMPONENT(scene8)

} // namespace gloop
