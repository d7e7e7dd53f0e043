/*
 * Builds the pause button and its hidden panel under the main camera, then works them by reading
 * the pointer each frame in update. A press runs from target_at through show_pressed to act, while
 * the back key calls open or resume directly. The flag open_, the panel's active state and the
 * engine's hold belong together: open takes the hold, and resume, home or on_destroy gives it
 * back. Everything depends on start having found a camera; without one, button_ stays empty and
 * update returns at once.
 */
#include "shell/pause_panel.hpp"

#include "platform/core/input.hpp"
#include "platform/media/camera.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/world/engine.hpp"
#include "shell/parental_gate.hpp"
#include "shell/scene_common.hpp"

#include <cmath>
#include <string>

namespace gloop {

namespace {
// Drawn above the scene and its banners, below the parental gate's card (500 and up is the
// gate's; the panel only opens while the gate is closed, so they never show together).
constexpr int kButtonOrder = 480;
// Shade, card and card buttons rise by one each, so that each is drawn over the one before it.
constexpr int kShadeOrder = 490;
constexpr int kCardOrder = 491;
constexpr int kCardButtonOrder = 492;
// The shade covers more than any window shows of the 16 x 10 view.
constexpr Vec3 kShadeSize{22.0f, 14.0f, 0.2f};
// The card is centred between the two buttons: (-2.3 + 0.9) / 2 = -0.7, at their common height of
// -0.2. Moving kHomeAt or kResumeAt means moving this too.
constexpr Vec3 kCardAt{-0.7f, -0.2f, 1.0f};

GameObject& make(Engine& engine, const std::string& name, GameObject& parent, Vec3 at) {
    GameObject& o = engine.create_object(name, &parent);
    o.set_local_position(at);
    return o;
}

Sprite& picture(GameObject& o, const char* name, int order) {
    auto* sprite = o.add<Sprite>();
    sprite->picture = PictureRef{name};
    sprite->order = order;
    return *sprite;
}

void collider(GameObject& o, Vec3 size) {
    auto* box = o.add<BoxCollider>();
    box->size = size;
}
} // namespace

// There are no fields to name for a scene file, since build makes the objects and keeps their
// refs.
void PausePanel::describe(TypeBuilder<PausePanel>&) {}

void PausePanel::start() {
    Camera* camera = Camera::main(engine());
    if (!camera) {
        log("PausePanel: the scene has no camera to put the pause control on");
        return;
    }
    build(camera->object());
}

void PausePanel::build(GameObject& camera) {
    Engine& e = engine();
    GameObject& button = make(e, "PauseButton", camera, kButtonAt);
    picture(button, "pause/button", kButtonOrder);
    collider(button, {kButtonSize, kButtonSize, 0.2f});
    button_ = button.ref();

    // Placed at the camera's own origin, so the positions of its children count from the camera
    // just as the pause button's does.
    GameObject& panel = make(e, "PausePanel", camera, {0, 0, 0});
    panel_ = panel.ref();
    GameObject& shade = make(e, "PauseShade", panel, {0, 0, kCardAt.z});
    picture(shade, "gate/shade", kShadeOrder);
    collider(shade, kShadeSize);
    picture(make(e, "PauseCard", panel, kCardAt), "pause/card", kCardOrder);
    // The card's buttons get no collider: target_at finds them by position and size, and the
    // shade's collider already covers the view.
    GameObject& resume = make(e, "PauseResume", panel, kResumeAt);
    picture(resume, "pause/resume", kCardButtonOrder);
    resume_ = resume.ref();
    GameObject& home = make(e, "PauseHome", panel, kHomeAt);
    picture(home, "pause/home", kCardButtonOrder);
    home_ = home.ref();
    // Hidden after its children are attached; hiding the parent is enough, as target_at tests
    // active_in_hierarchy.
    panel.set_active(false);
}

GameObject* PausePanel::object_of(Target target) const {
    switch (target) {
    case Target::Pause:
        return get(button_);
    case Target::Resume:
        return get(resume_);
    case Target::Home:
        return get(home_);
    case Target::None:
        break;
    }
    return nullptr;
}

// Turns the screen point into world units and compares it with each button's square, ignoring
// depth. With the camera at x = 0, Resume is centred at 0.9 with a half size of 1.3, so it takes x
// from -0.4 to 2.2.
PausePanel::Target PausePanel::target_at(Vec2 screen_point) const {
    const Camera* camera = Camera::main(engine());
    if (!camera) {
        return Target::None;
    }
    const Vec3 p = camera->screen_to_world(screen_point, engine().backend().screen_size());
    const auto under = [&](Target t, float size) {
        const GameObject* o = object_of(t);
        if (!o || !o->active_in_hierarchy()) {
            return false;
        }
        const Vec3 c = o->position();
        // The square grows with the picture: a pressed Resume reaches 1.3 * 1.12 = 1.456 from its
        // centre, so a finger trembling at the edge does not flicker between on and off.
        const float half = size * 0.5f * o->local_scale().x;
        return std::abs(p.x - c.x) <= half && std::abs(p.y - c.y) <= half;
    };
    if (open_) {
        if (under(Target::Resume, kResumeSize)) {
            return Target::Resume;
        }
        return under(Target::Home, kHomeSize) ? Target::Home : Target::None;
    }
    return under(Target::Pause, kButtonSize) ? Target::Pause : Target::None;
}

// Target::None has no object, so update may pass it without a check.
void PausePanel::show_pressed(Target target, bool pressed) {
    if (GameObject* o = object_of(target)) {
        const float s = pressed ? kPressedScale : 1.0f;
        o->set_local_scale({s, s, 1});
    }
}

bool PausePanel::grown_up_panel_open() const {
    const auto* gate = engine().find_component<ParentalGate>();
    return gate && gate->is_open();
}

void PausePanel::update() {
    if (!get(button_)) {
        return;
    }
    const PointerState& p = engine().pointer();
    if (grown_up_panel_open()) {
        // A press begun before the gate opened is forgotten, so it cannot act once the gate has
        // closed.
        pressed_ = Target::None;
        return;
    }
    if (p.back_released) {
        // The back key opens the panel, and closes it again as a second back would close any
        // dialog; it never leaves the scene.
        open_ ? resume() : open();
        // Drops a press still under way, or its lifting would act on top of the back key.
        pressed_ = Target::None;
        return;
    }
    // Follow one press from where it began to where it lifts: a tap acts only when it lifts over
    // the button it began on, so a finger that slides off lets it be.
    if (pressed_ == Target::None) {
        if (p.mouse_went_down) {
            // An empty finger_ marks the press as the mouse's, which decides below where its
            // position is read.
            finger_.reset();
            pointer_ = p.mouse_position;
            pressed_ = target_at(pointer_);
        } else if (p.multi_touch) {
            // The first new touch that lands on a button is followed; one that begins elsewhere is
            // passed over, so a resting hand does not block another finger.
            for (const Touch& t : p.touches) {
                if (t.phase == TouchPhase::Began) {
                    if (const Target hit = target_at(t.position); hit != Target::None) {
                        finger_ = t.finger_id;
                        pointer_ = t.position;
                        pressed_ = hit;
                        break;
                    }
                }
            }
        }
        show_pressed(pressed_, pressed_ != Target::None);
        // A press that did hit a button goes on below in the same frame, so a mouse button already
        // up again still counts as a tap.
        if (pressed_ == Target::None) {
            return;
        }
    }
    bool lifted = false;
    if (!finger_) {
        pointer_ = p.mouse_position;
        lifted = !p.mouse_held;
    } else {
        lifted = true; // a finger the touches no longer list has gone
        for (const Touch& t : p.touches) {
            if (t.finger_id == *finger_) {
                pointer_ = t.position;
                lifted = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
            }
        }
    }
    const bool over = target_at(pointer_) == pressed_;
    // Sliding off returns the button to its normal size, and sliding back on enlarges it again
    // while the press lasts.
    show_pressed(pressed_, over && !lifted);
    if (lifted) {
        const Target done = pressed_;
        // Cleared before act, which may hide the button or load another scene, so that the next
        // frame starts with no press.
        pressed_ = Target::None;
        if (over) {
            act(done);
        }
    }
}

void PausePanel::act(Target target) {
    switch (target) {
    case Target::Pause:
        open();
        break;
    case Target::Resume:
        resume();
        break;
    case Target::Home:
        home();
        break;
    case Target::None:
        break;
    }
}

void PausePanel::open() {
    GameObject* panel = get(panel_);
    // Returning when already open keeps a second call from taking the hold again.
    if (open_ || !panel) {
        return;
    }
    open_ = true;
    panel->set_active(true);
    if (GameObject* button = get(button_)) {
        button->set_active(false);
    }
    engine().hold_for_panel(true);
}

void PausePanel::resume() {
    if (!open_) {
        return;
    }
    open_ = false;
    if (GameObject* panel = get(panel_)) {
        panel->set_active(false);
    }
    if (GameObject* button = get(button_)) {
        button->set_active(true);
        // The back key can open the panel while the pause button is held down at 1.12, leaving it
        // enlarged; this puts it back.
        button->set_local_scale({1, 1, 1});
    }
    engine().hold_for_panel(false);
}

void PausePanel::home() {
    engine().hold_for_panel(false);
    // Cleared so that on_destroy does not release the hold a second time when the scene goes.
    open_ = false;
    engine().load_scene(kMainMenuScene);
}

void PausePanel::on_destroy() {
    // The hold is the engine's: a panel that goes with its scene must not leave the next one held.
    if (open_) {
        engine().hold_for_panel(false);
    }
}

GLOOP_REGISTER_COMPONENT(PausePanel)

} // namespace gloop
