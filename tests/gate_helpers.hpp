// Passing the parental gate as a grown-up does, through the pointer: hold the button until the
// sum shows, then tap its answer (or a wrong one).
#pragma once

#include "platform/backend/headless/driver.hpp"
#include "shell/parental_gate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace gloop {

inline ParentalGate* gate_of(Driver& d) {
    return d.component<ParentalGate>("ParentalGate");
}

inline bool gate_open(Driver& d) {
    ParentalGate* gate = gate_of(d);
    return gate && gate->is_open();
}

// Holds the gate's button for `seconds` of game time (the headless clock keeps real and game time
// together), then lets go.
inline void hold_gate_button(Driver& d, double seconds) {
    const Vec3 p = d.find("GateHold")->position();
    d.press_at({p.x, p.y});
    d.advance(seconds);
    d.release();
}

// The number (1 to 4) of the answer button showing the sum, or of one showing a wrong answer.
inline int gate_answer(Driver& d, bool right) {
    ParentalGate* gate = gate_of(d);
    const int sum = gate->first() + gate->second();
    const auto& a = gate->answers();
    const auto it = std::find_if(a.begin(), a.end(), [&](int v) { return (v == sum) == right; });
    return static_cast<int>(it - a.begin()) + 1;
}

// With the gate open: holds, then taps the right (or a wrong) answer; returns once the answer's
// message has been handled.
inline void answer_gate(Driver& d, bool right) {
    ASSERT_TRUE(gate_open(d));
    hold_gate_button(d, ParentalGate::kHoldSeconds + 0.1);
    ASSERT_TRUE(d.find("GateAnswers")->active_self()) << "the sum never showed";
    ASSERT_TRUE(d.tap("GateAnswer" + std::to_string(gate_answer(d, right))));
    d.advance(0.1);
}

} // namespace gloop
