// The rotating handle through the pointer: a finger circling the centre turns the handle with it,
// a press that does not move leaves it, a new grip goes on from where it stands, a finger exactly
// on the centre, and the steering wheel of the delivery drive, which turns without driving.
#include "input/rotate_axix.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/core/math.hpp"
#include "scene_fixture.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>

namespace gloop {
namespace {

// Angles read back from rotations, to a hundredth of a degree.
constexpr float kAngle = 1e-2f;

// Two handles: "Handle" away from the screen's centre, so that its centre on the screen is not
// the camera's, and "Centred" on the camera's axis, whose centre falls on a whole pixel. Their
// colliders are wider than the grips below, so a press lands on them wherever it is.
constexpr const char* kHandles = R"([
    { "name": "Main Camera", "position": [0, 0, -10], "components": [ { "type": "Camera" } ] },
    { "name": "Handle", "position": [3, 1.5],
      "components": [ { "type": "BoxCollider", "size": [2.5, 2.5, 0.2] }, { "type": "RotateAxix" } ] },
    { "name": "Centred", "position": [0, -2.5],
      "components": [ { "type": "BoxCollider", "size": [2.5, 2.5, 0.2] }, { "type": "RotateAxix" } ] }
])";

class RotateAxixTest : public ::testing::Test {
protected:
    void start(Vec2 screen = {1280, 800}) {
        driver = std::make_unique<Driver>(DriverDesc{.assets = assets.root(), .screen = screen});
        for (const auto& e : driver->start("empty")) {
            ADD_FAILURE() << e.to_string();
        }
        driver->frames(1);
    }

    GameObject& handle(const std::string& name = "Handle") { return *driver->find(name); }
    float angle(const std::string& name = "Handle") { return handle(name).euler().z; }
    void set_angle(float degrees, const std::string& name = "Handle") {
        handle(name).set_euler({0, 0, degrees});
    }
    // The world point `radius` units from the handle's centre, `degrees` round from the x axis.
    Vec2 around(float degrees, float radius, const std::string& name = "Handle") {
        const Vec3 c = handle(name).position();
        const float r = degrees * kDegToRad;
        return {c.x + radius * std::cos(r), c.y + radius * std::sin(r)};
    }
    // Walks the held finger `turn` degrees round the centre from `from`, one frame per 10 degrees
    // at most; every frame the handle must keep the angle it had to the finger at the start.
    // Returns how far the handle turned, counted step by step, so whole turns are not lost.
    float circle(float from, float turn, float radius, const std::string& name = "Handle") {
        const int steps = static_cast<int>(std::ceil(std::fabs(turn) / 10));
        const float gap = shortest_turn(from, angle(name));
        float total = 0;
        float last = angle(name);
        for (int i = 1; i <= steps; ++i) {
            const float finger = from + turn * static_cast<float>(i) / static_cast<float>(steps);
            driver->move_to(around(finger, radius, name));
            EXPECT_NEAR(shortest_turn(finger + gap, angle(name)), 0, kAngle) << "step " << i;
            total += shortest_turn(last, angle(name));
            last = angle(name);
        }
        return total;
    }
    int presses_logged() const {
        int n = 0;
        for (const std::string& line : driver->logs()) {
            n += line == "123";
        }
        return n;
    }

    test::TempAssets assets{kHandles};
    std::unique_ptr<Driver> driver;
};

struct FullCircle {
    const char* name;
    float start;  // the handle's angle before the press
    float grip;   // where round the centre the finger lands
    float radius; // how far from the centre it circles (world units)
    float turn;   // how far round the finger goes
    Vec2 screen;  // pixels; not 1.6 wide to 1 high: the picture sits between bars
};

std::ostream& operator<<(std::ostream& os, const FullCircle& c) {
    return os << c.name;
}

class FullCircleTest : public RotateAxixTest, public ::testing::WithParamInterface<FullCircle> {};

