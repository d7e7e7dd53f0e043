#include "platform/tween.hpp"

namespace gloop {

void Tweens::step(double) {}
void Tweens::on_scene_unloaded() {}

} // namespace gloop
