// The engine core: lifecycle order, messages, timed calls, routines, scene replace and survive,
// and the validation of scene files.
#include "platform/backend/headless/driver.hpp"
#include "platform/world/engine.hpp"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace gloop {
namespace {

// What the probes saw, in order. Cleared by the fixture.
std::vector<std::string>& journal() {
    // Built on first use and shared by all probes and tests in the process, so without the clear
    // in SetUp one test would read the entries of another.
    static std::vector<std::string> j;
    return j;
}

// Writes its lifecycle callbacks and received messages to the journal as "label:what", so a test
// can check both that something happened and in which order.
class TestProbe : public Component {
public:
    static constexpr std::string_view kTypeName = "TestProbe";
    static void describe(TypeBuilder<TestProbe>& t) {
        // The quoted names are the keys scene files use. Between them the fields take a text,
        // numbers, a bool, a vector, a colour, one reference and a list of references, and the
        // table of broken scenes below relies on these names and types.
        t.field("label", &TestProbe::label);
        t.field("value", &TestProbe::value);
        t.field("ratio", &TestProbe::ratio);
        t.field("flag", &TestProbe::flag);
        t.field("where", &TestProbe::where);
        t.field("tint", &TestProbe::tint);
        t.field("target", &TestProbe::target);
        t.field("targets", &TestProbe::targets);
        // Operations are found by these names, both by send_message and in the "call" events that
        // timed calls leave. Ping, Later and Vanish take no argument; Count needs an integer.
        t.op<&TestProbe::Ping>("Ping");
        t.op<&TestProbe::Count>("Count");
        t.op<&TestProbe::Later>("Later");
        t.op<&TestProbe::Vanish>("Vanish");
    }

    std::string label;
    int value = 0;
    float ratio = 0;
    bool flag = false;
    Vec3 where{};
    Color tint{};
    ObjectRef target;
    std::vector<ObjectRef> targets;
    // Not given to describe, so it is plain run-time state and no scene field.
    int updates = 0;

    // The label is read when the entry is made. Changing it affects later entries only, which is
    // why a probe added at run time shows an empty label for its awake.
    void note(const std::string& what) { journal().push_back(label + ":" + what); }
    void awake() override { note("awake"); }
    void on_enable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override {
        // The old value is tested, so the first update is noted and later ones only count. This
        // keeps the journal short however many frames a test runs.
        if (updates++ == 0) {
            note("update");
        }
    }
    void on_disable() override { note("disable"); }
    void on_destroy() override { note("destroy"); }

    void Ping() { note("Ping"); }
    void Count(int n) { note("Count " + std::to_string(n)); }
    // The frame number becomes part of the entry, so tests have to match it by the prefix
    // "root:Later" instead of the whole text.
    void Later() { note("Later@" + std::to_string(engine().clock().frame)); }
    // Removes the component from inside one of its own methods. The removal stays the last
    // statement, so no member is touched after it.
    void Vanish() { object().remove(*this); }
};
GLOOP_REGISTER_COMPONENT(TestProbe)

// A second type that answers Ping too, to check that a message reaches every component.
class OtherProbe : public Component {
public:
    static constexpr std::string_view kTypeName = "OtherProbe";
    static void describe(TypeBuilder<OtherProbe>& t) { t.op<&OtherProbe::Ping>("Ping"); }
    // The text is fixed and carries no label, so the entry reads the same on whichever object the
    // probe sits.
    void Ping() { journal().push_back("other:Ping"); }
};
GLOOP_REGISTER_COMPONENT(OtherProbe)

class EngineTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test and calls this after the members are built and
    // before the test body, so entries made before that point are dropped too.
    void SetUp() override { journal().clear(); }
    // Must stay declared before engine: members are initialised in declaration order, and the
    // reference below is taken from this driver.
    Driver driver{{.assets = GLOOP_TEST_FIXTURES "/core"}};
    Engine& engine = driver.engine();

    TestProbe* probe(const std::string& object) { return driver.component<TestProbe>(object); }
    // Compares the whole entry, label included; "root:Later" does not match "root:Later@5".
    bool saw(const std::string& entry) const {
        return std::find(journal().begin(), journal().end(), entry) != journal().end();
    }
    // Index of the first matching entry, or -1 when there is none. In EXPECT_LT(at(x), at(y)) a
    // missing y therefore fails the check, since no index is below -1.
    std::ptrdiff_t at(const std::string& entry) const {
        auto it = std::find(journal().begin(), journal().end(), entry);
        return it == journal().end() ? -1 : it - journal().begin();
    }
};

TEST_F(EngineTest, SceneLoadWakesEveryComponentBeforeAnyStartAndStartsBeforeFirstUpdate) {
    ASSERT_TRUE(driver.start("first").empty());
    // No frame has run yet, so awake must have come from the load itself.
    EXPECT_TRUE(saw("root:awake"));
    EXPECT_FALSE(saw("root:start")) << "start waits for the first frame";
    EXPECT_FALSE(saw("sleeper:awake")) << "inactive objects do not wake";
    driver.frames(1);
    // The position of the latest awake among the three. Each start is compared with this one
    // value, which proves that no object started while another was still waiting to wake.
    const auto last_awake = std::max({at("root:awake"), at("child:awake"), at("keeper:awake")});
    for (const char* label : {"root", "child", "keeper"}) {
        const std::string l(label);
        EXPECT_LT(at(l + ":awake"), at(l + ":enable")) << l;
        EXPECT_LT(last_awake, at(l + ":start")) << l;
        EXPECT_LT(at(l + ":start"), at(l + ":update")) << l;
    }
}

TEST_F(EngineTest, ComponentAddedAtRunTimeWakesAtOnceAndStartsNextFrame) {
    ASSERT_TRUE(driver.start("first").empty());
    driver.frames(1);
    // Drops the entries of the load so that the comparison below can cover the whole journal:
    // exactly two entries, in this order, and nothing from other objects.
    journal().clear();
    auto* added = driver.find("Child")->add<TestProbe>();
    added->label = "added"; // set after awake; the journal shows the default label for awake
    EXPECT_EQ(journal(), (std::vector<std::string>{":awake", ":enable"}));
    driver.frames(1);
    EXPECT_TRUE(saw("added:start"));
    // Only one frame has run since the component was added, so its start and its first update both
    // fall in that frame, in this order.
    EXPECT_LT(at("added:start"), at("added:update"));
}

TEST_F(EngineTest, ActivationWakesAndDeactivationDisables) {
    ASSERT_TRUE(driver.start("first").empty());
    driver.frames(1);
    GameObject* sleeper = driver.find("Sleeper");
    ASSERT_NE(sleeper, nullptr);
    EXPECT_FALSE(sleeper->active_in_hierarchy());
    // The check that follows runs before the next frame, so the awake has to happen inside this
    // call; only start waits for a frame.
    sleeper->set_active(true);
    EXPECT_TRUE(saw("sleeper:awake"));
    driver.frames(1);
    EXPECT_TRUE(saw("sleeper:start"));
    // Only Root is switched off, yet Sleeper and Child must both report a disable: deactivation
    // works down the hierarchy, at once and without a frame.
    driver.find("Root")->set_active(false);
    EXPECT_TRUE(saw("sleeper:disable"));
    EXPECT_TRUE(saw("child:disable"));
    // The lookup by name still finds Child although it is inactive now.
    EXPECT_FALSE(driver.find("Child")->active_in_hierarchy());
}

