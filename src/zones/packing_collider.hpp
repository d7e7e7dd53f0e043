// The open box of scene 7 as a drop target. Its object carries a trigger box over the box; the
// bottle in play ("Bottle" + GameManager::Counter) that enters it is taken from the player, given
// back its resting layer (GameManager::DragSortOrder, its cap one above), set 1.5 above the zone's
// point and moved into its own slot, where it shrinks to box size; then the scene brings the next
// bottle (BottlesIn). The slot comes from the live scene-7 controller, InstanceScene7; when it has
// no slot for the bottle the zone leaves the bottle as it is, still draggable.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/core/math.hpp"
#include "platform/world/routine.hpp"
#include "zones/trigger_zone.hpp"

namespace gloop {

class Engine;

// What the packing zone reads from the scene-7 controller. The controller publishes itself here
// when its scene starts, so a zone reaches it without knowing the scenes.
class PackingTarget {
public:
    // The published scene-7 controller (a component implementing this), a handle kept in the
    // engine's session state: it looks up as null once that controller's scene has gone.
    static ComponentId& InstanceScene7(Engine& engine);
    // The published controller if it is still alive, else null.
    static PackingTarget* live(Engine& engine);
    // Bottle k's slot inside the open box (entry k - 1 of BottlesInside); null when there is none.
    virtual GameObject* bottle_slot(int k) const = 0;

protected:
    ~PackingTarget() = default;
};

class PackingCollider : public TriggerZone {
public:
    static constexpr ControllerCall kBottlesIn{"BottlesIn"};
    static constexpr std::string_view kTypeName = "PackingCollider";
    static void describe(TypeBuilder<PackingCollider>& t);

    ObjectRef Arrow1; // the hint at the waiting bottle
    ObjectRef Arrow2; // the hint at the box

    void on_trigger_enter(BoxCollider& other) override;

private:
    Routine seat(GameObject& bottle, Vec3 slot);
};

} // namespace gloop
