#include "zones/trigger_zone.hpp"

#include "input/drag.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/world/engine.hpp"

namespace gloop {

GameObject* TriggerZone::take_over(BoxCollider& entered, const Gate& gate) {
    if (object().name() != gate.zone_name) {
        return nullptr;
    }
    GameObject& item = entered.object();
    if ((!gate.item_tag.empty() && item.tag() != gate.item_tag) ||
        (!gate.item_name.empty() && item.name() != gate.item_name)) {
        return nullptr;
    }
    // Untagged and without a collider, the item can neither be grabbed nor taken twice.
    if (!gate.keep_tag) {
        item.set_tag("Untagged");
    }
    entered.set_enabled(false);
    remove_drag(item);
    if (!gate.arrow.empty()) {
        set_arrow_alpha(*this, gate.arrow, 0);
    }
    return &item;
}

void TriggerZone::tell_controller(std::string_view operation, std::optional<int> arg) {
    if (GameObject* controller = get(Controller)) {
        engine().send_message(*controller, operation, arg);
    }
}

} // namespace gloop