TEST_F(EngineTest, RemovingAComponentMidFrameIsSafe) {
    ASSERT_TRUE(driver.start("first").empty());
    driver.frames(1);
    GameObject* child = driver.find("Child");
    // Vanish removes the very component the message is being delivered to, so delivery has to cope
    // with its receiver going away during the call.
    engine.send_message(*child, "Vanish");
    EXPECT_TRUE(saw("child:disable"));
    EXPECT_TRUE(saw("child:destroy"));
    // The component can no longer be looked up straight after the message, and its disable and
    // destroy have been journalled. That the component list itself is empty is checked only after
    // two more frames.
    EXPECT_EQ(child->get<TestProbe>(), nullptr);
    driver.frames(2);
    EXPECT_EQ(child->components().size(), 0u);
}

TEST_F(EngineTest, FieldsAndReferencesComeFromTheSceneFile) {
    ASSERT_TRUE(driver.start("first").empty());
    TestProbe* root = probe("Root");
    ASSERT_NE(root, nullptr);
    // The scene file names the target as text; after the load the field holds a reference that the
    // engine resolves to the very object the lookup by name finds.
    EXPECT_EQ(engine.get(root->target), driver.find("Child"));
    EXPECT_EQ(driver.find("Child")->position(), (Vec3{1, 2, 0}));
}

TEST_F(EngineTest, MessagesReachEveryComponentWithOrWithoutArgument) {
    ASSERT_TRUE(driver.start("first").empty());
    GameObject* root = driver.find("Root");
    // Added after the probe that came with the scene, which fixes the expected order of the
    // answers: "root:Ping" first, then "other:Ping".
    root->add<OtherProbe>();
    journal().clear();
    EXPECT_TRUE(engine.send_message(*root, "Ping"));
    EXPECT_EQ(journal(), (std::vector<std::string>{"root:Ping", "other:Ping"}));
    journal().clear();
    EXPECT_TRUE(engine.send_message(*root, "Count", 3));
    // OtherProbe registers no Count, so the message passes it by and one receiver is enough for
    // the call to return true.
    EXPECT_EQ(journal(), (std::vector<std::string>{"root:Count 3"}));
    // An argument to an operation that takes none still reaches it.
    EXPECT_TRUE(engine.send_message(*root, "Ping", 5));
}

TEST_F(EngineTest, UnansweredMessageLogsOneLineAndDoesNothingElse) {
    ASSERT_TRUE(driver.start("first").empty());
    journal().clear();
    GameObject* root = driver.find("Root");
    // False means that no component took the message. It is an ordinary result and not a failure
    // of the engine.
    EXPECT_FALSE(engine.send_message(*root, "Nobody"));
    // An operation that needs a number is not reached without one.
    EXPECT_FALSE(engine.send_message(*root, "Count"));
    EXPECT_TRUE(journal().empty());
    // Two unanswered messages, two lines: one for "Nobody" and one for "Count" without its number.
    EXPECT_EQ(driver.logs().size(), 2u);
    EXPECT_TRUE(driver.logged("send_message: \"Nobody\" has no receiver on \"Root\""));
    const auto msgs = driver.events("message");
    // Unanswered messages are recorded as events as well, so a test can tell "sent but not taken"
    // from "never sent".
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0]["answered"], false);
}

TEST_F(EngineTest, TimedCallRunsOnceAfterItsGameTime) {
    ASSERT_TRUE(driver.start("first").empty());
    driver.frames(1);
    // Counts entries that begin with "root:Later", because the frame number after the @ differs
    // from run to run; rfind with position 0 matches only at the start of the text.
    auto later_calls = [] {
        return std::count_if(journal().begin(), journal().end(),
                             [](const auto& e) { return e.rfind("root:Later", 0) == 0; });
    };
    const double t0 = driver.time();
    probe("Root")->invoke<&TestProbe::Later>(0.5);
    // Stops short of the due time: 0.45 s have passed of the 0.5 s asked for, so the count must
    // still be zero.
    driver.advance(0.45);
    EXPECT_EQ(later_calls(), 0);
    ASSERT_TRUE(driver.run_until([&] { return later_calls() > 0; }, 1.0));
    // At 60 frames a second, 30 frames make 0.5 s. The tolerance is far smaller than one frame, so
    // a call one frame early or late fails here.
    EXPECT_NEAR(driver.time() - t0, 0.5, 1e-9) << "exactly 30 frames on";
    // Runs on well past another half second to show that the call does not repeat.
    driver.advance(1.0);
    EXPECT_EQ(later_calls(), 1);
    ASSERT_EQ(driver.events("call").size(), 1u);
    EXPECT_EQ(driver.events("call")[0]["operation"], "Later");
}

TEST_F(EngineTest, TimedCallsDueTogetherRunByDueTimeThenRequestOrder) {
    ASSERT_TRUE(driver.start("first").empty());
    driver.frames(1);
    TestProbe* root = probe("Root");
    TestProbe* child = probe("Child");
    // Requested in this order; due at 0.30, 0.25, 0.25 and 0.30 s, all inside one long frame.
    root->invoke<&TestProbe::Later>(0.30);
    child->invoke<&TestProbe::Later>(0.25);
    root->invoke<&TestProbe::Ping>(0.25);
    child->invoke<&TestProbe::Ping>(0.30);
    engine.set_time_scale(30); // one frame of half a second: all four fall due in it
    driver.frames(1);
    ASSERT_EQ(driver.events("call").size(), 4u);
    std::vector<std::string> order;
    for (const auto& e : driver.events("call")) {
        order.push_back(e["object"].get<std::string>() + "." + e["operation"].get<std::string>());
    }
    // Sorted by due time first: the two at 0.25 s are Child.Later (requested second) and Root.Ping
    // (third), then the two at 0.30 s are Root.Later (first) and Child.Ping (fourth). Plain
    // request order would have put Root.Later in front.
    EXPECT_EQ(order,
              (std::vector<std::string>{"Child.Later", "Root.Ping", "Root.Later", "Child.Ping"}));
}

