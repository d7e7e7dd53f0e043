/*
 * Handles a drop in two steps. take_over checks the zone's object name and the item's tag and name
 * before it changes anything, so a refused item stays as it was, then ends the drag and fires
 * took. tell_controller passes a named operation on to the controller's object.
 */
#include "zones/trigger_zone.hpp"

#include "input/drag.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/world/engine.hpp"

#include <algorithm>
#include <string>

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
    took.fire();
    return &item;
}

void TriggerZone::tell_controller(ControllerCall call, std::optional<int> arg) {
    const std::string_view operation = call.op;
    // The declared calls are kept with the type's Controller field, so an operation left out of
    // describe_zone is dropped even when a controller is bound.
    const FieldInfo* field = type().find_field("Controller");
    if (!field ||
        std::find(field->calls.begin(), field->calls.end(), operation) == field->calls.end()) {
        log(type().name + ": \"" + std::string(operation) +
            "\" is not among the operations it declares for its controller; not sent");
        return;
    }
    if (GameObject* controller = get(Controller)) {
        engine().send_message(*controller, operation, arg);
    }
}

Signal::Awaiter taken(TriggerZone& zone) {
    return zone.took.while_alive(zone.object().id());
}

} // namespace gloop
