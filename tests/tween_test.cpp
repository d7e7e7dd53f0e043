/*
 * Checks tweens by stepping a headless engine a counted number of frames and comparing object
 * transforms with values worked out by hand. The fixture owns the engine; a test makes objects,
 * starts tweens on them, advances with frames() or run_until(), then reads positions, angles,
 * scales and completion counts. Two interfaces are covered: chainable tweens from tween::, which
 * report through callbacks, and keyed tweens from keyed::, which are looked up per object and
 * report by a named message that the probe component receives. Since a second is 60 frames, many
 * tests stop one frame before the end, then step once more.
 */
#include "platform/backend/headless/driver.hpp"
#include "platform/tween/tween.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gloop {

// Answers the completion message the keyed tweens send by name.
class TweenTestProbe : public Component {
public:
    static constexpr std::string_view kTypeName = "TweenTestProbe";
    // The string given here is the one the tests pass as .on_complete, so the two must stay equal
    // or the message finds no method on the probe.
    static void describe(TypeBuilder<TweenTestProbe>& t) { t.op<&TweenTestProbe::Done>("Done"); }
    void Done() {
        ++done;
        // The clock's own frame number is kept, not a count from the start of a tween. A test that
        // starts its tween later has to subtract the frame it began in.
        frames.push_back(engine().clock().frame);
    }
    int done = 0;
    std::vector<std::uint64_t> frames; // frames in which Done arrived
};
GLOOP_REGISTER_COMPONENT(TweenTestProbe)

namespace {

// 60 frames per second of game time: frame k ends at k / 60 s.
class TweenTest : public ::testing::Test {
protected:
    // Declared before the driver because the driver's initializer calls assets.root(), and members
    // are built in declaration order. Destruction runs the other way round, so the assets also
    // outlive the engine.
    test::TempAssets assets;
    Driver driver{DriverDesc{.assets = assets.root()}};