TEST_F(EngineTest, AStaleObjectHandleStaysNullAfterItsSlotIsReused) {
    ASSERT_TRUE(driver.start("first").empty());
    GameObject& first = engine.create_object("First");
    // Both kinds of handle are taken while the object still lives, because the reference to it
    // must not be used once it has been freed.
    const ObjectId stale = first.id();
    const ObjectRef stale_ref = first.ref();
    engine.destroy(first);
    driver.frames(1); // freed at the end of the frame
    EXPECT_EQ(engine.get(stale), nullptr);
    // The freed slot is handed out again; the old handle must not reach the newcomer.
    GameObject* reused = nullptr;
    // The freed slot need not be the first one handed out, so up to eight objects are made. They
    // stay alive, which makes each attempt take a different slot.
    for (int i = 0; i < 8 && !reused; ++i) {
        GameObject& o = engine.create_object("Second" + std::to_string(i));
        if (o.id().index == stale.index) {
            reused = &o;
        }
    }
    ASSERT_NE(reused, nullptr) << "the slot was not reused";
    // Same index, other generation: this difference is what lets the engine tell the old handle
    // from the new object in the same slot.
    EXPECT_NE(reused->id().generation, stale.generation);
    EXPECT_EQ(engine.get(stale), nullptr);
    EXPECT_EQ(engine.get(stale_ref), nullptr);
}

TEST_F(EngineTest, TimedCallDiesWithItsComponent) {
    ASSERT_TRUE(driver.start("first").empty());
    TestProbe* child = probe("Child");
    // Due at 0.2 s, but the component is removed before any time passes. The 0.5 s run below goes
    // past the due time, and the missing "call" event shows that the call was dropped rather than
    // run late.
    child->invoke<&TestProbe::Later>(0.2);
    driver.find("Child")->remove(*child);
    driver.advance(0.5);
    EXPECT_TRUE(driver.events("call").empty());
}

// Routines: a component that runs a scripted coroutine.
class RoutineProbe : public Component {
public:
    static constexpr std::string_view kTypeName = "RoutineProbe";
    // Registers no fields and no operations; the tests reach this component through its pointer
    // and start its routines themselves.
    static void describe(TypeBuilder<RoutineProbe>&) {}

    std::vector<std::uint64_t> steps; // frames in which the main routine stepped
    bool child_done = false;
    // Compared with resumed_after_child to show that the awaiting routine goes on in the same
    // frame in which the awaited one ended.
    std::uint64_t child_done_frame = 0;
    std::uint64_t resumed_after_child = 0;
    double waited_until = 0;

    Routine child(int frames) {
        for (int i = 0; i < frames; ++i) {
            // One frame passes per turn of the loop. Started in frame f, child(3) resumes in f+1,
            // f+2 and f+3 and ends in the last of these.
            co_await next_frame();
        }
        child_done = true;
        child_done_frame = engine().clock().frame;
    }
    // Awaits `depth` nested routines, the innermost waiting `frames` frames; counts the ends.
    Routine nested(int depth, int frames) {
        // Depth 0 is the innermost routine and the only one that waits for frames; the others wait
        // only for the routine below them.
        if (depth == 0) {
            for (int i = 0; i < frames; ++i) {
                co_await next_frame();
            }
        } else {
            co_await nested(depth - 1, frames);
        }
        // Reached once on each level, from the innermost outwards. nested(200, 1) runs through the
        // depths 200 down to 0 and so adds 201.
        ++ended;
    }
    Routine many_at_once(int count) {
        for (int i = 0; i < count; ++i) {
            // nested(0, 0) has no frame to wait for and ends as soon as it runs, so this loop can
            // go through its whole count without leaving the current frame.
            co_await nested(0, 0);
        }
        finished_frame = engine().clock().frame;
    }
    Routine deep_later() {
        co_await nested(200, 1);
        finished_frame = engine().clock().frame;
    }
    int ended = 0;
    std::uint64_t finished_frame = 0;
    // Has no end of its own: it runs until it is stopped from outside. One entry in steps stands
    // for one step, so the size of steps tells whether it is still running.
    Routine ticker() {
        for (;;) {
            // Recorded before the wait, so the first step counts already in the call that starts
            // the routine.
            steps.push_back(engine().clock().frame);
            co_await next_frame();
        }
    }
    // Passes through the kinds of wait in turn: a frame, another routine, real time, then frames
    // without end. Each stage leaves its mark in a member that the test reads afterwards.
    Routine main_routine() {
        steps.push_back(engine().clock().frame);
        co_await next_frame();
        steps.push_back(engine().clock().frame);
        co_await child(3);
        resumed_after_child = engine().clock().frame;
        co_await wait_real(0.5);
        // Stays 0 until the real-time wait is over, so a wait that never ends cannot pass the
        // test's check.
        waited_until = engine().clock().real_time;
        for (;;) {
            steps.push_back(engine().clock().frame);
            co_await next_frame();
        }
    }
};
GLOOP_REGISTER_COMPONENT(RoutineProbe)

TEST_F(EngineTest, RoutinesStepByFrameWaitOnEachOtherAndOnRealTime) {
    ASSERT_TRUE(driver.start("first").empty());
    driver.frames(1);
    auto* r = driver.find("Keeper")->add<RoutineProbe>();
    const std::uint64_t f0 = engine.clock().frame;
    const double real0 = engine.clock().real_time;
    // Runs the routine up to its first co_await before it returns, which is why steps already
    // holds f0 on the next line.
    engine.start_routine(*r, r->main_routine());
    ASSERT_EQ(r->steps, (std::vector<std::uint64_t>{f0})) << "the first step runs at once";
    driver.frames(1);
    // In this frame the routine records its second step and then goes straight on into child(3),
    // which begins its first wait here.
    EXPECT_EQ(r->steps.back(), f0 + 1);
    // The child began in f0+1 and needs three more frames, so it ends in f0+4, the last of these
    // three.
    driver.frames(3);
    EXPECT_TRUE(r->child_done);
    EXPECT_EQ(r->resumed_after_child, r->child_done_frame) << "resumes in the frame the child ends";
    // Long enough for the 0.5 s real-time wait that began in the frame the child ended.
    driver.advance(0.6);
    EXPECT_GE(r->waited_until - real0, 0.5);
}

TEST_F(EngineTest, AwaitedRoutinesHandBackWithoutGrowingTheStack) {
    ASSERT_TRUE(driver.start("first").empty());
    auto* r = driver.find("Keeper")->add<RoutineProbe>();
    const std::uint64_t f0 = engine.clock().frame;
    // Many routines that end at once, one after the other, all within the starting call: a
    // hand-back that nested calls would run out of stack long before the end.
    const RoutineId at_once = engine.start_routine(*r, r->many_at_once(200000));
    // Checked with no frame run since the start: the whole count is worked off inside
    // start_routine.
    EXPECT_EQ(r->ended, 200000);
    EXPECT_EQ(r->finished_frame, f0);
    // The id of a routine that has ended can still be asked about; the answer is false.
    EXPECT_FALSE(engine.routine_running(at_once));
    // A deep chain whose innermost routine ends in a later frame: every routine above it goes
    // on in that same frame.
    auto* deep = driver.find("Keeper")->add<RoutineProbe>();
    // All 201 routines are entered within this call, down to the innermost, which then waits for a
    // frame. None has ended yet, so ended is still 0 and the outer routine counts as running.
    const RoutineId later = engine.start_routine(*deep, deep->deep_later());
    EXPECT_EQ(deep->ended, 0);
    EXPECT_TRUE(engine.routine_running(later));
    driver.frames(1);
    // The innermost wakes in this one frame and the 200 above it finish in turn: 201 ends, not one
    // level per frame.
    EXPECT_EQ(deep->ended, 201);
    EXPECT_EQ(deep->finished_frame, f0 + 1);
    EXPECT_FALSE(engine.routine_running(later));
}

