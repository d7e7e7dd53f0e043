// Scene 6 as it ships: the real "scene6" asset driven headless through the pointer. The intro and
// the belt, one cycle's timings to the frame, each control live only in its own turn, the six
// cycles ending in the Next button and "scene7", the load-time checks of the cycle lists, and
// autoplay playing the scene from the command line.
#include "app/app.hpp"
#include "effects/blink_effect.hpp"
#include "effects/loop_rotate_fast.hpp"
#include "platform/media/animation.hpp"
#include "platform/media/sprite_animator.hpp"
#include "platform/world/scene_file.hpp"
#include "scene_fixture.hpp"
#include "scenes/scene6.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace gloop {
namespace {

// Timings hold to the frame: a duration started in a frame ends exactly so many frames later.
constexpr double kSameFrame = 1e-4;
// The controls of the scene, which take turns.
const std::vector<std::string> kControls = {"MachineBtn1", "OnBtn", "MachineBtn2", "Next"};
// Where the crane waits and where the cups stand (world units).
constexpr float kCraneHomeX = -3.98f;
constexpr float kCupStopX = -4.0f;
// The cups stand on the lower belt and are set down 0.9 higher, on the raised one.
constexpr float kLowerCupY = -1.31f;
constexpr float kRaisedCupY = -0.41f;
constexpr float kRodUpY = -0.65f;
constexpr float kRodDownY = -1.55f;
constexpr float kPressRestY = 0.15f;

// An angle in degrees folded into (-180, 180].
float folded(float deg) {
    float a = std::fmod(deg, 360.0f);
    if (a > 180) {
        a -= 360;
    } else if (a <= -180) {
        a += 360;
    }
    return a;
}

class Scene6Test : public SceneTest {
protected:
    void SetUp() override {
        load("scene6");
        controller = driver.component<scene6>("scene6");
        ASSERT_NE(controller, nullptr);
    }

    float x(const std::string& name) { return object(name).position().x; }
    // Whether the world x of an object has reached `target` (tweens land within rounding of it).
    bool at_x(const std::string& name, float target) { return std::abs(x(name) - target) < 1e-5f; }
    float local_y(const std::string& name) { return object(name).local_position().y; }
    float angle(const std::string& name) { return folded(object(name).local_euler().z); }
    bool belt_running() { return object("Belt").get<SpriteAnimator>()->playing(); }

    // The live controls now, in the order of kControls.
    std::vector<std::string> live_controls() {
        std::vector<std::string> now;
        for (const std::string& c : kControls) {
            if (live(c)) {
                now.push_back(c);
            }
        }
        return now;
    }
    // One frame, noting every change of the live controls on the way.
    void step() {
        driver.frames(1);
        const std::vector<std::string> now = live_controls();
        EXPECT_LE(now.size(), 1u) << "two controls live at t=" << driver.time();
        const std::string turn = now.empty() ? "" : now.front();
        if (turns.empty() || turns.back() != turn) {
            turns.push_back(turn);
        }
    }
    // Steps until `done`, noting the turns on the way; the game time at which it first held. It
    // must not hold yet.
    double when(const std::function<bool()>& done, double max_seconds) {
        EXPECT_FALSE(done()) << "already so at t=" << driver.time();
        const double end = driver.time() + max_seconds;
        while (!done() && driver.time() < end) {
            step();
        }
        EXPECT_TRUE(done()) << "never happened";
        return driver.time();
    }
    void advance_to(double t) {
        while (driver.time() < t - kFrame / 2) {
            step();
        }
    }

    // Events of a kind whose `key` starts with `prefix`, at game time t.
    int count_at(const std::string& ev, const std::string& key, const std::string& prefix,
                 double t) const {
        int n = 0;
        for (const auto& e : driver.events(ev)) {
            n += e.value(key, std::string()).starts_with(prefix) &&
                 std::abs(e["t"].get<double>() - t) < kSameFrame;
        }
        return n;
    }
    // Taps a live control; the game time its message went out.
    double tap(const std::string& control, const std::string& message) {
        EXPECT_TRUE(live(control)) << control;
        const int before = count("message", "name", message);
        driver.tap(control);
        when([&] { return count("message", "name", message) > before; }, 1);
        return last_time("message", "name", message);
    }

