#include "scenes/scene6.hpp"

#include "effects/blink_effect.hpp"
#include "effects/loop_rotate_fast.hpp"
#include "input/tapped.hpp"
#include "platform/media/sprite.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/scene_file.hpp"
#include "scenes/conveyor_belt.hpp"
#include "shell/game_manager.hpp"

#include <string>

namespace gloop {

namespace {
constexpr int kCups = 6;
// The cups in the colour the child chose in scene 3: this family followed by the colour number.
constexpr std::string_view kChosenCups = "SlimeColor/Cup";
constexpr double kIntroPause = 1.0; // seconds of game time before the first cup
// The belt brings each cup to x -4, under the crane.
constexpr float kCraneStopX = -4;
constexpr float kCupInSeconds = 1;
// The crane: the rod goes down to the cup and lifts it (local y), the levers close on it, and
// the body carries it to the middle machine and comes back (world x).
constexpr float kRodDownY = -1.55f;
constexpr float kRodUpY = -0.65f;
constexpr float kRodSeconds = 1;
constexpr float kLiftDelay = 2;
constexpr float kLeverAngle = 25; // degrees about z: Lever1 turns by minus this, Lever2 by plus
constexpr float kLeverSeconds = 1;
constexpr float kMachineX = 0;
constexpr float kCraneHomeX = -3.98f;
constexpr float kCarrySeconds = 1.5f;
constexpr float kCarryDelay = 1;
// The middle machine runs this long, shaking for the first second.
constexpr float kShakeAmount = 0.04f;
constexpr float kShakeSeconds = 1;
constexpr double kMachineSeconds = 2.0;
// The belt takes the cup to the press at x 4, then out of view at x 10.
constexpr float kPressX = 4;
constexpr float kToPressSeconds = 2;
constexpr float kOutX = 10;
constexpr float kOutSeconds = 2;
constexpr float kOutDelay = 0.1f;
// The press stamps down and springs back, then settles at its resting height (local y).
constexpr Vec3 kStamp{0, -1.7f, 0};
constexpr float kStampSeconds = 1;
constexpr int kStampVibrato = 2;
constexpr float kStampElasticity = 1;
constexpr float kPressRestY = 0.15f;
constexpr float kPressRestSeconds = 1;
// The lid shows while the stamp is still moving.
constexpr double kLidDelay = 0.4;

constexpr Color kShown{1, 1, 1, 1};
constexpr Color kHidden{1, 1, 1, 0};

// The spin and the blink are added again in every cycle; one of each is all the machine needs, so
// an object that already carries one keeps it.
template <class Effect> void add_once(GameObject* o) {
    if (o && !o->get<Effect>()) {
        o->add<Effect>();
    }
}

// Cups and Bottles hold one entry per cycle, and each entry of Bottles has its lid, a sprite, as
// its first child.
std::vector<SceneProblem> check_cycles(const SceneDesc& scene, int, const ComponentDesc& c) {
    std::vector<SceneProblem> problems;
    for (const char* field : {"Cups", "Bottles"}) {
        const FieldValue* v = field_value(c, field);
        const auto* list = v ? std::get_if<std::vector<SceneObjectIndex>>(v) : nullptr;
        if (!list || list->size() != kCups) {
            problems.push_back(
                {field, "must name " + std::to_string(kCups) + " objects, one for each cycle"});
            continue;
        }
        if (std::string_view(field) != "Bottles") {
            continue;
        }
        for (std::size_t k = 0; k < list->size(); ++k) {
            const int parent = (*list)[k].index;
            const ObjectDesc* lid = nullptr;
            for (const ObjectDesc& o : scene.objects) {
                if (o.parent == parent) {
                    lid = &o;
                    break;
                }
            }
            if (!lid || !component_of(*lid, "Sprite")) {
                problems.push_back(
                    {field, "entry " + std::to_string(k + 1) + " ('" +
                                scene.objects[static_cast<std::size_t>(parent)].name +
                                "') needs its lid, a sprite, as its first child"});
            }
        }
    }
    return problems;
}
} // namespace

void scene6::describe(TypeBuilder<scene6>& t) {
    t.field("counter", &scene6::counter);
    t.field("Cups", &scene6::Cups);
    t.field("Bottles", &scene6::Bottles);
    t.ref("Rod1", &scene6::Rod1);
    t.ref("Rod3", &scene6::Rod3);
    t.ref("Lever1", &scene6::Lever1);
    t.ref("Lever2", &scene6::Lever2);
    t.ref("MachineBtn1", &scene6::MachineBtn1);
    t.ref("MachineBtn2", &scene6::MachineBtn2);
    t.ref("OnBtn", &scene6::OnBtn);
    t.ref("OffBtn", &scene6::OffBtn);
    t.ref("Green", &scene6::Green);
    t.ref("Red", &scene6::Red);
    t.field("Wheels", &scene6::Wheels);
    describe_controller(t);
    t.ref("Belt", &scene6::Belt);
    t.ref("Arrow1", &scene6::Arrow1);
    t.ref("Arrow2", &scene6::Arrow2);
    t.ref("Arrow3", &scene6::Arrow3);
    t.ref("Fan", &scene6::Fan, "fan");
    t.ref("Blink1", &scene6::Blink1);
    t.ref("MiddleMachine", &scene6::MiddleMachine);
    t.ref("ButtonSound1", &scene6::ButtonSound1);
    t.ref("EndP2", &scene6::EndP2);
    t.scene_check(check_cycles);
    t.op<&scene6::ButtonFalse>("ButtonFalse");
    t.op<&scene6::ConveyerPlay>("ConveyerPlay");
    t.op<&scene6::ConveyerStop>("ConveyerStop");
    t.op<&scene6::CupsIn>("CupsIn");
    t.op<&scene6::MachineButton1>("MachineButton1");
    t.op<&scene6::OnButton>("OnButton");
    t.op<&scene6::ChangeToGreen>("ChangeToGreen");
    t.op<&scene6::ChangeToRed>("ChangeToRed");
    t.op<&scene6::LidPlace>("LidPlace");
    t.op<&scene6::MachineButton2>("MachineButton2");
    t.op<&scene6::LidShow>("LidShow");
}

void scene6::start() {
    screen_setup(*this);
    counter = 0;
    fill_cups_with_chosen_colour();
    play_particles(get(EndP2));
    ButtonFalse();
    ConveyerPlay();
    invoke<&scene6::CupsIn>(kIntroPause);
}

// The slime in the cups is the one the child coloured in scene 3; a scene played before any colour
// was chosen keeps the cups it was drawn with.
void scene6::fill_cups_with_chosen_colour() {
    const std::string picture = GameManager::Instance(engine()).chosen_picture(kChosenCups);
    if (picture.empty()) {
        return;
    }
    for (const ObjectRef& ref : Cups) {
        if (GameObject* cup = get(ref)) {
            if (auto* sprite = cup->get<Sprite>()) {
                sprite->picture = PictureRef{picture};
            }
        }
    }
}

// The intro pause is over: the cups' story begins.
void scene6::CupsIn() {
    start_routine(play());
}

void scene6::ButtonFalse() {
    disable_control(get(MachineBtn1));
    disable_control(get(MachineBtn2));
    disable_control(get(NextBtn));
    disable_control(get(OnBtn));
}

void scene6::ConveyerPlay() {
    run_belt(*this, get(Belt), Wheels);
}

void scene6::ConveyerStop() {
    stop_belt(*this, get(Belt), Wheels);
}

GameObject* scene6::of_cycle(const std::vector<ObjectRef>& list, int k) const {
    if (k < 1 || k > static_cast<int>(list.size())) {
        log("scene6: cycle " + std::to_string(k) + " has no object in that list");
        return nullptr;
    }
    return get(list[static_cast<std::size_t>(k - 1)]);
}

// The whole scene after the intro pause, cup by cup; the controls take turns, one live at a time.
Routine scene6::play() {
    for (int k = 1; k <= kCups; ++k) {
        counter = k;
        GameObject* cup = of_cycle(Cups, k);
        GameObject* bottle = of_cycle(Bottles, k);
        if (!cup || !bottle) {
            co_return;
        }
        ConveyerPlay();
        co_await tween::move_x(*cup, kCraneStopX, kCupInSeconds);
        sound_play(*this);
        particle_play(*this);
        ConveyerStop();
        co_await tap_with_hint(MachineBtn1, Arrow1);
        co_await crane_carry(*cup);
        co_await tap_with_hint(OnBtn, Arrow2);
        run_machine();
        invoke<&scene6::LidPlace>(kMachineSeconds);
        co_await LidPlace;
        ChangeToRed();
        ConveyerPlay();
        co_await tween::move_x(*bottle, kPressX, kToPressSeconds);
        ConveyerStop();
        co_await tap_with_hint(MachineBtn2, Arrow3);
        invoke<&scene6::LidShow>(kLidDelay);
        co_await press_lid(*bottle);
    }
    counter = 0;
    ConveyerStop();
    next_come(*this);
}

// Shows the hint and makes the control live, waits for its tap, then hides the hint and makes it
// dead again before anything else of the tap happens.
Routine scene6::tap_with_hint(ObjectRef control, ObjectRef hint) {
    set_alpha(get(hint), 1);
    enable_control(get(control));
    co_await tapped(control);
    set_alpha(get(hint), 0);
    disable_control(get(control));
}

Routine scene6::crane_carry(GameObject& c) {
    GameObject* rod = get(Rod1);
    GameObject* crane = get(MachineBtn1);
    if (!rod || !crane) {
        co_return;
    }
    co_await tween::local_move_y(*rod, kRodDownY, kRodSeconds);
    if (GameObject* lever = get(Lever1)) {
        tween::local_rotate(*lever, {0, 0, -kLeverAngle}, kLeverSeconds);
    }
    if (GameObject* lever = get(Lever2)) {
        tween::local_rotate(*lever, {0, 0, kLeverAngle}, kLeverSeconds);
    }
    c.set_parent(rod, true);
    co_await tween::local_move_y(*rod, kRodUpY, kRodSeconds).delay(kLiftDelay);
    co_await tween::move_x(*crane, kMachineX, kCarrySeconds).delay(kCarryDelay);
    sound_play(*this);
    particle_play(*this);
    c.set_parent(nullptr, true);
    for (ObjectRef ref : {Lever1, Lever2}) {
        if (GameObject* lever = get(ref)) {
            lever->set_local_euler({0, 0, 0});
        }
    }
    co_await tween::move_x(*crane, kCraneHomeX, kCarrySeconds).delay(kCarryDelay);
}

// The switch: green light, fan and lamp, a shake; the machine runs on until LidPlace is called.
void scene6::run_machine() {
    ChangeToGreen();
    add_once<LoopRotateFast>(get(Fan));
    add_once<BlinkEffect>(get(Blink1));
    if (GameObject* machine = get(MiddleMachine)) {
        keyed::shake_position(*machine, {.x = kShakeAmount, .y = kShakeAmount, .z = 0},
                              {.time = kShakeSeconds});
    }
    sound_play(*this);
    particle_play(*this);
}

void scene6::ChangeToGreen() {
    set_color(get(OnBtn), kHidden);
    set_color(get(OffBtn), kShown);
    set_color(get(Red), kHidden);
    set_color(get(Green), kShown);
}

void scene6::ChangeToRed() {
    set_color(get(OnBtn), kShown);
    set_color(get(OffBtn), kHidden);
    set_color(get(Red), kShown);
    set_color(get(Green), kHidden);
}

// The stamp comes down while LidShow, called 0.4 s after the tap, shows the lid; then the belt
// carries the bottle out of view.
Routine scene6::press_lid(GameObject& b) {
    GameObject* rod = get(Rod3);
    if (!rod) {
        co_return;
    }
    co_await tween::punch_position(*rod, kStamp, kStampSeconds, kStampVibrato, kStampElasticity);
    co_await tween::local_move_y(*rod, kPressRestY, kPressRestSeconds);
    ConveyerPlay();
    co_await tween::move_x(b, kOutX, kOutSeconds).delay(kOutDelay);
    ConveyerStop();
}

void scene6::LidShow() {
    play_sound(get(ButtonSound1));
    particle_play(*this);
    if (GameObject* b = of_cycle(Bottles, counter)) {
        set_color(b->child(0), kShown);
    }
}

GLOOP_REGISTER_COMPONENT(scene6)

} // namespace gloop
