// Scene 3 as it ships: the real "scene3" asset driven headless through the pointer, step by step.
// Each colour picks its own bottle, stream, sound and slime picture; the bottle goes to machine 1,
// then to machine 2, and only the machine whose turn it is takes it; the levers run the machines;
// the third valve drains the slimes and brings in the Next button. Timings are held to the frame
// (a duration started in a frame is due exactly that many 60 Hz frames later).
#include "app/app.hpp"
#include "effects/loop_rotate_fast.hpp"
#include "input/drag_scene3.hpp"
#include "input/touch_button.hpp"
#include "platform/animation.hpp"
#include "platform/box_collider.hpp"
#include "platform/driver.hpp"
#include "platform/sprite.hpp"
#include "scenes/scene3.hpp"
#include "shell/game_manager.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace gloop {
namespace {

constexpr int kHz = 60;
// Where a child drops the bottle: on each machine's funnel (world units).
constexpr Vec2 kMachine1{-0.8f, 1.8f};
constexpr Vec2 kMachine2{4.3f, 1.8f};
// An empty spot of floor, in no zone.
constexpr Vec2 kFloor{-2.5f, -4.0f};
constexpr Vec3 kBottleWait{-5.25f, -2.75f, 0};
// The zones' own points: the tipped bottle ends 1.25 to the right of them.
constexpr Vec3 kZone1{-1.25f, 2.3f, 0.5f};
constexpr Vec3 kZone2{3.85f, 2.3f, 0.5f};

std::string numbered(const std::string& base, int n) {
    return base + std::to_string(n);
}

Vec2 xy(Vec3 v) {
    return {v.x, v.y};
}

class Scene3Test : public ::testing::Test {
protected:
    void SetUp() override {
        // The session state outlives scenes: a stale count from an earlier play must not matter.
        GameManager::Instance().BottleDrag = 7;
        for (const auto& e : driver.start("scene3")) {
            ADD_FAILURE() << e.to_string();
        }
        driver.frames(1);
        start_frame = frame();
        ASSERT_NE(driver.component<scene3>("scene3"), nullptr);
    }