TEST_F(EngineTest, AStoppedRoutineNeverStepsAgainAndOthersGoOn) {
    ASSERT_TRUE(driver.start("first").empty());
    auto* r = driver.find("Keeper")->add<RoutineProbe>();
    auto* other = driver.find("Keeper")->add<RoutineProbe>();
    const RoutineId id = engine.start_routine(*r, r->ticker());
    // A second ticker on the same object but on another component, to show that stopping one
    // routine leaves its neighbour alone.
    const RoutineId other_id = engine.start_routine(*other, other->ticker());
    driver.frames(3);
    ASSERT_TRUE(engine.routine_running(id));
    engine.stop_routine(id);
    EXPECT_FALSE(engine.routine_running(id));
    // Both counts are taken after the stop, so whatever is added from here on comes from later
    // frames.
    const auto steps = r->steps.size();
    const auto other_steps = other->steps.size();
    driver.frames(5);
    EXPECT_EQ(r->steps.size(), steps);
    // One step for each of the five frames. The other ticker neither pauses nor skips when its
    // neighbour is stopped.
    EXPECT_EQ(other->steps.size(), other_steps + 5);
    EXPECT_TRUE(engine.routine_running(other_id));
    engine.stop_routine(id); // again, and a null id: nothing happens
    engine.stop_routine(RoutineId{});
    driver.frames(1);
    EXPECT_EQ(other->steps.size(), other_steps + 6);
}

TEST_F(EngineTest, RoutinesSurviveDisableAndStopOnDeactivate) {
    ASSERT_TRUE(driver.start("first").empty());
    auto* r = driver.find("Keeper")->add<RoutineProbe>();
    engine.start_routine(*r, r->ticker());
    driver.frames(10);
    // Switches off the component only; its object stays active, and that is what the routine
    // depends on.
    r->set_enabled(false);
    const auto before = r->steps.size();
    driver.frames(3);
    EXPECT_EQ(r->steps.size(), before + 3) << "a disabled component's routine keeps running";
    // Now the object itself goes inactive. Six frames follow, three of them after it is active
    // again, and the count must not move, so reactivating does not resume the routine.
    driver.find("Keeper")->set_active(false);
    driver.frames(3);
    driver.find("Keeper")->set_active(true);
    driver.frames(3);
    EXPECT_EQ(r->steps.size(), before + 3) << "deactivation stops it for good";
}

