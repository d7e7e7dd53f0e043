// A background whose picture scrolls inside its sprite: every frame the sprite's texture offset is
// set from the game time, wrapped into [0, 1). It also starts the two particle effects that go
// with the scrolling scenery ("collision" and "partical1"). Disabling it puts the offset back.
#pragma once

#include "platform/core/math.hpp"
#include "platform/world/component.hpp"

namespace gloop {

class bgScrollling : public Component {
public:
    static constexpr std::string_view kTypeName = "bgScrollling";
    static void describe(TypeBuilder<bgScrollling>& t);

    float speed = 0;    // picture widths per second of game time
    Vec2 savedOffset{}; // the sprite's texture offset when it started, restored on disable

    void start() override;
    void update() override;
    void on_disable() override;

private:
    bool started_ = false; // savedOffset holds the real offset only once start has run
};

} // namespace gloop