    // One whole cycle from the crane's turn to the next cup being called in, as a child plays it.
    void play_cycle() {
        tap("MachineBtn1", "MachineButton1");
        when([&] { return live("OnBtn"); }, 12);
        tap("OnBtn", "OnButton");
        // The fan and the lamp run on from the first cycle; the light still turns green each time.
        EXPECT_FLOAT_EQ(alpha("Green"), 1.0f);
        EXPECT_FLOAT_EQ(alpha("Red"), 0.0f);
        when([&] { return live("MachineBtn2"); }, 6);
        EXPECT_FLOAT_EQ(alpha("Green"), 0.0f);
        EXPECT_FLOAT_EQ(alpha("Red"), 1.0f);
        const int called = count("call", "operation", "LidShow");
        tap("MachineBtn2", "MachineButton2");
        when(
            [&] {
                return count("call", "operation", "LidShow") > called &&
                       controller->counter != cycle;
            },
            6);
        ++cycle;
    }

    scene6* controller = nullptr;
    std::vector<std::string> turns; // the live control after each change ("" = none)
    int cycle = 1;
};

TEST_F(Scene6Test, IntroRunsTheBeltAndBringsTheFirstCupUnderTheCrane) {
    EXPECT_EQ(controller->counter, 0);
    EXPECT_FALSE(driver.backend().fullscreen());
    EXPECT_EQ(driver.backend().orientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(live_controls(), std::vector<std::string>{});
    EXPECT_EQ(count("particles", "object", "EndP2"), 1);
    EXPECT_TRUE(belt_running());
    // The scene starts looking stopped: red light, the switch's stopped face, no hints, no lids.
    for (const auto& [name, shown] : std::vector<std::pair<std::string, float>>{{"Red", 1},
                                                                                {"Green", 0},
                                                                                {"OnBtn", 1},
                                                                                {"OffBtn", 0},
                                                                                {"Blink1", 0},
                                                                                {"Arrow1", 0},
                                                                                {"Arrow2", 0},
                                                                                {"Arrow3", 0},
                                                                                {"Lid1", 0},
                                                                                {"Lid6", 0}}) {
        EXPECT_FLOAT_EQ(alpha(name), shown) << name;
    }
    ASSERT_EQ(controller->Wheels.size(), 11u);
    const float wheel_at = angle("Wheel1");
    driver.frames(6);
    EXPECT_NE(angle("Wheel1"), wheel_at) << "the wheels turn with the running belt";

    // One second still, then cup 1 slides in for 1 s and stops under the crane.
    const double moving = when([&] { return x("Cup1") != object("Cup2").position().x; }, 2);
    EXPECT_NEAR(moving - started, 1.0 + kFrame, kSameFrame);
    EXPECT_EQ(controller->counter, 1);
    const double arrived = when([&] { return at_x("Cup1", kCupStopX); }, 2);
    EXPECT_NEAR(arrived - started, 2.0, kSameFrame);
    EXPECT_FALSE(belt_running());
    EXPECT_TRUE(live("MachineBtn1"));
    EXPECT_FLOAT_EQ(alpha("Arrow1"), 1.0f);
    EXPECT_EQ(count_at("sound", "object", "TaskSound", arrived), 1);
    EXPECT_EQ(count_at("particles", "object", "Hit", arrived), 1);
    const float stopped_at = angle("Wheel1");
    driver.frames(6);
    EXPECT_FLOAT_EQ(angle("Wheel1"), stopped_at) << "the wheels stand with the belt";
    EXPECT_FLOAT_EQ(x("Cup2"), -9.6f);
}

TEST_F(Scene6Test, OneCycleKeepsItsTimingsToTheFrame) {
    when([&] { return live("MachineBtn1"); }, 3);

    // The crane: rod down 1 s; levers close over 1 s while the cup is hung on the rod; lift
    // after 2 s more; carry to the machine after 1 s; set down, levers open at once; back after
    // 1 s; then the switch.
    const double t = tap("MachineBtn1", "MachineButton1");
    EXPECT_FALSE(live("MachineBtn1"));
    EXPECT_FLOAT_EQ(alpha("Arrow1"), 0.0f);
    GameObject& cup = object("Cup1");
    EXPECT_NEAR(when([&] { return local_y("Rod1") == kRodDownY; }, 2) - t, 1.0, kSameFrame);
    EXPECT_EQ(cup.parent(), &object("Rod1"));
    EXPECT_NEAR(cup.position().y, kLowerCupY, 1e-4f) << "hung on the rod where it stood";
    EXPECT_NEAR(when([&] { return std::abs(angle("Lever1") + 25) < 1e-3f; }, 2) - t, 2.0,
                kSameFrame);
    EXPECT_NEAR(angle("Lever2"), 25.0f, 1e-3f);
    advance_to(t + 3);
    EXPECT_FLOAT_EQ(local_y("Rod1"), kRodDownY);
    EXPECT_NEAR(when([&] { return local_y("Rod1") == kRodUpY; }, 2) - t, 4.0, kSameFrame);
    EXPECT_NEAR(cup.position().y, kRaisedCupY, 1e-4f);
    advance_to(t + 5);
    EXPECT_FLOAT_EQ(x("MachineBtn1"), kCraneHomeX);
    EXPECT_NEAR(when([&] { return at_x("MachineBtn1", 0); }, 2) - t, 6.5, kSameFrame);
    EXPECT_EQ(cup.parent(), nullptr);
    EXPECT_NEAR(cup.position().x, kCupStopX - kCraneHomeX, 1e-4f);
    EXPECT_NEAR(cup.position().y, kRaisedCupY, 1e-4f) << "set down on the raised belt";
    EXPECT_FLOAT_EQ(angle("Lever1"), 0.0f);
    EXPECT_FLOAT_EQ(angle("Lever2"), 0.0f);
    EXPECT_EQ(count_at("sound", "object", "TaskSound", driver.time()), 1);
    advance_to(t + 7.5);
    EXPECT_TRUE(at_x("MachineBtn1", 0));
    EXPECT_NEAR(when([&] { return live("OnBtn"); }, 2) - t, 9.0, kSameFrame);
    EXPECT_TRUE(at_x("MachineBtn1", kCraneHomeX));
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 1.0f);

    // The switch: green and running at once, fan and lamp going, a 1 s shake; 2 s later red
    // again and the belt takes the cup to the press in 2 s.
    const Vec3 machine_rest = object("MiddleMachine").position();
    const double s = tap("OnBtn", "OnButton");
    for (const auto& [name, shown] : std::vector<std::pair<std::string, float>>{
             {"Red", 0}, {"Green", 1}, {"OnBtn", 0}, {"OffBtn", 1}, {"Arrow2", 0}}) {
        EXPECT_FLOAT_EQ(alpha(name), shown) << name;
    }
    EXPECT_NE(object("fan").get<LoopRotateFast>(), nullptr);
    EXPECT_NE(object("Blink1").get<BlinkEffect>(), nullptr);
    EXPECT_EQ(count_at("sound", "object", "TaskSound", s), 1);
    EXPECT_EQ(count_at("particles", "object", "Hit", s), 1);
    step();
    const Vec3 shaken = object("MiddleMachine").position();
    EXPECT_TRUE(shaken.x != machine_rest.x || shaken.y != machine_rest.y);
    EXPECT_LE(std::abs(shaken.x - machine_rest.x), 0.04f);
    advance_to(s + 1);
    EXPECT_EQ(object("MiddleMachine").position(), machine_rest);
    EXPECT_NEAR(when([&] { return belt_running(); }, 3) - s, 2.0, kSameFrame);
    EXPECT_NEAR(last_time("call", "operation", "LidPlace"), s + 2, kSameFrame);
    EXPECT_FLOAT_EQ(alpha("Red"), 1.0f);
    EXPECT_FLOAT_EQ(alpha("Green"), 0.0f);
    EXPECT_FLOAT_EQ(alpha("OnBtn"), 1.0f);
    EXPECT_FLOAT_EQ(alpha("OffBtn"), 0.0f);
    EXPECT_NEAR(when([&] { return at_x("Cup1", 4); }, 3) - s, 4.0, kSameFrame);
    EXPECT_TRUE(live("MachineBtn2"));
    EXPECT_FLOAT_EQ(alpha("Arrow3"), 1.0f);
    EXPECT_FALSE(belt_running());

    // The press: the lid shows 0.4 s after the tap, with its sound and a burst, while the stamp
    // still springs; the stamp is back after 1 s and settles at 0.15 in 1 s more; the cup leaves
    // after 0.1 s, out of view in 2 s, and the next cup is called in.
    const double p = tap("MachineBtn2", "MachineButton2");
    EXPECT_FALSE(live("MachineBtn2"));
    EXPECT_FLOAT_EQ(alpha("Arrow3"), 0.0f);
    float deepest = local_y("Rod3");
    const double lid = when(
        [&] {
            deepest = std::min(deepest, local_y("Rod3"));
            return alpha("Lid1") == 1;
        },
        1);
    EXPECT_NEAR(lid - p, 0.4, kSameFrame);
    EXPECT_NEAR(last_time("sound", "object", "ButtonSound1"), lid, kSameFrame);
    EXPECT_EQ(count_at("particles", "object", "Hit", lid), 1);
    EXPECT_LT(local_y("Rod3"), kPressRestY) << "the stamp is still moving";
    // The stamp comes down about 1.5 onto the lid before it springs back.
    EXPECT_NEAR(deepest, kPressRestY - 1.49f, 0.02f);
    advance_to(p + 1);
    EXPECT_FLOAT_EQ(local_y("Rod3"), kPressRestY);
    EXPECT_NEAR(when([&] { return belt_running(); }, 2) - p, 2.0, kSameFrame);
    EXPECT_FLOAT_EQ(local_y("Rod3"), kPressRestY);
    advance_to(p + 2.1);
    EXPECT_FLOAT_EQ(x("Cup1"), 4.0f);
    step();
    EXPECT_GT(x("Cup1"), 4.0f);
    EXPECT_NEAR(when([&] { return at_x("Cup1", 10); }, 3) - p, 4.1, kSameFrame);
    EXPECT_EQ(controller->counter, 2);
    EXPECT_TRUE(belt_running()) << "cup 2 is on its way";
    EXPECT_FLOAT_EQ(alpha("Lid1"), 1.0f);
    EXPECT_FLOAT_EQ(alpha("Lid2"), 0.0f);
}

// Each control is live only in its turn, one at a time, and a second tap during its sequence is
// lost.
TEST_F(Scene6Test, EachControlIsLiveOnlyInItsTurn) {
    struct Turn {
        std::string control, message;
        double sequence; // seconds from the tap until the next control is live
    };
    const std::vector<Turn> table = {{"MachineBtn1", "MachineButton1", 9},
                                     {"OnBtn", "OnButton", 4},
                                     {"MachineBtn2", "MachineButton2", 5.1}};
    for (int round = 0; round < 2; ++round) {
        for (const Turn& turn : table) {
            SCOPED_TRACE(turn.control + " in cycle " + std::to_string(round + 1));
            when([&] { return live(turn.control); }, 12);
            const int before = count("message", "name", turn.message);
            const double t = tap(turn.control, turn.message);
            advance_to(t + turn.sequence / 2);
            driver.tap(turn.control);
            advance_to(t + turn.sequence - 0.2);
            EXPECT_EQ(count("message", "name", turn.message), before + 1);
        }
    }
    const std::vector<std::string> cycle = {"", "MachineBtn1", "", "OnBtn", "", "MachineBtn2", ""};
    std::vector<std::string> expected = cycle;
    expected.insert(expected.end(), cycle.begin() + 1, cycle.end());
    EXPECT_EQ(turns, expected);
}

TEST_F(Scene6Test, SixCyclesThenTheNextButtonLeadsToScene7) {
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE("cycle " + std::to_string(k));
        when([&] { return live("MachineBtn1"); }, 5);
        EXPECT_EQ(controller->counter, k);
        EXPECT_FLOAT_EQ(x("Cup" + std::to_string(k)), kCupStopX);
        play_cycle();
        EXPECT_FLOAT_EQ(x("Cup" + std::to_string(k)), 10.0f);
        EXPECT_FLOAT_EQ(alpha("Lid" + std::to_string(k)), 1.0f);
        if (k < 6) {
            EXPECT_FLOAT_EQ(alpha("Lid" + std::to_string(k + 1)), 0.0f);
        }
    }
    // The sixth cup's exit ends the scene in that very frame: the count is back to 0, the belt
    // stands and NextCome has run with no wait of its own.
    const double ended = driver.time();
    EXPECT_EQ(controller->counter, 0);
    EXPECT_FALSE(belt_running());
    EXPECT_EQ(live_controls(), std::vector<std::string>{});
    // The spin and the blink were added in every cycle but run once each.
    EXPECT_EQ(object("fan").components().size(), 2u); // its sprite and the one spin
    EXPECT_EQ(object("Blink1").components().size(), 2u);
    const float fan_at = angle("fan");
    step();
    EXPECT_NE(angle("fan"), fan_at);

