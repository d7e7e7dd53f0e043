// The parental gate: a grown-up's check before the game opens anything outside itself (the store
// page, the privacy policy, an ad's page), the parents' corner or the consent. It asks for three
// digits written as words ("Tap the numbers seven, two, four") on a keypad of the ten digits in a
// shuffled order: a child who cannot read yet has one chance in a thousand per try, and three
// wrong tries in a row make every gate of the run wait a minute (a calm line for the grown-up,
// nothing alarming for the child). Holding a key or tapping fast gains nothing: a key enters one
// digit per tap, and every entry of three digits counts as a try.
//
// A prefab ("parental_gate") any scene can add: while it is open the gate covers the screen in
// front of the camera, and the ad networks shade their banners, so nothing beneath it can be
// touched; it changes nothing of the scene. Cancel closes it and the scene goes on as it was; the
// right entry closes it and sends the asker's message. Each step is traced (event "gate").
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gloop {

class ParentalGate : public Component {
public:
    static constexpr std::string_view kTypeName = "ParentalGate";
    static void describe(TypeBuilder<ParentalGate>& t);

    // Digits asked for per try, and keys on the keypad (one per digit).
    static constexpr int kDigits = 3;
    static constexpr int kKeys = 10;
    // Wrong tries in a row that lock the gate, and for how long (seconds of real time).
    static constexpr int kTries = 3;
    static constexpr double kLockSeconds = 60.0;

    ObjectRef GateQuestion; // the Text that asks (or says to wait)
    ObjectRef GateEntry;    // the Text showing the digits entered so far
    ObjectRef GateKeys;     // the parent of the ten keys ("GateKey1".."GateKey10")

    // Opens the gate in front of the camera; `on_pass` is sent to `asker` when a grown-up passes.
    // `for_what` names the asker's purpose in the trace.
    void open(ObjectRef asker, std::string_view on_pass, std::string_view for_what);
    bool is_open() const;

    // The keys send Key 1 to 10 (by position on the keypad), the cancel button Cancel.
    void Key(int number);
    void Cancel();

    void update() override;
    void on_disable() override;

    // What the gate asks now: the digits to enter, and the digit on each key in key order.
    const std::array<int, kDigits>& code() const { return code_; }
    const std::array<int, kKeys>& key_digits() const { return key_digits_; }
    // Whether the gate waits after too many wrong tries (for every gate of this run).
    bool locked() const;

    // The rule the gate passes by: an entry of kDigits digits is accepted for `code` only when
    // it is the code itself, digit by digit in order.
    static bool accepts(std::span<const int> code, std::span<const int> entry);

private:
    void ask(bool after_wrong);
    void show_locked();
    void show_entry();
    void close();
    void trace(std::string_view result);

    ObjectRef asker_;
    std::string on_pass_;
    std::string for_;
    std::array<int, kDigits> code_{};
    std::array<int, kKeys> key_digits_{};
    std::vector<int> entry_;
    bool showing_lock_ = false;
};

// When the children's setting "ParentalGate" has a say: links a parent is likely to open with the
// child beside them (the store page, the privacy policy) follow it; the parents' corner, the
// consent and ad taps always ask, so that a child cannot switch the gate off for themselves.
enum class GateRule { FollowsSetting, Always };

// Asks the gate `gate` before `from` goes on with its operation `on_pass` (reached by message on
// `from`'s object, so the trace shows it). With the gate switched off and `rule` FollowsSetting,
// `on_pass` runs at once; with no gate in the scene nothing opens (the scene's assets are at
// fault; it is logged).
void ask_parent(Component& from, ObjectRef gate, std::string_view on_pass,
                GateRule rule = GateRule::FollowsSetting);

} // namespace gloop
