// The touch button through the headless driver: when its messages go out, what a slide off and
// back does, what blocks a press, and what disabling or deactivating it in the middle of a press
// does.
#include "fixtures/game/game_assets.hpp"
#include "input/touch_button.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/media/audio_source.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace gloop {
namespace {

// `arg` is empty for a message that came without an argument, so a test can tell that apart from
// one that carried a number.
struct Received {
    std::string name;
    std::optional<int> arg;
    double t; // game seconds
};

// Stands in for a scene controller: records every message a button sends it.
class ButtonTestReceiver : public Component {
public:
    static constexpr std::string_view kTypeName = "ButtonTestReceiver";
    // Registers the three methods under the same strings they record, so the names passed to
    // `count` and `first` match the messages as sent. `Count` is the one that takes a number.
    static void describe(TypeBuilder<ButtonTestReceiver>& t) {
        t.op<&ButtonTestReceiver::Down>("Down");
        t.op<&ButtonTestReceiver::Up>("Up");
        t.op<&ButtonTestReceiver::Count>("Count");
    }
    // Stamped with the engine's game clock, so a test can subtract `driver.time()` from it
    // directly.
    void Down() { got.push_back({"Down", std::nullopt, engine().clock().time}); }
    void Up() { got.push_back({"Up", std::nullopt, engine().clock().time}); }
    void Count(int n) { got.push_back({"Count", n, engine().clock().time}); }

    std::vector<Received> got;
};
GLOOP_REGISTER_COMPONENT(ButtonTestReceiver)

class TouchButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each load error is reported without stopping, so a broken scene shows its whole list
        // before the check on `receiver` ends the test.
        for (const auto& e : driver.start("buttons")) {
            ADD_FAILURE() << e.to_string();
        }
        // The test of the bare button looks for its added components without running a frame of
        // its own, so they have to exist by the end of this one.
        driver.frames(1);
        receiver = driver.component<ButtonTestReceiver>("Controller");
        // A fatal failure in SetUp keeps the test body from running. The helpers below rely on
        // that, as they use `receiver` without a check.
        ASSERT_NE(receiver, nullptr);
    }

    // Drops z, since a pointer position is two-dimensional. The object has to exist in the scene:
    // the result of `find` is used unchecked.
    Vec2 at(const std::string& name) {
        const Vec3 p = driver.find(name)->position();
        return {p.x, p.y};
    }
    // Presses the mouse on the object; returns the game time of the press frame.
    double press(const std::string& name) {
        // This runs the press frame too: with a target scale of one, "Down" has already arrived
        // when the call returns, stamped with the time returned below.
        driver.press_at(at(name));
        return driver.time();
    }
    int count(const std::string& message) const {
        return static_cast<int>(
            std::count_if(receiver->got.begin(), receiver->got.end(),
                          [&](const Received& r) { return r.name == message; }));
    }
    // Null when no such message came, so tests assert `wait_for` before following the pointer. It
    // points into `got`, so another message or a clear can invalidate it.
    const Received* first(const std::string& message) const {
        for (const Received& r : receiver->got) {
            if (r.name == message) {
                return &r;
            }
        }
        return nullptr;
    }
    // `n` is the total since `got` was last cleared, not the number of new messages. Waiting for a
    // second "Down" therefore takes 2; with 1, the first would already satisfy it.
    bool wait_for(const std::string& message, int n = 1, double max_seconds = 1) {
        return driver.run_until([&] { return count(message) >= n; }, max_seconds);
    }
    TouchButton& button(const std::string& name) { return *driver.component<TouchButton>(name); }

    Driver driver{{.assets = testing_assets::game_assets()}};
    ButtonTestReceiver* receiver = nullptr;
};

// One frame at 60 frames per second, the resolution of every timing below.
constexpr double kFrame = 1.0 / 60.0;

