#include "shell/mainmenu.hpp"

#include "platform/core/input.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/device.hpp"
#include "platform/world/engine.hpp"
#include "shell/game_manager.hpp"
#include "shell/parental_gate.hpp"
#include "shell/scene_common.hpp"

#include <utility>

namespace gloop {

namespace {
// Where the dialog waits, off the right edge of the screen, and where it is shown (world units).
constexpr Vec3 kPopHidden{10.6f, 0, 0};
constexpr Vec3 kPopShown{0, 0, 0};
// Where the intro leaves the character, the title and the two buttons.
constexpr Vec3 kManAt{4.6f, -0.7f, 0};
constexpr Vec3 kTitleAt{-3.1f, 1.77f, 0};
constexpr Vec3 kPlayAt{0.25f, -1.25f, 0};
constexpr Vec3 kRateAt{1.8f, -3.0f, 0};
} // namespace

void mainmenu::describe(TypeBuilder<mainmenu>& t) {
    t.op<&mainmenu::TextIn>("TextIn");
    t.op<&mainmenu::ButtonTrue>("ButtonTrue");
    t.op<&mainmenu::exit1>("exit1");
    t.op<&mainmenu::play>("play");
    t.op<&mainmenu::rate>("rate");
    t.ref("Gate", &mainmenu::Gate, "ParentalGate");
    t.ref("ParentsCorner", &mainmenu::ParentsCorner);
    t.ref("DialogShade", &mainmenu::DialogShade, "PopShade");
    t.op<&mainmenu::OpenStorePage>("OpenStorePage");
    t.op<&mainmenu::ParentsButton>("ParentsButton");
    t.op<&mainmenu::OpenParentsCorner>("OpenParentsCorner");
    t.op<&mainmenu::yes>("yes");
    t.op<&mainmenu::no>("no");
}

void mainmenu::start() {
    screen_setup(*this);
    play_sound(*this, "bgsound");
    set_menu_buttons(false);
    invoke<&mainmenu::TextIn>(0.5);
}

void mainmenu::TextIn() {
    if (intro_over_) {
        return; // a tap ended the intro before it began
    }
    if (GameObject* man = find("man")) {
        intro_step_ = tween::move(*man, kManAt, 1.0f).on_complete(*this, [this] { title_in(); });
    }
}

void mainmenu::title_in() {
    if (GameObject* text = find("text")) {
        intro_step_ =
            tween::jump(*text, kTitleAt, 1.5f, 1, 1.0f).delay(0.5f).on_complete(*this, [this] {
                play_in();
            });
    }
}

void mainmenu::play_in() {
    if (GameObject* button = find("play")) {
        intro_step_ =
            tween::jump(*button, kPlayAt, 2.0f, 3, 1.5f).on_complete(*this, [this] { rate_in(); });
    }
}

void mainmenu::rate_in() {
    if (GameObject* button = find("play")) {
        pulse_and_spin(*button);
    }
    if (GameObject* button = find("rate")) {
        intro_step_ = tween::jump(*button, kRateAt, 2.0f, 1, 2.0f).on_complete(*this, [this] {
            rate_landed();
        });
    }
}

void mainmenu::rate_landed() {
    if (GameObject* button = find("rate")) {
        pulse_and_spin(*button);
    }
    invoke<&mainmenu::ButtonTrue>(0.25);
}

void mainmenu::pulse_and_spin(GameObject& button) {
    keyed::scale_to(button, {.x = 1.1f, .y = 1.1f},
                    {.time = 0.5f, .ease = Ease::InOutElastic, .loop = LoopType::PingPong});
    // -1080 degrees is three whole turns, so each loop ends at the angle of an unturned button and
    // can restart without a visible jump.
    keyed::rotate_to(
        button, {.z = -1080.0f},
        {.time = 4.0f, .delay = 0.1f, .ease = Ease::OutElastic, .loop = LoopType::Loop});
}

void mainmenu::ButtonTrue() {
    if (intro_over_) {
        return; // the intro was cut short and its last timed call comes after
    }
    intro_over_ = true;
    set_menu_buttons(true);
    invoke<&mainmenu::exit1>(1.0);
}

void mainmenu::exit1() {
    GameManager::Instance(engine()).exit = true;
}

void mainmenu::play() {
    GameManager::Instance(engine()).exit = false;
    engine().load_next();
}

void mainmenu::rate() {
    ask_parent(*this, Gate, "OpenStorePage");
}

void mainmenu::OpenStorePage() {
    device::open_url(engine(), device::store_page_url());
}

void mainmenu::ParentsButton() {
    // Always behind the gate: the corner holds the gate's own switch and consent withdrawal.
    ask_parent(*this, Gate, "OpenParentsCorner", GateRule::Always);
}

void mainmenu::OpenParentsCorner() {
    if (GameObject* corner = get(ParentsCorner)) {
        corner->set_active(true);
    }
}

void mainmenu::yes() {
    device::quit(engine());
}

void mainmenu::no() {
    if (!dialog_open_) {
        return; // a second tap while the dialog leaves
    }
    dialog_open_ = false;
    if (GameObject* shade = get(DialogShade)) {
        shade->set_active(false);
    }
    if (GameObject* pop = find("pop")) {
        pop_move_.kill();
        pop_move_ =
            tween::move(*pop, kPopHidden, 1.0f).ease(Ease::Linear).on_complete(*this, [this] {
                // The back key may have brought the dialog back meanwhile; then it stays in charge.
                if (!dialog_open_) {
                    set_menu_buttons(true);
                }
            });
    }
}

void mainmenu::skip_intro() {
    intro_step_.kill();
    const std::pair<const char*, Vec3> ends[] = {
        {"man", kManAt}, {"text", kTitleAt}, {"play", kPlayAt}, {"rate", kRateAt}};
    for (const auto& [name, at] : ends) {
        if (GameObject* o = find(name)) {
            o->set_position(at);
        }
    }
    for (const char* name : {"play", "rate"}) {
        if (GameObject* button = find(name)) {
            pulse_and_spin(*button);
        }
    }
    ButtonTrue();
}

void mainmenu::update() {
    if (!intro_over_ && press_began(engine().pointer())) {
        skip_intro();
        return;
    }
    if (engine().pointer().back_released && GameManager::Instance(engine()).exit &&
        !grown_up_panel_open()) {
        dialog_open_ = true;
        // The menu behind dims, so the dialog is plainly the one thing to answer.
        if (GameObject* shade = get(DialogShade)) {
            shade->set_active(true);
        }
        if (GameObject* pop = find("pop")) {
            // A slide-out still running would otherwise pull the dialog away again.
            pop_move_.kill();
            pop_move_ = tween::move(*pop, kPopShown, 0.5f).ease(Ease::Linear);
        }
        set_menu_buttons(false);
    }
}

bool mainmenu::grown_up_panel_open() const {
    // The back key belongs to the gate or the corner while one is open in front of the menu.
    for (const ObjectRef panel : {Gate, ParentsCorner}) {
        // An unbound panel counts as closed.
        if (const GameObject* o = get(panel); o && o->active_self()) {
            return true;
        }
    }
    return false;
}

void mainmenu::set_menu_buttons(bool on) {
    // The parents' corner goes live and dead with the menu's own buttons.
    GameObject* buttons[] = {find("play"), find("rate"), find("parents")};
    // Two passes, so that all the touch buttons are switched before the first collider is; a
    // button that isn't found is skipped.
    for (GameObject* b : buttons) {
        if (Component* touch = b ? touch_button_of(*b) : nullptr) {
            touch->set_enabled(on);
        }
    }
    for (GameObject* b : buttons) {
        if (BoxCollider* box = b ? b->get<BoxCollider>() : nullptr) {
            box->set_enabled(on);
        }
    }
}

GLOOP_REGISTER_COMPONENT(mainmenu)

} // namespace gloop
