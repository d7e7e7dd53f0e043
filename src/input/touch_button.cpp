/*
 * Runs a tappable control from the press to the completed tap. update looks for a new press and
 * starts one coHandleButtonPress routine for it; that routine follows the finger frame by frame,
 * plays the feedback, calls the listeners and sends the messages. buttonDown is the lock between
 * the two: update takes no press while it is set, and the routine clears it when done. start must
 * have run first, since it finds the camera and sprite and adds the collider that the hit tests
 * need. check_messages works on the scene description alone, before there are live objects to ask.
 */
#include "input/touch_button.hpp"

#include "platform/core/timing.hpp"
#include "platform/media/audio_source.hpp"
#include "platform/media/camera.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/scene_file.hpp"

#include <algorithm>
#include <limits>

namespace gloop {

namespace {
// How far a press ray reaches, world units: in practice everything in the scene.
constexpr float kPressRayLength = 100000000.0f;

// A target scale of exactly 1 switches the grow and shrink off.
bool scales(float targetScale) {
    return targetScale != 1.0f;
}
} // namespace

std::uint64_t ButtonHandlerDelegate::subscribe(Handler handler) {
    // Tokens count up from 1 and are not handed out again, so an old token cannot remove a later
    // listener.
    const std::uint64_t token = next_token_++;
    handlers_.emplace_back(token, std::move(handler));
    return token;
}

void ButtonHandlerDelegate::unsubscribe(std::uint64_t token) {
    // An unknown token, or one already removed, matches nothing and changes nothing.
    std::erase_if(handlers_, [token](const auto& h) { return h.first == token; });
}

void ButtonHandlerDelegate::operator()(TouchButton& button) const {
    if (handlers_.empty()) {
        return;
    }
    // Calls run over a copy, because a listener that subscribes could make handlers_ reallocate
    // under the loop. A listener removed during the call is therefore still called this once.
    const auto snapshot = handlers_;
    for (const auto& [token, handler] : snapshot) {
        handler(button);
    }
}

void TouchButton::describe(TypeBuilder<TouchButton>& t) {
    t.field("viewCamera", &TouchButton::viewCamera);
    t.field("ObjectNumber", &TouchButton::ObjectNumber);
    t.field("buttonDownSprite", &TouchButton::buttonDownSprite);
    t.field("buttonUpSprite", &TouchButton::buttonUpSprite);
    t.field("buttonPressedSprite", &TouchButton::buttonPressedSprite);
    t.field("buttonDownSound", &TouchButton::buttonDownSound);
    t.field("buttonUpSound", &TouchButton::buttonUpSound);
    t.field("buttonPressedSound", &TouchButton::buttonPressedSound);
    t.field("targetObject", &TouchButton::targetObject);
    t.field("TouchDown", &TouchButton::TouchDown);
    t.field("TouchUp", &TouchButton::TouchUp);
    t.field("targetScale", &TouchButton::targetScale, {0.01, 10});
    t.field("scaleTime", &TouchButton::scaleTime, {0, 10});
    t.field("pressedWaitTime", &TouchButton::pressedWaitTime, {0, 60});
    t.scene_check(check_messages);
}

// A message name is a promise about the receiver: each one the button sends must reach an
// operation of a component on targetObject, with the argument the button sends (ObjectNumber).
std::vector<SceneProblem> TouchButton::check_messages(const SceneDesc& scene, int /*object*/,
                                                      const ComponentDesc& button) {
    std::vector<SceneProblem> problems;
    const auto* target = field_value(button, "targetObject");
    const auto* index = target ? std::get_if<SceneObjectIndex>(target) : nullptr;
    const auto* number = field_value(button, "ObjectNumber");
    // An absent ObjectNumber counts as 0, the field's default, so the message is checked as one
    // without an argument.
    const bool with_arg = number && std::get<int>(*number) != 0;
    for (const char* field : {"TouchDown", "TouchUp"}) {
        const auto* value = field_value(button, field);
        const std::string message = value ? std::get<std::string>(*value) : std::string();
        if (message.empty()) {
            continue;
        }
        // Covers a field that is absent, one that holds something other than an object index, and
        // a negative index, which must not reach the array access below.
        if (!index || index->index < 0) {
            problems.push_back({field, "sends '" + message + "' but has no targetObject"});
            continue;
        }
        const ObjectDesc& receiver = scene.objects[static_cast<std::size_t>(index->index)];
        bool answered = false;
        for (const ComponentDesc& c : receiver.components) {
            // One answering component is enough; the others on the receiver need not know the
            // message.
            answered = answered || c.type->find_op(message, with_arg) != nullptr;
        }
        if (!answered) {
            problems.push_back({field, "no component on '" + scene.path_of(index->index) +
                                           "' has an operation '" + message + "'" +
                                           (with_arg ? " taking its number or nothing" : "")});
        }
    }
    return problems;
}

void TouchButton::on_enable() {
    // A press routine cut off by deactivation must not leave the button locked.
    buttonDown = false;
    engine().trace_event("control", {{"object", object().name()}, {"enabled", true}});
}

void TouchButton::on_disable() {
    engine().trace_event("control", {{"object", object().name()}, {"enabled", false}});
}

void TouchButton::start() {
    if (viewCamera.is_null()) {
        // The climb starts at the button's own object, so the nearest Camera among itself and its
        // parents wins; the main camera is used only when none is found.
        for (GameObject* o = &object(); o; o = o->parent()) {
            if (o->get<Camera>()) {
                viewCamera = o->ref();
                break;
            }
        }
    }
    if (viewCamera.is_null()) {
        if (Camera* main = Camera::main(engine())) {
            viewCamera = main->object().ref();
        }
    }

    if (Sprite* s = get<Sprite>()) {
        // The id must be stored before UpdateSpriteIds runs, because that finds the sprite through
        // it; otherwise the three ids would all come out as -1.
        sprite = s->id();
        UpdateSpriteIds();
    }

    // A collider set up in the scene is kept as it is. One added here takes its size from the
    // sprite, with a depth of 0.2.
    if (!get<BoxCollider>()) {
        BoxCollider* box = object().add<BoxCollider>();
        box->fit_to_sprite();
        box->size.z = 0.2f;
    }

    const bool has_clip =
        !buttonDownSound.is_null() || !buttonUpSound.is_null() || !buttonPressedSound.is_null();
    if (has_clip && !get<AudioSource>()) {
        object().add<AudioSource>()->play_on_awake = false;
    }
}

// Looks the three names up on the current sprite, giving -1 for an empty name or a missing sprite.
// The ids are cached, so code that changes a name later has to call this again for the change to
// show.
void TouchButton::UpdateSpriteIds() {
    const Sprite* s = own_sprite();
    auto id_of = [s](const std::string& name) {
        return name.empty() || !s ? -1 : s->sprite_id(name);
    };
    buttonDownSpriteId = id_of(buttonDownSprite);
    buttonUpSpriteId = id_of(buttonUpSprite);
    buttonPressedSpriteId = id_of(buttonPressedSprite);
}

void TouchButton::update() {
    if (buttonDown) {
        return;
    }
    const PointerState& pointer = engine().pointer();
    // Touches come first. If none of those that began in this frame lands here, control falls
    // through to the mouse test below.
    if (pointer.multi_touch) {
        for (const Touch& touch : pointer.touches) {
            if (touch.phase != TouchPhase::Began) {
                continue;
            }
            if (press_lands(touch.position)) {
                // One finger per button; the mouse is not looked at in this frame.
                engine().start_routine(*this, coHandleButtonPress(touch.finger_id));
                return;
            }
        }
    }
    if (pointer.mouse_went_down && press_lands(pointer.mouse_position)) {
        engine().start_routine(*this, coHandleButtonPress(-1));
    }
}

// Follows one press to its end. `pressed` says whether the button currently counts as held:
// sliding off clears it, sliding back sets it, and only a finger that lifts while it is set
// completes a tap. fingerId is the touch to follow, or -1 for the mouse.
Routine TouchButton::coHandleButtonPress(int fingerId) {
    buttonDown = true;
    bool pressed = true;
    // Routines stand still while the game holds; a hold under the press ends it without acting.
    const std::uint64_t holds_at_press = engine().holds_begun();
    // Taken once, before the first grow, so that later scalings start from the same base and do
    // not add up: a control at scale 2 with targetScale 1.1 grows to 2.2 and returns to 2.
    const Vec3 defaultScale = object().local_scale();

    if (scales(targetScale)) {
        // The grow is awaited before the sound and TouchDown, so both come after scaleTime. A
        // finger lifted meanwhile is not lost: the loop below finds it gone with `pressed` still
        // true, which completes the tap.
        co_await coScale(defaultScale, 1.0f, targetScale);
    }
    PlaySound(buttonDownSound);
    show_sprite(buttonDownSpriteId);
    if (!TouchDown.empty()) {
        if (engine().get(targetObject)) {
            send(TouchDown);
        } else {
            log("TouchButton on \"" + object().name() + "\": TouchDown \"" + TouchDown +
                "\" has no targetObject to go to");
        }
    }
    ButtonDownEvent(*this);

    for (;;) {
        // A hold under the press lets it go as a finger sliding off would, lifted or not.
        const bool let_go = engine().holds_begun() != holds_at_press;
        const std::optional<Vec2> at = pointer_position(fingerId);
        if (!at && !let_go) {
            break;
        }
        // let_go is tested first because `at` may be empty here, but only when let_go is set;
        // swapping the two tests would dereference an empty optional.
        const bool over = !let_go && over_button(*at);
        if (!over && pressed) {
            if (scales(targetScale)) {
                co_await coScale(defaultScale, targetScale, 1.0f);
                // Shrunk back: the button may take another press while this finger is followed.
                buttonDown = false;
            }
            PlaySound(buttonUpSound);
            show_sprite(buttonUpSpriteId);
            ButtonUpEvent(*this);
            pressed = false;
        } else if (over && !pressed) {
            // Sliding back on repeats the grow, sound, sprite and ButtonDownEvent, but TouchDown
            // is not sent again: the receiver gets it at most once per press.
            if (scales(targetScale)) {
                co_await coScale(defaultScale, 1.0f, targetScale);
            }
            PlaySound(buttonDownSound);
            show_sprite(buttonDownSpriteId);
            ButtonDownEvent(*this);
            pressed = true;
        }
        // Tested after the release branch, so a hold first restores the scale and sprite and fires
        // ButtonUpEvent. `pressed` is then false, and the routine leaves without a tap.
        if (let_go) {
            break;
        }
        if (pressed) {
            ButtonAutoFireEvent(*this);
        }
        co_await next_frame();
    }

    // The finger lifted away from the button, or a hold ended the press. The release feedback has
    // already played, so only the lock is left to clear.
    if (!pressed) {
        buttonDown = false;
        co_return;
    }

    if (scales(targetScale)) {
        co_await coScale(defaultScale, targetScale, 1.0f);
    }
    PlaySound(buttonPressedSound);
    show_sprite(buttonPressedSpriteId);
    if (!TouchUp.empty() && engine().get(targetObject)) {
        send(TouchUp);
    }
    ButtonUpEvent(*this);
    ButtonPressedEvent(*this);
    // A handler that deactivated the button has no use for the pause.
    if (object().active_in_hierarchy()) {
        // buttonDown stays set during the pause, so with the default 0.3 a second tap within that
        // time is ignored.
        co_await LocalWaitForSeconds(pressedWaitTime);
    }
    show_sprite(buttonUpSpriteId);
    buttonDown = false;
}

// Moves the scale in a straight line between two multiples of defaultScale. From 1 to 1.1 with
// scaleTime 0.05, a frame at 0.025 seconds has f = 0.5 and sets 1.05 times the default.
Routine TouchButton::coScale(Vec3 defaultScale, float startScale, float endScale) {
    // Real time, so that a tap looks the same whatever the game's time scale.
    const double t0 = engine().clock().real_time;
    double elapsed = 0;
    while (!time_reached(elapsed, scaleTime)) {
        const float f = std::clamp(static_cast<float>(elapsed / scaleTime), 0.0f, 1.0f);
        object().set_local_scale(defaultScale * (startScale + (endScale - startScale) * f));
        co_await next_frame();
        elapsed = engine().clock().real_time - t0;
    }
    // Frames seldom fall exactly on the end of the time, so the final scale is set outright.
    object().set_local_scale(defaultScale * endScale);
}

// Waits in real time too, checking once per frame, so it ends on a frame and not between two.
Routine TouchButton::LocalWaitForSeconds(float seconds) {
    const double t0 = engine().clock().real_time;
    double elapsed = 0;
    while (!time_reached(elapsed, seconds)) {
        co_await next_frame();
        elapsed = engine().clock().real_time - t0;
    }
}

void TouchButton::PlaySound(const SoundRef& clip) {
    if (clip.is_null()) {
        return;
    }
    if (AudioSource* source = get<AudioSource>()) {
        source->play_one_shot(clip, 1.0f);
    }
}

// Resolved anew at each call, so a view camera that has been destroyed, or has lost its Camera
// component, gives way to the main one.
Camera* TouchButton::view_camera() const {
    if (GameObject* o = engine().get(viewCamera)) {
        if (Camera* c = o->get<Camera>()) {
            return c;
        }
    }
    return Camera::main(engine());
}

Sprite* TouchButton::own_sprite() const {
    // The cast relies on the id having been taken from a Sprite, as start does.
    return static_cast<Sprite*>(engine().get(sprite));
}

void TouchButton::show_sprite(int id) {
    if (id == -1) {
        return;
    }
    if (Sprite* s = own_sprite()) {
        s->set_sprite_id(id);
    }
}

// Tests this button's collider alone, whatever stands in front. `ray` is filled in only when there
// are both a camera and a collider, so callers may use it only after a hit.
std::optional<RayHit> TouchButton::own_hit(Vec2 screen_point, float max_distance, Ray& ray) const {
    const Camera* camera = view_camera();
    const BoxCollider* own = get<BoxCollider>();
    if (!camera || !own) {
        return std::nullopt;
    }
    ray = engine().physics().screen_ray(*camera, screen_point);
    return engine().physics().raycast(*own, ray, max_distance);
}

bool TouchButton::press_lands(Vec2 screen_point) const {
    Ray ray;
    const std::optional<RayHit> hit = own_hit(screen_point, kPressRayLength, ray);
    // Another collider in front, or one drawn on top at the same depth, takes the press.
    return hit && engine().physics().press_reaches(*hit->collider, ray);
}

// Unlike press_lands, this ignores other colliders: something passing in front of a held button
// does not release it.
bool TouchButton::over_button(Vec2 screen_point) const {
    Ray ray;
    return own_hit(screen_point, std::numeric_limits<float>::max(), ray).has_value();
}

std::optional<Vec2> TouchButton::pointer_position(int fingerId) const {
    const PointerState& pointer = engine().pointer();
    if (fingerId == -1) {
        if (pointer.mouse_held) {
            return pointer.mouse_position;
        }
        return std::nullopt;
    }
    // Stays empty when the finger is not in the list at all, which the caller takes as lifted.
    std::optional<Vec2> at;
    for (const Touch& touch : pointer.touches) {
        if (touch.finger_id != fingerId) {
            continue;
        }
        if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Cancelled) {
            // The lift ends the search; only a match earlier in the list keeps the finger down.
            break;
        }
        at = touch.position;
    }
    return at;
}

// Gives a whole tap in one call, TouchDown before TouchUp, without the scaling, sprite changes and
// pause of a followed press. ButtonDownEvent is not fired, and buttonDown is left clear.
void TouchButton::answer_remembered_tap() {
    // A press the button is handling now will send its own messages.
    if (buttonDown) {
        return;
    }
    PlaySound(buttonPressedSound);
    if (!TouchDown.empty()) {
        send(TouchDown);
    }
    if (!TouchUp.empty()) {
        send(TouchUp);
    }
    ButtonUpEvent(*this);
    ButtonPressedEvent(*this);
}

void TouchButton::send(const std::string& message) {
    // Looked up at each send, since a listener or an earlier message may have destroyed the
    // target; the message is then dropped silently.
    GameObject* target = engine().get(targetObject);
    if (!target) {
        return;
    }
    engine().send_message(*target, message,
                          ObjectNumber != 0 ? std::optional<int>(ObjectNumber) : std::nullopt);
}

GLOOP_REGISTER_COMPONENT(TouchButton)

} // namespace gloop
