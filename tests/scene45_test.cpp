// Scenes 4 and 5 as they ship: the real "scene4" and "scene5" assets driven headless through the
// pointer, frame by frame at 60 Hz. Both scenes share the container's ride, the six taps and the
// counting of fills; each case runs on both, with the values in which they differ from the table
// below. Then what only one of them does (the valves, the glitter), the scene files' checks, and
// autoplay playing both from the command line.
#include "app/app.hpp"
#include "effects/loop_rotate_fast.hpp"
#include "platform/media/animation.hpp"
#include "platform/media/particle_effect.hpp"
#include "platform/media/sprite_animator.hpp"
#include "platform/world/scene_file.hpp"
#include "scene_fixture.hpp"
#include "scenes/scene4.hpp"
#include "scenes/scene5.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace gloop {
namespace {

using Frame = std::int64_t;

// At 60 Hz: seconds of the script as frames.
constexpr Frame kContainerInAfterStart = 60;
// Four seconds at 60 Hz for x from -15 to 0, counted from the frame ContainerIn is called.
constexpr Frame kRideIn = 240;
// Three seconds for x from 0 to 15, so the container leaves faster than it came.
constexpr Frame kRideOut = 180;
// Counted from the frame the last layer reaches full scale, not from the last tap.
constexpr Frame kOutAfterLastFill = 90;
// Counted from the end of the ride out, so NextCome comes 180 + 60 = 240 frames after
// ContainerOut.
constexpr Frame kNextComeAfterOut = 60;
// Runs after the variant's next_delay: the button lands 120 + 120 = 240 frames after NextCome in
// scene 4 and 60 + 120 = 180 in scene 5.
constexpr Frame kJump = 120;

// What differs between the two scenes. The frame counts are exact expectations, not tolerances, so
// a change of timing in a scene has to be repeated here.
struct Variant {
    std::string scene;
    // 210 frames are 3.5 s, 120 are 2 s. Tests divide by 60.0 where they need seconds, which keeps
    // the half second.
    Frame fill;       // from the tap to the compartment's full layer
    Frame next_delay; // before the Next button's jump
    std::string end_sound, banner, loads;
    // Played in the frame the container arrives: a random cheer in scene 4, its own in scene 5.
    std::string arrival_sound_prefix, arrival_particles_prefix;
};

// GoogleTest finds this by argument-dependent lookup and shows the scene's name for a parameter;
// without it a failure would print the struct's raw bytes.
void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.scene;
}

// The order matters: kScene4 and kScene5 below pick their variant by index.
const Variant kVariants[] = {
    {"scene4", 210, 120, "TaskSound6", "GoodText", "scene5", "TaskSound", "Hit"},
    {"scene5", 120, 60, "TaskSound3", "FuntasticText", "scene6", "ButtonSound4", "ShineP1"},
};

std::string numbered(const std::string& base, int n) {
    return base + std::to_string(n);
}

// Every TEST_P on this class runs once per variant with a freshly loaded scene. The helpers step
// the engine frame by frame and read results from the driver's trace, so expectations can name
// exact frames.
class ContainerSceneTest : public SceneTest, public ::testing::WithParamInterface<Variant> {
protected:
    void SetUp() override { load(GetParam().scene); }

