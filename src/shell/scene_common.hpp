// What every scene controller shares: the screen set-up at start, the orientation lock every
// frame, the random cheer sound and particle burst, the Next button's entrance, the way on to the
// next scene and the enabling and disabling of controls. Each controller (scene1 … scene8,
// mainmenu, loading) calls these; they hold no state of their own. describe_controller gives a
// production controller the operations SoundPlay, ParticlePlay, NextCome and NextButton, so the
// controller itself writes none of them.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/core/math.hpp"
#include "platform/core/voice_rules.hpp"
#include "platform/media/sprite.hpp"
#include "platform/world/component.hpp"
#include "platform/world/reflect.hpp"

#include <string>

namespace gloop {

class Component;
class GameObject;

// Turns full-screen off, forces the main camera's aspect to 1.6 and locks the orientation from
// this frame on (an OrientationLock on the controller's object). A production scene's controller
// ("scene1" .. "scene8") also gets the idle nudge and the memory of taps on controls on their
// way (TouchButtonMemory) on its object, and it and the loading screen's the pause panel.
void screen_setup(Component& controller);
inline constexpr std::string_view kIdleNudgeType = "IdleNudge";
inline constexpr std::string_view kTouchButtonMemoryType = "TouchButtonMemory";
// Requests landscape-left orientation (OrientationLock does, every frame).
void orientation_lock(Component& controller);
// Plays "TaskSound" + a random 1..13.
void sound_play(Component& controller);
// Plays the particle effect of "Hit" + a random 1..4.
void particle_play(Component& controller);

// The per-scene values of the end-of-scene sequence, set in each scene's file on its controller.
struct NextComeDesc {
    bool feedback_first = true; // form A: sound, particles and banner at once; form B: on landing
    Vec2 land{5.4f, -2.45f};    // world point the Next button jumps to
    float delay = 1;            // seconds of game time before the jump starts
    ObjectRef end_sound;        // e.g. "TaskSound6": its AudioSource plays
    ObjectRef end_particles;    // e.g. "EndP1": its ParticleEffect plays
    ObjectRef banner;           // e.g. "GoodText": its Animation component is enabled
};

// The Next button jumps in (power 2, 3 jumps, 2 s, after the delay); on landing its box collider
// and then its touch button are enabled. Feedback before or after, as the desc says.
void next_come(Component& controller, ObjectRef next_button, const NextComeDesc& desc);
// The same with the controller's own NextBtn and end-of-scene values (what NextCome runs).
template <class T> void next_come(T& controller) {
    next_come(controller, controller.NextBtn, controller.ending);
}
// What NextButton does: the scene after this one in the build's scene list is loaded. Nothing
// else; in particular the button is not disabled first.
void next_button(Component& controller);
// The main menu, where Home leads; a round of the production scenes starts with the scene listed
// after it (the loading screen), where Play and Replay lead.
inline constexpr std::string_view kMainMenuScene = "mainmenu";

// What the controller of a scene declares beyond its own fields: the cheers it draws from
// ("TaskSound1".."TaskSound13", "Hit1".."Hit4") and, with a Next button, the end-of-scene
// values as fields NextFeedbackFirst, NextLand, NextDelay, EndSound, EndParticles and Banner,
// which the scene file must set, and the optional LeftBeforeNext and NextCameraAt. T then has
// `NextComeDesc ending`. The scene is checked for a clear landing (landing_problems).
inline constexpr std::string_view kLeftBeforeNextField = "LeftBeforeNext";
inline constexpr std::string_view kNextCameraAtField = "NextCameraAt";
void declare_cheers(TypeInfo& info);
void declare_next_fields(TypeInfo& info, std::size_t first_field);
// The operations every production controller answers by name: SoundPlay and ParticlePlay, and
// with a Next button NextButton (NextCome needs the controller's own fields; see below).
void declare_cheer_ops(TypeInfo& info);
void declare_next_button_op(TypeInfo& info);
// Checks that the controller sits on the object that bears its type's name ("scene2"), which
// the zones and the scene's own completions reach it by.
void declare_on_named_object(TypeInfo& info);
// The shared cheer operations' names, registered for every controller and used by code that sends
// them by message, so the two cannot drift apart.
inline constexpr std::string_view kSoundPlayOp = "SoundPlay";
inline constexpr std::string_view kParticlePlayOp = "ParticlePlay";
// The shared end-of-scene operation's name: registered for every controller with a Next button and
// used by the timed calls and completions that reach it, so the two cannot drift apart.
inline constexpr std::string_view kNextComeOp = "NextCome";
// Runs the controller's NextCome `seconds` of game time from now, as a timed call the trace shows.
void next_come_after(Component& controller, double seconds);
template <class T> void describe_controller(TypeBuilder<T>& t) {
    declare_cheers(t.info());
    declare_on_named_object(t.info());
    declare_cheer_ops(t.info());
    if constexpr (requires(T c) { c.NextBtn; }) {
        t.ref("NextBtn", &T::NextBtn);
        const std::size_t first = t.info().fields.size();
        t.field("NextFeedbackFirst", FieldKind::Bool, [](T& c, const ResolvedValue& v) {
            c.ending.feedback_first = std::get<bool>(v.value);
        });
        t.field("NextLand", FieldKind::Vec2,
                [](T& c, const ResolvedValue& v) { c.ending.land = std::get<Vec2>(v.value); });
        t.field("NextDelay", FieldKind::Float,
                [](T& c, const ResolvedValue& v) { c.ending.delay = std::get<float>(v.value); });
        t.field("EndSound", FieldKind::Object,
                [](T& c, const ResolvedValue& v) { c.ending.end_sound = v.object; });
        t.field("EndParticles", FieldKind::Object,
                [](T& c, const ResolvedValue& v) { c.ending.end_particles = v.object; });
        t.field("Banner", FieldKind::Object,
                [](T& c, const ResolvedValue& v) { c.ending.banner = v.object; });
        // Read only by the landing check, which holds no control listed here against the Next
        // button: those have left the screen before it lands.
        t.field(std::string(kLeftBeforeNextField), FieldKind::ObjectArray,
                [](T&, const ResolvedValue&) {});
        // Read only by the landing check: where the main camera stands when the Next button
        // lands, in a scene that moves it.
        t.field(std::string(kNextCameraAtField), FieldKind::Vec2, [](T&, const ResolvedValue&) {});
        declare_next_fields(t.info(), first);
        t.info().ops.push_back({std::string(kNextComeOp), false,
                                [](Component& c, int) { next_come(static_cast<T&>(c)); }});
        declare_next_button_op(t.info());
    }
}

// The valve turn, the same for every valve wheel of the factory: a keyed rotate-to of z -1600
// degrees in 2 s after 0.1 s, linear, so the wheel spins several turns while the valve opens.
void turn_valve(GameObject& wheel);

// A control is a sprite object with a TouchButton and a BoxCollider: enabling it enables both
// (collider first), disabling disables both (collider first). Null objects are ignored. The shell
// reaches the touch button by its type's name, so that the input folder, which reads the session
// state, never has the shell depend on it in turn.
inline constexpr std::string_view kTouchButtonType = "TouchButton";
Component* touch_button_of(GameObject& control);
void enable_control(GameObject* control);
void disable_control(GameObject* control);

// Plays the AudioSource / ParticleEffect of the named object (a missing one is logged).
void play_sound(Component& from, const std::string& object_name);
void play_particles(Component& from, const std::string& object_name);
// The same for objects the controller holds references to, and stopping them. The scene's end
// sound plays as a Fanfare, which a crowded mix never drops.
void play_sound(GameObject* o, SoundPriority priority = SoundPriority::Effect);
void stop_sound(GameObject* o);
void play_particles(GameObject* o);
void stop_particles(GameObject* o);

} // namespace gloop