    std::uint64_t frame() { return driver.engine().clock().frame; }
    GameObject& object(const std::string& name) {
        GameObject* o = driver.find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    bool live(const std::string& name) {
        GameObject& o = object(name);
        return o.get<TouchButton>()->enabled() && o.get<BoxCollider>()->enabled();
    }
    float alpha(const std::string& name) { return object(name).get<Sprite>()->color.a; }
    GameObject& bottle(int c) { return object(numbered("Bottle", c)); }

    // Trace events of a kind whose `key` is `value`, in order.
    std::vector<nlohmann::json> matching(const std::string& ev, const std::string& key,
                                         const std::string& value) const {
        std::vector<nlohmann::json> out;
        for (const auto& e : driver.events(ev)) {
            if (e.value(key, std::string()) == value) {
                out.push_back(e);
            }
        }
        return out;
    }
    int count(const std::string& ev, const std::string& key, const std::string& value) const {
        return static_cast<int>(matching(ev, key, value).size());
    }
    // Frame of the last such event; 0 when there is none.
    std::uint64_t last_frame(const std::string& ev, const std::string& key,
                             const std::string& value) const {
        const auto all = matching(ev, key, value);
        return all.empty() ? 0 : all.back()["frame"].get<std::uint64_t>();
    }
    std::uint64_t message_frame(const std::string& name) const {
        return last_frame("message", "name", name);
    }
    // Runs until `done`; returns the frame in which it first held.
    std::uint64_t when(const std::function<bool()>& done, double max_seconds) {
        EXPECT_TRUE(driver.run_until(done, max_seconds)) << "never happened";
        return frame();
    }
    // Taps a live control and returns the frame its message went out.
    std::uint64_t tap(const std::string& control, const std::string& message) {
        EXPECT_TRUE(live(control)) << control;
        const int before = count("message", "name", message);
        driver.tap(control);
        driver.run_until([&] { return count("message", "name", message) > before; }, 1);
        EXPECT_GT(count("message", "name", message), before) << control << " sent no " << message;
        return message_frame(message);
    }

    // Steps of the scene, each from where the one before left it.
    void choose(int c) {
        when([&] { return live(numbered("color", c)); }, 3);
        tap(numbered("color", c), "ColorSelectButton");
    }
    // Opens the first valve; returns once the bottle waits, draggable, for machine 1.
    std::uint64_t open_first_valve() {
        when([&] { return live("Gol1"); }, 3);
        const std::uint64_t at = tap("Gol1", "GolButton");
        when([&] { return GameManager::Instance().BottleDrag == 1; }, 5);
        driver.frames(1); // the drag takes its resting place as it starts
        return at;
    }
    // Moves the held pointer along straight legs through `points`; returns the frame a zone took
    // the chosen bottle on the way, or 0 if none did.
    std::uint64_t move_along(Vec2 from, const std::vector<Vec2>& points) {
        GameObject& b = bottle(GameManager::Instance().ColorSelect);
        constexpr int kSteps = 20;
        for (const Vec2 to : points) {
            for (int step = 1; step <= kSteps; ++step) {
                const float f = static_cast<float>(step) / kSteps;
                driver.move_to({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
                if (!b.get<DragScene3>()) {
                    return frame();
                }
            }
            from = to;
        }
        return 0;
    }
    // Carries the chosen bottle from where it stands through `points` and lets go; returns the
    // frame a zone took it, or 0 if none did (then it is let go over the last point).
    std::uint64_t carry(const std::vector<Vec2>& points) {
        const Vec2 from = xy(bottle(GameManager::Instance().ColorSelect).position());
        driver.press_at(from);
        const std::uint64_t taken = move_along(from, points);
        driver.release();
        return taken;
    }
    // Pours into the machine whose turn it is; returns the frame it was taken.
    std::uint64_t pour(Vec2 machine) {
        const std::uint64_t taken = carry({machine});
        EXPECT_NE(taken, 0u) << "the machine did not take the bottle";
        return taken;
    }
    // Pours into both machines; returns once "Gol2" is live.
    void pour_both() {
        pour(kMachine1);
        when([&] { return GameManager::Instance().BottleDrag == 2; }, 12);
        driver.frames(1);
        pour(kMachine2);
        when([&] { return live("Gol2"); }, 12);
    }

    Driver driver{{.assets = GLOOP_BUILD_ASSETS}};
    std::uint64_t start_frame = 0;
};

TEST_F(Scene3Test, StartsWithThePopUpGrowingAndNothingLive) {
    EXPECT_EQ(GameManager::Instance().BottleDrag, 0);
    EXPECT_FALSE(driver.backend().fullscreen());
    EXPECT_EQ(driver.backend().orientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(count("particles", "object", "EndP1"), 1);
    for (const char* c :
         {"color1", "color6", "Gol1", "Gol2", "Gol3", "LiverUp1", "LiverUp2", "Next"}) {
        EXPECT_FALSE(live(c)) << c;
    }
    for (int c = 1; c <= 6; ++c) {
        EXPECT_FALSE(bottle(c).get<BoxCollider>()->enabled()) << c;
    }
    for (const char* z : {"MachineCollider1", "MachineCollider2"}) {
        EXPECT_FALSE(object(z).active_self()) << z;
    }
    // 0.5 s still, then 1 s of growth; the colour buttons go live as it ends.
    const std::uint64_t open = when([&] { return live("color1"); }, 3);
    EXPECT_EQ(open - start_frame, 90u);
    EXPECT_EQ(object("PopUp").local_scale(), (Vec3{1, 1, 1}));
    for (int c = 1; c <= 6; ++c) {
        EXPECT_TRUE(live(numbered("color", c))) << c;
    }
}

TEST_F(Scene3Test, OnlyTheFirstColourTapCounts) {
    when([&] { return live("color2"); }, 3);
    const std::uint64_t chosen = tap("color2", "ColorSelectButton");
    for (int c = 1; c <= 6; ++c) {
        EXPECT_FALSE(live(numbered("color", c))) << c;
    }
    driver.tap("color5");
    driver.advance(0.3);
    EXPECT_EQ(count("message", "name", "ColorSelectButton"), 1);
    EXPECT_EQ(GameManager::Instance().ColorSelect, 2);
    EXPECT_TRUE(driver.logged(" Color Selected for Slime is = 2"));

    // The pop-up shrinks 1 s after 0.5 s and goes; then the sparkle and the first valve.
    const std::uint64_t valve = when([&] { return live("Gol1"); }, 3);
    EXPECT_EQ(valve - chosen, 90u);
    EXPECT_FALSE(object("PopUp").active_self());
    EXPECT_EQ(last_frame("sound", "object", "TaskSound5"), valve);
    EXPECT_EQ(last_frame("particles", "object", "ShineP1"), valve);
    EXPECT_FLOAT_EQ(alpha("Arrow1"), 1.0f);
}

// Colour c uses "Bottle{c}", "ColorP{c}", "TaskSound{c}" and "SlimeColor/SlimeColor{c}"; the
// other five bottles stay where the scene put them, out of play.
class Scene3Colours : public Scene3Test, public ::testing::WithParamInterface<int> {};

TEST_P(Scene3Colours, TheChosenColourRunsThroughBothMachines) {
    const int c = GetParam();
    std::map<int, Vec3> shelf;
    for (int k = 1; k <= 6; ++k) {
        shelf[k] = bottle(k).position();
    }
    choose(c);
    const std::string picture = numbered("SlimeColor/SlimeColor", c);
    EXPECT_TRUE(driver.engine().catalog().pictures.contains(picture)) << picture;
    for (const char* slime : {"Slime1", "Slime2"}) {
        EXPECT_EQ(object(slime).get<Sprite>()->picture.name, picture) << slime;
    }
    open_first_valve();
    EXPECT_EQ(bottle(c).position(), kBottleWait);
    pour_both();
    EXPECT_FLOAT_EQ(bottle(c).position().x, 10.0f);

    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(count("particles", "object", numbered("ColorP", k)), k == c ? 2 : 0) << k;
        if (k == c) {
            continue;
        }
        EXPECT_EQ(bottle(k).position(), shelf[k]) << k;
        EXPECT_FALSE(bottle(k).get<BoxCollider>()->enabled()) << k;
        EXPECT_EQ(bottle(k).get<DragScene3>(), nullptr) << k;
    }
    // The colour's own sound plays with the confetti once the second pour has straightened.
    ASSERT_EQ(count("particles", "object", "EndP1"), 2); // at the start, and now
    const std::uint64_t confetti = last_frame("particles", "object", "EndP1");
    EXPECT_EQ(count("log", "text", " Collide with Machine Bottle is =" + numbered("Bottle", c)), 2);
    bool colour_sound = false;
    for (const auto& e : matching("sound", "object", numbered("TaskSound", c))) {
        colour_sound |= e["frame"].get<std::uint64_t>() == confetti;
    }
    EXPECT_TRUE(colour_sound) << "TaskSound" << c << " did not play with the confetti";
}

INSTANTIATE_TEST_SUITE_P(EachColour, Scene3Colours, ::testing::Range(1, 7),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return "Colour" + std::to_string(p.param);
                         });

TEST_F(Scene3Test, TheFirstValveBringsTheBottleAfterThreeSeconds) {
    choose(4);
    when([&] { return live("Gol1"); }, 3);
    const std::uint64_t opened = tap("Gol1", "GolButton");
    EXPECT_FALSE(live("Gol1"));
    EXPECT_FLOAT_EQ(alpha("Arrow1"), 0.0f);
    driver.tap("Gol1"); // the wheel took its one tap
    EXPECT_EQ(count("message", "name", "GolButton"), 1);

    const Vec3 shelf = bottle(4).position();
    driver.frames(static_cast<int>(opened + 3 * kHz - 1 - frame()));
    EXPECT_EQ(bottle(4).position(), shelf) << "the bottle waits 3 s";
    const std::uint64_t arrived = when([&] { return GameManager::Instance().BottleDrag == 1; }, 2);
    EXPECT_EQ(arrived - opened, 4u * kHz);
    EXPECT_EQ(last_frame("log", "text", "Bottle Drag 1"), arrived);
    EXPECT_EQ(bottle(4).position(), kBottleWait);
    EXPECT_NE(bottle(4).get<DragScene3>(), nullptr);
    EXPECT_TRUE(bottle(4).get<BoxCollider>()->enabled());
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 1.0f);
    EXPECT_EQ(last_frame("sound", "object", "TaskSound7"), arrived);
    EXPECT_EQ(last_frame("particles", "object", "Star2"), arrived);
    EXPECT_TRUE(object("MachineCollider1").active_self());
    EXPECT_FALSE(object("MachineCollider2").active_self());
}

// A drop anywhere but on the machine whose turn it is puts the bottle back; while it is held the
// hint moves from the bottle to that machine.
struct FailedDrop {
    const char* name;
    int pass;               // 1: the first drag, 2: the second
    std::vector<Vec2> path; // where the finger goes after lifting the bottle, and lets go
    const char* hint;       // the machine hint shown while held
    const char* untouched;  // the other machine's hint, never shown
    // The sorting order it rests at: the first machine leaves the bottle lifted (100), and the
    // second drag takes that as its resting order.
    int rest_order;
    friend void PrintTo(const FailedDrop& d, std::ostream* os) { *os << d.name; }
};

class Scene3FailedDrops : public Scene3Test, public ::testing::WithParamInterface<FailedDrop> {};

TEST_P(Scene3FailedDrops, TheBottleGoesBackAndTheHintsSwapBack) {
    const FailedDrop& d = GetParam();
    choose(3);
    open_first_valve();
    if (d.pass == 2) {
        pour(kMachine1);
        when([&] { return GameManager::Instance().BottleDrag == 2; }, 12);
        driver.frames(1);
        EXPECT_FALSE(object("MachineCollider1").active_self());
        EXPECT_TRUE(object("MachineCollider2").active_self());
    }
    GameObject& b = bottle(3);
    const int clicks = count("sound", "object", "ClickSound");
    constexpr Vec2 kLifted{-4, -3.5f};
    driver.press_at(xy(b.position()));
    driver.move_to(kLifted);
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 0.0f);
    EXPECT_FLOAT_EQ(alpha(d.hint), 1.0f);
    EXPECT_FLOAT_EQ(alpha(d.untouched), 0.0f);
    EXPECT_EQ(b.get<Sprite>()->order, 100);
    EXPECT_EQ(count("sound", "object", "ClickSound"), clicks + 1);
    EXPECT_EQ(move_along(kLifted, d.path), 0u);
    driver.release();
    EXPECT_EQ(b.position(), kBottleWait);
    EXPECT_EQ(b.get<Sprite>()->order, d.rest_order);
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 1.0f);
    EXPECT_FLOAT_EQ(alpha(d.hint), 0.0f);
    EXPECT_FLOAT_EQ(alpha(d.untouched), 0.0f);
    EXPECT_NE(b.get<DragScene3>(), nullptr);
    EXPECT_TRUE(b.get<BoxCollider>()->enabled());
    driver.advance(3);
    EXPECT_EQ(count("message", "name", "ColorAddition1"), d.pass - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Drops, Scene3FailedDrops,
    ::testing::Values(FailedDrop{"FloorFirst", 1, {kFloor}, "Arrow3", "Arrow4", 30},
                      // along the floor, clear of machine 1, then up onto machine 2
                      FailedDrop{
                          "Machine2First", 1, {{4.3f, -4.2f}, kMachine2}, "Arrow3", "Arrow4", 30},
                      FailedDrop{"Machine1Second", 2, {kMachine1}, "Arrow4", "Arrow3", 100}),
    [](const ::testing::TestParamInfo<FailedDrop>& p) { return std::string(p.param.name); });

TEST_F(Scene3Test, TheMachineTipsTheBottleAndThePourStraightensItAfterwards) {
    choose(5);
    open_first_valve();
    GameObject& b = bottle(5);
    const std::uint64_t taken = pour({-1.6f, 0.4f}); // over the window, away from the funnel
    EXPECT_EQ(last_frame("log", "text", " Collide with Machine Bottle is =Bottle5"), taken);
    EXPECT_FALSE(b.get<BoxCollider>()->enabled());
    EXPECT_EQ(b.get<DragScene3>(), nullptr);
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 0.0f);
    EXPECT_FLOAT_EQ(alpha("Arrow3"), 0.0f);
    EXPECT_EQ(b.get<Sprite>()->order, 100);
    EXPECT_EQ(count("message", "name", "SoundPlay"), 1);
    EXPECT_EQ(count("message", "name", "ParticlePlay"), 1);

