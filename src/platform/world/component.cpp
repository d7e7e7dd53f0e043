/*
 * Hands a component's requests to the engine it belongs to; the questions it answers here come
 * from its own flags and its object.
 */
#include "platform/world/component.hpp"

#include "platform/world/engine.hpp"

namespace gloop {

ComponentId Component::id() const {
    return {object_->id(), serial_};
}

void Component::set_enabled(bool enabled) {
    // A repeated value, or a change after destruction, ends here, so the lifecycle callbacks run
    // only on a real switch.
    if (enabled == enabled_ || destroyed_) {
        return;
    }
    enabled_ = enabled;
    engine_->on_enabled_changed(*this);
}

bool Component::is_active_and_enabled() const {
    return enabled_ && !destroyed_ && object_->active_in_hierarchy();
}

void Component::invoke_named(std::string_view op, double seconds) {
    engine_->invoke(*this, op, seconds);
}

GameObject* Component::find(std::string_view name) const {
    return engine_->find_or_log(name);
}

GameObject* Component::find(std::string_view base, int number) const {
    return engine_->find_or_log(std::string(base) + std::to_string(number));
}

GameObject* Component::get(ObjectRef ref) const {
    GameObject* o = engine_->get(ref);
    // A null reference is a field left unset and gives null silently; only one that named an
    // object is logged.
    if (!o && !ref.is_null()) {
        engine_->log("a reference of " + type_->name + " on \"" + object_->name() +
                     "\" names an object that is gone");
    }
    return o;
}

RoutineId Component::start_routine(Routine routine) {
    return engine_->start_routine(*this, std::move(routine));
}

void Component::log(std::string_view text) const {
    engine_->log(text);
}

} // namespace gloop
