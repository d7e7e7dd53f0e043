// Not-a-number and infinity at the engine's edges, the way Box2D feeds them: a tween asked for a
// non-finite target, duration, delay or speed is refused and leaves its object as it stood; a
// collider, a ray or a pointer with a non-finite value hits nothing and breaks nothing.
#include "platform/backend/headless/driver.hpp"
#include "platform/media/camera.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/physics/physics.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

namespace gloop {
namespace {

// Runs each bad value as its own parameterised case on a fresh headless engine whose scene holds
// one camera. Rows of the first table carry a function that starts a tween, and their test
// compares the object's transform and the live tween count two seconds later. Rows of the second
// table carry a collider and a pointer position, and their test plays a press, a move and a
// release, then casts a ray from the same pixel. A new edge needs only a new row in one of the
// tables.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class EdgeValues : public ::testing::Test {
protected:
    EdgeValues() {
        // An EXPECT only records a failure, so the test body still runs when the scene reports
        // errors; an ASSERT cannot be used here because it returns from the constructor.
        EXPECT_TRUE(driver->start("empty").empty());
        driver->frames(1);
    }
    // Must stay declared before the driver: members initialise in order, and the driver's
    // description reads the root of these assets. On teardown the driver goes first, while the
    // assets still exist.
    test::TempAssets assets{R"([
        { "name": "Main Camera", "position": [0, 0, -10], "components": [ { "type": "Camera" } ] }
    ])"};
    std::unique_ptr<Driver> driver = std::make_unique<Driver>(DriverDesc{.assets = assets.root()});
};

struct TweenEdge {
    const char* name;
    std::function<void(GameObject&)> start;
};

// GoogleTest prints the parameter through this in its messages, so a row shows as its name.
std::ostream& operator<<(std::ostream& os, const TweenEdge& c) {
    return os << c.name;
}

// EdgeValues already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TweenEdgeTest : public EdgeValues, public ::testing::WithParamInterface<TweenEdge> {};