    // 0.2 s, a 1 s move 1.25 to the right, a 1 s tip to 90 degrees, then the pour.
    const std::uint64_t poured = when([&] { return message_frame("ColorAddition1") != 0; }, 3);
    EXPECT_EQ(poured - taken, 132u);
    EXPECT_NEAR(b.position().x, kZone1.x + 1.25f, 1e-4f);
    EXPECT_NEAR(b.position().y, kZone1.y, 1e-4f);
    EXPECT_NEAR(b.euler().z, 90.0f, 1e-2f);
    EXPECT_EQ(last_frame("sound", "object", "WaterSound1"), poured);
    EXPECT_EQ(last_frame("particles", "object", "ColorP5"), poured);

    // Straightening waits 1.5 s for the stream, then takes 1 s.
    driver.frames(static_cast<int>(poured + 90 - frame()));
    EXPECT_NEAR(b.euler().z, 90.0f, 1e-2f);
    driver.frames(1);
    EXPECT_LT(b.euler().z, 90.0f - 1e-2f);
    driver.frames(static_cast<int>(poured + 150 - frame()));
    EXPECT_NEAR(b.euler().z, 0.0f, 1e-2f);
    const Vec3 tipped_at = b.position();

    // Back to the waiting place after 3 s more, for machine 2 this time.
    driver.frames(3 * kHz - 1);
    EXPECT_EQ(b.position(), tipped_at) << "the bottle waits 3 s before it comes back";
    const std::uint64_t back = when([&] { return GameManager::Instance().BottleDrag == 2; }, 2);
    EXPECT_EQ(back - poured, 150u + 4u * kHz);
    EXPECT_EQ(b.position(), kBottleWait);
    EXPECT_EQ(last_frame("log", "text", "Bottle Drag 2"), back);
    EXPECT_FALSE(object("MachineCollider1").active_self());
    EXPECT_TRUE(object("MachineCollider2").active_self());
    EXPECT_NE(b.get<DragScene3>(), nullptr);
    EXPECT_TRUE(b.get<BoxCollider>()->enabled());
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 1.0f);
}