    Engine& engine() { return driver.engine(); }
    GameObject& make(const std::string& name, Vec3 position = {}) {
        GameObject& o = engine().create_object(name);
        o.set_position(position);
        return o;
    }
    void frames(int n) { driver.frames(n); }
    std::uint64_t frame() { return engine().clock().frame; }
};

// Angles compared on the circle.
float angle_gap(float a, float b) {
    // The remainder drops whole turns and the minimum picks the shorter side, so the result lies
    // between 0 and 180. For 350 and 10 the difference is 340, and min(340, 20) gives 20; for -25
    // and 335 it is 360, which becomes 0.
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

// The tolerance applies to each axis by itself and is meant for values in mid-tween, where
// rounding shows. End values are mostly compared with EXPECT_EQ instead, because a finished tween
// must land on them exactly.
void expect_near(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// --- Chainable tweens
// -----------------------------------------------------------------------------

TEST_F(TweenTest, MoveEasesOutQuadAndCompletesOnTime) {
    GameObject& o = make("o");
    int done = 0;
    std::uint64_t done_frame = 0;
    Tween t = tween::move(o, {6, 3, 0}, 1.0f).on_complete([&] {
        ++done;
        done_frame = frame();
        // The end value is written before any completion runs.
        EXPECT_EQ(o.position(), (Vec3{6, 3, 0}));
    });
    frames(30);
    expect_near(o.position(), {4.5f, 2.25f, 0}); // out-quad at half time: three quarters
    // 30 + 29 = 59 frames, one short of the full second, so a completion that came a frame early
    // would be caught here. The 30 frames run after the end show that the callback is not called
    // twice.
    frames(29);
    EXPECT_EQ(done, 0);
    frames(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(done_frame, 60u);
    EXPECT_EQ(o.position(), (Vec3{6, 3, 0}));
    EXPECT_FALSE(t.alive());
    frames(30);
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    GameObject& o = make("o");
    int done = 0;
    tween::move_x(o, 5, 1.0f).delay(0.5f).ease(Ease::Linear).on_complete([&] { ++done; });
    frames(20);
    EXPECT_EQ(o.position().x, 0.0f);
    o.set_position({1, 7, 0}); // moved while the tween waits
    // Ten frames finish the 30-frame delay and 30 more are half of the move. From 1 the half-way
    // point is 1 + (5 - 1) / 2 = 3; a start value read when the tween was created would give 2.5.
    frames(10 + 30);
    expect_near(o.position(), {3, 7, 0}); // half-way from 1 to 5; y untouched
    frames(29);
    EXPECT_EQ(done, 0);
    frames(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(o.position().x, 5.0f);
}

TEST_F(TweenTest, LoopModes) {
    struct Case {
        LoopMode mode;
        float at_second_play_fifth; // x 0.1 s into the second play
        float end;
    };
    const Case cases[] = {
        {LoopMode::Restart, 0.2f, 1.0f},
        {LoopMode::Yoyo, 0.8f, 0.0f},
        {LoopMode::Incremental, 1.2f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        GameObject& o = make("o");
        int done = 0;
        tween::local_move_x(o, 1, 0.5f).ease(Ease::Linear).loops(2, c.mode).on_complete([&] {
            ++done;
        });
        // A play lasts 30 frames, so frame 36 is a fifth of the way into the second one: Restart
        // gives 0.2, Yoyo runs back to 1 - 0.2, and Incremental goes on to 1 + 0.2. The two plays
        // together end at frame 60 with a single completion, not one per play.
        frames(36);
        EXPECT_NEAR(o.local_position().x, c.at_second_play_fifth, 1e-4f);
        frames(23);
        EXPECT_EQ(done, 0);
        frames(1);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(o.local_position().x, c.end);
        engine().destroy(o);
    }
}

TEST_F(TweenTest, LoopsKeepTheirPaceWhenFramesDoNotDivideAPlay) {
    // Plays of 7.5 frames: the time left over at the end of one play belongs to the next.
    GameObject& o = make("o");
    tween::local_move_x(o, 1, 0.125f).ease(Ease::Linear).loops(-1);
    // 63 / 7.5 = 8.4, hence 0.4 of the way. If the half frame left over were thrown away, a play
    // would take 8 whole frames, and frame 63 would be 7 frames into the eighth play, at about
    // 0.93.
    frames(63); // eight plays and three frames
    EXPECT_NEAR(o.local_position().x, 0.4f, 1e-3f);
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    GameObject& o = make("o");
    int done = 0;
    Tween t =
        tween::scale(o, {2, 2, 2}, 0.25f).loops(-1, LoopMode::Yoyo).on_complete([&] { ++done; });
    // Ten seconds, or forty plays of a quarter second, with a count of -1 standing for no end.
    frames(600);
    EXPECT_TRUE(t.alive());
    EXPECT_EQ(done, 0);
    t.kill();
    EXPECT_FALSE(t.alive());
    const Vec3 s = o.local_scale();
    frames(10);
    EXPECT_EQ(o.local_scale(), s); // killed where it stood
    EXPECT_EQ(engine().tweens().live_count(), 0u);
}

TEST_F(TweenTest, StaleHandleDoesNotReachTheTweenThatReusedItsSlot) {
    GameObject& o = make("o");
    Tween old = tween::move_y(o, 1, 0.1f);
    frames(10);
    ASSERT_FALSE(old.alive());
    Tween fresh = tween::move_y(o, 3, 1.0f).ease(Ease::Linear);
    // The fresh tween must feel none of these calls. A kill that got through would end it, and a
    // delay of 5 would hold y at 1, while the test expects the undisturbed half-way value 1 + (3 -
    // 1) / 2 = 2.
    old.kill();
    old.ease(Ease::InExpo).delay(5);
    EXPECT_TRUE(fresh.alive());
    frames(30);
    EXPECT_NEAR(o.position().y, 2.0f, 1e-4f);
}

TEST_F(TweenTest, JumpArcsAndArrivesExactly) {
    GameObject& o = make("o", {0, 0, 0});
    // After the end point come the height 2, the number of jumps 3 and the duration 1.5 for all
    // jumps together. At frame 15 the straight line is a sixth of the way along, (0.5, 0.25), and
    // the arc adds its full height to y.
    tween::jump(o, {3, 1.5f, 0.25f}, 2, 3, 1.5f).ease(Ease::Linear);
    // 90 frames, three arcs of 30: each peaks 2 above the straight line half-way through.
    frames(15);
    expect_near(o.position(), {0.5f, 0.25f + 2, 0.25f / 6});
    frames(15);
    expect_near(o.position(), {1, 0.5f, 0.25f / 3}); // touches the line between jumps
    frames(15);
    expect_near(o.position(), {1.5f, 0.75f + 2, 0.125f});
    frames(45);
    EXPECT_EQ(o.position(), (Vec3{3, 1.5f, 0.25f}));
}

TEST_F(TweenTest, JumpWithItsDefaultEaseStillLandsOnTheEnd) {
    GameObject& o = make("o", {0.3f, -1.1f, 0});
    float highest = -1e9f;
    tween::jump(o, {-3.1f, 1.77f, 0}, 1.5f, 1, 1.0f);
    // Stepped one frame at a time because the peak falls somewhere between start and end, at a
    // moment that depends on the ease. The coordinates are not exact in binary, so the equality
    // after the loop also rules out an end value that is off by rounding.
    for (int i = 0; i < 60; ++i) {
        frames(1);
        highest = std::max(highest, o.position().y);
    }
    EXPECT_EQ(o.position(), (Vec3{-3.1f, 1.77f, 0}));
    EXPECT_GT(highest, 1.77f + 0.3f); // it arced over its end point
}

TEST_F(TweenTest, PunchSwingsAndReturnsExactlyToItsStart) {
    for (float elasticity : {1.0f, 0.0f}) {
        SCOPED_TRACE(elasticity);
        GameObject& o = make("o", {1.25f, 2.5f, 0.1f});
        float lowest = 1e9f, highest = -1e9f;
        // With elasticity 1 the object must swing from y 2.5 to below 1.5 and then above 3.0. With
        // 0 it still dips as far but may not rise over 2.5 at any frame, and in both cases it
        // finishes on the exact start.
        tween::punch_position(o, {0, -1.7f, 0}, 1.0f, 2, elasticity);
        for (int i = 0; i < 60; ++i) {
            frames(1);
            lowest = std::min(lowest, o.local_position().y);
            highest = std::max(highest, o.local_position().y);
        }
        EXPECT_LT(lowest, 2.5f - 1.0f); // it went down with the punch
        if (elasticity > 0) {
            EXPECT_GT(highest, 2.5f + 0.5f); // and sprang back past its start
        } else {
            EXPECT_LE(highest, 2.5f);
        }
        EXPECT_EQ(o.local_position(), (Vec3{1.25f, 2.5f, 0.1f}));
        engine().destroy(o);
    }
}

TEST_F(TweenTest, RotateTakesTheShortWay) {
    struct Case {
        float from, to, half_way;
    };
    // The turn is the difference reduced to at most 180 degrees. From 90 to 271 is 181 upwards, so
    // it goes 179 downwards and is at 90 - 89.5 = 0.5 half-way; 0 to 720 does not turn at all; 0
    // to 180 is a tie and goes upwards.
    const Case cases[] = {
        {350, 10, 0}, {10, 350, 0}, {0, -80, 320}, {0, 720, 0}, {90, 271, 0.5f}, {0, 180, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        GameObject& o = make("o");
        o.set_euler({0, 0, c.from});
        float widest = 0;
        tween::rotate(o, {0, 0, c.to}, 1.0f).ease(Ease::Linear);
        for (int i = 0; i < 30; ++i) {
            frames(1);
            widest = std::max(widest, angle_gap(o.euler().z, c.from));
        }
        EXPECT_LT(angle_gap(o.euler().z, c.half_way), 1e-2f);
        EXPECT_LE(widest, 180.0f);
        frames(30);
        EXPECT_LT(angle_gap(o.euler().z, c.to), 1e-3f);
        engine().destroy(o);
    }
}

TEST_F(TweenTest, LocalRotateAndLocalMovesWorkUnderAParent) {
    GameObject& parent = make("parent", {10, 0, 0});
    parent.set_euler({0, 0, 90});
    GameObject& child = engine().create_object("child", &parent);
    // The target is measured against the parent, which stands at 90, so the child's world angle
    // ends at 90 - 25 = 65. That is also where the world rotation further down starts from.
    tween::local_rotate(child, {0, 0, -25}, 1.0f);
    tween::local_move_y(child, -1.55f, 1.0f);
    frames(60);
    EXPECT_LT(angle_gap(child.local_euler().z, -25), 1e-3f);
    EXPECT_LT(angle_gap(child.euler().z, 65), 1e-3f);
    EXPECT_EQ(child.local_position(), (Vec3{0, -1.55f, 0}));
    // World moves and turns under the turned parent end at the world values.
    tween::move(child, {12, 3, 0}, 0.5f);
    tween::rotate(child, {0, 0, 100}, 0.5f).ease(Ease::Linear);
    frames(15);
    EXPECT_LT(angle_gap(child.euler().z, 82.5f), 1e-2f); // from 65 to 100 in world angles
    frames(15);
    expect_near(child.position(), {12, 3, 0});
    EXPECT_LT(angle_gap(child.euler().z, 100), 1e-3f);
}

TEST_F(TweenTest, CompletionsRunInStartOrderAfterEveryTweenIsWritten) {
    GameObject& a = make("a");
    GameObject& b = make("b");
    GameObject& c = make("c");
    // Fragment the pool so that the later tween sits in the earlier slot.
    Tween f0 = tween::move_x(a, 1, 5);
    Tween f1 = tween::move_x(a, 1, 5);
    f0.kill();
    f1.kill();
    std::vector<std::string> order;
    tween::move_x(a, 1, 0.5f).on_complete([&] {
        order.push_back("a");
        // Every tween of the frame has been written before any completion runs.
        EXPECT_EQ(b.position().x, 2.0f);
        EXPECT_EQ(c.position().x, 3.0f);
    });
    tween::move_x(b, 2, 0.5f).on_complete([&] { order.push_back("b"); });
    tween::move_x(c, 3, 0.5f).on_complete([&] { order.push_back("c"); });
    // All three moves last 30 frames and so end in the same frame, which is what makes the order
    // of their completions observable.
    frames(30);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(TweenTest, CompletionsMayChainDestroyAndRemoveSafely) {
    GameObject& a = make("a");
    GameObject& b = make("b");
    GameObject& d = make("d");
    auto* owner = d.add<TweenTestProbe>();
    std::vector<std::string> ran;
    tween::move_x(a, 1, 0.5f).on_complete([&] {
        ran.push_back("a");
        engine().destroy(b); // b's tween also ends this frame: it dies with b, silently
        d.remove(*owner);
        // A tween started here begins from where this one ended.
        tween::move_x(a, 3, 0.5f).ease(Ease::Linear).on_complete([&] { ran.push_back("a2"); });
    });
    tween::move_x(b, 1, 0.5f).on_complete([&] { ran.push_back("b"); });
    // Passing a component ties the callback to that component's life. The object d lives on and
    // the tween itself finishes, yet the callback must stay silent because a's completion, which
    // runs first, has removed the owner.
    tween::move_x(d, 1, 0.5f).on_complete(*owner, [&] { ran.push_back("owner gone"); });
    // 0.1 s of delay and 0.5 s of movement end at frame 36. This tween shares d with the one
    // above, as chainable tweens on the same axis do not replace each other.
    tween::move_x(d, 2, 0.5f).delay(0.1f).on_complete([&] { ran.push_back("d"); });
    frames(30);
    EXPECT_EQ(ran, (std::vector<std::string>{"a"}));
    frames(6);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "d"}));
    // The chained move started at frame 30 from x = 1, and 6 of its 30 frames have passed: 1 + 2 *
    // 0.2 = 1.4. It ends at frame 60, after the next 24 frames.
    EXPECT_NEAR(a.position().x, 1.4f, 1e-4f);
    frames(24);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "d", "a2"}));
    EXPECT_EQ(a.position().x, 3.0f);
}

TEST_F(TweenTest, ACompletionMayLoadAScene) {
    GameObject& a = make("a");
    GameObject& b = make("b");
    int b_done = 0;
    tween::move_x(a, 1, 0.5f).on_complete([&] { engine().load_scene_now("empty"); });
    tween::move_x(b, 1, 0.5f).on_complete([&] { ++b_done; });
    // Still has 90 frames to run when the scene is loaded, so the live count of 0 also covers a
    // tween that was cut off in mid-course. After the load a and b are not touched again, since
    // their objects went with the old scene.
    tween::move_x(b, 1, 2.0f);
    frames(30);
    EXPECT_EQ(engine().scene_name(), "empty");
    EXPECT_EQ(b_done, 0);
    EXPECT_EQ(engine().tweens().live_count(), 0u);
    frames(10);
}

TEST_F(TweenTest, TweensDieSilentlyWithTheirObject) {
    GameObject& parent = make("parent");
    GameObject& child = engine().create_object("child", &parent);
    GameObject& receiver = make("receiver");
    auto* probe = receiver.add<TweenTestProbe>();
    int done = 0;
    tween::move(child, {1, 1, 1}, 1.0f).on_complete([&] { ++done; });
    tween::scale(parent, {2, 2, 2}, 1.0f).on_complete([&] { ++done; });
    keyed::move_to(child, {.x = 4},
                   {.time = 1.0f, .complete_target = receiver.ref(), .on_complete = "Done"});
    frames(30);
    // Destroying the parent takes the child and its two tweens along. The receiver stays alive on
    // purpose: the keyed message would still have somewhere to go, so a probe count of 0 shows
    // that it was not sent.
    engine().destroy(parent);
    frames(60);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(probe->done, 0);
    EXPECT_EQ(engine().tweens().live_count(), 0u);
}

TEST_F(TweenTest, SceneLoadKeepsTheTweensOfObjectsKeptAcrossLoads) {
    GameObject& kept = make("kept");
    engine().keep_across_loads(kept);
    GameObject& gone = make("gone");
    int done = 0;
    tween::move_x(kept, 2, 1.0f).on_complete([&] { ++done; });
    tween::move_x(gone, 2, 1.0f).on_complete([&] { ++done; });
    frames(10);
    ASSERT_TRUE(engine().load_scene_now("empty").empty());
    // Only the tween on the kept object is left. Its 10 frames before the load still count, so 50
    // more complete the second.
    EXPECT_EQ(engine().tweens().live_count(), 1u);
    frames(50);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(kept.position().x, 2.0f);
}

// --- Keyed tweens
// ---------------------------------------------------------------------------------

TEST_F(TweenTest, KeyedDefaultsToOneSecondOutExpo) {
    GameObject& o = make("o", {0, 5, 1});
    auto* probe = o.add<TweenTestProbe>();
    keyed::scale_to(o, {.x = 3}, {.on_complete = "Done"});
    keyed::move_to(o, {.x = 2});
    frames(30);
    // Out-expo at half time is 1 - 2^(-10 * 0.5) = 1 - 1/32 = 0.96875. The scale starts at 1 and
    // has 2 units to go, while the position below starts at 0.
    EXPECT_NEAR(o.local_scale().x, 1 + 2 * 0.96875f, 1e-4f);
    // Axes not asked for keep their values.
    EXPECT_EQ(o.local_scale().y, 1.0f);
    expect_near(o.position(), {2 * 0.96875f, 5, 1});
    frames(30);
    EXPECT_EQ(probe->frames, (std::vector<std::uint64_t>{60}));
    EXPECT_EQ(o.local_scale(), (Vec3{3, 1, 1}));
    EXPECT_EQ(o.position(), (Vec3{2, 5, 1}));
    EXPECT_EQ(keyed::count(o), 0);
}

TEST_F(TweenTest, KeyedSpeedGivesTheDurationFromWhereTheTweenStarts) {
    struct Case {
        Vec3 from;
        Vec3 moved_during_delay;
        float delay;
        std::uint64_t done_frame;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0, 120},        // 8 units at 4 per second
        {{0, 0, 0}, {4, 0, 0}, 0.5f, 30 + 60}, // 4 units left after the delay
        {{8, 3, 0}, {8, 3, 0}, 0, 45},         // (8, 3) to (8, 0): 3 units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.done_frame);
        GameObject& o = make("o", c.from);
        auto* probe = o.add<TweenTestProbe>();
        const std::uint64_t start = frame();
        keyed::move_to(o, {.x = 8, .y = 0},
                       {.speed = 4, .delay = c.delay, .ease = Ease::Linear, .on_complete = "Done"});
        frames(1);
        // This matters for the row with a delay: its tween has not begun, so its length comes from
        // the 4 units left, not from 8. In the other rows the object is only put back at its
        // start, and the duration must not change.
        o.set_position(c.moved_during_delay);
        driver.run_until([&] { return probe->done > 0; }, 5);
        ASSERT_EQ(probe->frames.size(), 1u);
        // The cases share one engine whose clock is not reset between them, so the start frame is
        // subtracted.
        EXPECT_EQ(probe->frames[0] - start, c.done_frame);
        engine().destroy(o);
    }
}

TEST_F(TweenTest, KeyedRotateCorrectsTheEndAngleOnceAgainstTheStart) {
    struct Case {
        float start, end, quarter; // the angle a quarter of the way
    };
    // At most one full turn is added or taken off, and only when the end is more than 180 degrees
    // from the start. So -1080 from 0 becomes -720 and still spins twice, where tween::rotate
    // would cut whole turns away. For 200 to -100 the difference of -300 gives 260, and a quarter
    // of those 60 degrees is 215.
    const Case cases[] = {
        {10, 350, 5},     // 350 - 10 > 180: ends at -10
        {350, 10, 355},   // 10 - 350 < -180: ends at 370
        {0, -1080, 180},  // ends at -720: two turns
        {5, -5, 2.5f},    // within 180: as asked
        {0, 540, 45},     // ends at 180
        {200, -100, 215}, // ends at 260
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " -> " + std::to_string(c.end));
        GameObject& o = make("o");
        o.set_euler({0, 0, c.start});
        keyed::rotate_to(o, {.z = c.end}, {.time = 1, .ease = Ease::Linear});
        frames(15);
        EXPECT_LT(angle_gap(o.euler().z, c.quarter), 1e-2f);
        frames(45);
        EXPECT_LT(angle_gap(o.euler().z, c.end), 1e-2f);
        engine().destroy(o);
    }
}

