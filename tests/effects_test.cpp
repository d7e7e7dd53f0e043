// The motion effects as the player sees them: how far the spins and bobs have gone after a given
// time, how long the blinks show and hide, and the scrolling of objects and backgrounds.
#include "effects/arrow_effect.hpp"
#include "effects/blink_effect.hpp"
#include "effects/button_effect.hpp"
#include "effects/down_arrow_effect.hpp"
#include "effects/left_arrow_effect.hpp"
#include "effects/loop_rotate.hpp"
#include "effects/loop_rotate_fast.hpp"
#include "effects/right_arrow_effect.hpp"
#include "effects/rotation.hpp"
#include "effects/scale_btn_effect.hpp"
#include "effects/up_arrow_effect.hpp"
#include "fixtures/game/game_assets.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/media/particle_effect.hpp"
#include "platform/media/sprite.hpp"
#include "platform/tween/tween.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace gloop {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto errors = driver.start("effects");
        for (const auto& e : errors) {
            ADD_FAILURE() << e.to_string();
        }
        ASSERT_TRUE(errors.empty());
    }

    Driver driver{{.assets = testing_assets::game_assets()}};
};

TEST_F(EffectsTest, SpinsTurnTowardsNegativeZAtTheirSpeed) {
    struct Case {
        const char* name;
        std::function<void(GameObject&)> attach;
        float degrees_per_second;
    };
    const Case cases[] = {
        {"LoopRotate", [](GameObject& o) { o.add<LoopRotate>(); }, 45},
        {"LoopRotateFast", [](GameObject& o) { o.add<LoopRotateFast>(); }, 350},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& o = driver.engine().create_object(std::string("Spinner ") + c.name);
        c.attach(o);
        driver.frames(1); // the effect starts in the frame after it was added
        driver.advance(2.0);
        // Up to a frame either way, for when in the frame the tween began.
        const float tolerance = c.degrees_per_second * static_cast<float>(kFrame) * 1.5f;
        EXPECT_NEAR(shortest_turn(-2.0f * c.degrees_per_second, o.euler().z), 0.0f, tolerance);
    }
}

TEST_F(EffectsTest, PausingTheWheelsTweensFreezesItsSpinAndResumingGoesOn) {
    GameObject* wheel = driver.find("Wheel");
    driver.advance(1.0);
    keyed::pause(*wheel);
    const float frozen = wheel->euler().z;
    driver.advance(1.0);
    EXPECT_NEAR(shortest_turn(frozen, wheel->euler().z), 0.0f, 1e-3f);
    keyed::resume(*wheel);
    driver.advance(1.0);
    EXPECT_NEAR(shortest_turn(frozen - 45.0f, wheel->euler().z), 0.0f, 1.0f);
}

