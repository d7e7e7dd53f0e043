// The monkey: what counts as a way on for a scene, when a run counts as stuck, and a short storm
// through the whole game whose pointer stays well formed and which reaches every scene.
#include "app/monkey.hpp"
#include "input/drag.hpp"
#include "input/touch_button.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/core/input.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/routine.hpp"
#include "platform/world/signal.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace gloop {
namespace {

// A control, a draggable item and a plain object to tween.
constexpr const char* kPlayground = R"([
    { "name": "Main Camera", "position": [0, 0, -10], "components": [ { "type": "Camera" } ] },
    { "name": "Knob", "position": [-3, 0],
      "components": [ { "type": "BoxCollider", "size": [1, 1, 0.2] }, { "type": "TouchButton" } ] },
    { "name": "Blob", "position": [3, 0],
      "components": [ { "type": "BoxCollider", "size": [1, 1, 0.2] }, { "type": "Drag" } ] },
    { "name": "Rock", "position": [0, 3] }
])";

// Far longer than the two frames ProspectTest runs, so the routine is still waiting when it is
// counted.
Routine wait_a_while() {
    co_await wait_game(30);
}

// The signal is held by reference across the wait, so it must outlive the routine.
Routine wait_for(Signal& entry_point) {
    co_await entry_point;
}

// A small scene loaded afresh for each test, with one frame already run. object() dereferences
// what find returns, so it may only be given names from kPlayground.
struct Playground {
    Playground() {
        EXPECT_TRUE(driver->start("empty").empty());
        driver->frames(1);
    }
    GameObject& object(const char* name) { return *driver->find(name); }
    // Nothing left to tap or drag.
    void take_away_the_controls() {
        // Only the collider is switched off. The knob's object and its TouchButton stay alive,
        // because the routine cases below still need the button as the owner of their routines.
        object("Knob").get<BoxCollider>()->set_enabled(false);
        drag_of(object("Blob"))->set_enabled(false);
    }

    // An entry point nothing calls: a routine waiting for it moves nothing on by itself.
    Signal never_called;
    // The order of these members matters: the driver is built from the root of assets, so assets
    // comes first, and since members are destroyed in reverse, the driver goes before the files
    // and before the signal that a routine may still be waiting on.
    test::TempAssets assets{kPlayground};
    std::unique_ptr<Driver> driver = std::make_unique<Driver>(DriverDesc{.assets = assets.root()});
};

// change alters the freshly loaded playground; the other fields are what prospects_of must report
// afterwards, with knob and blob telling whether those names are listed.
struct ProspectCase {
    const char* name;
    std::function<void(Playground&)> change;
    bool knob, blob;
    std::size_t tweens, routines;
};

// GoogleTest prints parameters through this operator, so a failure shows the case's name.
std::ostream& operator<<(std::ostream& os, const ProspectCase& c) {
    return os << c.name;
}

class ProspectTest : public ::testing::TestWithParam<ProspectCase> {};