TEST_F(TweenTest, KeyedRotateLoopSpinsTheCorrectedTurnEachRound) {
    // A slow wheel: -1080 from 0 becomes -720, so each round is 720 degrees at 45 per second.
    GameObject& o = make("wheel");
    // A round takes 720 / 45 = 16 s. Because it covers whole turns, the restart shows no jump:
    // after 18 s the wheel is 90 degrees past its start again, which reads as 270.
    keyed::rotate_to(o, {.z = -1080}, {.speed = 45, .ease = Ease::Linear, .loop = LoopType::Loop});
    frames(2 * 60);
    EXPECT_LT(angle_gap(o.euler().z, 270), 1e-2f);
    frames(2 * 60);
    EXPECT_LT(angle_gap(o.euler().z, 180), 1e-2f);
    frames(14 * 60); // 18 s: two seconds into the second round
    EXPECT_LT(angle_gap(o.euler().z, 270), 1e-2f);
    EXPECT_EQ(keyed::count(o), 1);
}

TEST_F(TweenTest, KeyedLoopRestartsAndPingPongGoesForthAndBack) {
    GameObject& looped = make("looped");
    GameObject& ponged = make("ponged");
    keyed::move_to(looped, {.x = 1}, {.time = 1, .ease = Ease::Linear, .loop = LoopType::Loop});
    keyed::scale_to(ponged, {.x = 2},
                    {.time = 1, .ease = Ease::Linear, .loop = LoopType::PingPong});
    // On the frame that ends a round the looped object is already back at 0, while the ping-pong
    // one stands at its far end, 2. At frame 75 they are a quarter into the second round: 0.25
    // forwards and 2 - 0.25 backwards.
    const float looped_x[] = {0.5f, 0.0f, 0.25f, 0.75f};
    const float ponged_x[] = {1.5f, 2.0f, 1.75f, 1.25f};
    const int at_frames[] = {30, 60, 75, 105};
    int now = 0;
    for (int i = 0; i < 4; ++i) {
        frames(at_frames[i] - now);
        now = at_frames[i];
        SCOPED_TRACE(now);
        EXPECT_NEAR(looped.position().x, looped_x[i], 1e-4f);
        EXPECT_NEAR(ponged.local_scale().x, ponged_x[i], 1e-4f);
    }
    frames(60 * 60);
    EXPECT_EQ(keyed::count(looped), 1);
    EXPECT_EQ(keyed::count(ponged), 1);
}