TEST_F(Scene3Test, TheSecondPourSendsTheBottleAwayAndOpensTheSecondValve) {
    choose(1);
    open_first_valve();
    pour(kMachine1);
    when([&] { return GameManager::Instance().BottleDrag == 2; }, 12);
    driver.frames(1);
    GameObject& b = bottle(1);
    const std::uint64_t taken = pour(kMachine2);
    EXPECT_FLOAT_EQ(alpha("Arrow4"), 0.0f);
    const std::uint64_t poured =
        when([&] { return count("message", "name", "ColorAddition1") == 2; }, 3);
    EXPECT_EQ(poured - taken, 132u);
    EXPECT_NEAR(b.position().x, kZone2.x + 1.25f, 1e-4f);
    EXPECT_NEAR(b.euler().z, 90.0f, 1e-2f);

    // Straightened 2.5 s after the pour: the colour's sound and the confetti; then 1 s to x 10.
    const std::uint64_t straight =
        when([&] { return count("particles", "object", "EndP1") == 2; }, 3);
    EXPECT_EQ(straight - poured, 150u);
    EXPECT_EQ(last_frame("sound", "object", "TaskSound1"), straight);
    const std::uint64_t valve = when([&] { return live("Gol2"); }, 2);
    EXPECT_EQ(valve - straight, 60u);
    EXPECT_FLOAT_EQ(b.position().x, 10.0f);
    EXPECT_FLOAT_EQ(alpha("Arrow5"), 1.0f);
    EXPECT_EQ(message_frame("SoundPlay"), valve);
    EXPECT_EQ(message_frame("ParticlePlay"), valve);
    EXPECT_EQ(GameManager::Instance().BottleDrag, 2);
    EXPECT_FALSE(live("LiverUp1"));
}

