/*
 * Scrolls the sprite by working out its texture offset afresh each frame from the game clock and
 * the speed, so no rounding error builds up from frame to frame. The offset found at start is kept
 * before the first update overwrites it, and disabling writes it back.
 */
#include "effects/bg_scrollling.hpp"

#include "platform/media/particle_effect.hpp"
#include "platform/media/sprite.hpp"
#include "platform/world/engine.hpp"

#include <cmath>
#include <sstream>

namespace gloop {

namespace {
// Drawn over the background, under the scenery in front.
constexpr int kParticleOrder = 50;
} // namespace

void bgScrollling::describe(TypeBuilder<bgScrollling>& t) {
    t.field("speed", &bgScrollling::speed, {-1000, 1000});
}

void bgScrollling::start() {
    if (const Sprite* sprite = get<Sprite>()) {
        savedOffset = sprite->uv_offset;
    } else {
        log("bgScrollling on \"" + object().name() + "\": the object has no Sprite to scroll");
    }
    started_ = true;
    for (const char* name : {"collision", "partical1"}) {
        GameObject* o = find(name);
        if (!o) {
            continue;
        }
        if (auto* effect = o->get<ParticleEffect>()) {
            effect->order = kParticleOrder;
            effect->play();
        } else {
            log("scene object \"" + std::string(name) + "\" has no ParticleEffect to play");
        }
    }
}

void bgScrollling::update() {
    const double scrolled = engine().clock().time * static_cast<double>(speed);
    // Taking away the floor keeps x from going negative when speed is: 2.5 s at -0.5 gives -1.25,
    // whose floor is -2, so x is 0.75.
    float x = static_cast<float>(scrolled - std::floor(scrolled));
    if (x >= 1.0f) {
        x = 0.0f; // floor rounding can land just on 1
    }
    std::ostringstream line;
    line << "X1 :" << x;
    log(line.str());
    if (Sprite* sprite = get<Sprite>()) {
        sprite->uv_offset = {x, 0};
    }
}

void bgScrollling::on_disable() {
    // Without this, a disable before start would write the default savedOffset over the sprite's
    // own.
    if (!started_) {
        return;
    }
    if (Sprite* sprite = get<Sprite>()) {
        sprite->uv_offset = savedOffset;
    }
}

GLOOP_REGISTER_COMPONENT(bgScrollling)

} // namespace gloop
