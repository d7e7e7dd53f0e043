// The belt of scene 1 as a drop target. Its object carries a trigger box over the belt; a
// "PickItems" item that enters it (normally while the player drags it) is counted, taken from the
// player, set on the belt and carried off to the right with a cheer.
#pragma once

#include "platform/component.hpp"

namespace gloop {

class BeltCollider : public Component {
public:
    static constexpr std::string_view kTypeName = "BeltCollider";
    static void describe(TypeBuilder<BeltCollider>&) {}

    void on_trigger_enter(BoxCollider& other) override;
};

} // namespace gloop
