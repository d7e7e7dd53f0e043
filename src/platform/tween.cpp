#include "platform/tween.hpp"

#include "platform/engine.hpp"

namespace gloop {

// Filled in by the tween system's own sources.
class TweenStore {};

Tweens::Tweens(Engine& engine) : engine_(engine), store_(std::make_unique<TweenStore>()) {}
Tweens::~Tweens() = default;
void Tweens::step(double) {}
void Tweens::on_scene_unloaded() {}

} // namespace gloop
