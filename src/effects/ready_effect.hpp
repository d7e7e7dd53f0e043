// A quick blink of the object's sprite: hidden for 0.2 s and shown for 0.2 s in turn, for as long
// as the object lives. During the first 0.2 s the sprite keeps the colour it had.
#pragma once

#include "platform/world/component.hpp"
#include "platform/world/routine.hpp"

namespace gloop {

class ReadyEffect : public Component {
public:
    static constexpr std::string_view kTypeName = "ReadyEffect";
    static void describe(TypeBuilder<ReadyEffect>&) {}

    void start() override;

private:
    Routine blink();
};

} // namespace gloop
