// The orientation lock of every scene: each frame it asks for landscape-left, so turning the
// device never leaves the game upright. screen_setup puts it on the controller's object, so a
// controller's own frame update holds only its scene's work.
#pragma once

#include "platform/world/component.hpp"

namespace gloop {

class OrientationLock : public Component {
public:
    static constexpr std::string_view kTypeName = "OrientationLock";
    static void describe(TypeBuilder<OrientationLock>& t);

    void update() override;
};

} // namespace gloop
