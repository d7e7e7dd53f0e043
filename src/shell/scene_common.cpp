/*
 * Gives scene controllers their common behaviour as free functions that keep no state and work
 * through the Component they are handed. The declare functions append number ranges, operations
 * and scene checks to a TypeInfo; the stored lambdas run later, the operations by forwarding to
 * functions further down. At the end of a scene, next_come sends the button off on a jump tween
 * whose completion calls enable_control, and next_button then moves on to the following scene.
 * Sounds and bursts, whether named or held by reference, end in the same helpers, which accept
 * null.
 */
#include "shell/scene_common.hpp"

#include "platform/media/animation.hpp"
#include "platform/media/audio_source.hpp"
#include "platform/media/camera.hpp"
#include "platform/media/particle_effect.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/scene_file.hpp"
#include "shell/orientation_lock.hpp"
#include "shell/pause_panel.hpp"

#include <cctype>

namespace gloop {

namespace {
// The picture is always laid out for this width over height, whatever the device's screen.
constexpr float kSceneAspect = kSceneViewAspect;
// The landing check reads these types by name.
static_assert(BoxCollider::kTypeName == kBoxColliderTypeName);
static_assert(Camera::kTypeName == kCameraTypeName);
static_assert(kTouchButtonType == kTouchButtonTypeName);
// Cheer sounds are "TaskSound1" .. "TaskSound13", bursts "Hit1" .. "Hit4" (upper bounds exclusive).
constexpr int kCheerSounds = 14;
constexpr int kHitBursts = 5;
// The Next button's entrance.
constexpr float kJumpPower = 2.0f; // world units
constexpr int kJumps = 3;
constexpr float kJumpSeconds = 2.0f;

// The end sound, the end particles and the banner's animation.
void end_feedback(Component& controller, const NextComeDesc& desc) {
    // A reference that resolves to null is skipped by the play helpers, so a missing sound still
    // lets the particles and the banner go ahead.
    play_sound(controller.get(desc.end_sound), SoundPriority::Fanfare);
    play_particles(controller.get(desc.end_particles));
    GameObject* banner = controller.get(desc.banner);
    if (!banner) {
        return;
    }
    Animation* anim = banner->get<Animation>();
    if (!anim) {
        controller.log("scene object \"" + banner->name() + "\" has no Animation to play");
        return;
    }
    // The banner's animation is set off by enabling its component, not by a play call, so it has
    // to be disabled in the scene until now.
    anim->set_enabled(true);
}
} // namespace

// The ranges declared here include their upper end, while the draws in sound_play and
// particle_play exclude it, hence the minus one: 14 - 1 declares TaskSound1 to TaskSound13.
void declare_cheers(TypeInfo& info) {
    info.numbered.push_back({"TaskSound", 1, kCheerSounds - 1});
    info.numbered.push_back({"Hit", 1, kHitBursts - 1});
}

void declare_cheer_ops(TypeInfo& info) {
    info.ops.push_back(
        {std::string(kSoundPlayOp), false, [](Component& c, int) { sound_play(c); }});
    info.ops.push_back(
        {std::string(kParticlePlayOp), false, [](Component& c, int) { particle_play(c); }});
}

void declare_next_button_op(TypeInfo& info) {
    info.ops.push_back({"NextButton", false, [](Component& c, int) { next_button(c); }});
}

// The name is copied into the check when this is called, so the TypeInfo must already bear its
// final name.
void declare_on_named_object(TypeInfo& info) {
    info.scene_checks.push_back(
        [name = info.name](const SceneDesc& scene, int object, const ComponentDesc&) {
            std::vector<SceneProblem> problems;
            if (scene.objects[static_cast<std::size_t>(object)].name != name) {
                problems.push_back({"", "must sit on the object named \"" + name + "\""});
            }
            return problems;
        });
}

// Expects the end-of-scene fields to be in the TypeInfo already, since the names are gathered
// right here. describe_controller takes first_field just after adding NextBtn, which therefore
// isn't among the required names; these come to NextLand, NextDelay, EndSound, EndParticles and
// Banner.
void declare_next_fields(TypeInfo& info, std::size_t first_field) {
    std::vector<std::string> required;
    for (std::size_t i = first_field; i < info.fields.size(); ++i) {
        if (info.fields[i].name != "NextFeedbackFirst" &&
            info.fields[i].name != kLeftBeforeNextField &&
            info.fields[i].name != kNextCameraAtField) {
            required.push_back(info.fields[i].name);
        }
    }
    // The list is captured by value because the check outlives this call.
    info.scene_checks.push_back([required](const SceneDesc& scene, int, const ComponentDesc& c) {
        std::vector<SceneProblem> problems;
        for (const std::string& f : required) {
            if (!field_value(c, f)) {
                problems.push_back({f, "must be set: the end of the scene needs it"});
            }
        }
        const FieldValue* button = field_value(c, "NextBtn");
        const FieldValue* land = field_value(c, "NextLand");
        const auto* index = button ? std::get_if<SceneObjectIndex>(button) : nullptr;
        // Without a button, a valid index for it or a landing point there is nothing to test, so
        // only the missing fields are reported. A missing NextLand is already among them.
        if (!index || index->index < 0 || !land) {
            return problems;
        }
        std::vector<int> gone;
        if (const FieldValue* left = field_value(c, kLeftBeforeNextField)) {
            // std::get throws on another alternative, so this relies on the field having been
            // declared as an ObjectArray; NextCameraAt below relies on Vec2 in the same way.
            for (const SceneObjectIndex& o : std::get<std::vector<SceneObjectIndex>>(*left)) {
                gone.push_back(o.index);
            }
        }
        std::optional<Vec2> camera_at;
        if (const FieldValue* at = field_value(c, kNextCameraAtField)) {
            camera_at = std::get<Vec2>(*at);
        }
        for (SceneProblem& p :
             landing_problems(scene, index->index, std::get<Vec2>(*land), gone, camera_at)) {
            problems.push_back(std::move(p));
        }
        return problems;
    });
}

namespace {
// Looks at the sixth character alone: "scene1" passes, "scene" is too short and "loading" has the
// wrong start. The size test must come first to keep name[5] in range, and the cast is needed
// because isdigit is undefined for negative char values.
bool is_production_controller(const Component& controller) {
    const std::string& name = controller.type().name;
    return name.size() > 5 && name.starts_with("scene") &&
           std::isdigit(static_cast<unsigned char>(name[5]));
}
} // namespace

// Each component is added only if the object lacks it, so one placed in the scene file is kept and
// not doubled.
void screen_setup(Component& controller) {
    Engine& engine = controller.engine();
    if (is_production_controller(controller)) {
        // By the type's name: the nudge reads the input folder's controls and items.
        const TypeInfo* nudge = TypeRegistry::global().find(kIdleNudgeType);
        // A type that isn't registered comes back null and is passed over, so the shell also works
        // without the input folder's components.
        if (nudge && !controller.object().get(*nudge)) {
            controller.object().add(*nudge);
        }
        // And the memory of taps on controls on their way (also the input folder's).
        const TypeInfo* memory = TypeRegistry::global().find(kTouchButtonMemoryType);
        if (memory && !controller.object().get(*memory)) {
            controller.object().add(*memory);
        }
    }
    // A child can leave every production scene, and the loading screen, by the pause panel.
    if ((is_production_controller(controller) || controller.type().name == "loading") &&
        !controller.object().get<PausePanel>()) {
        controller.object().add<PausePanel>();
    }
    // A component added now starts, and so updates, from the next frame: this frame's request is
    // made here.
    if (!controller.object().get<OrientationLock>()) {
        controller.object().add<OrientationLock>();
    }
    orientation_lock(controller);
    engine.backend().set_fullscreen(false);
    if (Camera* camera = Camera::main(engine)) {
        camera->aspect = kSceneAspect;
    } else {
        controller.log("scene \"" + engine.scene_name() + "\" has no camera");
    }
}

void orientation_lock(Component& controller) {
    controller.engine().backend().request_orientation(ScreenOrientation::LandscapeLeft);
}

// Draws are independent, so the same cheer can come twice running.
void sound_play(Component& controller) {
    const int n = controller.engine().random_range(1, kCheerSounds);
    play_sound(controller, "TaskSound" + std::to_string(n));
}

void particle_play(Component& controller) {
    const int n = controller.engine().random_range(1, kHitBursts);
    play_particles(controller, "Hit" + std::to_string(n));
}

// With the default delay of 1 s and the 2 s jump, the button lands and becomes tappable 3 s after
// the call. In the feedback-first form the sound, particles and banner start at once, even if the
// button turns out to be missing; in the other form a missing button means no feedback at all.
void next_come(Component& controller, ObjectRef next_button, const NextComeDesc& desc) {
    if (desc.feedback_first) {
        end_feedback(controller, desc);
    }
    GameObject* button = controller.engine().get(next_button);
    if (!button) {
        controller.log("NextCome on \"" + controller.object().name() +
                       "\": the Next button (NextBtn) is not set");
        return;
    }
    // The callback runs seconds later, so it holds its own copy of desc and looks the button up
    // again by reference instead of keeping the pointer from above; enable_control ignores a null
    // result.
    Component* owner = &controller;
    // The button becomes tappable only once it has landed.
    tween::jump(*button, {desc.land.x, desc.land.y, 0}, kJumpPower, kJumps, kJumpSeconds)
        .delay(desc.delay)
        .on_complete(controller, [owner, next_button, desc] {
            if (!desc.feedback_first) {
                end_feedback(*owner, desc);
            }
            enable_control(owner->engine().get(next_button));
        });
}

// The call goes by operation name, so the controller must have NextCome registered, which
// describe_controller does for types with a NextBtn member.
void next_come_after(Component& controller, double seconds) {
    controller.engine().invoke(controller, kNextComeOp, seconds);
}

void next_button(Component& controller) {
    controller.engine().load_next();
}

// 1600 degrees is four full turns (1440) and 160 degrees more, at an even 800 degrees a second;
// the wheel comes to rest 2.1 s after the call.
void turn_valve(GameObject& wheel) {
    keyed::rotate_to(wheel, {.z = -1600},
                     {.time = 2.0f, .delay = 0.1f, .ease = Ease::Linear, .loop = LoopType::None});
}

// Skips components already marked destroyed but still in the list, and returns the first live
// match or null. The pointer is borrowed from the object, which keeps ownership.
Component* touch_button_of(GameObject& control) {
    for (const auto& c : control.components()) {
        if (!c->is_destroyed() && c->type().name == kTouchButtonType) {
            return c.get();
        }
    }
    return nullptr;
}

// Collider and touch button are handled separately, so a control that has just one of them still
// gets that one enabled.
void enable_control(GameObject* control) {
    if (!control) {
        return;
    }
    if (auto* box = control->get<BoxCollider>()) {
        box->set_enabled(true);
    }
    if (Component* button = touch_button_of(*control)) {
        button->set_enabled(true);
    }
}

void disable_control(GameObject* control) {
    if (!control) {
        return;
    }
    if (auto* box = control->get<BoxCollider>()) {
        box->set_enabled(false);
    }
    if (Component* button = touch_button_of(*control)) {
        button->set_enabled(false);
    }
}

// Goes through the default priority, Effect, so the random cheers rank as ordinary effects and not
// as the end sound's Fanfare.
void play_sound(Component& from, const std::string& object_name) {
    play_sound(from.find(object_name));
}

// Null is passed over silently as an unset reference, whereas an object lacking an AudioSource is
// logged as a mistake in the scene's set-up.
void play_sound(GameObject* o, SoundPriority priority) {
    if (!o) {
        return;
    }
    if (auto* source = o->get<AudioSource>()) {
        source->play(priority);
    } else {
        o->engine().log("scene object \"" + o->name() + "\" has no AudioSource to play");
    }
}

// Unlike playing, stopping logs nothing when the AudioSource is absent, since there is then
// nothing to silence.
void stop_sound(GameObject* o) {
    if (auto* source = o ? o->get<AudioSource>() : nullptr) {
        source->stop();
    }
}

// Follows the sound helper's rule: null is silent, a missing ParticleEffect is logged.
void play_particles(GameObject* o) {
    if (!o) {
        return;
    }
    if (auto* effect = o->get<ParticleEffect>()) {
        effect->play();
    } else {
        o->engine().log("scene object \"" + o->name() + "\" has no ParticleEffect to play");
    }
}

void stop_particles(GameObject* o) {
    if (auto* effect = o ? o->get<ParticleEffect>() : nullptr) {
        effect->stop();
    }
}

void play_particles(Component& from, const std::string& object_name) {
    play_particles(from.find(object_name));
}

} // namespace gloop
