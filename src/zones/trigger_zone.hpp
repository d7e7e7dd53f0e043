// What every drop target shares. A zone's object carries a trigger box; when a dragged item's
// collider enters it, the zone decides whether to take the item (the zone object's own name and
// the item's tag must match), and if so takes it from the player in one fixed order: untagged,
// collider off, drag component removed, the hint arrow hidden. The scene then goes on through the
// zone's controller, the component on the object named like the scene, reached by message.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"

#include <optional>
#include <string_view>

namespace gloop {

class TriggerZone : public Component {
public:
    // The scene controller this zone reports to; bound by the scene's name.
    ObjectRef Controller;

protected:
    struct Gate {
        std::string_view zone_name; // the zone acts only on the object of this name
        std::string_view item_tag;  // and only for items with this tag ("" = any tag)
        std::string_view arrow;     // the hint arrow hidden when an item is taken ("" = none)
        std::string_view item_name; // and only for the item of this name ("" = any name)
        bool keep_tag = false;      // the item keeps its tag (it is dragged again later)
    };
    // The item whose collider entered, if the zone takes it; it is then already taken over.
    GameObject* take_over(BoxCollider& entered, const Gate& gate);
    // Runs an operation of the controller by name (SoundPlay, ParticlePlay, BowlLayerScaleUp, …).
    void tell_controller(std::string_view operation, std::optional<int> arg = {});

    template <class T> static void describe_zone(TypeBuilder<T>& t, std::string controller) {
        t.ref("Controller", static_cast<ObjectRef T::*>(&TriggerZone::Controller),
              std::move(controller));
    }
};

} // namespace gloop