TEST_F(TweenTest, KeyedIdenticalRequestIsDroppedDifferingOneReplaces) {
    GameObject& o = make("o");
    auto* probe = o.add<TweenTestProbe>();
    const KeyedArgs slow{.time = 2, .ease = Ease::Linear, .on_complete = "Done"};
    // Asked for again every frame, as a scene does for a background car: the first one runs on.
    for (int i = 0; i < 60; ++i) {
        keyed::move_to(o, {.x = 10}, slow);
        frames(1);
    }
    // Half of a 2 s move to 10. If each repeated request had replaced the running tween, it would
    // have started afresh every frame with 2 s to go, and x would be only about 3.9.
    EXPECT_NEAR(o.position().x, 5.0f, 1e-4f);
    EXPECT_EQ(keyed::count(o), 1);

    // Same target, different time: a new tween from where the object is now.
    KeyedArgs slower = slow;
    slower.time = 4;
    keyed::move_to(o, {.x = 10}, slower);
    frames(30);
    // The new tween has 5 units to cover in 240 frames, and 30 of them are an eighth. The old one
    // is replaced without its message, so the probe counts one completion in the end.
    EXPECT_NEAR(o.position().x, 5.0f + 5.0f / 8, 1e-4f);
    EXPECT_EQ(keyed::count(o), 1);

    // Kinds are independent: a rotate-to does not replace the move.
    keyed::rotate_to(o, {.z = 90}, {.time = 1});
    EXPECT_EQ(keyed::count(o), 2);
    driver.run_until([&] { return probe->done > 0; }, 5);
    EXPECT_EQ(probe->done, 1);
    EXPECT_EQ(o.position().x, 10.0f);
}

