// What every drop target shares. A zone's object carries a trigger box; when a dragged item's
// collider enters it, the zone decides whether to take the item (the zone object's own name and
// the item's tag must match), and if so takes it from the player in one fixed order: untagged,
// collider off, drag component removed, the hint arrow hidden. The scene then goes on through the
// zone's controller, the component on the object named like the scene, reached by message.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"
#include "platform/world/signal.hpp"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gloop {

// An operation a zone sends its controller by name. A zone names each of its calls once, as a
// constant listed in describe_zone, and the scene check makes sure the controller answers every
// one, so a misspelt or renamed operation fails at load.
struct ControllerCall {
    std::string_view op;
};

class TriggerZone : public Component {
public:
    // The scene controller this zone reports to; bound by the scene's name.
    ObjectRef Controller;
    // Fired each time the zone has taken an item over (see take_over), before the zone reports it
    // to its controller; a routine awaits it with taken(zone).
    Signal took;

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
    static constexpr ControllerCall kSoundPlay{"SoundPlay"};
    static constexpr ControllerCall kParticlePlay{"ParticlePlay"};

    // Runs an operation of the controller by name. Only the calls the zone listed in
    // describe_zone go out (another is logged and dropped).
    void tell_controller(ControllerCall call, std::optional<int> arg = {});

    // `calls`: every call this zone's code passes to tell_controller.
    template <class T>
    static void describe_zone(TypeBuilder<T>& t, std::string controller,
                              std::initializer_list<ControllerCall> calls) {
        t.ref("Controller", static_cast<ObjectRef T::*>(&TriggerZone::Controller),
              std::move(controller));
        std::vector<std::string> names;
        for (ControllerCall call : calls) {
            names.emplace_back(call.op);
        }
        t.calls("Controller", std::move(names));
    }
};

// Waits until `zone` next takes an item over; ends quietly if the zone's object is destroyed first.
Signal::Awaiter taken(TriggerZone& zone);

} // namespace gloop