    const Variant& v() const { return GetParam(); }
    Frame frame() { return static_cast<Frame>(driver.engine().clock().frame); }
    GameObject& gol(int n) { return object(numbered("Gol", n)); }
    bool live_tap(int n) { return live(numbered("Gol", n)); }
    // The two controllers are unrelated types to this test, so the counter has to be fetched
    // through the component that the loaded scene carries.
    int fill_counter() {
        GameObject& c = object(v().scene);
        return v().scene == "scene4" ? c.get<scene4>()->FillCounter : c.get<scene5>()->FillCounter;
    }
    // The frames of the trace events of a kind whose `key` is `value` (or starts with it).
    std::vector<Frame> frames_of(const std::string& ev, const std::string& key,
                                 const std::string& value, bool prefix = false) const {
        std::vector<Frame> out;
        for (const auto& e : driver.events(ev)) {
            // An event without the key reads as an empty string, so it fails to match any
            // non-empty value instead of throwing.
            const std::string s = e.value(key, std::string());
            if (prefix ? s.starts_with(value) : s == value) {
                out.push_back(e["frame"].get<Frame>());
            }
        }
        return out;
    }
    // The latest call's frame, or -1 if there was none, which lets callers wait with
    // `call_frame(op) >= 0`.
    Frame call_frame(const std::string& op) const {
        const auto f = frames_of("call", "operation", op);
        return f.empty() ? -1 : f.back();
    }
    // Steps one frame at a time until `done`; the frame it first held in, or -1.
    Frame step_until(const std::function<bool()>& done, Frame max_frames) {
        // Steps before it tests, so a condition that already holds is reported one frame late;
        // call it while the condition is still false. A timeout is a non-fatal failure, and the
        // test goes on with -1.
        for (Frame i = 0; i < max_frames; ++i) {
            driver.frames(1);
            if (done()) {
                return frame();
            }
        }
        ADD_FAILURE() << "never happened";
        return -1;
    }
    // Does nothing if the frame has already passed: the engine can't be stepped back.
    void step_to(Frame f) {
        while (frame() < f) {
            driver.frames(1);
        }
    }
    // The frame the container arrives under the taps.
    Frame arrive() {
        // The limit of 120 is twice the expected 60 frames, leaving room for a late start to be
        // reported as a wrong number rather than a timeout.
        const Frame in = step_until([&] { return call_frame("ContainerIn") >= 0; }, 120);
        step_to(in + kRideIn);
        return frame();
    }
    // Taps "Gol{n}" with the mouse; the frame its GolButton message went out.
    Frame tap(int n) {
        // Earlier messages stay in the trace, so success is one more than before, not a count of
        // one.
        const std::size_t before = taps_of(n).size();
        driver.tap(numbered("Gol", n));
        driver.frames(4); // the button sends once it has shrunk back after the release
        const auto sent = taps_of(n);
        EXPECT_EQ(sent.size(), before + 1) << "Gol" << n << " sent nothing";
        // The frame comes from the trace and may lie a few frames behind the current one, since
        // stepping goes on after the message. Timings must be measured from this value, not from
        // frame().
        return sent.empty() ? -1 : sent.back();
    }
    // Separate from frames_of because it has to match two keys, one of them a number. The default
    // -1 keeps a message without an argument from counting for taps 1 to 6.
    std::vector<Frame> taps_of(int n) const {
        std::vector<Frame> out;
        for (const auto& e : driver.events("message")) {
            if (e.value("name", std::string()) == "GolButton" && e.value("arg", -1) == n) {
                out.push_back(e["frame"].get<Frame>());
            }
        }
        return out;
    }
    GameObject& layer(int n) { return object(numbered("BaseLayer", n)); }
    // An exact comparison: a layer that is still growing doesn't count, so the first frame this
    // holds is the end of the fill.
    bool full(int n) { return layer(n).local_scale() == Vec3{1, 1, 1}; }
    // Taps all six in `order`, back to back, and steps until the last fill; the frame of each
    // tap and of each full layer, by compartment.
    void fill_all(const std::vector<int>& order, std::map<int, Frame>& tapped,
                  std::map<int, Frame>& filled) {
        // Layers are watched only after the sixth tap, so the taps must be done before the first
        // fill ends; a layer that filled earlier would be recorded late. `filled` must come in
        // empty, or the entries already there would be kept.
        for (int n : order) {
            tapped[n] = tap(n);
        }
        step_until(
            [&] {
                for (int n = 1; n <= 6; ++n) {
                    // The contains check keeps the first frame a layer was full; later frames
                    // would otherwise overwrite it.
                    if (!filled.contains(n) && full(n)) {
                        filled[n] = frame();
                    }
                }
                return filled.size() == 6;
            },
            600);
    }
    float wheel_angle() { return object("Wheel1").local_euler().z; }
    bool tread_running() { return object("Belt").get<SpriteAnimator>()->playing(); }
};

