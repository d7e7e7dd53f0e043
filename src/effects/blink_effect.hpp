// An irregular blink of the object's sprite: hidden, then shown, each for a random time of up to
// 1 s of game time, for as long as the object lives.
#pragma once

#include "platform/world/component.hpp"
#include "platform/world/routine.hpp"

namespace gloop {

class BlinkEffect : public Component {
public:
    static constexpr std::string_view kTypeName = "BlinkEffect";
    static void describe(TypeBuilder<BlinkEffect>&) {}

    float time = 0; // seconds of game time the current wait lasts, drawn from 0..1

    void start() override;

private:
    Routine blink();
};

} // namespace gloop