TEST_F(TouchButtonTest, TapWithDefaultsSendsDownAfterTheGrowAndUpAfterTheShrink) {
    GameObject* plain = driver.find("Plain");
    const double pressed = press("Plain");
    ASSERT_TRUE(wait_for("Down"));
    // 0.05 s is three frames. The tolerance accepts two to four, and the extra 1e-6 absorbs
    // rounding when the difference is exactly one frame.
    EXPECT_NEAR(first("Down")->t - pressed, 0.05, kFrame + 1e-6);
    EXPECT_NEAR(plain->local_scale().x, 1.1f, 1e-5f);

    // Four times as long as the shrink takes, so an "Up" that did not wait for the finger to lift
    // would show here.
    driver.advance(0.2);
    EXPECT_EQ(count("Up"), 0) << "held, not yet lifted";
    driver.release();
    const double released = driver.time();
    ASSERT_TRUE(wait_for("Up"));
    EXPECT_NEAR(first("Up")->t - released, 0.05, kFrame + 1e-6);
    EXPECT_FLOAT_EQ(plain->local_scale().x, 1.0f);
    EXPECT_EQ(count("Down"), 1);
}

TEST_F(TouchButtonTest, ASecondTapDuringThePauseIsIgnoredAndOneAfterItIsTaken) {
    driver.tap("Plain");
    ASSERT_TRUE(wait_for("Up"));
    const double up = first("Up")->t;

    driver.tap("Plain");
    // A tap wrongly taken would send its "Down" after about 0.05 s, well within this wait. The
    // further 0.1 s below carries the next tap past the end of the pause.
    driver.advance(0.2);
    EXPECT_EQ(count("Down"), 1) << "pressed " << driver.time() - up << " s after the first tap";

    driver.advance(0.1);
    driver.tap("Plain");
    EXPECT_TRUE(wait_for("Down", 2));
    EXPECT_TRUE(wait_for("Up", 2));
}

TEST_F(TouchButtonTest, SlidingOffLosesTheTapAndSlidingBackRestoresIt) {
    const Vec2 off{-4, 4};

    press("Plain");
    ASSERT_TRUE(wait_for("Down"));
    driver.move_to(off);
    driver.advance(0.1);
    EXPECT_FLOAT_EQ(driver.find("Plain")->local_scale().x, 1.0f)
        << "shrinks when the finger leaves";
    driver.release();
    // Leaves time for a late "Up" to appear before the count is checked, and for the button to be
    // ready for the next press.
    driver.advance(0.5);
    EXPECT_EQ(count("Up"), 0);

    press("Plain");
    ASSERT_TRUE(wait_for("Down", 2));
    driver.move_to(off);
    // Longer than the 0.05 s shrink, so the button is back at its normal size before the finger
    // returns.
    driver.advance(0.1);
    driver.move_to(at("Plain"));
    driver.advance(0.1);
    driver.release();
    // The first press sent no "Up", so waiting for a total of one is enough here.
    EXPECT_TRUE(wait_for("Up"));
    EXPECT_EQ(count("Down"), 2) << "coming back sends no second TouchDown";
}

TEST_F(TouchButtonTest, AColliderInFrontBlocksThePressButOneBehindDoesNot) {
    struct Case {
        const char* button;
        bool taken;
    };
    for (const Case c : {Case{"Covered", false}, Case{"OverBackdrop", true}}) {
        SCOPED_TRACE(c.button);
        // Starts the counts afresh, so each row is judged on its own messages.
        receiver->got.clear();
        driver.tap(c.button);
        driver.advance(0.5);
        EXPECT_EQ(count("Down"), c.taken ? 1 : 0);
        EXPECT_EQ(count("Up"), c.taken ? 1 : 0);
    }
}

