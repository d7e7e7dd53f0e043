#include "shell/scene_common.hpp"

#include "input/touch_button.hpp"
#include "platform/animation.hpp"
#include "platform/audio_source.hpp"
#include "platform/box_collider.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/particle_effect.hpp"
#include "platform/sprite.hpp"
#include "platform/tween.hpp"

namespace gloop {

namespace {
// The picture is always laid out for this width over height, whatever the device's screen.
constexpr float kSceneAspect = 1.6f;
// Cheer sounds are "TaskSound1" .. "TaskSound13", bursts "Hit1" .. "Hit4" (upper bounds exclusive).
constexpr int kCheerSounds = 14;
constexpr int kHitBursts = 5;
// The Next button's entrance.
constexpr float kJumpPower = 2.0f; // world units
constexpr int kJumps = 3;
constexpr float kJumpSeconds = 2.0f;

// The end sound, the end particles and the banner's animation.
void end_feedback(Component& controller, const NextComeDesc& desc) {
    play_sound(controller, desc.end_sound);
    play_particles(controller, desc.end_particles);
    GameObject* banner = controller.find(desc.banner);
    if (!banner) {
        return;
    }
    Animation* anim = banner->get<Animation>();
    if (!anim) {
        controller.log("scene object \"" + desc.banner + "\" has no Animation to play");
        return;
    }
    anim->set_enabled(true);
}
} // namespace

void screen_setup(Component& controller) {
    Engine& engine = controller.engine();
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

void sound_play(Component& controller) {
    const int n = controller.engine().random_range(1, kCheerSounds);
    play_sound(controller, "TaskSound" + std::to_string(n));
}

void particle_play(Component& controller) {
    const int n = controller.engine().random_range(1, kHitBursts);
    play_particles(controller, "Hit" + std::to_string(n));
}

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

NextComeDesc next_come_desc(int scene) {
    switch (scene) {
    case 1:
        return {true, {5.4f, -2.45f}, 1, "TaskSound6", "EndP1", "GoodText"};
    case 2:
        return {true, {12, -0.85f}, 2, "TaskSound3", "EndP1", "FuntasticText"};
    case 3:
        return {true, {5.25f, -3}, 1, "TaskSound9", "StarPP1", "GreatText"};
    case 4:
        return {false, {5.25f, -1.25f}, 2, "TaskSound6", "EndP1", "GoodText"};
    case 5:
        return {false, {5.25f, -1.25f}, 1, "TaskSound3", "EndP1", "FuntasticText"};
    case 6:
        return {false, {5.25f, -1.25f}, 1, "TaskSound9", "StarPP1", "GreatText"};
    case 7:
        return {false, {5.25f, -1.25f}, 1, "TaskSound6", "StarPP1", "GoodText"};
    default:
        return {};
    }
}

void enable_control(GameObject* control) {
    if (!control) {
        return;
    }
    if (auto* box = control->get<BoxCollider>()) {
        box->set_enabled(true);
    }
    if (auto* button = control->get<TouchButton>()) {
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
    if (auto* button = control->get<TouchButton>()) {
        button->set_enabled(false);
    }
}

void set_alpha(GameObject* sprite_object, float alpha) {
    if (!sprite_object) {
        return;
    }
    if (auto* sprite = sprite_object->get<Sprite>()) {
        sprite->color.a = alpha;
    } else {
        sprite_object->engine().log("scene object \"" + sprite_object->name() +
                                    "\" has no Sprite to show or hide");
    }
}

void set_color(GameObject* sprite_object, Color color) {
    if (!sprite_object) {
        return;
    }
    if (auto* sprite = sprite_object->get<Sprite>()) {
        sprite->color = color;
    } else {
        sprite_object->engine().log("scene object \"" + sprite_object->name() +
                                    "\" has no Sprite to colour");
    }
}

void play_sound(Component& from, const std::string& object_name) {
    GameObject* o = from.find(object_name);
    if (!o) {
        return;
    }
    if (auto* source = o->get<AudioSource>()) {
        source->play();
    } else {
        from.log("scene object \"" + object_name + "\" has no AudioSource to play");
    }
}

void play_particles(Component& from, const std::string& object_name) {
    GameObject* o = from.find(object_name);
    if (!o) {
        return;
    }
    if (auto* effect = o->get<ParticleEffect>()) {
        effect->play();
    } else {
        from.log("scene object \"" + object_name + "\" has no ParticleEffect to play");
    }
}

} // namespace gloop
