// Passing the parental gate as a grown-up does, through the pointer: read the digits it asks for
// and tap the keys that show them (or enter a wrong code).
#pragma once

#include "input/touch_button.hpp"
#include "platform/backend/headless/driver.hpp"
#include "shell/parental_gate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace gloop {

inline ParentalGate* gate_of(Driver& d) {
    return d.component<ParentalGate>("ParentalGate");
}

inline bool gate_open(Driver& d) {
    ParentalGate* gate = gate_of(d);
    return gate && gate->is_open();
}

// The key (1 to 10) that shows `digit` now.
inline std::string gate_key(Driver& d, int digit) {
    const auto& keys = gate_of(d)->key_digits();
    const auto it = std::find(keys.begin(), keys.end(), digit);
    return "GateKey" + std::to_string(static_cast<int>(it - keys.begin()) + 1);
}

// Taps the keys of `digits`, a moment apart, as a grown-up reading the instruction does.
inline void enter_gate_code(Driver& d, const std::array<int, ParentalGate::kDigits>& digits) {
    for (const int digit : digits) {
        const std::string key = gate_key(d, digit);
        ASSERT_TRUE(d.tap(key)) << key;
        d.advance(0.4); // past the key's pause after a tap
    }
}

// The code asked for, or one that differs from it in its last digit.
inline std::array<int, ParentalGate::kDigits> gate_code(Driver& d, bool right) {
    auto code = gate_of(d)->code();
    if (!right) {
        code.back() = (code.back() + 1) % 10;
    }
    return code;
}

// With the gate open: enters the right (or a wrong) code; returns once its message was handled.
inline void answer_gate(Driver& d, bool right) {
    ASSERT_TRUE(gate_open(d));
    ASSERT_TRUE(d.find("GateKeys")->active_self()) << "the keypad is not showing";
    enter_gate_code(d, gate_code(d, right));
    d.advance(0.1);
}

// On the main menu: waits for its buttons to come alive, taps the parents' button and passes the
// gate, so that the parents' corner is open.
inline void open_parents_corner(Driver& d) {
    ASSERT_TRUE(d.run_until([&] { return d.find("parents")->get<TouchButton>()->enabled(); }, 8));
    ASSERT_TRUE(d.tap("parents"));
    d.advance(0.1);
    answer_gate(d, true);
    ASSERT_TRUE(d.find("ParentsCorner")->active_self());
}

} // namespace gloop