// The delivery drive: Right held, lifted, held again; then Left.
TEST_F(TweenTest, KeyedDriveResumesDropsTheRepeatAndReversesOnLeft) {
    GameObject& camera = make("Main Camera", {-6.3f, 0, -10});
    GameObject& controller = make("scene8");
    auto* probe = controller.add<TweenTestProbe>();
    const Axes right_end{.x = 32, .y = 0, .z = -10};
    const KeyedArgs right{.speed = 4,
                          .ease = Ease::Linear,
                          .complete_target = controller.ref(),
                          .on_complete = "Done"};
    const Axes left_end{.x = -6.3f, .y = 0, .z = -10};
    const KeyedArgs left{.speed = 4, .ease = Ease::Linear};

    keyed::resume(camera);
    keyed::move_to(camera, right_end, right);
    // One second at 4 units per second: -6.3 + 4 = -2.3. The 45 held frames below add nothing, so
    // the second after resuming ends at 1.7.
    frames(60);
    EXPECT_NEAR(camera.position().x, -2.3f, 1e-3f);

    keyed::pause(camera); // finger lifted
    const Vec3 held = camera.position();
    frames(45);
    EXPECT_EQ(camera.position(), held);

    keyed::resume(camera); // pressed again: the identical request is dropped
    keyed::move_to(camera, right_end, right);
    frames(60);
    EXPECT_NEAR(camera.position().x, 1.7f, 1e-3f);

    keyed::move_to(camera, left_end, left); // reverses from the current point at once
    frames(1);
    EXPECT_NEAR(camera.position().x, 1.7f - 4.0f / 60, 1e-3f);
    // The drive left names no completion, so its end is seen by the count of keyed tweens falling
    // to 0. It has 8 units to cover, 2 s, well under the limit of 5 s.
    driver.run_until([&] { return keyed::count(camera) == 0; }, 5);
    EXPECT_EQ(camera.position(), (Vec3{-6.3f, 0, -10}));
    EXPECT_EQ(probe->done, 0); // the replaced drive right never completes

    // Held right to the end: about 9.6 s from -6.3 to 32, then the completion.
    keyed::move_to(camera, right_end, right);
    driver.run_until([&] { return probe->done > 0; }, 11);
    EXPECT_EQ(probe->done, 1);
    EXPECT_EQ(camera.position(), (Vec3{32, 0, -10}));
}

