// The parental gate: a grown-up's check before the game opens anything outside itself (the store
// page, the privacy policy) or the parents' corner. Hold a button for 3 seconds, then tap the
// answer to a sum of two numbers from 5 to 15, shown as digits, among four. A young child cannot
// read the sum or does not keep holding; an adult passes in a few seconds.
//
// A prefab ("parental_gate") any scene can add: the gate covers the screen in front of the
// camera while it is open, so nothing of the scene beneath can be touched, and it changes nothing
// of that scene. Cancel or a wrong answer closes it and the scene goes on as it was; the right
// answer closes it and sends the asker's message.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"

#include <array>
#include <string>
#include <string_view>

namespace gloop {

class ParentalGate : public Component {
public:
    static constexpr std::string_view kTypeName = "ParentalGate";
    static void describe(TypeBuilder<ParentalGate>& t);

    // Seconds of real time the hold button must be held without letting go.
    static constexpr double kHoldSeconds = 3.0;
    // The two numbers of the sum are drawn from [kLowest, kHighest].
    static constexpr int kLowest = 5;
    static constexpr int kHighest = 15;

    ObjectRef GateHold;     // the button to hold
    ObjectRef GateHoldFill; // the bar that fills while it is held (scaled along x, 0 to 1)
    ObjectRef GateQuestion; // the Text that asks
    ObjectRef GateAnswers;  // the parent of the four answer buttons ("GateAnswer1".."GateAnswer4")

    // Opens the gate in front of the camera; `on_pass` is sent to `asker` when a grown-up passes.
    void open(ObjectRef asker, std::string_view on_pass);
    bool is_open() const;

    // The answer buttons send Answer 1 to 4, the cancel button Cancel.
    void Answer(int number);
    void Cancel();

    void update() override;

    // What the gate asks once the hold is done: the sum and the four answers, in button order.
    int first() const { return first_; }
    int second() const { return second_; }
    const std::array<int, 4>& answers() const { return answers_; }

private:
    void show_hold();
    void show_question();
    void close();

    ObjectRef asker_;
    std::string on_pass_;
    double held_ = 0; // seconds of real time the hold button has been held so far
    bool asking_ = false;
    int first_ = 0;
    int second_ = 0;
    std::array<int, 4> answers_{};
};

// Asks the gate `gate` before `from` goes on with its operation `on_pass` (reached by message on
// `from`'s object, so the trace shows it). With the gate switched off, `on_pass` runs at once;
// with no gate in the scene nothing opens (the scene's assets are at fault; it is logged).
void ask_parent(Component& from, ObjectRef gate, std::string_view on_pass);

} // namespace gloop
