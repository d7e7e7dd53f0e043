// The demo scene's pointer toy: its object eases towards the mouse (or the first finger) once the
// pointer has moved, and each press squashes it, plays its sound and bursts its particle effect
// at the press. It shows input, sound and particles answering the player together.
#include "platform/media/audio_source.hpp"
#include "platform/media/camera.hpp"
#include "platform/media/particle_effect.hpp"
#include "platform/world/engine.hpp"

#include <algorithm>
#include <cmath>

namespace gloop {

class DemoFollow : public Component {
public:
    static constexpr std::string_view kTypeName = "DemoFollow";
    static void describe(TypeBuilder<DemoFollow>& t) {
        t.field("speed", &DemoFollow::speed);
        t.field("burst", &DemoFollow::burst);
        t.field("sound", &DemoFollow::sound);
    }

    float speed = 8; // per second: the share of the remaining way covered, as a rate
    ObjectRef burst; // an object with a ParticleEffect, moved to each press and played
    SoundRef sound;  // played on each press, through this object's AudioSource

    void start() override { rest_scale_ = object().local_scale(); }

    void update() override {
        const PointerState& p = engine().pointer();
        const Camera* camera = Camera::main(engine());
        if (!camera) {
            return;
        }
        bool pressed = p.mouse_went_down;
        Vec2 at = p.mouse_position;
        if (!p.touches.empty()) {
            at = p.touches.front().position;
            pressed = pressed || p.touches.front().phase == TouchPhase::Began;
        }
        // The toy waits where the scene put it until the player moves the pointer: the first
        // position a window reports is wherever the pointer happened to be.
        if (!seen_) {
            seen_ = true;
            first_seen_ = at;
        }
        followed_ = followed_ || pressed || !(at == first_seen_);
        const float dt = static_cast<float>(engine().clock().delta);
        if (followed_) {
            const Vec3 here = object().position();
            const Vec3 target = camera->screen_to_world(at, engine().backend().screen_size());
            const float k = 1 - std::exp(-speed * dt);
            object().set_position(
                {here.x + (target.x - here.x) * k, here.y + (target.y - here.y) * k, here.z});
        }
        if (pressed) {
            press(camera->screen_to_world(at, engine().backend().screen_size()));
        }
        squash_ = std::max(0.0f, squash_ - dt);
        // A quick wobble: wide and short, then back, over kSquashSeconds.
        const float w = std::sin(squash_ / kSquashSeconds * 3.14159265f) * 0.25f;
        object().set_local_scale({rest_scale_.x * (1 + w), rest_scale_.y * (1 - w), rest_scale_.z});
    }

private:
    static constexpr float kSquashSeconds = 0.3f;

    void press(Vec3 where) {
        squash_ = kSquashSeconds;
        if (AudioSource* audio = get<AudioSource>()) {
            audio->play_one_shot(sound);
        }
        if (GameObject* b = engine().get(burst)) {
            b->set_position({where.x, where.y, b->position().z});
            if (auto* effect = b->get<ParticleEffect>()) {
                effect->play();
            }
        }
    }

    Vec3 rest_scale_{1, 1, 1};
    float squash_ = 0; // seconds of game time left of the press wobble
    bool seen_ = false;
    Vec2 first_seen_; // screen pixels
    bool followed_ = false;
};

GLOOP_REGISTER_COMPONENT(DemoFollow)

} // namespace gloop