// The zone's gates: only the chosen colour's bottle is taken, held or not.
TEST_F(Scene3Test, TheActiveMachineTakesOnlyTheChosenBottle) {
    choose(6);
    open_first_valve();
    GameObject& other = bottle(2);
    other.get<BoxCollider>()->set_enabled(true);
    other.set_position(kZone1);
    driver.frames(3);
    EXPECT_TRUE(other.get<BoxCollider>()->enabled());
    EXPECT_EQ(other.position(), kZone1);
    EXPECT_EQ(count("log", "text", " Collide with Machine Bottle is =Bottle2"), 0);

    // The chosen one is taken even when it is only put there, not carried.
    GameObject& chosen = bottle(6);
    chosen.set_position({kZone1.x, kZone1.y, 0});
    driver.frames(1);
    EXPECT_TRUE(driver.logged(" Collide with Machine Bottle is =Bottle6"));
    EXPECT_EQ(chosen.get<DragScene3>(), nullptr);
}

TEST_F(Scene3Test, AZoneOnAnObjectOfAnotherNameIsInert) {
    choose(1);
    open_first_valve();
    object("MachineCollider1").set_name("SomeOtherZone");
    EXPECT_EQ(carry({kMachine1}), 0u);
    EXPECT_EQ(count("log", "text", " Collide with Machine Bottle is =Bottle1"), 0);
    EXPECT_EQ(bottle(1).position(), kBottleWait);
}