TEST_F(EffectsTest, ArrowsBobPointTwoFromWhereTheyAreWhenAddedAndComeBack) {
    struct Case {
        const char* name;
        std::function<void(GameObject&)> attach;
        Vec2 towards;
    };
    const Case cases[] = {
        {"RightArrowEffect", [](GameObject& o) { o.add<RightArrowEffect>(); }, {-0.2f, 0}},
        {"LeftArrowEffect", [](GameObject& o) { o.add<LeftArrowEffect>(); }, {0.2f, 0}},
        {"UpArrowEffect", [](GameObject& o) { o.add<UpArrowEffect>(); }, {0, 0.2f}},
        {"DownArrowEffect", [](GameObject& o) { o.add<DownArrowEffect>(); }, {0, -0.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* arrow = driver.find("Arrow");
        keyed::stop(*arrow);
        arrow->set_position({2, 1, 3});
        driver.frames(1);
        // Moved just before the hint is added: the bob is about the new place.
        arrow->set_position({-1, 2, 3});
        c.attach(*arrow);
        driver.frames(1);
        // The far end of the swing, where out-sine comes to rest, then back at the start.
        driver.advance(0.5);
        const Vec3 far = arrow->position();
        EXPECT_NEAR(far.x, -1 + c.towards.x, 0.015f);
        EXPECT_NEAR(far.y, 2 + c.towards.y, 0.015f);
        EXPECT_NEAR(far.z, 0.0f, 0.05f) << "the end point lies in the z = 0 plane";
        driver.advance(0.5);
        const Vec3 back = arrow->position();
        EXPECT_NEAR(back.x, -1, 2e-2f);
        EXPECT_NEAR(back.y, 2, 2e-2f);
        arrow->remove(*arrow->components().back());
    }
}

TEST_F(EffectsTest, BlinkEffectNeverShowsOrHidesForMoreThanASecond) {
    const Sprite* sprite = driver.component<Sprite>("Blinker");
    driver.frames(1);
    EXPECT_FLOAT_EQ(sprite->color.a, 0.0f) << "hidden first";
    float last = sprite->color.a;
    double since = driver.time();
    double longest = 0;
    int changes = 0;
    while (driver.time() < 30) {
        driver.frames(1);
        const Color c = sprite->color;
        ASSERT_TRUE(c.r == 1 && c.g == 1 && c.b == 1 && (c.a == 0 || c.a == 1));
        if (c.a != last) {
            longest = std::max(longest, driver.time() - since);
            since = driver.time();
            last = c.a;
            ++changes;
        }
    }
    EXPECT_LE(longest, 1.0 + 2 * kFrame);
    // Waits average half a second, so about 60 changes in 30 s.
    EXPECT_GT(changes, 30);
}

TEST_F(EffectsTest, ReadyEffectKeepsItsColourAtFirstThenBlinksEveryFifthOfASecond) {
    const Sprite* sprite = driver.component<Sprite>("Ready");
    driver.frames(1);
    const double started = driver.time();
    auto at = [&](double t) {
        driver.advance(started + t - driver.time());
        return sprite->color;
    };
    EXPECT_EQ(at(0.1), (Color{1, 0, 0, 1}));
    EXPECT_EQ(at(0.3), (Color{1, 1, 1, 1}));
    EXPECT_EQ(at(0.5), (Color{1, 1, 1, 0}));
    EXPECT_EQ(at(0.7), (Color{1, 1, 1, 1}));
    EXPECT_EQ(at(0.9), (Color{1, 1, 1, 0}));
}

TEST_F(EffectsTest, ScrollScriptDriftsAlongItsOwnAxes) {
    GameObject* drifter = driver.find("Drifter");
    driver.frames(1);
    const Vec3 from = drifter->position();
    driver.advance(1.0);
    const Vec3 to = drifter->position();
    // Turned a quarter to the left, its own negative x is the world's negative y.
    EXPECT_NEAR(to.x - from.x, 0.0f, 1e-3f);
    EXPECT_NEAR(to.y - from.y, -3.0f, 0.06f);
}

TEST_F(EffectsTest, BgScrolllingScrollsItsSpriteLogsEachFrameAndRestoresOnDisable) {
    driver.frames(1);
    for (const char* name : {"collision", "partical1"}) {
        const ParticleEffect* effect = driver.component<ParticleEffect>(name);
        EXPECT_TRUE(effect->playing()) << name;
        EXPECT_EQ(effect->order, 50) << name;
    }
    GameObject* road = driver.find("Road");
    const std::size_t logs_before = driver.logs().size();
    driver.advance(5.0);
    const Sprite* sprite = road->get<Sprite>();
    const double scrolled = driver.time() * 0.25;
    EXPECT_NEAR(sprite->uv_offset.x, scrolled - std::floor(scrolled), 1e-4);
    EXPECT_FLOAT_EQ(sprite->uv_offset.y, 0.0f);
    const auto logs = driver.logs();
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().rfind("X1 :", 0), 0u);
    EXPECT_NEAR(static_cast<double>(logs.size() - logs_before), 5.0 / kFrame, 1.5);

    road->components().back()->set_enabled(false);
    EXPECT_EQ(sprite->uv_offset, (Vec2{0.3f, 0.1f}));
}

// The swings and pulses a scene adds to an item at run time, each from an item at rest (angle 0,
// scale 1): where it stands k frames after the effect started. `play` is the length of one play
// of a ping-pong (0 = no loop), `from` and `to` its ends.
struct SwingCase {
    const char* name;
    std::function<void(GameObject&)> add;
    bool angle;     // the z angle swings (else the x scale)
    float from, to; // degrees, or scale
    float play;     // seconds per play; ping-pong when `pingpong`
    bool pingpong;
    Ease ease;
};

std::ostream& operator<<(std::ostream& os, const SwingCase& c) {
    return os << c.name;
}

class SwingTest : public EffectsTest, public ::testing::WithParamInterface<SwingCase> {};

TEST_P(SwingTest, StandsWhereItsEaseAndLoopPutItFrameByFrame) {
    const SwingCase& c = GetParam();
    // A fresh item for each time, so each check stands alone; the effect starts in the frame
    // after it is added, and its tween counts from that frame.
    // Sample on a fresh item for each time, so each check stands alone.
    for (int k : {6, 12, 20, 27, 40, 61, 95}) {
        SCOPED_TRACE("frame " + std::to_string(k));
        GameObject& item = driver.engine().create_object("item" + std::to_string(k));
        c.add(item);
        driver.frames(1);
        driver.frames(k);
        const float t = static_cast<float>(k * kFrame);
        float p = c.play > 0 ? t / c.play : 0;
        bool back = false;
        if (c.pingpong) {
            const float n = std::floor(p);
            back = static_cast<int>(n) % 2 == 1;
            p -= n;
        } else {
            p = std::min(p, 1.0f);
        }
        if (back) {
            p = 1 - p;
        }
        const float expected = c.from + (c.to - c.from) * ease(c.ease, p);
        if (c.angle) {
            EXPECT_NEAR(shortest_turn(expected, item.euler().z), 0.0f, 2e-2f);
        } else {
            EXPECT_NEAR(item.local_scale().x, expected, 1e-4f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SwingTest,
    ::testing::Values(
        // Tilted to +5 degrees first, then swinging to -5 and back at 45 degrees a second.
        SwingCase{"ButtonEffect", [](GameObject& o) { o.add<ButtonEffect>(); }, true, 5, -5,
                  10.0f / 45, true, Ease::Linear},
        // Tilted to +5, then one long slow turn towards -15000 at 20 degrees a second.
        SwingCase{"Rotation", [](GameObject& o) { o.add<Rotation>(); }, true, 5, -15000,
                  15005.0f / 20, false, Ease::Linear},
        // Squeezed to 0.98 wide and back at 0.1 a second.
        SwingCase{"ArrowEffect", [](GameObject& o) { o.add<ArrowEffect>(); }, false, 1, 0.98f, 0.2f,
                  true, Ease::Linear},
        // Swelling to 1.1 with a spring in half a second, and back.
        SwingCase{"ScaleBtnEffect", [](GameObject& o) { o.add<ScaleBtnEffect>(); }, false, 1, 1.1f,
                  0.5f, true, Ease::OutElastic}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace gloop
