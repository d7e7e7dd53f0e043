// What the two colour machines of scene 3 share as drop targets. A machine's object carries a
// trigger box over its funnel and window; the chosen colour's bottle ("Bottle" followed by
// ColorSelect) that enters it is taken from the player, placed at the zone, moved 1.25 to the
// right and tipped over the funnel, and then the scene pours it (ColorAddition1 on "scene3").
// The two machines differ only in their own name and in the hint arrow at them.
//
// The take-over is its own, not the zone base's: the wanted bottle is known by a name computed
// from the session, not by a tag, and it keeps its tag, because the scene hands the same bottle
// a second drag for the second machine.
#pragma once

#include "platform/world/routine.hpp"
#include "zones/trigger_zone.hpp"

namespace gloop {

class MachineZone : public TriggerZone {
public:
    static constexpr ControllerCall kColorAddition1{"ColorAddition1"};
    void on_trigger_enter(BoxCollider& other) final;

protected:
    // `zone_name`: the name the zone's own object must bear (on any other it is inert);
    // `machine_arrow`: the hint at this machine, hidden when the bottle is taken.
    MachineZone(std::string_view zone_name, std::string_view machine_arrow)
        : zone_name_(zone_name), machine_arrow_(machine_arrow) {}

    template <class T> static void describe_machine(TypeBuilder<T>& t) {
        describe_zone(t, "scene3", {kSoundPlay, kParticlePlay, kColorAddition1});
    }

private:
    Routine tip(GameObject& bottle, Vec3 point);

    std::string_view zone_name_;
    std::string_view machine_arrow_;
};

} // namespace gloop
