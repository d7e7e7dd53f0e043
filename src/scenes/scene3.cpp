#include "scenes/scene3.hpp"

#include "effects/loop_rotate_fast.hpp"
#include "input/drag_scene3.hpp"
#include "platform/media/animation.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/scene_file.hpp"
#include "shell/game_manager.hpp"

#include <string>

namespace gloop {

namespace {
constexpr int kColours = 6;
constexpr int kValves = 3;
constexpr int kMachines = 2;
constexpr float kPopUpSeconds = 1.0f;
constexpr float kPopUpDelay = 0.5f;
// Where the bottle waits to be dragged, and how it gets there: the valve's 3 s, then 1 s.
constexpr Vec3 kBottleWait{-5.25f, -2.75f, 0};
constexpr float kBottleInSeconds = 1.0f;
constexpr float kBottleInDelay = 3.0f;
// The cork pops off the bottle as it arrives to be dragged: up, a little to the left, and out of
// the top of the picture (world y).
constexpr float kCorkDriftX = -1.5f;
constexpr float kCorkGoneY = 6.5f;
constexpr float kCorkSeconds = 0.8f;
// After pouring, the bottle waits for the stream to end, then straightens.
constexpr float kStraightenSeconds = 1.0f;
constexpr float kStraightenDelay = 1.5f;
// After the second pour the bottle leaves to the right, off the picture.
constexpr float kBottleAwayX = 10;
constexpr float kBottleAwaySeconds = 1.0f;
// A machine's slime grows in its window as it runs, and both shrink away at the end.
constexpr float kSlimeSeconds = 1.0f;
// The poured colour settles at the bottom of the machine's window while the bottle empties, so
// the child sees where it went before the lever is pulled.
constexpr Vec3 kPoured{0.8f, 0.3f, 1};
constexpr float kPouredSeconds = kStraightenDelay + kStraightenSeconds;
// The slime pictures are loaded by this path followed by the colour number.
constexpr std::string_view kSlimePictures = "SlimeColor/SlimeColor";

constexpr Color kShown{1, 1, 1, 1};
constexpr Color kHidden{1, 1, 1, 0};
constexpr Vec3 kFull{1, 1, 1};
constexpr Vec3 kNone{0, 0, 0};

// The number is appended without padding: "SlimeColor/SlimeColor" and 3 give
// "SlimeColor/SlimeColor3".
std::string numbered(std::string_view base, int n) {
    return std::string(base) + std::to_string(n);
}

// A null object, or one without a Sprite, is passed over without a log line.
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
    describe_controller(t);
    t.ref("PopUp", &scene3::PopUp);
    t.ref("MachineCollider1", &scene3::MachineCollider1);
    t.ref("MachineCollider2", &scene3::MachineCollider2);
    t.ref("EndP1", &scene3::EndP1);
    t.ref("TaskSound5", &scene3::TaskSound5);
    t.ref("ShineP1", &scene3::ShineP1);
    t.ref("TaskSound7", &scene3::TaskSound7);
    t.ref("Star2", &scene3::Star2);
    t.ref("WaterSound1", &scene3::WaterSound1);
    t.ref("MachineSound", &scene3::MachineSound);
    t.ref("Arrow1", &scene3::Arrow1);
    t.ref("Arrow2", &scene3::Arrow2);
    t.ref("Arrow5", &scene3::Arrow5);
    t.ref("Arrow6", &scene3::Arrow6);
    t.ref("Arrow7", &scene3::Arrow7);
    t.ref("Arrow8", &scene3::Arrow8);
    t.ref("ChosenColour", &scene3::ChosenColour);
    for (const char* base : {"color", "Bottle", "Cork", "ColorP", "TaskSound"}) {
        t.numbered(base, 1, kColours);
    }
    t.numbered("Gol", 1, kValves);
    for (const char* base :
         {"Slime", "LiverUp", "LiverDown", "RedBar", "GreenBar", "fan", "Round", "light"}) {
        t.numbered(base, 1, kMachines);
    }
    t.op<&scene3::ButtonFalse>("ButtonFalse");
    t.op<&scene3::ColorSelectButton>("ColorSelectButton");
    t.op<&scene3::GolBtnTrue1>("GolBtnTrue1");
    t.op<&scene3::GolButton>("GolButton");
    t.op<&scene3::BottleIn>("BottleIn");
    t.op<&scene3::ColorAddition1>("ColorAddition1");
    t.op<&scene3::LiverButton1>("LiverButton1");
    t.op<&scene3::LiverUpButton>("LiverUpButton");
}

void scene3::start() {
    screen_setup(*this);
    ButtonFalse();
    play_particles(get(EndP1));
    GameManager::Instance(engine()).BottleDrag = 0;
    // A colour chosen in an earlier round shows on the sign until the child picks again.
    show_chosen_colour();
    // The slime pictures are named only at run time, so the build's catalog is asked now: a
    // missing one would leave a machine's window empty.
    for (int n = 1; n <= kColours; ++n) {
        const std::string picture = numbered(kSlimePictures, n);
        if (!engine().catalog().pictures.contains(picture)) {
            log("scene3: the build has no picture \"" + picture + "\"");
        }
    }
    start_routine(play());
}

// The whole scene; each step ends by making the next step's control live, so one is live at a
// time. Objects are looked up again after every wait for the player, who may take any time.
Routine scene3::play() {
    if (GameObject* popup = get(PopUp)) {
        co_await tween::scale(*popup, kFull, kPopUpSeconds).delay(kPopUpDelay);
    } else {
        co_return;
    }
    for (int i = 1; i <= kColours; ++i) {
        enable_control(find("color", i));
    }
    co_await colour_tapped_;
    choose_colour(tapped_colour_);
    if (GameObject* popup = get(PopUp)) {
        co_await tween::scale(*popup, kNone, kPopUpSeconds).delay(kPopUpDelay);
        popup->set_active(false);
    } else {
        co_return;
    }
    play_sound(get(TaskSound5));
    play_particles(get(ShineP1));
    GolBtnTrue1();

    co_await tap_of(valve_tapped_, tapped_valve_, 1);
    open_valve(1, Arrow1);
    for (int m = 1; m <= kMachines; ++m) {
        co_await bring_bottle(); // BottleDrag becomes m: only machine m's zone takes the bottle
        co_await ColorAddition1; // that zone has tipped it over its funnel
        co_await pour();
    }
    co_await send_bottle_away();
    cheer();
    set_color(get(Arrow5), kShown);
    enable_control(find("Gol", 2));

    co_await tap_of(valve_tapped_, tapped_valve_, 2);
    open_valve(2, Arrow5);
    LiverButton1();

    co_await tap_of(lever_pulled_, pulled_lever_, 1);
    co_await run_machine(1);
    set_color(get(Arrow7), kShown);
    enable_control(find("LiverUp", 2));
    cheer();
    // The machine sound starts once, here; machine 2 adds none of its own.
    play_sound(get(MachineSound));

    co_await tap_of(lever_pulled_, pulled_lever_, 2);
    co_await run_machine(2);
    set_color(get(Arrow8), kShown);
    enable_control(find("Gol", 3));
    cheer();

    co_await tap_of(valve_tapped_, tapped_valve_, 3);
    open_valve(3, Arrow8);
    co_await drain_slimes();
    next_come(*this);
}

Routine scene3::tap_of(Signal& tapped, const int& number, int k) {
    do {
        co_await tapped;
    } while (number != k);
}

void scene3::ButtonFalse() {
    disable_control(get(NextBtn));
    for (int i = 1; i <= kColours; ++i) {
        disable_control(find("color", i));
    }
    for (int i = 1; i <= kValves; ++i) {
        disable_control(find("Gol", i));
    }
    for (int m = 1; m <= kMachines; ++m) {
        disable_control(find("LiverUp", m));
    }
}

void scene3::ColorSelectButton(int num) {
    tapped_colour_ = num;
    colour_tapped_.fire();
}

void scene3::GolButton(int num) {
    tapped_valve_ = num;
    valve_tapped_.fire();
}

void scene3::LiverUpButton(int num) {
    pulled_lever_ = num;
    lever_pulled_.fire();
}

// The colour is kept for the session, and both machines' slimes take its picture.
void scene3::choose_colour(int c) {
    GameManager::Instance(engine()).ColorSelect = c;
    log(" Color Selected for Slime is = " + std::to_string(c));
    for (int i = 1; i <= kColours; ++i) {
        disable_control(find("color", i));
    }
    const std::string picture = numbered(kSlimePictures, c);
    for (int m = 1; m <= kMachines; ++m) {
        set_picture(find("Slime", m), picture);
    }
    show_chosen_colour();
}

// The sign by the pipes shows the slime of the chosen colour, and nothing before one is chosen.
void scene3::show_chosen_colour() {
    GameObject* shown = get(ChosenColour);
    const std::string picture = GameManager::Instance(engine()).chosen_picture(kSlimePictures);
    if (!picture.empty()) {
        set_picture(shown, picture);
    }
    set_color(shown, picture.empty() ? kHidden : kShown);
}

void scene3::GolBtnTrue1() {
    set_color(get(Arrow1), kShown);
    enable_control(find("Gol", 1));
}

// The wheel takes one tap: it goes dead before it turns.
void scene3::open_valve(int k, ObjectRef hint) {
    GameObject* wheel = find("Gol", k);
    disable_control(wheel);
    if (!wheel) {
        return;
    }
    turn_valve(*wheel);
    set_color(get(hint), kHidden);
}

void scene3::BottleIn() {
    start_routine(bring_bottle());
}

Routine scene3::bring_bottle() {
    GameObject* b = bottle();
    if (!b) {
        co_return;
    }
    co_await tween::move(*b, kBottleWait, kBottleInSeconds).delay(kBottleInDelay);
    pop_cork(*b);
    play_sound(get(TaskSound7));
    play_particles(get(Star2));
    GameManager& game = GameManager::Instance(engine());
    game.BottleDrag += 1;
    b->add<DragScene3>();
    if (auto* box = b->get<BoxCollider>()) {
        box->set_enabled(true);
    }
    set_color(get(Arrow2), kShown);
    // Only the zone of the machine whose turn it is can take the bottle.
    if (game.BottleDrag == 1) {
        log("Bottle Drag " + std::to_string(1));
        set_active(get(MachineCollider1), true);
        set_active(get(MachineCollider2), false);
    } else if (game.BottleDrag == 2) {
        log("Bottle Drag " + std::to_string(2));
        set_active(get(MachineCollider1), false);
        set_active(get(MachineCollider2), true);
    }
}

// The colour streams from the tipped bottle, which straightens once the stream has ended; the
// machine being served shows the colour settling in its window meanwhile.
Routine scene3::pour() {
    play_sound(get(WaterSound1));
    play_particles(find("ColorP", colour()));
    if (GameObject* slime = find("Slime", GameManager::Instance(engine()).BottleDrag)) {
        tween::scale(*slime, kPoured, kPouredSeconds);
    }
    if (GameObject* b = bottle()) {
        co_await tween::rotate(*b, {0, 0, 0}, kStraightenSeconds).delay(kStraightenDelay);
    }
}

// Both machines are served: the colour's sound and the confetti, and the bottle leaves.
Routine scene3::send_bottle_away() {
    play_sound(find("TaskSound", colour()));
    play_particles(get(EndP1));
    if (GameObject* b = bottle()) {
        co_await tween::move_x(*b, kBottleAwayX, kBottleAwaySeconds);
    }
}

// The first arrival opens the bottle: its cork leaves it and flies off, so the bottle pours open.
void scene3::pop_cork(GameObject& bottle) {
    GameObject* cork = find("Cork", colour());
    if (!cork || cork->parent() != &bottle) {
        return;
    }
    cork->set_parent(nullptr, true);
    const Vec3 at = cork->position();
    tween::move(*cork, {at.x + kCorkDriftX, kCorkGoneY, at.z}, kCorkSeconds);
}

void scene3::LiverButton1() {
    set_color(get(Arrow6), kShown);
    enable_control(find("LiverUp", 1));
}

// Lever m is pulled: it goes dead and down, the machine's gauges, fan, wheel and lamp come on, and
// its slime grows in the window.
Routine scene3::run_machine(int m) {
    set_color(get(m == 1 ? Arrow6 : Arrow7), kHidden);
    GameObject* lever = find("LiverUp", m);
    disable_control(lever);
    set_color(lever, kHidden);
    set_color(find("LiverDown", m), kShown);
    enable_animation(find("RedBar", m));
    enable_animation(find("GreenBar", m));
    for (const char* part : {"fan", "Round"}) {
        if (GameObject* o = find(part, m)) {
            o->add<LoopRotateFast>();
        }
    }
    set_color(find("light", m), kShown);
    if (GameObject* slime = find("Slime", m)) {
        co_await tween::scale(*slime, kFull, kSlimeSeconds);
    }
}

// The third valve drains the machines: slime 1 shrinks away, then slime 2.
Routine scene3::drain_slimes() {
    for (int m = 1; m <= kMachines; ++m) {
        if (GameObject* slime = find("Slime", m)) {
            co_await tween::scale(*slime, kNone, kSlimeSeconds);
        }
    }
}

int scene3::colour() const {
    return GameManager::Instance(engine()).ColorSelect;
}

GameObject* scene3::bottle() const {
    return find("Bottle", colour());
}

void scene3::cheer() {
    if (GameObject* o = find("scene3")) {
        engine().send_message(*o, kSoundPlayOp);
        engine().send_message(*o, kParticlePlayOp);
    }
}

GLOOP_REGISTER_COMPONENT(scene3)

} // namespace gloop
