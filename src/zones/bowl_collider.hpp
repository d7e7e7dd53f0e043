// The mixing bowl of scene 2 as a drop target. Its object carries a trigger box over the bowl; a
// "Bottle" that enters it (normally while the player drags it) is taken from the player, lifted to
// the bowl's rim and tipped over it, and then the scene pours it.
#pragma once

#include "platform/world/routine.hpp"
#include "zones/trigger_zone.hpp"

namespace gloop {

class BowlCollider : public TriggerZone {
public:
    static constexpr ControllerCall kBowlLayerScaleUp{"BowlLayerScaleUp"};
    static constexpr std::string_view kTypeName = "BowlCollider";
    static void describe(TypeBuilder<BowlCollider>& t) {
        describe_zone(t, "scene2", {kSoundPlay, kParticlePlay, kBowlLayerScaleUp});
    }

    void on_trigger_enter(BoxCollider& other) override;

private:
    Routine tip(GameObject& bottle, Vec3 point);
};

} // namespace gloop
