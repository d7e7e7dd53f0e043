// The phases of a frame in their documented order, seen from the outside: one frame in which
// every phase has something to do, each leaving a line in a log, with what had already moved.
// Nothing here reads the engine's internals, so the engine may be rearranged freely as long as
// a game sees the same order.
#include "platform/backend/headless/headless_backend.hpp"
#include "platform/media/animation.hpp"
#include "platform/media/camera.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/engine.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace gloop {
namespace {

// One line of the log: the phase, and what the frame had done to the world by then.
struct Seen {
    std::string phase;
    bool tween_landed = false;  // the tween due this frame has written its end value
    bool animated = false;      // the animation has moved on from where the frame began
    bool scene_changed = false; // the scene change asked for in this frame's updates is done
};

// Everything that happens in the watched frame, in order.
struct FrameLog {
    std::vector<Seen> lines;
    std::function<Seen(const std::string&)> seen; // fills in the world's state
    bool on = false;
    void note(const std::string& phase) {
        if (on) {
            lines.push_back(seen(phase));
        }
    }
};

// The backend logs the clock (the frame's time), the input and the picture.
class LoggingBackend : public HeadlessBackend {
public:
    FrameLog* log = nullptr;
    double begin_frame() override {
        const double dt = HeadlessBackend::begin_frame();
        log->note("clock");
        return dt;
    }
    void poll(PointerState& pointer, BackendEvents& events) override {
        HeadlessBackend::poll(pointer, events);
        log->note("input");
    }
    void present(Engine& engine) override {
        HeadlessBackend::present(engine);
        log->note("present");
    }
};

// A component whose callbacks log their phase, and whose update runs the frame's script.
class PhaseProbe : public Component {
public:
    static constexpr std::string_view kTypeName = "PhaseProbe";
    static void describe(TypeBuilder<PhaseProbe>& t) { t.op<&PhaseProbe::Due>("Due"); }

    FrameLog* log = nullptr;
    std::function<void()> during_update;

    void start() override { log->note("start"); }
    void update() override {
        if (log->on) {
            log->note("update");
            if (during_update) {
                std::exchange(during_update, nullptr)();
            }
        }
    }
    void on_pointer_down() override { log->note("pointer"); }
    void on_trigger_enter(BoxCollider&) override { log->note("trigger"); }
    void Due() { log->note("timed call"); }

    Routine one_frame_on() {
        co_await next_frame();
        log->note("routine");
    }
    Routine after(Tween t) {
        co_await t;
        log->note("awaiting routine");
    }
};
GLOOP_REGISTER_COMPONENT(PhaseProbe)

TEST(FrameOrder, EveryPhaseRunsInItsDocumentedPlace) {
    FrameLog log;
    LoggingBackend backend;
    backend.log = &log;
    Engine engine(
        {.backend = &backend, .assets = GLOOP_TEST_FIXTURES "/core", .log_to_stderr = false});
    GameObject& camera = engine.create_object("Main Camera");
    camera.set_local_position({0, 0, -10});
    camera.add<Camera>();
    const auto probe_on = [&](GameObject& o) {
        auto* p = o.add<PhaseProbe>();
        p->log = &log;
        return p;
    };
    // Under the screen's centre, where the press lands.
    GameObject& button = engine.create_object("Button");
    button.add<BoxCollider>()->size = {4, 4, 0.2f};
    probe_on(button);
    GameObject& zone = engine.create_object("Zone");
    zone.set_local_position({40, 0, 0});
    auto* zone_box = zone.add<BoxCollider>();
    zone_box->is_trigger = true;
    probe_on(zone);
    GameObject& item = engine.create_object("Item");
    item.set_local_position({-40, 0, 0});
    item.add<BoxCollider>();
    GameObject& slider = engine.create_object("Slider");
    GameObject& dancer = engine.create_object("Dancer");
    auto* dance = dancer.add<Animation>();
    dance->position_keys = {{0, 0, 0}, {10, 100, 0}};
    dance->restart();
    PhaseProbe* script = probe_on(engine.create_object("Script"));
    engine.set_input_filter([&](PointerState&) { log.note("input filter"); });
    for (int i = 0; i < 5; ++i) {
        engine.run_frame();
    }

    // Between frame N - 1 and frame N: everything below comes due in frame N.
    const double dancer_x = dancer.local_position().x;
    log.seen = [&](const std::string& phase) {
        return Seen{.phase = phase,
                    .tween_landed = slider.local_position().x == 5,
                    .animated = dancer.local_position().x != dancer_x,
                    .scene_changed = engine.scene_name() == "second"};
    };
    probe_on(engine.create_object("Newcomer"));
    engine.inbox().post([&] { log.note("inbox"); });
    PointerState& pointer = backend.next_pointer();
    pointer.mouse_position = backend.screen_size() * 0.5f;
    pointer.mouse_went_down = true;
    pointer.mouse_held = true;
    script->start_routine(script->one_frame_on());
    script->invoke<&PhaseProbe::Due>(1.0 / 60);
    Tween slide =
        tween::move_x(slider, 5, 1.0f / 60).on_complete([&] { log.note("tween completion"); });
    script->start_routine(script->after(slide));
    script->during_update = [&] {
        item.set_local_position(zone.local_position());
        engine.load_scene("second"); // a fixture scene of the engine tests' probes
    };
    log.on = true;
    engine.run_frame();
    log.on = false;

    const std::vector<Seen> expected = {
        // phase            tween landed, animated, scene changed
        {"clock", false, false, false},
        {"input", false, false, false},
        {"input filter", false, false, false},
        {"inbox", false, false, false},
        {"start", false, false, false},
        {"pointer", false, false, false},
        // Four probes update; the script's update asks for another scene.
        {"update", false, false, false},
        {"update", false, false, false},
        {"update", false, false, false},
        {"update", false, false, false},
        {"routine", false, false, false},
        {"timed call", false, false, false},
        {"tween completion", true, false, false},
        {"awaiting routine", true, false, false},
        {"trigger", true, true, false},
        {"present", true, true, false},
    };
    std::vector<std::string> phases;
    for (const Seen& s : log.lines) {
        phases.push_back(s.phase);
    }
    std::vector<std::string> expected_phases;
    for (const Seen& s : expected) {
        expected_phases.push_back(s.phase);
    }
    ASSERT_EQ(phases, expected_phases);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Seen& want = expected[i];
        const Seen& got = log.lines[i];
        EXPECT_EQ(got.tween_landed, want.tween_landed) << "at " << want.phase;
        EXPECT_EQ(got.animated, want.animated) << "at " << want.phase;
        EXPECT_EQ(got.scene_changed, want.scene_changed) << "at " << want.phase;
    }
    // The end of the frame, after the picture, applies the scene change.
    EXPECT_EQ(engine.scene_name(), "second");
}

} // namespace
} // namespace gloop