TEST_F(EngineTest, SceneChangeReplacesAllButKeptObjectsAtEndOfFrame) {
    ASSERT_TRUE(driver.start("first").empty());
    driver.frames(1);
    GameObject* keeper = driver.find("Keeper");
    // Ids and not just pointers are kept, because Root is gone after the change and only an id can
    // still be asked about then.
    const ObjectId keeper_id = keeper->id();
    const ObjectId root_id = driver.find("Root")->id();
    engine.keep_across_loads(*keeper);
    // Only requests the change. The old scene stays whole until the end of the frame, so the code
    // that asked for the load can go on using its objects.
    engine.load_scene("second");
    EXPECT_NE(engine.get(root_id), nullptr) << "the change waits for the end of the frame";
    driver.frames(1);
    EXPECT_EQ(engine.scene_name(), "second");
    EXPECT_EQ(engine.get(root_id), nullptr);
    // The kept object is the same one, at the same address and under the same id, and not a copy
    // carried into the new scene.
    EXPECT_EQ(engine.get(keeper_id), keeper);
    EXPECT_NE(driver.find("Other"), nullptr);
    EXPECT_TRUE(saw("root:destroy"));
    EXPECT_FALSE(saw("keeper:destroy"));
    // Scenes can also be named by their position in the scene list, counted from 0; here 0 is
    // "first", as the position in the load event confirms.
    engine.load_scene(0);
    driver.frames(1);
    EXPECT_EQ(engine.scene_name(), "first");
    ASSERT_EQ(driver.loads(), (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(driver.events("load").back()["position"], 0);
}

// A scene's objects and components live in one arena per load. One kept across loads holds its
// scene's arena after the loads that follow let go of it, with its component from that load and
// one added later (made on the heap); destroyed at last, it takes them and the arena along. The
// sanitizer build judges the reads after each load.
TEST_F(EngineTest, ObjectKeptAcrossLoadsOutlivesItsScenesArena) {
    ASSERT_TRUE(driver.start("first").empty());
    driver.frames(1);
    GameObject* keeper = driver.find("Keeper");
    const ObjectId keeper_id = keeper->id();
    engine.keep_across_loads(*keeper);
    // Gives the kept object one component from the scene load and one added later, so the loop
    // below expects two after each load.
    keeper->add<OtherProbe>();
    driver.find("Root")->add<OtherProbe>(); // on the heap, on an object of the arena
    // Goes away from the keeper's own scene, back to it and away again. A fresh load of "first"
    // has a Keeper of its own, so the checks go by id and pointer and not by name.
    for (const char* scene : {"second", "first", "second"}) {
        engine.load_scene(scene);
        driver.frames(1);
        ASSERT_EQ(engine.scene_name(), scene);
        ASSERT_EQ(engine.get(keeper_id), keeper);
        ASSERT_EQ(keeper->components().size(), 2u);
        // Reads text stored in a component from the first load, whose memory must still be there
        // after the other scenes have come and gone.
        EXPECT_EQ(keeper->get<TestProbe>()->label, "keeper");
        journal().clear();
        EXPECT_TRUE(engine.send_message(*keeper, "Ping"));
        EXPECT_EQ(journal(), (std::vector<std::string>{"keeper:Ping", "other:Ping"}));
    }
    // Clears first, so that the "keeper:destroy" looked for below can only come from this destroy.
    journal().clear();
    engine.destroy(*keeper);
    driver.frames(1);
    EXPECT_EQ(engine.get(keeper_id), nullptr);
    EXPECT_TRUE(saw("keeper:destroy"));
}

TEST_F(EngineTest, UnknownSceneIsAClearErrorAndTheSceneStays) {
    ASSERT_TRUE(driver.start("first").empty());
    engine.load_scene("scene9");
    driver.frames(1);
    EXPECT_EQ(engine.scene_name(), "first");
    // The request fails when the frame ends: the scene name is unchanged and there is one error to
    // read.
    ASSERT_EQ(engine.load_errors().size(), 1u);
    EXPECT_NE(
        engine.load_errors()[0].to_string().find("\"scene9\": it is not in the build's scene list"),
        std::string::npos);
    // No frame runs before the check, so a scene number outside the list is refused inside the
    // call. The first entry of load_errors is now about this request and no longer about "scene9".
    engine.load_scene(42);
    EXPECT_NE(engine.load_errors()[0].to_string().find("number 42"), std::string::npos);
}

// The flow is the scene list's order: each scene goes on to the one listed after it, and the last
// one has nowhere to go (said once, the scene stays).
TEST_F(EngineTest, NextSceneIsTheOneListedAfterTheCurrentOne) {
    struct Step {
        std::string from;
        std::string next; // "" = none: the last in the list
    };
    for (const Step& step :
         {Step{"first", "second"}, Step{"second", "prefabbed"}, Step{"prefabbed", ""}}) {
        SCOPED_TRACE(step.from);
        // Loads at once, without waiting for a frame, so each step begins in the scene it names
        // whatever the step before left behind.
        ASSERT_TRUE(engine.load_scene_now(step.from).empty());
        // Counted after the load above, so a difference can only come from load_next.
        const std::size_t loads_before = driver.loads().size();
        engine.load_next();
        driver.frames(1);
        if (step.next.empty()) {
            EXPECT_EQ(engine.scene_name(), step.from) << "the last scene stays";
            EXPECT_EQ(driver.loads().size(), loads_before);
            ASSERT_EQ(engine.load_errors().size(), 1u);
            EXPECT_NE(engine.load_errors()[0].to_string().find(
                          "no scene to load after \"prefabbed\": it is the last"),
                      std::string::npos);
            // A refused request leaves a "load" event too, and "after" holds the scene it started
            // from.
            EXPECT_EQ(driver.events("load").back()["after"], "prefabbed");
        } else {
            EXPECT_EQ(engine.scene_name(), step.next);
            // The errors are empty after a load that worked.
            EXPECT_TRUE(engine.load_errors().empty());
        }
    }
    // The current scene is "prefabbed", the last in the list, so arriving at "second" shows that
    // the named scene decides and not the current one.
    engine.load_after("first");
    driver.frames(1);
    EXPECT_EQ(engine.scene_name(), "second") << "the scene after a named one";
    engine.load_after("nowhere");
    EXPECT_NE(engine.load_errors()[0].to_string().find("\"nowhere\": it is not in the build's"),
              std::string::npos);
}

TEST_F(EngineTest, GameTimeStopsWhileTheWindowHasLostFocus) {
    ASSERT_TRUE(driver.start("first").empty());
    driver.frames(10);
    const double game = engine.clock().time;
    const double real = engine.clock().real_time;
    driver.backend().set_focused(false);
    driver.frames(30);
    // Compared exactly and not within a tolerance: without focus, game time must not move at all.
    EXPECT_EQ(engine.clock().time, game);
    EXPECT_EQ(engine.clock().delta, 0);
    // Thirty frames at 60 a second are 0.5 s of real time.
    EXPECT_NEAR(engine.clock().real_time - real, 0.5, 1e-9) << "real time goes on";
    driver.backend().set_focused(true);
    driver.frames(1);
    // The first frame with focus adds one ordinary step of 1/60 s. The half second spent without
    // focus is not made up for in game time.
    EXPECT_NEAR(engine.clock().time - game, 1.0 / 60, 1e-9);
}

TEST_F(EngineTest, PrefabsExpandWithOverridesAndExtraChildren) {
    ASSERT_TRUE(driver.start("prefabbed").empty());
    GameObject* a = driver.find("PairA");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->position(), (Vec3{3, 0, 0}));
    // PairA overrides value but leaves label as the prefab has it, so the two lines together show
    // that an override touches only the field it names.
    EXPECT_EQ(a->get<TestProbe>()->value, 7);
    EXPECT_EQ(a->get<TestProbe>()->label, "pair");
    ASSERT_EQ(a->child_count(), 1u);
    EXPECT_EQ(a->child(0)->local_scale(), (Vec3{2, 2, 2}));
    GameObject* b = driver.find("PairB");
    // PairB has the value 1, while the default in TestProbe is 0, so the number comes from the
    // files and the 7 of PairA has not leaked into the shared prefab.
    EXPECT_EQ(b->get<TestProbe>()->value, 1);
    ASSERT_EQ(b->child_count(), 2u);
    // Children added by the instance come after those of the prefab: index 0 is the prefab's
    // child, index 1 is "Extra".
    EXPECT_EQ(b->child(1)->name(), "Extra");
}

// Objects destroyed in one frame leave their lists together at its end, whatever their order
// and nesting: the survivors keep their order and every freed id goes stale.
struct Teardown {
    // Also used as the last part of the test's name, which GoogleTest limits to letters, digits
    // and underscores, and which must be unique within the suite.
    const char* name;
    std::vector<std::string> destroyed; // in the order destroy() is called
    std::vector<std::string> roots;     // left afterwards, in order
    std::vector<std::string> under_a;   // children of "A" left afterwards, in order
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Teardown. Without it a failing case would be printed as raw bytes.
void PrintTo(const Teardown& c, std::ostream* os) {
    *os << c.name;
}

class TeardownTest : public ::testing::TestWithParam<Teardown> {};

TEST_P(TeardownTest, SurvivorsKeepTheirOrderAndFreedIdsGoStale) {
    // Declared before the engine, which is given its address: locals are destroyed in reverse
    // order, so the backend outlives the engine.
    HeadlessBackend backend;
    Engine engine(
        {.backend = &backend, .assets = GLOOP_TEST_FIXTURES "/core", .log_to_stderr = false});
    // Keeps ids by name, because the references returned by make must not be used for objects that
    // have since been freed.
    std::map<std::string, ObjectId> ids;
    const auto make = [&](const std::string& name, GameObject* parent) -> GameObject& {
        GameObject& o = engine.create_object(name, parent);
        // Gives each object a component, so tearing an object down has to take a component along
        // as well.
        o.add<OtherProbe>();
        ids[name] = o.id();
        return o;
    };
    // Builds the tree that the cases refer to: roots A, B and C; A1, A2 and A3 under A; A2x under
    // A2.
    GameObject& a = make("A", nullptr);
    make("B", nullptr);
    make("C", nullptr);
    make("A1", &a);
    GameObject& a2 = make("A2", &a);
    make("A3", &a);
    make("A2x", &a2);
    engine.run_frame();

    for (const std::string& name : GetParam().destroyed) {
        // Looks each object up by id just before destroying it. A name listed twice, or a child of
        // an object destroyed earlier in the list, reaches destroy only while its id still
        // resolves.
        if (GameObject* o = engine.get(ids[name])) {
            engine.destroy(*o);
        }
    }
    // Destroyed objects leave at the end of a frame, so the lists are read only after this one.
    engine.run_frame();

    std::vector<std::string> roots;
    for (const GameObject* r : engine.roots()) {
        roots.push_back(r->name());
    }
    EXPECT_EQ(roots, GetParam().roots);
    // When A itself was destroyed there are no children to look at, and under_a plays no part in
    // that case.
    if (GameObject* left = engine.get(ids["A"])) {
        std::vector<std::string> under;
        for (const GameObject* c : left->children()) {
            under.push_back(c->name());
        }
        EXPECT_EQ(under, GetParam().under_a);
    }
    std::set<std::string> alive;
    engine.for_each_object([&](GameObject& o) { alive.insert(o.name()); });
    for (const auto& [name, id] : ids) {
        // Checks both directions: an id resolves exactly when the walk over the objects met its
        // name. A freed id that still resolves fails, and so does a survivor that can no longer be
        // reached.
        EXPECT_EQ(engine.get(id) != nullptr, alive.contains(name)) << name;
    }
    const std::size_t survivors = alive.size();
    // Freed slots are reused by new objects, never handed to two at once.
    for (int i = 0; i < 8; ++i) {
        engine.create_object("new" + std::to_string(i));
    }
    std::set<std::uint32_t> slots;
    engine.for_each_object([&](GameObject& o) { slots.insert(o.id().index); });
    // A set keeps equal indices once, so two objects sharing a slot would make it too small. After
    // "ParentThenItsChild" only B and C are left, and 2 + 8 gives 10 different slots.
    EXPECT_EQ(slots.size(), survivors + 8);
}

// The cases vary the order of the destroy calls against the hierarchy: child before parent, parent
// before child, siblings, whole roots and a repeat. The expected lists follow the order of
// creation and not that of the calls.
INSTANTIATE_TEST_SUITE_P(
    Engine, TeardownTest,
    ::testing::Values(Teardown{"ChildThenItsParent", {"A2x", "A"}, {"B", "C"}, {}},
                      Teardown{"ParentThenItsChild", {"A", "A2"}, {"B", "C"}, {}},
                      Teardown{"SiblingsUnderALiveParent", {"A3", "A1"}, {"A", "B", "C"}, {"A2"}},
                      Teardown{"EveryRoot", {"C", "A", "B"}, {}, {}},
                      Teardown{"ARootAndAGrandchild", {"B", "A2x"}, {"A", "C"}, {"A1", "A2", "A3"}},
                      Teardown{"TheSameObjectTwice", {"A1", "A1"}, {"A", "B", "C"}, {"A2", "A3"}}),
    [](const ::testing::TestParamInfo<Teardown>& info) { return std::string(info.param.name); });

TEST(Transform, WorldValuesFollowParentsAndReparentingKeepsWorld) {
    HeadlessBackend backend;
    Engine engine(
        {.backend = &backend, .assets = GLOOP_TEST_FIXTURES "/core", .log_to_stderr = false});
    GameObject& parent = engine.create_object("parent");
    parent.set_local_position({2, 0, 0});
    parent.set_local_euler({0, 0, 90});
    parent.set_local_scale({2, 2, 1});
    GameObject& child = engine.create_object("child", &parent);
    // The parent's scale, rotation and position apply in that order: (1, 0, 0) is scaled to (2, 0,
    // 0), turned 90 degrees about z to (0, 2, 0) and moved to (2, 2, 0).
    child.set_local_position({1, 0, 0});
    const Vec3 p = child.position();
    EXPECT_NEAR(p.x, 2, 1e-5);
    EXPECT_NEAR(p.y, 2, 1e-5);
    // Sets the world position, so the local one has to be worked back through the parent. The
    // origin is (-2, 0, 0) from the parent; undoing the turn and the scale gives a local (0, 1,
    // 0).
    child.set_position({0, 0, 0});
    EXPECT_NEAR(child.position().x, 0, 1e-5);
    EXPECT_NEAR(child.position().y, 0, 1e-5);
    // Detached with its world values kept: the rotation of 90 degrees and the scale of 2, until
    // now the parent's, become the child's own local values.
    child.set_parent(nullptr, true);
    EXPECT_NEAR(child.position().x, 0, 1e-5);
    EXPECT_NEAR(child.euler().z, 90, 1e-3);
    EXPECT_NEAR(child.lossy_scale().x, 2, 1e-5);
    child.set_parent(&parent, false);
    EXPECT_NEAR(child.local_scale().x, 2, 1e-5) << "without keep_world the local values stay";
}

TEST(Transform, EulerRoundTripsThroughQuaternions) {
    for (Vec3 e :
         {Vec3{0, 0, 0}, Vec3{0, 0, 270}, Vec3{30, 0, 0}, Vec3{10, 20, 30}, Vec3{350, 45, 180}}) {
        const Vec3 back = Quat::euler(e).to_euler();
        const Quat a = Quat::euler(e), b = Quat::euler(back);
        // Compares rotations and not angles, because different Euler triples can describe the same
        // turn. The dot product of two unit quaternions is 1 or -1 for the same rotation, as q and
        // -q turn alike; hence the absolute value.
        const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
        EXPECT_NEAR(d, 1.0f, 1e-4) << e.x << "," << e.y << "," << e.z;
    }
}

// JSON nested more deeply than the parser allows: still well-formed.
const std::string kTooDeepText = std::string(1100, '[') + std::string(1100, ']');
// Must stay below the string it points into and above kBroken, which copies the pointer: objects
// at namespace scope in one file are initialised in the order they are written.
const char* const kTooDeep = kTooDeepText.c_str();
// Objects nested 40 levels deep through their children: valid JSON, but deeper than scenes go.
std::string nested_children(int levels) {
    // Each level opens an object and its children array, and the second loop closes both again.
    // Two levels give {"objects": [{"name": "N", "children": [{"name": "N", "children": []}]}]}.
    std::string text = R"({"objects": [)";
    for (int i = 0; i < levels; ++i) {
        text += R"({"name": "N", "children": [)";
    }
    for (int i = 0; i < levels; ++i) {
        text += "]}";
    }
    return text + "]}";
}
// Forty levels exceed the 32 that scenes allow but stay far below the parser's 1024, so it is the
// scene check that refuses this text.
const std::string kDeepChildrenText = nested_children(40);
const char* const kDeepChildren = kDeepChildrenText.c_str();

// A table of broken scenes, each with the exact error expected.
struct BrokenScene {
    const char* what;
    const char* json;
    // Compared with the beginning of the message only, so a row may leave out the tail.
    const char* error;
};

// Shown by name in test listings.
void PrintTo(const BrokenScene& c, std::ostream* os) {
    *os << c.what;
}

// Prefab rows lean on files in the fixture folder. The numbers sit just beyond a type's range:
// 1e309 overflows a double, while 1e39 fits a double but not a float (about 3.4e38). Parser errors
// give the byte where the number ends, counted from 1: in the "position" row the text up to the
// bracket takes 40 bytes and 1e309 the next five, so byte 45. Changing a row's JSON before that
// point changes the expected text.
const BrokenScene kBroken[] = {
    {"malformed JSON", R"({"objects": [)", "scenes/bad.json: malformed JSON"},
    {"no objects", R"({"things": []})", "scenes/bad.json, key 'things': unknown key"},
    {"unnamed object", R"({"objects": [{"tag": "x"}]})",
     "scenes/bad.json: object 'objects[0]', key 'name': every object needs a non-empty name"},
    {"unknown component type", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
     "scenes/bad.json: object 'A', component 'Nope': unknown component type"},
    {"unknown field",
     R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "colour": 1}]}]})",
     "scenes/bad.json: object 'A', component 'TestProbe', field 'colour': unknown field"},
    {"wrong value type",
     R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "TestProbe", "value": "3"}]}]}]})",
     "scenes/bad.json: object 'A/B', component 'TestProbe', field 'value': expected an integer, "
     "got "
     "the text \"3\""},
    {"float given to a bool",
     R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "flag": 1.5}]}]})",
     "scenes/bad.json: object 'A', component 'TestProbe', field 'flag': expected true or false, "
     "got a "
     "number"},
    {"bad vector",
     R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "where": [1]}]}]})",
     "scenes/bad.json: object 'A', component 'TestProbe', field 'where': expected [x, y] or [x, y, "
     "z], "
     "got an array"},
    {"bad colour",
     R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "tint": "#12"}]}]})",
     "scenes/bad.json: object 'A', component 'TestProbe', field 'tint': expected a colour [r, g, "
     "b(, a)] "
     "or \"#rrggbb(aa)\", got the text \"#12\""},
    {"dangling reference",
     R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "target": "Ghost"}]}]})",
     "scenes/bad.json: object 'A', component 'TestProbe', field 'target': dangling reference: no "
     "object "
     "\"Ghost\" in the scene"},
    {"dangling reference in an array",
     R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "targets": ["A", "Ghost"]}]}]})",
     "scenes/bad.json: object 'A', component 'TestProbe', field 'targets'[1]: dangling reference: "
     "no "
     "object \"Ghost\" in the scene"},
    {"ambiguous reference",
     R"({"objects": [{"name": "A"}, {"name": "A"}, {"name": "C", "components": [{"type": "TestProbe", "target": "A"}]}]})",
     "scenes/bad.json: object 'C', component 'TestProbe', field 'target': the reference \"A\" is "
     "ambiguous: 2 objects have that name; use a path"},
    {"missing prefab", R"({"objects": [{"prefab": "ghost", "name": "G"}]})",
     "scenes/bad.json: object 'G', key 'prefab': missing prefab 'ghost' (no file "
     "prefabs/ghost.json)"},
    {"override of a component the prefab lacks",
     R"({"objects": [{"prefab": "pair", "name": "P", "set": {"OtherProbe": {"x": 1}}}]})",
     "scenes/bad.json: object 'P', key 'set', component 'OtherProbe': the prefab has no such "
     "component"},
    {"bad position", R"({"objects": [{"name": "A", "position": "here"}]})",
     "scenes/bad.json: object 'A', key 'position': expected [x, y] or [x, y, z], got the text "
     "\"here\""},
    {"number too large for a double", R"({"objects": [{"name": "A", "position": [1e309, 0]}]})",
     "scenes/bad.json: malformed JSON: number overflow parsing '1e309' at byte 45"},
    {"negative number too large for a double",
     R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "ratio": -1E400}]}]})",
     "scenes/bad.json: malformed JSON: number overflow parsing '-1E400' at byte 79"},
    {"number too large for a float",
     R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "ratio": 1e39}]}]})",
     "scenes/bad.json: object 'A', component 'TestProbe', field 'ratio': expected a number, got "
     "the number 1e+39, too large for a float"},
    {"rotation too large for a float", R"({"objects": [{"name": "A", "rotation": 1e300}]})",
     "scenes/bad.json: object 'A', key 'rotation': expected z degrees or [x, y, z], got the number "
     "1e+300, too large for a float"},
    {"position too large for a float", R"({"objects": [{"name": "A", "position": [0, 1e39]}]})",
     "scenes/bad.json: object 'A', key 'position': expected [x, y] or [x, y, z], got an array "
     "holding the number 1e+39, too large for a float"},
    {"duplicate name", R"({"objects": [{"name": "A", "name": "B"}]})",
     "scenes/bad.json: duplicate key \"name\" in the object at /objects/0"},
    {"duplicate position",
     R"({"objects": [{"name": "A", "position": [0, 0], "position": [1, 1]}]})",
     "scenes/bad.json: duplicate key \"position\" in the object at /objects/0"},
    {"duplicate type",
     R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "type": "Nope"}]}]})",
     "scenes/bad.json: duplicate key \"type\" in the object at /objects/0/components/0"},
    {"children nested deeper than scenes go", kDeepChildren,
     "scenes/bad.json: object 'N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/N/"
     "children[0]': objects nest more than 32 levels deep"},
    {"nested deeper than the parser goes", kTooDeep,
     "scenes/bad.json: nested deeper than 1024 levels"},
    {"prefab outside the prefab folder", R"({"objects": [{"prefab": "../../x", "name": "X"}]})",
     "scenes/bad.json: object 'X', key 'prefab': the prefab name \"../../x\" must be a file name "
     "under prefabs/"},
    {"prefab by absolute path", R"({"objects": [{"prefab": "/etc/passwd", "name": "X"}]})",
     "scenes/bad.json: object 'X', key 'prefab': the prefab name \"/etc/passwd\" must be a file "
     "name under prefabs/"},
    {"prefab that includes itself", R"({"objects": [{"prefab": "self", "name": "S"}]})",
     "prefabs/self.json: object 'S/Again1', key 'prefab': prefab 'self' includes itself (self -> "
     "self)"},
    {"prefabs that include each other", R"({"objects": [{"prefab": "loop_a", "name": "L"}]})",
     "prefabs/loop_b.json: object 'L/B/A', key 'prefab': prefab 'loop_a' includes itself (loop_a "
     "-> loop_b -> loop_a)"},
    {"prefabs that expand beyond the object cap",
     R"({"objects": [{"prefab": "fan1", "name": "A"}, {"prefab": "fan1", "name": "B"}, {"prefab": "fan1", "name": "C"}, {"prefab": "fan1", "name": "D"}, {"prefab": "fan1", "name": "E"}]})",
     "scenes/bad.json: the scene expands to more than 20000 objects (prefab instances included)"},
    {"unnamed child inside a prefab", R"({"objects": [{"prefab": "unnamed_child", "name": "U"}]})",
     "prefabs/unnamed_child.json: object 'U/children[1]', key 'name': every object needs a "
     "non-empty name"},
    {"particle burst beyond the cap",
     R"({"objects": [{"name": "A", "components": [{"type": "ParticleEffect", "burst": 2147483647}]}]})",
     "scenes/bad.json: object 'A', component 'ParticleEffect', field 'burst': expected a value "
     "from 0 to 10000, got 2147483647"},
    {"particle rate beyond the cap",
     R"({"objects": [{"name": "A", "components": [{"type": "ParticleEffect", "rate": 1e9}]}]})",
     "scenes/bad.json: object 'A', component 'ParticleEffect', field 'rate': expected a value from "
     "0 to 10000, got 1000000000.0"},
    {"negative particle lifetime",
     R"({"objects": [{"name": "A", "components": [{"type": "ParticleEffect", "lifetime": -1}]}]})",
     "scenes/bad.json: object 'A', component 'ParticleEffect', field 'lifetime': expected a value "
     "from 0 to 60, got -1"},
};