    // Form B: nothing until the button lands 1 s + 2 s later, then the cheer, the stars, the
    // banner and the button together.
    GameObject& next = object("Next");
    const Vec3 waiting = next.position();
    advance_to(ended + 1);
    EXPECT_EQ(next.position(), waiting);
    EXPECT_NEAR(when([&] { return live("Next"); }, 4) - ended, 3.0, kSameFrame);
    EXPECT_NEAR(next.position().x, 5.25f, 1e-4f);
    EXPECT_NEAR(next.position().y, -1.25f, 1e-4f);
    EXPECT_NEAR(last_time("sound", "object", "TaskSound9"), driver.time(), kSameFrame);
    EXPECT_NEAR(last_time("particles", "object", "StarPP1"), driver.time(), kSameFrame);
    EXPECT_TRUE(object("GreatText").get<Animation>()->enabled());
    EXPECT_EQ(count("call", "operation", "CupsIn"), 1) << "only the first cup waits 1 s";

    // The tap leaves the scene, so from here on only the trace is read.
    driver.tap("Next");
    EXPECT_TRUE(driver.run_until([&] { return !driver.loads().empty(); }, 1));
    EXPECT_EQ(driver.loads(), std::vector<std::string>{"scene7"});
}

// The scene file is checked at load: one cup and one bottle per cycle, each bottle with its lid.
TEST(Scene6Asset, CycleListsAndLidsAreCheckedAtLoad) {
    const std::filesystem::path assets = GLOOP_BUILD_ASSETS;
    const nlohmann::json shipped =
        nlohmann::json::parse(test::read_file(assets / "scenes" / "scene6.json"));
    const auto controller = [](nlohmann::json& scene) -> nlohmann::json& {
        for (auto& o : scene["objects"]) {
            if (o.value("name", "") == "scene6") {
                return o["components"][0];
            }
        }
        return scene;
    };
    const auto object = [](nlohmann::json& scene, const std::string& name) -> nlohmann::json& {
        for (auto& o : scene["objects"]) {
            if (o.value("name", "") == name) {
                return o;
            }
        }
        return scene;
    };
    struct Case {
        std::string name;
        std::function<void(nlohmann::json&)> edit;
        std::string error; // "" = loads
    };
    const std::vector<Case> cases = {
        {"as shipped", [](nlohmann::json&) {}, ""},
        {"five cups", [&](nlohmann::json& s) { controller(s)["Cups"].erase(5); },
         "field 'Cups': must name 6 objects"},
        {"seven bottles", [&](nlohmann::json& s) { controller(s)["Bottles"].push_back("Cup1"); },
         "field 'Bottles': must name 6 objects"},
        {"a cup without its lid", [&](nlohmann::json& s) { object(s, "Cup3").erase("children"); },
         "entry 3 ('Cup3') needs its lid"},
        {"a lid that is no sprite",
         [&](nlohmann::json& s) {
             object(s, "Cup5")["children"][0]["components"] = nlohmann::json::array();
         },
         "entry 5 ('Cup5') needs its lid"},
    };
    const AssetCatalog catalog = AssetCatalog::scan(assets);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json scene = shipped;
        c.edit(scene);
        const auto result =
            parse_scene(scene.dump(), "scenes/scene6.json", "scene6", assets, catalog);
        const auto* errors = std::get_if<std::vector<AssetError>>(&result);
        if (c.error.empty()) {
            EXPECT_EQ(errors, nullptr) << (errors ? errors->front().to_string() : "");
            continue;
        }
        ASSERT_NE(errors, nullptr);
        ASSERT_EQ(errors->size(), 1u) << errors->front().to_string();
        EXPECT_NE(errors->front().to_string().find(c.error), std::string::npos)
            << errors->front().to_string();
    }
}

// The command line: autoplay plays the six cycles through the pointer and taps Next, which asks
// for "scene7".
TEST(Scene6Autoplay, CommandLinePlaysTheSceneThroughToScene7) {
    const ProgramRun run = run_autoplay(
        {"--scene", "scene6", "--until-scene", "scene7", "--seconds", "300", "--seed", "3"});
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> messages, loads;
    for (const nlohmann::json& e : run.events) {
        if (e["ev"] == "message") {
            messages.push_back(e.value("name", std::string()));
        } else if (e["ev"] == "load") {
            loads.push_back(e.value("scene", std::string()));
        }
    }
    std::vector<std::string> expected;
    for (int k = 0; k < 6; ++k) {
        expected.insert(expected.end(), {"MachineButton1", "OnButton", "MachineButton2"});
    }
    expected.push_back("NextButton");
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(loads, std::vector<std::string>{"scene7"});
}

} // namespace
} // namespace gloop