TEST_F(TweenTest, KeyedPauseFreezesExactlyAndResumeContinuesExactly) {
    GameObject& paused = make("paused");
    GameObject& twin = make("twin");
    for (GameObject* o : {&paused, &twin}) {
        keyed::rotate_to(*o, {.z = -1080},
                         {.speed = 350, .ease = Ease::Linear, .loop = LoopType::Loop});
        keyed::scale_to(*o, {.x = 1.1f, .y = 1.1f},
                        {.time = 0.5f, .ease = Ease::OutElastic, .loop = LoopType::PingPong});
        // The delay lasts 90 frames and the pause comes after 50, so the test also covers a tween
        // frozen while it is still waiting.
        keyed::move_to(*o, {.x = 3}, {.time = 1, .delay = 1.5f});
    }
    struct Sample {
        Vec3 rotation, scale, position;
        bool operator==(const Sample&) const = default;
    };
    auto sample = [](GameObject& o) { return Sample{o.euler(), o.local_scale(), o.position()}; };
    std::vector<Sample> reference;
    // The twin is never paused and serves as the record: reference[k] is its state after k + 1
    // frames. Sampling goes on during the pause, giving 150 entries, so the 80 frames after
    // resuming have partners at indices 50 to 129.
    for (int i = 0; i < 50; ++i) {
        frames(1);
        reference.push_back(sample(twin));
    }
    keyed::pause(paused);
    tween::move_y(paused, 2, 0.5f); // chainable tweens are not keyed: this one runs on
    const Sample frozen = sample(paused);
    for (int i = 0; i < 100; ++i) {
        frames(1);
        EXPECT_EQ(paused.euler(), frozen.rotation);
        EXPECT_EQ(paused.local_scale(), frozen.scale);
        EXPECT_EQ(paused.position().x, frozen.position.x);
        reference.push_back(sample(twin));
    }
    EXPECT_EQ(paused.position().y, 2.0f);
    EXPECT_EQ(keyed::count(paused), 3);
    // The chainable move has left y at 2, but the twin's y is 0 and the keyed move asks for x
    // only. Without this reset the position would differ from the record in every frame.
    paused.set_position({paused.position().x, 0, 0});
    keyed::resume(paused);
    for (int i = 0; i < 80; ++i) {
        frames(1);
        ASSERT_EQ(sample(paused), reference[static_cast<std::size_t>(49 + 1 + i)]) << "frame " << i;
    }
}