class BrokenSceneTest : public ::testing::TestWithParam<BrokenScene> {};

TEST_P(BrokenSceneTest, ReportsFileObjectAndField) {
    const BrokenScene& c = GetParam();
    AssetCatalog catalog;
    auto result =
        parse_scene(c.json, "scenes/bad.json", "bad", GLOOP_TEST_FIXTURES "/core", catalog);
    // parse_scene returns either a scene or a list of errors; get_if gives null when the text was
    // accepted after all.
    auto* errors = std::get_if<std::vector<AssetError>>(&result);
    ASSERT_NE(errors, nullptr) << c.what << ": expected errors";
    ASSERT_FALSE(errors->empty());
    // Only the first error is compared, cut to the length of the expected text. "malformed JSON"
    // therefore matches whatever detail the parser adds behind it.
    EXPECT_EQ(errors->front().to_string().substr(0, std::string(c.error).size()), c.error)
        << c.what;
}

// No name generator is given, so GoogleTest numbers the tests by row; PrintTo adds the readable
// name to the listings.
INSTANTIATE_TEST_SUITE_P(Table, BrokenSceneTest, ::testing::ValuesIn(kBroken));

TEST(SceneValidation, ReportsEveryProblemOfAFileAtOnce) {
    AssetCatalog catalog;
    auto result = parse_scene(
        R"({"objects": [{"name": "A", "components": [{"type": "Nope"}, {"type": "TestProbe", "value": true, "where": 3}]}, {"name": "B", "components": [{"type": "TestProbe", "target": "Z"}]}]})",
        "scenes/bad.json", "bad", GLOOP_TEST_FIXTURES "/core", catalog);
    auto* errors = std::get_if<std::vector<AssetError>>(&result);
    ASSERT_NE(errors, nullptr);
    // The unknown type "Nope", the bool given for value, the number given for where, and the
    // dangling "Z" in the second object. Checking goes on past an error, and references are still
    // resolved when fields have failed.
    EXPECT_EQ(errors->size(), 4u);
}