// Each lever runs its machine: down lever, gauges, fan and wheel, lamp, and the slime grows in
// 1 s; then the next control. Only machine 1 starts the machine sound.
struct Lever {
    int machine;
    const char* hint;
    const char* next_control;
    const char* next_hint;
};

TEST_F(Scene3Test, TheLeversRunTheMachinesInTurn) {
    choose(2);
    open_first_valve();
    pour_both();
    const std::uint64_t valve = tap("Gol2", "GolButton");
    EXPECT_FALSE(live("Gol2"));
    EXPECT_FLOAT_EQ(alpha("Arrow5"), 0.0f);
    EXPECT_TRUE(live("LiverUp1"));
    EXPECT_EQ(last_frame("control", "object", "LiverUp1"), valve);
    EXPECT_FLOAT_EQ(alpha("Arrow6"), 1.0f);

    for (const Lever& l :
         {Lever{1, "Arrow6", "LiverUp2", "Arrow7"}, Lever{2, "Arrow7", "Gol3", "Arrow8"}}) {
        SCOPED_TRACE(l.machine);
        const int m = l.machine;
        const int other = 3 - m;
        const std::uint64_t pulled = tap(numbered("LiverUp", m), "LiverUpButton");
        EXPECT_FALSE(live(numbered("LiverUp", m)));
        EXPECT_FLOAT_EQ(alpha(l.hint), 0.0f);
        EXPECT_FLOAT_EQ(alpha(numbered("LiverUp", m)), 0.0f);
        EXPECT_FLOAT_EQ(alpha(numbered("LiverDown", m)), 1.0f);
        EXPECT_FLOAT_EQ(alpha(numbered("light", m)), 1.0f);
        for (const char* gauge : {"RedBar", "GreenBar"}) {
            EXPECT_TRUE(object(numbered(gauge, m)).get<Animation>()->enabled()) << gauge;
        }
        for (const char* spinner : {"fan", "Round"}) {
            EXPECT_NE(object(numbered(spinner, m)).get<LoopRotateFast>(), nullptr) << spinner;
        }
        if (m == 1) {
            EXPECT_FALSE(object(numbered("RedBar", other)).get<Animation>()->enabled());
            EXPECT_EQ(object(numbered("fan", other)).get<LoopRotateFast>(), nullptr);
            EXPECT_FLOAT_EQ(alpha(numbered("light", other)), 0.0f);
        }
        driver.tap(numbered("LiverUp", m)); // the lever took its one pull
        const std::uint64_t next = when([&] { return live(l.next_control); }, 2);
        EXPECT_EQ(next - pulled, 60u);
        EXPECT_EQ(object(numbered("Slime", m)).local_scale(), (Vec3{1, 1, 1}));
        EXPECT_FLOAT_EQ(alpha(l.next_hint), 1.0f);
        EXPECT_EQ(message_frame("SoundPlay"), next);
        EXPECT_EQ(count("message", "name", "LiverUpButton"), m);
        EXPECT_EQ(count("sound", "object", "MachineSound"), 1);
    }
}