TEST_F(TweenTest, KeyedCompletionGoesByNameToTheTargetOrTheObject) {
    GameObject& self = make("self");
    GameObject& other = make("other");
    auto* self_probe = self.add<TweenTestProbe>();
    auto* other_probe = other.add<TweenTestProbe>();
    // With no complete_target the message goes to the tweened object itself. The scale tween below
    // names another object and ends at frame 15, so the two probes show which of the messages
    // arrived where.
    keyed::move_to(self, {.y = 1}, {.time = 0.5f, .on_complete = "Done"});
    keyed::scale_to(self, {.y = 2},
                    {.time = 0.25f, .complete_target = other.ref(), .on_complete = "Done"});
    keyed::rotate_to(self, {.z = 30}, {.time = 0.25f});
    frames(15);
    EXPECT_EQ(self_probe->done, 0);
    EXPECT_EQ(other_probe->done, 1);
    frames(15);
    EXPECT_EQ(self_probe->done, 1);
    EXPECT_EQ(other_probe->done, 1);
    // A looping tween never ends, so it never sends its completion.
    keyed::move_to(self, {.y = 0}, {.time = 0.1f, .loop = LoopType::Loop, .on_complete = "Done"});
    frames(60);
    EXPECT_EQ(self_probe->done, 1);
}