// Walks the ride one frame at a time up to the last frame before arrival, then takes the arrival
// frame by itself, so both sides of the switch from dead to live taps are pinned.
TEST_P(ContainerSceneTest, NoTapIsLiveWhileTheContainerRidesIn) {
    const auto started = frames_of("particles", "object", "EndP1");
    ASSERT_EQ(started.size(), 1u) << "the confetti bursts when the scene starts";
    const Frame in = step_until([&] { return call_frame("ContainerIn") >= 0; }, 120);
    EXPECT_EQ(in - started.front(), kContainerInAfterStart);
    GameObject& container = object("Container");
    EXPECT_EQ(container.position(), (Vec3{-15, 0, 0}));

    bool tapped_on_the_way = false;
    // Stops at frame 239 of the ride; frame 240 is the arrival, where the taps must already be
    // live.
    while (frame() < in + kRideIn - 1) {
        driver.frames(1);
        for (int n = 1; n <= 6; ++n) {
            ASSERT_FALSE(live_tap(n)) << "Gol" << n << " at frame " << frame() - in;
            ASSERT_EQ(alpha(numbered("Arrow", n)), 0.0f);
        }
        // At frame 120 of 240 a steady ride is at -15 + 15 * 120 / 240 = -7.5; an eased one could
        // pass here too, but the tap needs this point in the middle of the ride.
        if (frame() == in + kRideIn / 2) {
            EXPECT_NEAR(container.position().x, -7.5f, 1e-4f) << "the ride is at constant speed";
            // Goes through the driver directly, because the fixture's tap() would fail when no
            // message is sent.
            driver.tap("Gol3");
            tapped_on_the_way = true;
        }
    }
    // Guards the checks below: had the loop stepped past the halfway frame, no tap would have been
    // made and an empty trace would prove nothing.
    EXPECT_TRUE(tapped_on_the_way);
    EXPECT_TRUE(taps_of(3).empty()) << "a tap during the ride reaches nothing";
    EXPECT_TRUE(frames_of("sound", "object", v().arrival_sound_prefix, true).empty());

    driver.frames(1);
    EXPECT_EQ(container.position(), (Vec3{0, 0, 0}));
    for (int n = 1; n <= 6; ++n) {
        EXPECT_TRUE(live_tap(n)) << "Gol" << n;
        EXPECT_EQ(alpha(numbered("Arrow", n)), 1.0f);
        EXPECT_FALSE(object(numbered("Number", n)).active_self());
        EXPECT_FALSE(object(numbered("Light", n)).active_self());
    }
    // Comparing the whole list checks two things at once: there is exactly one such sound, and it
    // fell in the arrival frame.
    EXPECT_EQ(frames_of("sound", "object", v().arrival_sound_prefix, true),
              std::vector<Frame>{frame()});
    EXPECT_EQ(frames_of("particles", "object", v().arrival_particles_prefix, true),
              std::vector<Frame>{frame()});
}

TEST_P(ContainerSceneTest, EachFillCompletesItsOwnTimeAfterItsTapInAnyOrder) {
    arrive();
    std::map<int, Frame> tapped, filled;
    // Neither ascending nor descending, so a fill tied to the order of taps instead of the tap's
    // number would show.
    const std::vector<int> order = {4, 1, 6, 2, 5, 3};
    for (int n : order) {
        tapped[n] = tap(n);
        EXPECT_FALSE(live_tap(n));
        EXPECT_EQ(alpha(numbered("Arrow", n)), 0.0f);
        EXPECT_TRUE(object(numbered("Number", n)).active_self());
        EXPECT_TRUE(object(numbered("Light", n)).active_self());
    }
    EXPECT_EQ(fill_counter(), 0) << "fills are counted when they complete, not when tapped";
    step_until(
        [&] {
            for (int n = 1; n <= 6; ++n) {
                if (!filled.contains(n) && full(n)) {
                    filled[n] = frame();
                    // The counter goes back to 0 with the sixth fill, hence the modulo: 1, 2, 3,
                    // 4, 5, then 6 % 6 = 0. The check relies on the fills ending in different
                    // frames, which the spacing of the taps gives.
                    EXPECT_EQ(fill_counter(), static_cast<int>(filled.size()) % 6);
                }
            }
            return filled.size() == 6;
        },
        600);
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(filled[n] - tapped[n], v().fill) << "compartment " << n;
    }
    EXPECT_EQ(frames_of("sound", "object", "ButtonSound3").size(), 6u);
}