TEST_P(ProspectTest, CountsOnlyWhatCanMoveTheSceneOn) {
    Playground ground;
    GetParam().change(ground);
    // The count is taken with the scene in motion, after a tween or routine started by the change
    // has had frames to run in.
    ground.driver->frames(2);
    const Prospects p = prospects_of(ground.driver->engine());
    EXPECT_EQ(p.controls,
              GetParam().knob ? std::vector<std::string>{"Knob"} : std::vector<std::string>{});
    EXPECT_EQ(p.items,
              GetParam().blob ? std::vector<std::string>{"Blob"} : std::vector<std::string>{});
    EXPECT_EQ(p.tweens, GetParam().tweens);
    EXPECT_EQ(p.routines, GetParam().routines);
    EXPECT_EQ(p.timed_calls, 0u);
    // Timed calls are missing from the formula because the line above has already required them to
    // be zero.
    EXPECT_EQ(p.none(), !GetParam().knob && !GetParam().blob && GetParam().tweens == 0 &&
                            GetParam().routines == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProspectTest,
    ::testing::Values(ProspectCase{"AsLoaded", [](Playground&) {}, true, true, 0, 0},
                      ProspectCase{"NoControls", [](Playground& g) { g.take_away_the_controls(); },
                                   false, false, 0, 0},
                      ProspectCase{"KnobOutOfSight",
                                   [](Playground& g) {
                                       // The button stays active and enabled; being out of the
                                       // camera's view is enough to stop it counting as a control.
                                       g.object("Knob").set_position({30, 0, 0});
                                   },
                                   false, true, 0, 0},
                      ProspectCase{"BlobHidden",
                                   [](Playground& g) { g.object("Blob").set_active(false); }, true,
                                   false, 0, 0},
                      ProspectCase{"AnEndingTween",
                                   [](Playground& g) {
                                       g.take_away_the_controls();
                                       // Ten seconds against two frames, so the tween is still
                                       // under way and counts as one.
                                       tween::move(g.object("Rock"), {1, 1, 0}, 10);
                                   },
                                   false, false, 1, 0},
                      ProspectCase{"ATweenLoopingForEver",
                                   [](Playground& g) {
                                       g.take_away_the_controls();
                                       // A tween that loops without end leads to no later moment
                                       // at which the scene could change, so it must count as zero
                                       // although it is running.
                                       tween::move(g.object("Rock"), {1, 1, 0}, 1).loops(-1);
                                   },
                                   false, false, 0, 0},
                      ProspectCase{"APausedKeyedTween",
                                   [](Playground& g) {
                                       g.take_away_the_controls();
                                       keyed::move_to(g.object("Rock"), {.x = 4}, {.time = 10});
                                       // The tween still exists with most of its time left, but
                                       // while paused it brings nothing about.
                                       keyed::pause(g.object("Rock"));
                                   },
                                   false, false, 0, 0},
                      ProspectCase{"AWaitingRoutine",
                                   [](Playground& g) {
                                       g.take_away_the_controls();
                                       auto* knob = g.object("Knob").get<TouchButton>();
                                       g.driver->engine().start_routine(*knob, wait_a_while());
                                   },
                                   false, false, 0, 1},
                      ProspectCase{"ARoutineWaitingForAnEntryPoint",
                                   [](Playground& g) {
                                       g.take_away_the_controls();
                                       auto* knob = g.object("Knob").get<TouchButton>();
                                       g.driver->engine().start_routine(*knob,
                                                                        wait_for(g.never_called));
                                   },
                                   false, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the monkey on the playground until it is done or `seconds` of game time have passed.
std::string run_monkey(Playground& g, const MonkeyDesc& desc, double seconds) {
    Monkey monkey(g.driver->engine(), desc);
    // The monkey rewrites the pointer state on its way to the game, so its touches take the same
    // path as real input.
    g.driver->engine().set_input_filter([&](PointerState& p) { monkey.drive(p); });
    g.driver->run_until(
        [&] {
            // The condition does double duty: it gives the monkey its look at the finished frame,
            // and then tells the driver whether to stop.
            monkey.after_frame();
            return monkey.done();
        },
        seconds);
    // The filter refers to the local monkey, while the engine lives on in the caller's playground,
    // so it has to be removed before returning.
    g.driver->engine().set_input_filter({});
    return monkey.failure();
}

// Inheriting from Playground gives each test its own scene, lets it use the members directly, and
// allows *this to be passed to run_monkey.
class MonkeyStuck : public ::testing::Test, public Playground {};

TEST_F(MonkeyStuck, ReportsASceneInWhichNothingMovesOn) {
    take_away_the_controls();
    tween::move(object("Rock"), {1, 1, 0}, 2); // keeps it going for two seconds
    // A million events is far more than the run can use up, so the monkey stops because it is
    // stuck and not because it has finished. The 20 seconds only bound the run if no report comes.
    const std::string failure = run_monkey(*this, {.events = 1000000, .stuck_after = 3}, 20);
    EXPECT_NE(failure.find("stuck in scene \"empty\" at frame "), std::string::npos) << failure;
    EXPECT_NE(failure.find("nothing a child can do"), std::string::npos) << failure;
    EXPECT_NE(failure.find("live controls: none; draggable items: none"), std::string::npos)
        << failure;
    // Two seconds of tween, then three of nothing.
    EXPECT_NEAR(driver->time(), 5, 0.2);
}

TEST_F(MonkeyStuck, LeavesAPlayableSceneAlone) {
    // An empty string means no failure: with the knob and the blob in place, 20 seconds go by
    // without the 3 second limit being reached.
    EXPECT_EQ(run_monkey(*this, {.events = 1000000, .stuck_after = 3}, 20), "");
}

// The knob remains a way on throughout, so the stuck limit of 3 seconds does not apply; what ends
// the run is the separate limit on how long one scene may last.
TEST_F(MonkeyStuck, ReportsASceneThatNeverEnds) {
    const std::string failure =
        run_monkey(*this, {.events = 1000000, .stuck_after = 3, .scene_limit = 8}, 20);
    EXPECT_NE(failure.find("the scene has not ended in 8 s"), std::string::npos) << failure;
    EXPECT_NE(failure.find("live controls: Knob"), std::string::npos) << failure;
}

TEST_F(MonkeyStuck, ReportsASceneWithNothingToTouchWhateverRunsMeanwhile) {
    take_away_the_controls();
    // An ending tween counts as a prospect, which holds off the stuck report at 3 seconds and
    // leaves the untouchable limit to fire. That one runs from the start, hence the expected time
    // of 6.
    tween::move(object("Rock"), {1, 1, 0}, 1000); // runs on, but no child can do a thing
    const std::string failure =
        run_monkey(*this, {.events = 1000000, .stuck_after = 3, .untouchable_limit = 6}, 20);
    EXPECT_NE(failure.find("nothing to tap or drag for 6 s"), std::string::npos) << failure;
    EXPECT_NE(failure.find("ending tweens: 1"), std::string::npos) << failure;
    EXPECT_NEAR(driver->time(), 6, 0.2);
}

// Checks every frame's pointer as the game sees it: a finger goes down before it moves or lifts,
// is listed once a frame until it lifts, and the mouse goes down and up in turn.
class PointerChecker {
public:
    void check(const PointerState& p) {
        std::set<int> listed;
        for (const Touch& t : p.touches) {
            EXPECT_TRUE(listed.insert(t.finger_id).second) << "finger " << t.finger_id << " twice";
            const bool was_down = down_.contains(t.finger_id);
            // Both directions in one comparison: a finger not yet down must be in phase Began, and
            // a finger already down must be in any other phase.
            EXPECT_EQ(was_down, t.phase != TouchPhase::Began) << "finger " << t.finger_id;
            if (t.phase == TouchPhase::Ended) {
                // Forgetting the finger lets the same id begin again in a later frame.
                down_.erase(t.finger_id);
            } else {
                down_.insert(t.finger_id);
            }
        }
        // Run after the update, this catches a finger that vanished from the list without an Ended
        // phase.
        for (int finger : down_) {
            EXPECT_TRUE(listed.contains(finger)) << "finger " << finger << " went missing";
        }
        // mouse_held_ still holds the previous frame's state here, which is why it is updated only
        // after both checks. A press and its release must therefore come in different frames.
        if (p.mouse_went_down) {
            EXPECT_FALSE(mouse_held_);
        }
        if (p.mouse_went_up) {
            EXPECT_TRUE(mouse_held_);
            EXPECT_FALSE(p.mouse_held);
        }
        mouse_held_ = p.mouse_held;
        // Adds up the touches listed in each frame, so a finger held for ten frames counts ten
        // times.
        touches_ += p.touches.size();
        backs_ += p.back_released ? 1 : 0;
    }
    std::size_t touches() const { return touches_; }
    std::size_t backs() const { return backs_; }

private:
    std::set<int> down_;
    bool mouse_held_ = false;
    std::size_t touches_ = 0, backs_ = 0;
};

class MonkeyWholeGame : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(MonkeyWholeGame, StormsThroughEveryScene) {
    Driver driver(DriverDesc{.assets = GLOOP_BUILD_ASSETS, .seed = GetParam()});
    Engine& engine = driver.engine();
    ASSERT_TRUE(driver.start(engine.manifest().scenes.front()).empty());
    Monkey monkey(engine, {.events = 30000, .seed = GetParam()});
    PointerChecker checker;
    // The checker comes after the monkey in the same filter, so it judges the state that the
    // monkey hands on.
    engine.set_input_filter([&](PointerState& p) {
        monkey.drive(p);
        checker.check(p);
    });
    std::set<std::string> seen;
    driver.run_until(
        [&] {
            monkey.after_frame();
            // Noted after every frame, so even a scene that is shown briefly is recorded.
            seen.insert(engine.scene_name());
            return monkey.done();
        },
        4000);
    EXPECT_EQ(monkey.failure(), "");
    // If the limit of 4000 seconds cut the run short, too few events would show here.
    EXPECT_GE(monkey.events_thrown(), 30000u);
    for (const std::string& scene : engine.manifest().scenes) {
        EXPECT_TRUE(seen.contains(scene)) << scene << " was never reached";
    }
    // Proof that the storm used both fingers and the back button, without which the pointer checks
    // would have had little to look at.
    EXPECT_GT(checker.touches(), 0u);
    EXPECT_GT(checker.backs(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyWholeGame, ::testing::Values(1u, 7u));

} // namespace
} // namespace gloop
