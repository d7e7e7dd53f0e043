// One rule for when a duration ends, whatever starts it and from which phase of the frame, and
// scripts that wait for tweens: a step that follows an awaited tween starts in the very frame a
// completion would have started it, and a routine whose tween dies ends quietly.
#include "platform/backend/headless/driver.hpp"
#include "platform/tween/tween.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gloop {

// Starts a 1 s duration of a chosen kind from a chosen phase and records the frame it ends in.
class TimingProbe : public Component {
public:
    static constexpr std::string_view kTypeName = "TimingProbe";
    static void describe(TypeBuilder<TimingProbe>& t) {
        t.op<&TimingProbe::Begin>("Begin");
        t.op<&TimingProbe::Ended>("Ended");
    }

    enum class Kind { Tween, KeyedTween, TimedCall, Wait, AwaitedTween };
    Kind kind = Kind::Tween;
    bool from_update = false; // start it from the frame update instead of a timed call
    std::uint64_t begun = 0, ended = 0;

    void update() override {
        if (from_update) {
            from_update = false;
            Begin();
        }
    }
    void Begin() {
        begun = engine().clock().frame;
        switch (kind) {
        case Kind::Tween:
            tween::move_x(object(), 5, 1.0f).on_complete(*this, [this] { Ended(); });
            break;
        case Kind::KeyedTween:
            keyed::move_to(
                object(), {.x = 5},
                {.time = 1.0f, .on_complete = std::string(op_name<&TimingProbe::Ended>())});
            break;
        case Kind::TimedCall:
            invoke<&TimingProbe::Ended>(1.0);
            break;
        case Kind::Wait:
            start_routine(wait_then_end());
            break;
        case Kind::AwaitedTween:
            start_routine(await_then_end());
            break;
        }
    }
    void Ended() { ended = engine().clock().frame; }

    Routine wait_then_end() {
        co_await wait_game(1.0);
        Ended();
    }
    Routine await_then_end() {
        co_await tween::move_x(object(), 5, 1.0f);
        Ended();
    }
};
GLOOP_REGISTER_COMPONENT(TimingProbe)

// A script of three awaited steps, the way scene controllers write them.
class ScriptProbe : public Component {
public:
    static constexpr std::string_view kTypeName = "ScriptProbe";
    static void describe(TypeBuilder<ScriptProbe>&) {}

    ObjectRef other;
    std::vector<std::uint64_t> steps; // frame at the end of each step
    bool finished = false;

    Routine script() {
        co_await tween::move_x(object(), 2, 0.5f);
        steps.push_back(engine().clock().frame);
        const KeyedTween grow = keyed::scale_to(object(), {.x = 2, .y = 2}, {.time = 0.25f});
        co_await grow;
        steps.push_back(engine().clock().frame);
        if (GameObject* o = engine().get(other)) {
            co_await tween::move_y(*o, 3, 1.0f);
        }
        steps.push_back(engine().clock().frame);
        finished = true;
    }
};
GLOOP_REGISTER_COMPONENT(ScriptProbe)

namespace {

class TimingTest : public ::testing::Test {
protected:
    TimingTest() {
        EXPECT_TRUE(driver->start("empty").empty());
        driver->frames(1);
    }
    template <class C> C& probe(const std::string& name) {
        GameObject& o = driver->engine().create_object(name);
        return *o.add<C>();
    }