// Thousands of objects, each with a child of the same name: every reference by name or by path
// must land on its own object, and a name many objects share names none of them.
TEST(SceneValidation, ResolvesEveryReferenceOfALargeScene) {
    constexpr int kRoots = 3000;
    // Spreads the targets over the scene: 7 shares no factor with 3000, so each object is the
    // target of exactly one other and none targets itself. Object 0 points to 1, object 3 to 22
    // and object 2999 back to 2994, so references run both ways through the file.
    auto target_of = [](int i) { return (i * 7 + 1) % kRoots; };
    std::string json = R"({"objects": [)";
    for (int i = 0; i < kRoots; ++i) {
        // Object 0, for example, becomes "o0" with the target "o1", the one-entry list "o0/c" and
        // a child "c". The bare name "c" would fit 3000 objects; the path picks one.
        json += (i ? "," : "") + std::string(R"({"name": "o)") + std::to_string(i) +
                R"(", "components": [{"type": "TestProbe", "target": "o)" +
                std::to_string(target_of(i)) + R"(", "targets": ["o)" + std::to_string(i) +
                R"(/c"]}], "children": [{"name": "c"}]})";
    }
    json += "]}";
    AssetCatalog catalog;
    auto result = parse_scene(json, "scenes/big.json", "big", GLOOP_TEST_FIXTURES "/core", catalog);
    const auto* desc = std::get_if<SceneDesc>(&result);
    // The text after << is evaluated only when the check fails. That matters here, because
    // std::get for the errors would throw if the variant held a scene.
    ASSERT_NE(desc, nullptr) << std::get<std::vector<AssetError>>(result).front().to_string();
    // The list is flat, a parent followed by its child, so "o" with number i sits at 2i and its
    // "c" at 2i + 1.
    ASSERT_EQ(desc->objects.size(), 2u * kRoots);
    for (int i = 0; i < kRoots; ++i) {
        const ComponentDesc& probe = desc->objects[2u * i].components.at(0);
        const FieldValue* target = field_value(probe, "target");
        const FieldValue* targets = field_value(probe, "targets");
        ASSERT_TRUE(target && targets) << i;
        // For i = 3 the target is "o22", so the index must be 44; the path "o3/c" must give 7.
        EXPECT_EQ(std::get<SceneObjectIndex>(*target).index, 2 * target_of(i)) << i;
        const auto& children = std::get<std::vector<SceneObjectIndex>>(*targets);
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(children[0].index, 2 * i + 1) << i;
    }

    // Two different parents each have a child "c", and a third object asks for plain "c".
    const std::string shared = R"({"objects": [{"name": "a", "children": [{"name": "c"}]}, )"
                               R"({"name": "b", "children": [{"name": "c"}]}, {"name": "r", )"
                               R"("components": [{"type": "TestProbe", "target": "c"}]}]})";
    auto refused =
        parse_scene(shared, "scenes/big.json", "big", GLOOP_TEST_FIXTURES "/core", catalog);
    const auto* errors = std::get_if<std::vector<AssetError>>(&refused);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(errors->front().message.find("ambiguous: 2 objects"), std::string::npos);
}

TEST(SceneValidation, MissingAssetsAreNamed) {
    AssetCatalog catalog;
    auto result = parse_scene(
        R"({"objects": [{"name": "A", "components": [{"type": "AudioSource", "clip": "boom"}, {"type": "Sprite", "picture": "x/y"}]}]})",
        "scenes/bad.json", "bad", GLOOP_TEST_FIXTURES "/core", catalog);
    auto* errors = std::get_if<std::vector<AssetError>>(&result);
    ASSERT_NE(errors, nullptr);
    // Both missing files are reported in one pass, in the order of the components; the first does
    // not end the check.
    ASSERT_EQ(errors->size(), 2u);
    EXPECT_EQ((*errors)[0].to_string(),
              "scenes/bad.json: object 'A', component 'AudioSource', field "
              "'clip': missing sound \"boom\" (no sounds/boom.wav)");
    EXPECT_EQ((*errors)[1].to_string(),
              "scenes/bad.json: object 'A', component 'Sprite', field "
              "'picture': missing picture \"x/y\" (no art/x/y.svg in the build)");
}

} // namespace
} // namespace gloop
