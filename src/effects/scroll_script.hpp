// Moves its object every frame along the object's own axes, without end: with the defaults it
// drifts towards its own negative x at 3 world units per second.
#pragma once

#include "platform/core/math.hpp"
#include "platform/world/component.hpp"

namespace gloop {

class ScrollScript : public Component {
public:
    static constexpr std::string_view kTypeName = "ScrollScript";
    static void describe(TypeBuilder<ScrollScript>& t);

    Vec2 speed{3, 0};      // world units per second of game time, per axis
    Vec2 direction{-1, 0}; // sign (or weight) of the motion per axis

    void update() override;
};

} // namespace gloop