TEST_F(TouchButtonTest, ObjectNumberIsTheMessagesArgumentUnlessItIsZero) {
    driver.tap("Numbered");
    ASSERT_TRUE(wait_for("Count"));
    // An empty optional does not equal 3, so this also fails if the message came without an
    // argument.
    EXPECT_EQ(first("Count")->arg, 3);

    receiver->got.clear();
    driver.tap("Unnumbered");
    ASSERT_TRUE(wait_for("Up"));
    EXPECT_EQ(first("Up")->arg, std::nullopt);
    EXPECT_EQ(count("Count"), 0);
}

TEST_F(TouchButtonTest, DeactivatingTheButtonMidPressEndsItSilentlyAndLeavesItUsable) {
    GameObject* plain = driver.find("Plain");
    press("Plain");
    ASSERT_TRUE(wait_for("Down"));
    plain->set_active(false);
    // The finger lifts while the button is inactive, so the press has to be ended by the
    // deactivation itself.
    driver.release();
    driver.advance(0.5);
    EXPECT_EQ(count("Up"), 0);

    plain->set_active(true);
    // Checked before any frame runs, so the flag must already be clear and not merely be cleared
    // by a later update.
    EXPECT_FALSE(button("Plain").buttonDown);
    driver.frames(1);
    driver.tap("Plain");
    EXPECT_TRUE(wait_for("Up"));
    EXPECT_EQ(count("Down"), 2);
}

TEST_F(TouchButtonTest, DisablingMidPressKeepsTheTapButDisablingTheColliderLosesIt) {
    struct Case {
        const char* what;
        bool collider;
        int ups;
    };
    for (const Case c : {Case{"touch button", false, 1}, Case{"box collider", true, 0}}) {
        SCOPED_TRACE(c.what);
        receiver->got.clear();
        GameObject* plain = driver.find("Plain");
        press("Plain");
        ASSERT_TRUE(wait_for("Down"));
        if (c.collider) {
            plain->get<BoxCollider>()->set_enabled(false);
        } else {
            plain->get<TouchButton>()->set_enabled(false);
        }
        // Gives the button several frames with the component disabled before the finger lifts.
        driver.advance(0.1);
        driver.release();
        driver.advance(0.5);
        EXPECT_EQ(count("Up"), c.ups);
        // Both are switched back on whichever was disabled, because the next row uses the same
        // button. The wait that follows outlasts the pause after a tap, which would otherwise
        // swallow the next press.
        plain->get<BoxCollider>()->set_enabled(true);
        plain->get<TouchButton>()->set_enabled(true);
        driver.advance(0.5);
    }
}

TEST_F(TouchButtonTest, TargetScaleOneSendsDownInThePressFrame) {
    const double pressed = press("Instant");
    // Counted without waiting: no frame may pass between the press and the message. The release
    // below is held to the same rule.
    ASSERT_EQ(count("Down"), 1);
    EXPECT_DOUBLE_EQ(first("Down")->t, pressed);
    EXPECT_FLOAT_EQ(driver.find("Instant")->local_scale().x, 1.0f);
    driver.release();
    ASSERT_EQ(count("Up"), 1);
    EXPECT_DOUBLE_EQ(first("Up")->t, driver.time());
}

TEST_F(TouchButtonTest, OnlyTheFirstOfTwoFingersThatLandTogetherIsFollowed) {
    // The 0 keeps this call from running a frame, so both fingers land in the same one.
    driver.touch_begin(7, at("Plain"), 0);
    driver.touch_begin(8, at("Plain"));
    ASSERT_TRUE(wait_for("Down"));

    // The second finger lifting does not end the press...
    driver.touch_end(8);
    driver.advance(0.2);
    EXPECT_EQ(count("Up"), 0);
    // ...the first one does.
    driver.touch_end(7);
    EXPECT_TRUE(wait_for("Up"));
    EXPECT_EQ(count("Down"), 1);
}