    test::TempAssets assets;
    std::unique_ptr<Driver> driver = std::make_unique<Driver>(DriverDesc{.assets = assets.root()});
};

struct TimingCase {
    const char* name;
    TimingProbe::Kind kind;
    bool from_update;
};

class DurationRuleTest : public TimingTest, public ::testing::WithParamInterface<TimingCase> {};

// Started in frame N, one second at 60 Hz ends in frame N + 60: never a frame early (counting
// the frame it was started in) and never a frame late (a float a hair over 1 s).
TEST_P(DurationRuleTest, OneSecondEndsExactlySixtyFramesAfterTheFrameItStarted) {
    const TimingCase& c = GetParam();
    TimingProbe& p = probe<TimingProbe>("probe");
    p.kind = c.kind;
    p.from_update = c.from_update;
    if (!c.from_update) {
        p.invoke<&TimingProbe::Begin>(0.5); // from the timed-call phase, before the tween phase
    }
    driver->advance(2.0);
    ASSERT_NE(p.begun, 0u);
    EXPECT_EQ(p.ended, p.begun + 60);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DurationRuleTest,
    ::testing::Values(TimingCase{"TweenFromUpdate", TimingProbe::Kind::Tween, true},
                      TimingCase{"TweenFromTimedCall", TimingProbe::Kind::Tween, false},
                      TimingCase{"KeyedFromUpdate", TimingProbe::Kind::KeyedTween, true},
                      TimingCase{"KeyedFromTimedCall", TimingProbe::Kind::KeyedTween, false},
                      TimingCase{"TimedCallFromUpdate", TimingProbe::Kind::TimedCall, true},
                      TimingCase{"TimedCallFromTimedCall", TimingProbe::Kind::TimedCall, false},
                      TimingCase{"WaitFromUpdate", TimingProbe::Kind::Wait, true},
                      TimingCase{"WaitFromTimedCall", TimingProbe::Kind::Wait, false},
                      TimingCase{"AwaitedFromUpdate", TimingProbe::Kind::AwaitedTween, true},
                      TimingCase{"AwaitedFromTimedCall", TimingProbe::Kind::AwaitedTween, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimingTest, AwaitedStepsFollowEachOtherWithoutDrift) {
    ScriptProbe& s = probe<ScriptProbe>("script");
    GameObject& other = driver->engine().create_object("other");
    s.other = other.ref();
    const std::uint64_t begun = driver->engine().clock().frame;
    s.start_routine(s.script());
    driver->advance(3);
    ASSERT_TRUE(s.finished);
    // 0.5 s, then 0.25 s, then 1 s: each step starts in the frame the one before ended.
    EXPECT_EQ(s.steps, (std::vector<std::uint64_t>{begun + 30, begun + 45, begun + 105}));
    EXPECT_FLOAT_EQ(other.position().y, 3.0f);
    EXPECT_FLOAT_EQ(s.object().local_scale().x, 2.0f);
}

TEST_F(TimingTest, AScriptWhoseTweenDiesWithItsObjectEndsQuietly) {
    ScriptProbe& s = probe<ScriptProbe>("script");
    GameObject& other = driver->engine().create_object("other");
    s.other = other.ref();
    const RoutineId id = s.start_routine(s.script());
    driver->advance(0.9); // in the third step, waiting for the other object's move
    ASSERT_EQ(s.steps.size(), 2u);
    ASSERT_TRUE(driver->engine().routine_running(id));
    driver->engine().destroy(other);
    driver->advance(2);
    EXPECT_FALSE(driver->engine().routine_running(id));
    EXPECT_EQ(s.steps.size(), 2u) << "the script went no further";
    EXPECT_FALSE(s.finished);
}

TEST_F(TimingTest, AWaitedKeyedTweenThatIsReplacedEndsTheScript) {
    ScriptProbe& s = probe<ScriptProbe>("script");
    const RoutineId id = s.start_routine(s.script());
    driver->advance(0.6); // in the keyed scale
    ASSERT_EQ(s.steps.size(), 1u);
    keyed::scale_to(s.object(), {.x = 3, .y = 3}, {.time = 0.1f});
    driver->advance(1);
    EXPECT_FALSE(driver->engine().routine_running(id));
    EXPECT_EQ(s.steps.size(), 1u);
    EXPECT_FLOAT_EQ(s.object().local_scale().x, 3.0f) << "the replacement ran on";
}

} // namespace
} // namespace gloop
