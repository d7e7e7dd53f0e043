/*
 * Resolves each switch from two sources, the stored preference first and the build's macro second,
 * and hands the engine the one it applies itself. Nothing is cached here: setting_on() asks the
 * preferences on every call, so a new choice counts from the next call.
 */
#include "shell/child_settings.hpp"

#include "platform/world/engine.hpp"

#if !defined(GLOOP_PARENTAL_GATE) || !defined(GLOOP_TAP_TO_PLACE) || !defined(GLOOP_IDLE_NUDGE) || \
    !defined(GLOOP_PAUSE_ON_FOCUS_LOSS)
#error "the build sets the defaults of the children's settings (GLOOP_PARENTAL_GATE, ...)"
#endif

namespace gloop {

std::string_view setting_key(ChildSetting setting) {
    switch (setting) {
    case ChildSetting::ParentalGate:
        return "ParentalGate";
    case ChildSetting::TapToPlace:
        return "TapToPlace";
    case ChildSetting::IdleNudge:
        return "IdleNudge";
    case ChildSetting::PauseOnFocusLoss:
        return "PauseOnFocusLoss";
    }
    return "";
}

bool setting_default(ChildSetting setting) {
    switch (setting) {
    case ChildSetting::ParentalGate:
        return GLOOP_PARENTAL_GATE != 0;
    case ChildSetting::TapToPlace:
        return GLOOP_TAP_TO_PLACE != 0;
    case ChildSetting::IdleNudge:
        return GLOOP_IDLE_NUDGE != 0;
    case ChildSetting::PauseOnFocusLoss:
        return GLOOP_PAUSE_ON_FOCUS_LOSS != 0;
    }
    return true;
}

bool setting_on(Engine& engine, ChildSetting setting) {
    // Only 0 and 1 are choices; anything else in the file (edited by hand) leaves the default.
    const std::optional<int> stored = engine.prefs().get_int(setting_key(setting));
    // An empty optional equals neither 0 nor 1, so a key never stored ends at the default just as
    // a stored 2 does.
    if (stored == 0 || stored == 1) {
        return *stored == 1;
    }
    return setting_default(setting);
}

void set_setting(Engine& engine, ChildSetting setting, bool on) {
    // Stored first, because apply_settings() reads the choice back through setting_on(); the other
    // way round the engine would get the old value.
    engine.prefs().set_int(setting_key(setting), on ? 1 : 0);
    apply_settings(engine);
}

void apply_settings(Engine& engine) {
    engine.set_pause_on_focus_loss(setting_on(engine, ChildSetting::PauseOnFocusLoss));
}

} // namespace gloop