TEST_P(TweenEdgeTest, IsRefusedAndTheObjectStaysAsItStood) {
    GameObject& o = driver->engine().create_object("o");
    o.set_position({1, 2, 0});
    o.set_local_scale({1, 1, 1});
    GetParam().start(o);
    // Twice the one second that most rows ask for, so a tween wrongly accepted has had time to
    // move the object.
    driver->advance(2);
    // NaN compares unequal to everything, so this exact comparison also fails if a single NaN
    // reached the position.
    EXPECT_EQ(o.position(), (Vec3{1, 2, 0}));
    EXPECT_EQ(o.local_scale(), (Vec3{1, 1, 1}));
    EXPECT_TRUE(finite(o.euler()));
    // Catches a tween that leaves the object in place but never ends, as one with an infinite
    // duration might.
    EXPECT_EQ(driver->engine().tweens().live_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TweenEdgeTest,
    ::testing::Values(
        TweenEdge{"MoveToNaN",
                  [](GameObject& o) {
                      // Only x is bad: a move that skipped the NaN axis and still ran the others
                      // would take y from 2 to 0 and fail.
                      tween::move(o, {kNaN, 0, 0}, 1);
                  }},
        TweenEdge{"MoveXToInfinity", [](GameObject& o) { tween::move_x(o, kInf, 1); }},
        TweenEdge{"ScaleToNaN",
                  [](GameObject& o) {
                      tween::scale(o, {kNaN, kNaN, 1}, 1);
                  }},
        TweenEdge{"RotateToInfinity",
                  [](GameObject& o) {
                      tween::rotate(o, {0, 0, -kInf}, 1);
                  }},
        TweenEdge{"NaNDuration",
                  [](GameObject& o) {
                      tween::move(o, {5, 5, 0}, kNaN);
                  }},
        TweenEdge{"InfiniteDuration",
                  [](GameObject& o) {
                      tween::move(o, {5, 5, 0}, kInf);
                  }},
        TweenEdge{"NaNDelay",
                  [](GameObject& o) {
                      // The move itself is valid and the bad delay arrives afterwards on its
                      // result, so the tween already asked for must be dropped too.
                      tween::move(o, {5, 5, 0}, 1).delay(kNaN);
                  }},
        TweenEdge{"JumpPowerNaN",
                  [](GameObject& o) {
                      tween::jump(o, {5, 5, 0}, kNaN, 3, 1);
                  }},
        TweenEdge{"PunchInfinity",
                  [](GameObject& o) {
                      tween::punch_position(o, {kInf, 0, 0}, 1);
                  }},
        TweenEdge{"KeyedMoveToNaN", [](GameObject& o) { keyed::move_to(o, {.x = kNaN}); }},
        TweenEdge{"KeyedScaleTimeInfinity",
                  [](GameObject& o) { keyed::scale_to(o, {.x = 2}, {.time = kInf}); }},
        TweenEdge{"KeyedRotateSpeedNaN",
                  [](GameObject& o) { keyed::rotate_to(o, {.z = 90}, {.speed = kNaN}); }},
        TweenEdge{"KeyedDelayNaN",
                  [](GameObject& o) { keyed::move_to(o, {.x = 4}, {.time = 1, .delay = kNaN}); }},
        TweenEdge{"KeyedShakeInfinity",
                  [](GameObject& o) { keyed::shake_position(o, {.x = kInf}); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct PhysicsEdge {
    const char* name;
    Vec3 position; // of the collider's object
    Vec3 size;     // of the collider
    Vec2 pointer;  // where the mouse goes down, screen pixels
};

std::ostream& operator<<(std::ostream& os, const PhysicsEdge& c) {
    return os << c.name;
}

class PhysicsEdgeTest : public EdgeValues, public ::testing::WithParamInterface<PhysicsEdge> {};

TEST_P(PhysicsEdgeTest, HitsNothingAndBreaksNothing) {
    const PhysicsEdge& c = GetParam();
    GameObject& o = driver->engine().create_object("box");
    o.set_position(c.position);
    o.add<BoxCollider>()->size = c.size;
    // A trigger away from the pointer, which an infinitely large box would reach.
    GameObject& zone = driver->engine().create_object("zone");
    zone.set_position({5, 3, 0});
    auto* trigger = zone.add<BoxCollider>();
    trigger->is_trigger = true;
    driver->frames(1);
    driver->press_screen(c.pointer);
    // A finite pointer moves from x 640 to 645, while NaN + 5 stays NaN and infinity + 5 stays
    // infinite, so the bad pointer rows stay bad through the whole gesture.
    driver->move_screen({c.pointer.x + 5, c.pointer.y});
    driver->release();
    // Relies on the camera object in the fixture's assets, since the result of Camera::main is
    // dereferenced.
    const Ray ray =
        driver->engine().physics().screen_ray(*Camera::main(driver->engine()), c.pointer);
    EXPECT_FALSE(driver->engine().physics().raycast_all(ray).has_value());
    EXPECT_TRUE(driver->events("press").empty());
}

// The first four rows spoil the box and keep a finite pointer; the last two keep a good box at the
// origin and spoil the pointer, so a failure points to one side.
INSTANTIATE_TEST_SUITE_P(
    Table, PhysicsEdgeTest,
    ::testing::Values(PhysicsEdge{"BoxAtNaN", {kNaN, 0, 0}, {1, 1, 0.2f}, {640, 400}},
                      PhysicsEdge{"BoxAtInfinity", {kInf, kInf, 0}, {1, 1, 0.2f}, {640, 400}},
                      PhysicsEdge{"BoxSizeNaN", {0, 0, 0}, {kNaN, 1, 0.2f}, {640, 400}},
                      PhysicsEdge{"BoxSizeInfinite", {0, 0, 0}, {kInf, kInf, kInf}, {640, 400}},
                      PhysicsEdge{"PointerNaN", {0, 0, 0}, {1, 1, 0.2f}, {kNaN, kNaN}},
                      PhysicsEdge{"PointerInfinite", {0, 0, 0}, {1, 1, 0.2f}, {kInf, 400}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace gloop