TEST_F(Scene3Test, TheThirdValveDrainsTheSlimesAndTheNextButtonLoadsScene4) {
    choose(3);
    open_first_valve();
    pour_both();
    tap("Gol2", "GolButton");
    tap("LiverUp1", "LiverUpButton");
    when([&] { return live("LiverUp2"); }, 2);
    tap("LiverUp2", "LiverUpButton");
    when([&] { return live("Gol3"); }, 2);

    const std::uint64_t opened = tap("Gol3", "GolButton");
    EXPECT_FLOAT_EQ(alpha("Arrow8"), 0.0f);
    driver.frames(static_cast<int>(opened + kHz - frame()));
    EXPECT_EQ(object("Slime1").local_scale(), (Vec3{0, 0, 0}));
    EXPECT_GT(object("Slime2").local_scale().x, 0.99f);
    driver.frames(kHz);
    EXPECT_EQ(object("Slime2").local_scale(), (Vec3{0, 0, 0}));

    // Form A: sound, stars and banner at once; the button lands at (5.25, -3) 3 s later.
    const std::uint64_t ending = opened + 2 * kHz;
    EXPECT_EQ(last_frame("sound", "object", "TaskSound9"), ending);
    EXPECT_EQ(last_frame("particles", "object", "StarPP1"), ending);
    EXPECT_TRUE(object("GreatText").get<Animation>()->enabled());
    EXPECT_FALSE(live("Next"));
    const std::uint64_t landed = when([&] { return live("Next"); }, 4);
    EXPECT_EQ(landed - ending, 3u * kHz);
    EXPECT_NEAR(object("Next").position().x, 5.25f, 1e-4f);
    EXPECT_NEAR(object("Next").position().y, -3.0f, 1e-4f);
    tap("Next", "NextButton");
    driver.frames(1);
    // (Requested by name; until scene 4 is built the request is reported as an error.)
    const auto requests = driver.events("load");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().value("scene", std::string()), "scene4");
    EXPECT_EQ(GameManager::Instance().ColorSelect, 3) << "the colour outlives the scene";
}

// The command line: autoplay picks the colour from the run's seed and plays the scene through to
// the Next tap, which asks for "scene4".
TEST(Scene3Autoplay, PlaysThroughWithTheColourOfTheSeed) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("gloop-scene3-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto play = [&](int seed) {
        const fs::path trace = dir / ("trace" + std::to_string(seed) + ".jsonl");
        const std::vector<std::string> args = {"--headless",    "--scene",
                                               "scene3",        "--autoplay",
                                               "--until-scene", "scene4",
                                               "--seconds",     "120",
                                               "--seed",        std::to_string(seed),
                                               "--assets",      GLOOP_BUILD_ASSETS,
                                               "--prefs",       (dir / "prefs.json").string(),
                                               "--trace",       trace.string()};
        EXPECT_EQ(run_app(args), 0);
        std::ifstream in(trace);
        std::string line, colour, last_load;
        int poured = 0;
        while (std::getline(in, line)) {
            const auto e = nlohmann::json::parse(line);
            const std::string text = e.value("text", std::string());
            if (e["ev"] == "load") {
                last_load = e.value("scene", std::string());
            } else if (e["ev"] == "log" && text.starts_with(" Color Selected for Slime is = ")) {
                colour = text.substr(text.size() - 1);
            } else if (e["ev"] == "message" && e.value("name", std::string()) == "ColorAddition1") {
                ++poured;
            }
        }
        EXPECT_EQ(last_load, "scene4") << "seed " << seed;
        EXPECT_EQ(poured, 2) << "seed " << seed;
        return colour;
    };
    std::vector<std::string> colours;
    for (int seed = 1; seed <= 3; ++seed) {
        colours.push_back(play(seed));
    }
    EXPECT_EQ(play(2), colours[1]) << "the same seed picks the same colour";
    EXPECT_TRUE(colours[0] != colours[1] || colours[1] != colours[2])
        << "three seeds all picked colour " << colours[0];
    fs::remove_all(dir);
}

} // namespace
} // namespace gloop