TEST_P(ContainerSceneTest, ContainerOutIsCalledOnceAfterTheLastFill) {
    arrive();
    std::map<int, Frame> tapped, filled;
    fill_all({2, 3, 1, 6, 4, 5}, tapped, filled);
    Frame last = 0;
    // The map is ordered by compartment, not by time, so the last fill has to be searched for;
    // here it is compartment 5, tapped last.
    for (const auto& [n, f] : filled) {
        last = std::max(last, f);
    }
    EXPECT_EQ(fill_counter(), 0);
    // Runs 60 frames beyond the expected call, so that a repeated ContainerOut would have time to
    // appear in the list.
    step_to(last + kOutAfterLastFill + 60);
    EXPECT_EQ(frames_of("call", "operation", "ContainerOut"),
              std::vector<Frame>{last + kOutAfterLastFill});
    EXPECT_EQ(fill_counter(), 0);
}

TEST_P(ContainerSceneTest, ASecondTapOnATapDoesNothing) {
    arrive();
    tap(2);
    driver.advance(0.5);
    driver.tap("Gol2");
    // The wait starts half a second after the first tap and lasts the fill plus another half, so a
    // second fill begun by the second tap would have completed and raised the counter to 2.
    driver.advance(v().fill / 60.0 + 0.5);
    EXPECT_EQ(taps_of(2).size(), 1u);
    EXPECT_EQ(fill_counter(), 1);
    EXPECT_FALSE(live_tap(2));
}

// No button sends a number outside 1..6; one that arrives all the same is logged and ignored.
TEST_P(ContainerSceneTest, ANumberWithNoCompartmentIsLoggedAndChangesNothing) {
    arrive();
    // The neighbours on both sides of the valid range, and a negative number.
    for (int n : {0, 7, -1}) {
        // Sent straight to the controller's object, bypassing the buttons, which is the way to
        // deliver such a number.
        driver.engine().send_message(object(v().scene), "GolButton", n);
    }
    // Longer than a fill, so one started by mistake would show in the counter and the layers.
    driver.advance(v().fill / 60.0 + 0.5);
    int logged = 0;
    for (const std::string& line : driver.logs()) {
        logged += line.starts_with("GolButton: no ");
    }
    EXPECT_EQ(logged, 3);
    EXPECT_EQ(fill_counter(), 0);
    for (int n = 1; n <= 6; ++n) {
        EXPECT_TRUE(live_tap(n)) << n;
        EXPECT_FALSE(full(n)) << n;
    }
}

