// A game that answers a child at once: a tap ends the menu's intro, a tap on a Next button on its
// way is kept for the moment it lands, other controls on their way wiggle, scene 8 drives by
// taps, and the idle nudge stops calling out on a screen left alone.
#include "input/idle_nudge.hpp"
#include "platform/tween/tween.hpp"
#include "scene_fixture.hpp"
#include "scenes/scene8.hpp"

#include <cmath>

namespace gloop {
namespace {

class AnswersAtOnce : public SceneTest {
protected:
    bool in_view(const GameObject& o) {
        const Vec3 p = o.position() - object("Main Camera").position();
        return std::abs(p.x) < 7.2f && std::abs(p.y) < 4.4f;
    }
    int messages(const std::string& name) const { return count("message", "name", name); }
};

// A second into the menu a tap on the empty floor brings everything where the intro leaves it,
// the buttons live in that frame; the tap itself presses nothing, and Play then answers.
TEST_F(AnswersAtOnce, ATapDuringTheMenuIntroEndsItAtOnce) {
    load("mainmenu");
    driver.advance(1.0);
    EXPECT_FALSE(live("play"));
    driver.press_at({-6.5f, -4.3f});
    EXPECT_TRUE(live("play"));
    EXPECT_TRUE(live("rate"));
    const std::pair<const char*, Vec3> ends[] = {{"man", {4.6f, -0.7f, 0}},
                                                 {"text", {-3.1f, 1.77f, 0}},
                                                 {"play", {0.25f, -1.25f, 0}},
                                                 {"rate", {1.8f, -3.0f, 0}}};
    for (const auto& [name, at] : ends) {
        EXPECT_NEAR(distance(object(name).position(), at), 0, 1e-4f) << name;
    }
    driver.release();
    driver.advance(7); // the intro's own steps, had they gone on, would have moved things again
    for (const auto& [name, at] : ends) {
        EXPECT_NEAR(distance(object(name).position(), at), 0, 1e-4f) << name << " stays";
    }
    EXPECT_EQ(keyed::count(object("play")), 2) << "pulsing and spinning";
    EXPECT_TRUE(driver.loads().empty());
    driver.tap("play");
    driver.advance(0.2); // the button's shrink, then its message
    EXPECT_EQ(driver.loads(), std::vector<std::string>{"loading"});
}

// Scene 4's Next tapped three times while it jumps in: scene 5 loads once, in the frame after it
// lands.
TEST_F(AnswersAtOnce, ANextTappedOnItsWayLoadsTheNextSceneOnceItLands) {
    load("scene4");
    GameObject& next = object("Next");
    driver.engine().send_message(object("scene4"), "NextCome");
    ASSERT_TRUE(driver.run_until([&] { return in_view(next); }, 5));
    int taps = 0;
    while (taps < 3 && !live("Next")) {
        driver.tap_at({next.position().x, next.position().y}, 0.05);
        ++taps;
    }
    ASSERT_EQ(taps, 3) << "the taps must come before it lands to show the fault";
    EXPECT_TRUE(driver.loads().empty());
    ASSERT_TRUE(driver.run_until([&] { return live("Next"); }, 3));
    driver.frames(1);
    EXPECT_EQ(driver.loads(), std::vector<std::string>{"scene5"});
    EXPECT_EQ(messages("NextButton"), 1);
}

// Scene 8's drive buttons slide away, off, once the road has ended: a tap on one on its way out
// must not drive the view back (its step is over), so it only wiggles, and is upright again after.
TEST_F(AnswersAtOnce, AControlOnItsWayThatMustNotActWiggles) {
    load("scene8");
    ASSERT_TRUE(driver.run_until(
        [&] { return object("Right").position().y == -3.2f && live("Right"); }, 10));
    driver.tap("Right");
    ASSERT_TRUE(driver.run_until([&] { return messages("BusOut") > 0; }, 12));
    GameObject& left = object("Left");
    driver.frames(2);
    const float rest = left.local_euler().z;
    const int lefts = messages("LeftButton");
    driver.press_at({left.position().x, left.position().y});
    driver.frames(4);
    EXPECT_GT(std::abs(shortest_turn(rest, left.local_euler().z)), 1.0f) << "it wiggles";
    driver.release();
    driver.advance(0.5);
    EXPECT_NEAR(shortest_turn(rest, left.local_euler().z), 0, 1e-3f);
    EXPECT_EQ(messages("LeftButton"), lefts);
}

// Scene 8 by taps: one tap on Right sets the bus going to the end of the road (the wheel leaning
// into the drive), a tap on the way it goes stops it, and the whole drive takes a few taps.
TEST_F(AnswersAtOnce, SceneEightIsDrivenByAFewTaps) {
    load("scene8");
    int taps = 0;
    auto tap = [&](const char* button) {
        TouchButton* touch = object(button).get<TouchButton>();
        ASSERT_TRUE(driver.run_until([&] { return !touch->buttonDown; }, 1));
        ASSERT_TRUE(driver.tap(button));
        ++taps;
    };
    ASSERT_TRUE(driver.run_until(
        [&] { return object("Right").position().y == -3.2f && live("Right"); }, 10));
    tap("Right");
    const float x = camera_x();
    driver.advance(1.0);
    EXPECT_NEAR(camera_x(), x + 4.0f, 0.1f) << "the drive goes on by itself";
    EXPECT_LT(shortest_turn(0, object("SteeringWheel").local_euler().z), -10.0f)
        << "the wheel leans right";
    tap("Right");
    driver.advance(0.2); // the button's shrink, then Up
    const float stopped = camera_x();
    driver.advance(1.0);
    EXPECT_FLOAT_EQ(camera_x(), stopped);
    EXPECT_NEAR(shortest_turn(0, object("SteeringWheel").local_euler().z), 0, 1e-3f)
        << "upright when the bus stands";
    tap("Left");
    driver.advance(0.5);
    EXPECT_LT(camera_x(), stopped) << "a tap on Left turns the drive round";
    tap("Right");
    ASSERT_TRUE(driver.run_until([&] { return live("Home"); }, 20));
    EXPECT_LE(taps, 10);
    driver.tap("Home");
    driver.advance(0.2);
    EXPECT_EQ(driver.loads(), std::vector<std::string>{"mainmenu"});
}

// Left alone, scene 2 nudges at 8, 16 and 24 s with its sound, then after 16, 32 and 64 s
// without it; a touch starts the steady nudges again.
TEST_F(AnswersAtOnce, TheIdleNudgeBacksOffAndGoesQuiet) {
    load("scene2");
    auto nudge_times = [&] {
        std::vector<double> out;
        for (const auto& e : driver.events("nudge")) {
            out.push_back(e["t"].get<double>() - started);
        }
        return out;
    };
    driver.advance(145);
    const std::vector<double> at = nudge_times();
    const double expected[] = {8, 16, 24, 40, 72, 136};
    ASSERT_EQ(at.size(), std::size(expected));
    for (std::size_t i = 0; i < at.size(); ++i) {
        // Each nudge may come up to a frame later than the last: the count restarts after it.
        EXPECT_NEAR(at[i], expected[i], static_cast<double>(i + 2) * kFrame) << i;
    }
    EXPECT_EQ(count("sound", "clip", "pop"), 3);
    driver.tap_at({-7.5f, -4.5f});
    const double touched = driver.time();
    driver.advance(IdleNudge::kIdleSeconds + 0.1);
    ASSERT_EQ(nudge_times().size(), at.size() + 1);
    EXPECT_NEAR(nudge_times().back() + started - touched, IdleNudge::kIdleSeconds, 0.2);
    EXPECT_EQ(count("sound", "clip", "pop"), 4) << "the sound is back";
}

} // namespace
} // namespace gloop
