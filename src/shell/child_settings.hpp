// What this game does beyond its design because its players are young children: each a switch
// with a default the build sets (CMake options GLOOP_PARENTAL_GATE, GLOOP_TAP_TO_PLACE,
// GLOOP_IDLE_NUDGE, GLOOP_PAUSE_ON_FOCUS_LOSS, all on) and that a parent may change in the
// parents' corner; a parent's choice is kept in the preferences under the setting's key.
#pragma once

#include <array>
#include <string_view>

namespace gloop {

class Engine;

enum class ChildSetting {
    ParentalGate,     // a grown-up's check before any link out of the app
    TapToPlace,       // tap an item, then tap where it goes: the one-finger way to drag
    IdleNudge,        // after a while without a touch, the next thing to do bounces
    PauseOnFocusLoss, // the game holds still while the window is in the background
};

inline constexpr std::array kChildSettings{ChildSetting::ParentalGate, ChildSetting::TapToPlace,
                                           ChildSetting::IdleNudge, ChildSetting::PauseOnFocusLoss};

// The preference key ("ParentalGate", "TapToPlace", "IdleNudge", "PauseOnFocusLoss").
std::string_view setting_key(ChildSetting setting);
// The build's default, used until a parent chooses.
bool setting_default(ChildSetting setting);
// The parent's choice (stored 1 or 0), else the build's default.
bool setting_on(Engine& engine, ChildSetting setting);
// Stores a parent's choice and applies it at once where the engine holds it.
void set_setting(Engine& engine, ChildSetting setting, bool on);
// Hands the engine the settings it applies itself (pausing on focus loss); at start-up.
void apply_settings(Engine& engine);

} // namespace gloop