TEST_P(FullCircleTest, TurnsTheHandleAsFarAsTheFingerAndEndsWhereItStarted) {
    const FullCircle& c = GetParam();
    start(c.screen);
    set_angle(c.start);
    // Pressed within the collider; the first step carries the finger out to the circle.
    driver->press_at(around(c.grip, std::fmin(c.radius, 1)));
    EXPECT_NEAR(circle(c.grip, c.turn, c.radius), c.turn, 0.1f);
    driver->release();
    EXPECT_NEAR(shortest_turn(c.start, angle()), 0, kAngle);
    EXPECT_EQ(presses_logged(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    RotateAxix, FullCircleTest,
    ::testing::Values(FullCircle{"AnticlockwiseFromTheRightAxis", 0, 0, 1, 360, {1280, 800}},
                      FullCircle{"ClockwiseGrippedOffTheAxis", 30, 135, 0.8f, -360, {1280, 800}},
                      FullCircle{"TwiceRoundFromBelow", 250, 260, 1, 720, {1280, 800}},
                      FullCircle{"WideCircleOutsideTheCollider", 90, 45, 3, 360, {1280, 800}},
                      FullCircle{"BetweenSideBars", 170, 300, 1, -360, {1600, 800}},
                      FullCircle{"BetweenTopAndBottomBars", 315, 200, 1, 360, {1000, 900}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RotateAxixTest, APressReleasedWithoutMovingLeavesTheHandleAndLogsOnce) {
    start();
    const struct {
        float start, grip, radius, hold;
    } cases[] = {{0, 0, 1, 0.5f}, {37.5f, 200, 0.6f, 0.1f}, {190, 91, 1.1f, 1}, {359, 270, 1, 0}};
    int presses = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << ", grip " << c.grip);
        set_angle(c.start);
        driver->press_at(around(c.grip, c.radius));
        driver->advance(c.hold);
        EXPECT_NEAR(shortest_turn(c.start, angle()), 0, kAngle) << "held still";
        driver->release();
        driver->frames(2);
        EXPECT_NEAR(shortest_turn(c.start, angle()), 0, kAngle) << "released";
        EXPECT_EQ(presses_logged(), ++presses);
    }
}

TEST_F(RotateAxixTest, ANewGripGoesOnFromWhereTheHandleStands) {
    start();
    const struct {
        float first_grip, first_turn, second_grip, second_turn;
    } cases[] = {{30, 90, 200, -45}, {-90, -120, -90, 300}, {180, 45, 0, 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "grips at " << c.first_grip << " and " << c.second_grip);
        set_angle(10);
        driver->press_at(around(c.first_grip, 1));
        circle(c.first_grip, c.first_turn, 1);
        driver->release();
        const float after_first = angle();
        EXPECT_NEAR(shortest_turn(10 + c.first_turn, after_first), 0, kAngle);

        driver->press_at(around(c.second_grip, 0.7f));
        driver->frames(3);
        EXPECT_NEAR(shortest_turn(after_first, angle()), 0, kAngle) << "the new grip made it jump";
        circle(c.second_grip, c.second_turn, 0.7f);
        driver->release();
        EXPECT_NEAR(shortest_turn(after_first + c.second_turn, angle()), 0, kAngle);
    }
}

TEST_F(RotateAxixTest, AFingerExactlyOnTheCentreReadsAsPointingRight) {
    start();
    const std::string name = "Centred";
    const Vec2 centre = driver->world_to_screen(handle(name).position());
    ASSERT_EQ(centre.x, std::floor(centre.x)) << "the centre must be a whole pixel";
    ASSERT_EQ(centre.y, std::floor(centre.y));

    // Pressed on the centre: the finger's angle is 0, the handle stays, then follows the finger.
    set_angle(50, name);
    driver->press_screen(centre);
    driver->frames(2);
    EXPECT_NEAR(shortest_turn(50, angle(name)), 0, kAngle);
    driver->move_to(around(90, 1, name));
    EXPECT_NEAR(shortest_turn(140, angle(name)), 0, kAngle);
    driver->release();

    // Passing over the centre mid-drag: for that step the handle stands at 0 minus the grip's
    // offset, and it is back with the finger at the next.
    set_angle(50, name);
    driver->press_at(around(120, 1, name));
    driver->move_screen(centre);
    EXPECT_TRUE(std::isfinite(angle(name)));
    EXPECT_NEAR(shortest_turn(50 - 120, angle(name)), 0, kAngle);
    driver->move_to(around(120, 1, name));
    EXPECT_NEAR(shortest_turn(50, angle(name)), 0, kAngle);
    driver->release();
}

TEST_F(RotateAxixTest, TheFirstStepLaysATiltedHandleFlat) {
    start();
    handle().set_euler({25, 0, 60});
    driver->press_at(around(0, 1));
    driver->frames(1);
    const Vec3 e = handle().euler();
    EXPECT_NEAR(shortest_turn(0, e.x), 0, kAngle);
    EXPECT_NEAR(shortest_turn(0, e.y), 0, kAngle);
    driver->release();
}

// The drive's steering wheel rides with the camera in the view's top left corner; turning it is
// play only, so it sends nothing and does not move the camera.
class SteeringWheelTest : public SceneTest {};

TEST_F(SteeringWheelTest, TurnsWithTheFingerAndDrivesNothing) {
    load("scene8");
    GameObject& wheel = object("SteeringWheel");
    ASSERT_NE(wheel.get<RotateAxix>(), nullptr);
    const auto on_screen = [&] {
        const Vec2 p = driver.world_to_screen(wheel.position());
        return p.x > 0 && p.x < 1280 && p.y > 0 && p.y < 800;
    };
    EXPECT_TRUE(on_screen());
    // After the pan the camera has moved, and the wheel with it.
    ASSERT_TRUE(driver.run_until([&] { return live("Right"); }, 10));
    EXPECT_TRUE(on_screen());

    const Vec3 c = wheel.position();
    const float camera = camera_x();
    driver.press_at({c.x + 0.6f, c.y});
    for (int i = 1; i <= 9; ++i) {
        const float r = static_cast<float>(i) * 10 * kDegToRad;
        driver.move_to({c.x + 0.6f * std::cos(r), c.y + 0.6f * std::sin(r)});
    }
    EXPECT_NEAR(shortest_turn(90, wheel.euler().z), 0, kAngle);
    driver.release();
    driver.frames(10);
    EXPECT_EQ(camera_x(), camera);
    for (const char* drive : {"LeftButton", "RightButton", "Up"}) {
        EXPECT_EQ(count("message", "name", drive), 0) << drive;
    }
    EXPECT_TRUE(driver.logged("123"));
}

} // namespace
} // namespace gloop