TEST_F(TouchButtonTest, AFingerThatSlidOffLetsAnotherFingerPress) {
    driver.touch_begin(1, at("Plain"));
    ASSERT_TRUE(wait_for("Down"));
    driver.touch_move(1, {-4, 4});
    driver.advance(0.1);

    driver.touch_begin(2, at("Plain"));
    ASSERT_TRUE(wait_for("Down", 2)) << "the shrink after the slide-off freed the button";
    // Both fingers lift together. Finger 1 is over the empty spot and finger 2 over the button, so
    // a single "Up" is expected.
    driver.touch_end(1, 0);
    driver.touch_end(2);
    EXPECT_TRUE(wait_for("Up"));
    driver.advance(0.5);
    EXPECT_EQ(count("Up"), 1) << "only the finger that stayed on completes a tap";
}

TEST_F(TouchButtonTest, ListenersHearThePressInOrder) {
    std::vector<std::string> heard;
    TouchButton& b = button("Plain");
    b.ButtonDownEvent.subscribe([&](TouchButton&) { heard.push_back("down"); });
    b.ButtonUpEvent.subscribe([&](TouchButton&) { heard.push_back("up"); });
    b.ButtonPressedEvent.subscribe([&](TouchButton&) { heard.push_back("pressed"); });
    const auto token = b.ButtonAutoFireEvent.subscribe([&](TouchButton&) {
        // Repeated calls during one hold collapse into one entry, so the expected list does not
        // depend on how many frames the tap lasts. `back()` needs a non-empty list, which "down"
        // provides by coming first.
        if (heard.back() != "held") {
            heard.push_back("held");
        }
    });
    driver.tap("Plain");
    ASSERT_TRUE(wait_for("Up"));
    EXPECT_EQ(heard, (std::vector<std::string>{"down", "held", "up", "pressed"}));

    b.ButtonAutoFireEvent.unsubscribe(token);
    heard.clear();
    // Lets the pause after the first tap run out, or the second tap would be ignored.
    driver.advance(0.5);
    driver.tap("Plain");
    ASSERT_TRUE(wait_for("Up", 2));
    EXPECT_EQ(heard, (std::vector<std::string>{"down", "up", "pressed"}));
}

TEST_F(TouchButtonTest, SpritesAndSoundsFollowThePress) {
    Sprite* sprite = driver.component<Sprite>("Swapper");
    // A reference to the backend's growing list, so the check at the end sees the clips played
    // since.
    const auto& clips = driver.backend().played_clips();
    press("Swapper");
    driver.advance(0.1);
    EXPECT_EQ(sprite->picture.name, "shared/arrow_down");
    EXPECT_EQ(clips, (std::vector<std::string>{"button_down"}));

    driver.move_to({-6, 0});
    driver.advance(0.1);
    EXPECT_EQ(sprite->picture.name, "shared/arrow_up");
    driver.move_to(at("Swapper"));
    driver.advance(0.1);
    driver.release();
    driver.advance(0.1);
    EXPECT_EQ(sprite->picture.name, "shared/arrow_left") << "shown until the pause ends";
    driver.advance(0.3);
    EXPECT_EQ(sprite->picture.name, "shared/arrow_up");
    // In order: the press, the slide off, the return and the lift. Returning plays the down sound
    // again although it sends no second "Down" message, and the completed tap plays
    // "button_pressed" instead of "button_up".
    EXPECT_EQ(clips, (std::vector<std::string>{"button_down", "button_up", "button_down",
                                               "button_pressed"}));
}

TEST_F(TouchButtonTest, StartGivesABareButtonAColliderFromItsSpriteAndAnAudioSource) {
    GameObject* bare = driver.find("Bare");
    const BoxCollider* box = bare->get<BoxCollider>();
    // Stops here on null, as the size checks below follow the pointer.
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->size.x, 2.2f, 1e-4f);
    EXPECT_NEAR(box->size.y, 1.4f, 1e-4f);
    EXPECT_FLOAT_EQ(box->size.z, 0.2f);
    EXPECT_NE(bare->get<AudioSource>(), nullptr);
    // And it works.
    driver.tap("Bare");
    EXPECT_TRUE(wait_for("Up"));
}

} // namespace
} // namespace gloop