TEST_P(ContainerSceneTest, TheConveyorWheelsTurnOnlyWhileTheBeltRuns) {
    const Frame in = step_until([&] { return call_frame("ContainerIn") >= 0; }, 120);
    // Moves from the last frame, and whether the tread runs, over frames first..last.
    auto check = [&](Frame first, Frame last, bool running, const char* phase) {
        // Stops one frame short of the range to take the angle that the first frame is compared
        // with.
        step_to(first - 1);
        float before = wheel_angle();
        while (frame() < last) {
            driver.frames(1);
            const float now = wheel_angle();
            // A fatal assertion leaves just this lambda, which must therefore return void; the
            // test itself carries on.
            ASSERT_EQ(now != before, running) << phase << ", frame " << frame() - in;
            ASSERT_EQ(tread_running(), running) << phase << ", frame " << frame() - in;
            before = now;
        }
    };
    // The arrival frame is left out of the range, since the belt stops in it.
    check(in + 1, in + kRideIn - 1, true, "riding in");
    step_to(in + kRideIn);
    const float frozen = wheel_angle();
    std::map<int, Frame> tapped, filled;
    fill_all({1, 2, 3, 4, 5, 6}, tapped, filled);
    // The latest fill by frame, whatever its compartment, plus the 90 frames until ContainerOut.
    const Frame out = std::max_element(filled.begin(), filled.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; })
                          ->second +
                      kOutAfterLastFill;
    step_to(out - 1);
    EXPECT_EQ(wheel_angle(), frozen) << "still all through the filling";
    EXPECT_FALSE(tread_running());
    step_to(out);
    // 45 degrees a second clockwise make -0.75 degrees in one frame. Measuring from the frozen
    // angle catches a wheel that snaps back to zero on restart, and shortest_turn copes with the
    // wrap at 360.
    EXPECT_NEAR(shortest_turn(frozen, wheel_angle()), -45.0f / 60, 1e-3f)
        << "the spin goes on from where it stood";
    check(out + 1, out + kRideOut - 1, true, "riding out");
    step_to(out + kRideOut);
    EXPECT_EQ(object("Container").position(), (Vec3{15, 0, 0}));
    // Two more seconds, to show that neither wheels nor tread start again once the container is
    // gone.
    check(out + kRideOut + 1, out + kRideOut + 120, false, "gone");
}

TEST_P(ContainerSceneTest, NothingOfTheEndingUntilTheNextButtonLands) {
    arrive();
    std::map<int, Frame> tapped, filled;
    fill_all({6, 5, 4, 3, 2, 1}, tapped, filled);
    const Frame out = step_until([&] { return call_frame("ContainerOut") >= 0; }, 120);
    const Frame next_come = step_until([&] { return call_frame("NextCome") >= 0; }, 400);
    EXPECT_EQ(next_come - out, kRideOut + kNextComeAfterOut);

    GameObject& next = object("Next");
    auto* banner = object(v().banner).get<Animation>();
    // Every part of the ending is tied to this one frame: 240 frames after NextCome in scene 4,
    // 180 in scene 5.
    const Frame landing = next_come + v().next_delay + kJump;
    auto ending_after = [&](const std::string& what) {
        int n = 0;
        for (Frame f : frames_of(what == "EndP1" ? "particles" : "sound", "object", what)) {
            // Counts from NextCome on, because the same names can occur earlier: EndP1 already
            // burst at the scene's start, and scene 4's arrival cheer is picked from sounds
            // sharing the TaskSound prefix.
            n += f >= next_come;
        }
        return n;
    };
    // Covers the frames up to the one before landing, so nothing of the ending may come even a
    // frame early.
    while (frame() < landing - 1) {
        driver.frames(1);
        ASSERT_FALSE(live("Next")) << frame() - next_come;
        ASSERT_FALSE(banner->enabled());
        ASSERT_EQ(ending_after(v().end_sound), 0);
        ASSERT_EQ(ending_after("EndP1"), 0);
    }
    driver.frames(1);
    EXPECT_TRUE(live("Next"));
    EXPECT_TRUE(banner->enabled());
    EXPECT_EQ(ending_after(v().end_sound), 1);
    EXPECT_EQ(ending_after("EndP1"), 1);
    EXPECT_NEAR(next.position().x, 5.25f, 1e-4f);
    EXPECT_NEAR(next.position().y, -1.25f, 1e-4f);

    driver.advance(0.2);
    driver.tap("Next");
    driver.advance(0.2);
    EXPECT_EQ(frames_of("load", "scene", v().loads).size(), 1u) << "asks for " << v().loads;
}

// The generator names each case after its scene instead of an index. GoogleTest accepts only
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Scenes, ContainerSceneTest, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return info.param.scene; });

// What a tap moves besides the fill: in scene 4 the wheel body turns, the fan spins and the
// colour pours; in scene 5 the green button lights and the glitter sparkles during the fill only.
class Scene4Test : public ContainerSceneTest {};
// A fixture class per scene exists because GoogleTest runs a suite's tests with all the parameters
// it is instantiated with; a separate class can be given a single variant and still inherit the
// helpers.
class Scene5Test : public ContainerSceneTest {};