TEST_F(TweenTest, KeyedStopEndsEveryKeyedTweenWithoutCompletion) {
    GameObject& o = make("o");
    auto* probe = o.add<TweenTestProbe>();
    keyed::move_to(o, {.x = 5}, {.time = 1, .on_complete = "Done"});
    keyed::rotate_to(o, {.z = 90}, {.time = 1, .on_complete = "Done"});
    tween::scale(o, {2, 2, 2}, 1);
    frames(30);
    const Vec3 at = o.position();
    // The move is left where it stood, neither taken to its end nor put back, and the chainable
    // scale runs on to 2.
    keyed::stop(o);
    EXPECT_EQ(keyed::count(o), 0);
    frames(60);
    EXPECT_EQ(o.position(), at);
    EXPECT_EQ(probe->done, 0);
    EXPECT_EQ(o.local_scale(), (Vec3{2, 2, 2})); // the chainable one was not keyed
}

TEST_F(TweenTest, KeyedShakeStaysWithinItsAmountAndPutsTheObjectBack) {
    GameObject& o = make("machine", {2, -1, 0.5f});
    keyed::shake_position(o, {.x = 0.08f, .y = 0.08f, .z = 0}, {.time = 1});
    bool moved = false;
    for (int i = 0; i < 59; ++i) {
        frames(1);
        // The offset is taken from the original position every frame, so a shake that drifted
        // would break the bound. The 1e-6 covers rounding; z has an amount of 0 and must not move
        // at all.
        const Vec3 d = o.position() - Vec3{2, -1, 0.5f};
        EXPECT_LE(std::fabs(d.x), 0.08f + 1e-6f);
        EXPECT_LE(std::fabs(d.y), 0.08f + 1e-6f);
        EXPECT_EQ(d.z, 0.0f);
        moved = moved || std::fabs(d.x) > 0.01f;
    }
    EXPECT_TRUE(moved);
    frames(1);
    EXPECT_EQ(o.position(), (Vec3{2, -1, 0.5f}));

    // Stopped half-way, it is put back too.
    keyed::shake_position(o, {.x = 0.5f}, {.time = 1});
    frames(20);
    // Unlike a stopped move, a stopped shake returns the object to its start. No frame runs before
    // the check, so stop itself has to do it.
    keyed::stop(o);
    EXPECT_EQ(o.position(), (Vec3{2, -1, 0.5f}));
}

} // namespace
} // namespace gloop
