// The belt of scene 1 as a drop target. Its object carries a trigger box over the belt; a
// "PickItems" item that enters it (normally while the player drags it) is counted, taken from the
// player, set on the belt and carried off to the right with a cheer.
#pragma once

#include "zones/trigger_zone.hpp"

namespace gloop {

class BeltCollider : public TriggerZone {
public:
    static constexpr std::string_view kTypeName = "BeltCollider";
    static void describe(TypeBuilder<BeltCollider>& t) {
        describe_zone(t, "scene1", {kSoundPlay, kParticlePlay});
        t.ref("TaskP1", &BeltCollider::TaskP1);
    }

    ObjectRef TaskP1; // the burst on the belt for every item it takes

    void on_trigger_enter(BoxCollider& other) override;
};

} // namespace gloop
