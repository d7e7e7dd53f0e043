/*
 * Turns the wait for a control's tap into a wait on the Signal that the tap fires. await_suspend
 * resolves the control, tap_signal follows its button to an operation on the target, and the
 * routine is then parked on that operation's signal. When a link in this chain is missing, the
 * reason is logged and the routine is stopped.
 */
#include "input/tapped.hpp"

#include "input/touch_button.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/signal.hpp"

#include <string>

namespace gloop {

namespace {
// The signal the control's tap fires, or null with the reason in `why`.
Signal* tap_signal(Engine& engine, GameObject& control, std::string& why) {
    const TouchButton* button = control.get<TouchButton>();
    if (!button) {
        why = "has no touch button";
        return nullptr;
    }
    GameObject* target = engine.get(button->targetObject);
    if (!target || button->TouchUp.empty()) {
        why = "sends no tap message";
        return nullptr;
    }
    for (const auto& c : target->components()) {
        // Asks with the same test that TouchButton::send uses for its argument: ObjectNumber 3
        // looks for an operation called with a number, 0 for one called without.
        const OpInfo* op = c->type().find_op(button->TouchUp, button->ObjectNumber != 0);
        if (op && op->signal && !c->is_destroyed()) {
            return &op->signal(*c);
        }
    }
    why = "sends '" + button->TouchUp + "', which no Signal entry point on '" + target->name() +
          "' receives";
    return nullptr;
}
} // namespace

void TapAwaiter::await_suspend(coroutine_handle<Routine::promise_type> h) const {
    RoutineRecord& record = *h.promise().record;
    Engine& engine = *record.engine;
    GameObject* object = engine.get(control);
    std::string why = "is gone";
    Signal* signal = object ? tap_signal(engine, *object, why) : nullptr;
    if (!signal) {
        engine.log("tapped: the control " +
                   (object ? "\"" + object->name() + "\" " : std::string()) + why +
                   "; the routine waiting for it ends");
        engine.stop_routine({record.serial});
        return;
    }
    // The wait is bound to the life of the control, not of the target that owns the signal.
    signal->while_alive(object->id()).await_suspend(h);
}

} // namespace gloop
