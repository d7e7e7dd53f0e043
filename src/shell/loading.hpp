// The loading screen between the main menu (or a replay) and scene 1: after a second's wait the
// bar's clip rectangle widens by 0.15 of the bar per second of game time, and once it is past
// full width "scene1" is loaded. The bar is timed; no real loading happens behind it.
#pragma once

#include "platform/world/component.hpp"

namespace gloop {

class loading : public Component {
public:
    static constexpr std::string_view kTypeName = "loading";
    static void describe(TypeBuilder<loading>& t);

    // The bar is filling.
    bool isOk = false;

    void start() override;
    void update() override;
    // The wait is over: the bar starts to fill.
    void MaskMove();
};

} // namespace gloop