TEST_P(Scene4Test, AValveTurnsItsWheelSpinsItsFanAndPours) {
    arrive();
    GameObject& wheel = object("Valve3");
    GameObject& fan = object("Fan3");
    // Absent before the tap, so finding the component afterwards shows that the tap added it.
    EXPECT_EQ(fan.get<LoopRotateFast>(), nullptr);
    const Frame t = tap(3);
    step_to(t);
    EXPECT_NE(fan.get<LoopRotateFast>(), nullptr);
    EXPECT_EQ(object("Fan2").get<LoopRotateFast>(), nullptr);
    EXPECT_TRUE(object("ColorP3").get<ParticleEffect>()->emitting());
    EXPECT_FALSE(object("ColorP2").get<ParticleEffect>()->emitting());
    // Six frames are the 0.1 s delay: the wheel hasn't moved yet in the frame where the delay
    // ends.
    step_to(t + 6);
    EXPECT_EQ(wheel.local_euler().z, 0.0f) << "the turn waits 0.1 s";
    step_to(t + 66);
    EXPECT_NE(wheel.local_euler().z, 0.0f);
    EXPECT_EQ(gol(3).local_euler().z, 0.0f) << "the tap target itself stays put";
    step_to(t + 126);
    // The turn takes 120 frames after the delay. -1600 + 5 * 360 = 200, so the final angle is
    // compared with 200 by the shortest way round.
    EXPECT_NEAR(shortest_turn(200, wheel.local_euler().z), 0.0f, 1e-2f) << "several turns to -1600";
}

TEST_P(Scene5Test, GlitterSparklesOnlyWhileItsCompartmentFills) {
    arrive();
    EXPECT_NE(object("GreenButton1").get<Sprite>()->color, (Color{1, 1, 1, 1}))
        << "untapped buttons start dim";
    std::map<int, Frame> tapped;
    for (int n : {5, 2, 6, 1, 3, 4}) {
        tapped[n] = tap(n);
        EXPECT_EQ(object(numbered("GreenButton", n)).get<Sprite>()->color, (Color{1, 1, 1, 1}));
    }
    // The loop below depends on this: the last tap comes less than 120 frames after the first, so
    // the fills overlap.
    EXPECT_LT(frame() - tapped[5], v().fill) << "all six tapped within one fill";
    // Runs to 120 + 130 = 250 frames after the first tap. The last fill ends before frame 240, so
    // the end of every glitter falls within the loop.
    for (Frame f = frame(); f < tapped[5] + v().fill + 130; ++f) {
        driver.frames(1);
        int sparkling = 0;
        for (int n = 1; n <= 6; ++n) {
            // The end is exclusive: with a fill of 120 the glitter is on 119 frames after the tap
            // and off at 120, the frame the layer is full.
            const bool filling = frame() >= tapped[n] && frame() < tapped[n] + v().fill;
            const bool on = object(numbered("Glitter", n)).active_self();
            ASSERT_EQ(on, filling) << "Glitter" << n << " at " << frame() - tapped[n];
            sparkling += on;
        }
        if (frame() == tapped[4]) {
            EXPECT_EQ(sparkling, 6) << "six taps within 2 s: all six sparkle at once";
        }
    }
}

// Arrays of one element, since ValuesIn takes a range.
const Variant kScene4[] = {kVariants[0]};
const Variant kScene5[] = {kVariants[1]};
INSTANTIATE_TEST_SUITE_P(Only, Scene4Test, ::testing::ValuesIn(kScene4),
                         [](const auto& info) { return info.param.scene; });
INSTANTIATE_TEST_SUITE_P(Only, Scene5Test, ::testing::ValuesIn(kScene5),
                         [](const auto& info) { return info.param.scene; });

// The scene files are checked where they enter: an array that does not have one object per
// compartment is a load error naming the field.
TEST(ContainerSceneFiles, ArraysNeedOneEntryPerCompartment) {
    namespace fs = std::filesystem;
    const fs::path assets = GLOOP_BUILD_ASSETS;
    const AssetCatalog catalog = AssetCatalog::scan(assets);
    // Field names are matched as the scene files spell them, doubled letters included.
    const std::pair<const char*, const char*> cases[] = {
        {"scene4", "Fans"},
        {"scene4", "GolButtons"},
        {"scene5", "Glitterss"},
        {"scene5", "GreenButtonnss"},
    };
    for (const auto& [scene, field] : cases) {
        SCOPED_TRACE(std::string(scene) + " " + field);
        const std::string text =
            test::read_file(assets / "scenes" / (std::string(scene) + ".json"));
        // The unedited file has to load first; otherwise the error found later might have nothing
        // to do with the dropped entry.
        ASSERT_TRUE(
            std::holds_alternative<SceneDesc>(parse_scene(text, scene, scene, assets, catalog)));
        auto json = nlohmann::json::parse(text);
        bool dropped = false;
        for (auto& o : json["objects"]) {
            if (o.value("name", std::string()) == scene) {
                // Relies on the controller being the first component of the object named after its
                // scene.
                auto& list = o["components"][0][field];
                list.erase(list.size() - 1);
                dropped = true;
            }
        }
        // Without this, a renamed object would leave the file unedited and the failure below would
        // point at the parser.
        ASSERT_TRUE(dropped);
        const auto result = parse_scene(json.dump(), scene, scene, assets, catalog);
        ASSERT_TRUE(std::holds_alternative<std::vector<AssetError>>(result));
        bool named = false;
        for (const AssetError& e : std::get<std::vector<AssetError>>(result)) {
            // Both parts must be in the same error: the field's name, and the count of 5 left
            // after one of six entries was dropped. Other errors may stand beside it.
            named |= e.field.find(std::string("field '") + field + "'") != std::string::npos &&
                     e.message.find("not 5") != std::string::npos;
        }
        EXPECT_TRUE(named);
    }
}

// The command line: autoplay plays scene 4 and then scene 5 to its Next tap, which asks for
// "scene6"; each scene's six taps come in a random order that the seed fixes.
TEST(ContainerSceneAutoplay, CommandLinePlaysScenes4And5ThroughToScene6) {
    // Returns the tap numbers of both scenes in the order played. The checks inside are EXPECT,
    // because ASSERT can't be used in a function that returns a value.
    auto run = [](int seed) {
        const ProgramRun program =
            run_autoplay({"--scene", "scene4", "--until-scene", "scene6", "--seconds", "200",
                          "--seed", std::to_string(seed)});
        EXPECT_EQ(program.status, 0);
        std::vector<std::string> loads;
        std::vector<int> order;
        for (const nlohmann::json& e : program.events) {
            if (e["ev"] == "load") {
                loads.push_back(e.value("scene", std::string()));
            } else if (e["ev"] == "message" && e.value("name", std::string()) == "GolButton") {
                order.push_back(e.value("arg", 0));
            }
        }
        // The starting scene comes from the command line and isn't among the loads, so the list
        // begins with scene5.
        EXPECT_EQ(loads, (std::vector<std::string>{"scene5", "scene6"}));
        return order;
    };
    const std::vector<int> first = run(3);
    // Two scenes of six taps. It must be fatal, since the slices below index up to 12.
    ASSERT_EQ(first.size(), 12u);
    for (std::size_t scene = 0; scene < 2; ++scene) {
        // Entries 0 to 5 belong to scene 4 and 6 to 11 to scene 5. Sorting a copy leaves `first`
        // in played order for the comparisons that follow.
        std::vector<int> taps(first.begin() + 6 * scene, first.begin() + 6 * (scene + 1));
        std::sort(taps.begin(), taps.end());
        EXPECT_EQ(taps, (std::vector<int>{1, 2, 3, 4, 5, 6})) << "each wheel once";
    }
    EXPECT_EQ(run(3), first) << "the seed fixes the order";
    // Two seeds could in principle give the same order, one chance in 720 * 720 if orders are
    // equally likely; with both seeds fixed the outcome doesn't vary from run to run.
    EXPECT_NE(run(4), first) << "another seed, another order";
}

} // namespace
} // namespace gloop
