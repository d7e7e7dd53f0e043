// Scene 3 as it ships: the real "scene3" asset driven headless through the pointer, step by step.
// Each colour picks its own bottle, stream, sound and slime picture; the bottle goes to machine 1,
// then to machine 2, and only the machine whose turn it is takes it; the levers run the machines;
// the third valve drains the slimes and brings in the Next button. Timings are held to the frame
// (a duration started in a frame is due exactly that many 60 Hz frames later).
#include "app/app.hpp"
#include "effects/loop_rotate_fast.hpp"
#include "input/drag_scene3.hpp"
#include "platform/media/animation.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "scene_fixture.hpp"
#include "scenes/scene3.hpp"
#include "shell/game_manager.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace gloop {
namespace {

// Timings hold to the frame: within this of the exact time.
constexpr double kExact = 1e-6;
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

class Scene3Test : public SceneTest {
protected:
    void SetUp() override {
        // The session state outlives scenes: a stale count from an earlier play must not matter.
        GameManager::Instance(driver.engine()).BottleDrag = 7;
        load("scene3");
        ASSERT_NE(driver.component<scene3>("scene3"), nullptr);
    }

    GameObject& bottle(int c) { return object(numbered("Bottle", c)); }
    // Game time of the last message of that name sent without an argument; -1 when none.
    using SceneTest::message_time;
    double message_time(const std::string& name) const { return message_time(name, -1); }
    int messages(const std::string& name) const { return count("message", "name", name); }
    // Runs until the game time `t` (a frame boundary at 60 Hz) has been reached.
    void run_to(double t) { driver.advance(t - driver.time()); }

    // Steps of the scene, each from where the one before left it.
    double choose(int c) {
        when([&] { return live(numbered("color", c)); }, 3);
        return tap(numbered("color", c), "ColorSelectButton", c);
    }
    // Opens the first valve; returns once the bottle waits, draggable, for machine 1.
    double open_first_valve() {
        when([&] { return live("Gol1"); }, 3);
        const double at = tap("Gol1", "GolButton", 1);
        when([&] { return GameManager::Instance(driver.engine()).BottleDrag == 1; }, 5);
        driver.frames(1); // the drag takes its resting place as it starts
        return at;
    }
    // Moves the held pointer along straight legs through `points`; returns the game time a zone
    // took the chosen bottle on the way, or -1 if none did.
    double move_along(Vec2 from, const std::vector<Vec2>& points) {
        GameObject& b = bottle(GameManager::Instance(driver.engine()).ColorSelect);
        constexpr int kSteps = 20;
        for (const Vec2 to : points) {
            for (int step = 1; step <= kSteps; ++step) {
                const float f = static_cast<float>(step) / kSteps;
                driver.move_to({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
                if (!b.get<DragScene3>()) {
                    return driver.time();
                }
            }
            from = to;
        }
        return -1;
    }
    // Carries the chosen bottle from where it stands through `points` and lets go; returns the
    // game time a zone took it, or -1 if none did (then it is let go over the last point).
    double carry(const std::vector<Vec2>& points) {
        const Vec2 from = xy(bottle(GameManager::Instance(driver.engine()).ColorSelect).position());
        driver.press_at(from);
        const double taken = move_along(from, points);
        driver.release();
        return taken;
    }
    // Pours into the machine whose turn it is; returns the game time it was taken.
    double pour(Vec2 machine) {
        const double taken = carry({machine});
        EXPECT_GT(taken, 0) << "the machine did not take the bottle";
        return taken;
    }
    // Pours into machine 1 and waits until the bottle is back for machine 2.
    void pour_first() {
        pour(kMachine1);
        when([&] { return GameManager::Instance(driver.engine()).BottleDrag == 2; }, 12);
        driver.frames(1);
    }
    // Pours into both machines; returns once "Gol2" is live.
    void pour_both() {
        pour_first();
        pour(kMachine2);
        when([&] { return live("Gol2"); }, 12);
    }
};

TEST_F(Scene3Test, StartsWithThePopUpGrowingAndNothingLive) {
    EXPECT_EQ(GameManager::Instance(driver.engine()).BottleDrag, 0);
    EXPECT_FALSE(driver.backend().fullscreen());
    EXPECT_EQ(driver.backend().orientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_NEAR(last_time("particles", "object", "EndP1"), started, kExact);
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
    const double open = when([&] { return live("color1"); }, 3);
    EXPECT_NEAR(open - started, 1.5, kExact);
    EXPECT_EQ(object("PopUp").local_scale(), (Vec3{1, 1, 1}));
    for (int c = 1; c <= 6; ++c) {
        EXPECT_TRUE(live(numbered("color", c))) << c;
    }
}

TEST_F(Scene3Test, OnlyTheFirstColourTapCounts) {
    const double chosen = choose(2);
    for (int c = 1; c <= 6; ++c) {
        EXPECT_FALSE(live(numbered("color", c))) << c;
    }
    driver.tap("color5");
    driver.advance(0.3);
    EXPECT_EQ(messages("ColorSelectButton"), 1);
    EXPECT_EQ(GameManager::Instance(driver.engine()).ColorSelect, 2);
    EXPECT_TRUE(driver.logged(" Color Selected for Slime is = 2"));

    // The pop-up shrinks 1 s after 0.5 s and goes; then the sparkle and the first valve.
    const double valve = when([&] { return live("Gol1"); }, 3);
    EXPECT_NEAR(valve - chosen, 1.5, kExact);
    EXPECT_FALSE(object("PopUp").active_self());
    EXPECT_NEAR(last_time("sound", "object", "TaskSound5"), valve, kExact);
    EXPECT_NEAR(last_time("particles", "object", "ShineP1"), valve, kExact);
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
    EXPECT_EQ(count("log", "text", " Collide with Machine Bottle is =" + numbered("Bottle", c)), 2);
    // The colour's own sound plays with the confetti once the second pour has straightened.
    ASSERT_EQ(count("particles", "object", "EndP1"), 2); // at the start, and now
    const double confetti = last_time("particles", "object", "EndP1");
    bool colour_sound = false;
    for (const auto& e : driver.events("sound")) {
        colour_sound |= e.value("object", std::string()) == numbered("TaskSound", c) &&
                        std::abs(e["t"].get<double>() - confetti) < kExact;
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
    const double opened = tap("Gol1", "GolButton", 1);
    EXPECT_FALSE(live("Gol1"));
    EXPECT_FLOAT_EQ(alpha("Arrow1"), 0.0f);
    driver.tap("Gol1"); // the wheel took its one tap
    EXPECT_EQ(messages("GolButton"), 1);

    const Vec3 shelf = bottle(4).position();
    run_to(opened + 3 - kFrame);
    EXPECT_EQ(bottle(4).position(), shelf) << "the bottle waits 3 s";
    const double arrived =
        when([&] { return GameManager::Instance(driver.engine()).BottleDrag == 1; }, 2);
    EXPECT_NEAR(arrived - opened, 4.0, kExact);
    EXPECT_NEAR(last_time("log", "text", "Bottle Drag 1"), arrived, kExact);
    EXPECT_EQ(bottle(4).position(), kBottleWait);
    EXPECT_NE(bottle(4).get<DragScene3>(), nullptr);
    EXPECT_TRUE(bottle(4).get<BoxCollider>()->enabled());
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 1.0f);
    EXPECT_NEAR(last_time("sound", "object", "TaskSound7"), arrived, kExact);
    EXPECT_NEAR(last_time("particles", "object", "Star2"), arrived, kExact);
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
        pour_first();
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
    EXPECT_LT(move_along(kLifted, d.path), 0);
    driver.release();
    EXPECT_EQ(b.position(), kBottleWait);
    EXPECT_EQ(b.get<Sprite>()->order, d.rest_order);
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 1.0f);
    EXPECT_FLOAT_EQ(alpha(d.hint), 0.0f);
    EXPECT_FLOAT_EQ(alpha(d.untouched), 0.0f);
    EXPECT_NE(b.get<DragScene3>(), nullptr);
    EXPECT_TRUE(b.get<BoxCollider>()->enabled());
    driver.advance(3);
    EXPECT_EQ(messages("ColorAddition1"), d.pass - 1);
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
    const double taken = pour({-1.6f, 0.4f}); // over the window, away from the funnel
    EXPECT_NEAR(last_time("log", "text", " Collide with Machine Bottle is =Bottle5"), taken,
                kExact);
    EXPECT_EQ(b.tag(), "Bottle");
    EXPECT_FALSE(b.get<BoxCollider>()->enabled());
    EXPECT_EQ(b.get<DragScene3>(), nullptr);
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 0.0f);
    EXPECT_FLOAT_EQ(alpha("Arrow3"), 0.0f);
    EXPECT_EQ(b.get<Sprite>()->order, 100);
    EXPECT_EQ(messages("SoundPlay"), 1);
    EXPECT_EQ(messages("ParticlePlay"), 1);

    // 0.2 s, a 1 s move 1.25 to the right, a 1 s tip to 90 degrees, then the pour.
    const double poured = when([&] { return messages("ColorAddition1") == 1; }, 3);
    EXPECT_NEAR(poured - taken, 2.2, kExact);
    EXPECT_NEAR(b.position().x, kZone1.x + 1.25f, 1e-4f);
    EXPECT_NEAR(b.position().y, kZone1.y, 1e-4f);
    EXPECT_NEAR(b.euler().z, 90.0f, 1e-2f);
    EXPECT_NEAR(last_time("sound", "object", "WaterSound1"), poured, kExact);
    EXPECT_NEAR(last_time("particles", "object", "ColorP5"), poured, kExact);

    // Straightening waits 1.5 s for the stream, then takes 1 s.
    run_to(poured + 1.5);
    EXPECT_NEAR(b.euler().z, 90.0f, 1e-2f);
    driver.frames(1);
    EXPECT_LT(b.euler().z, 90.0f - 1e-2f);
    run_to(poured + 2.5);
    EXPECT_NEAR(b.euler().z, 0.0f, 1e-2f);
    const Vec3 straightened = b.position();

    // Back to the waiting place after 3 s more, for machine 2 this time.
    run_to(poured + 2.5 + 3);
    EXPECT_EQ(b.position(), straightened) << "the bottle waits 3 s before it comes back";
    const double back =
        when([&] { return GameManager::Instance(driver.engine()).BottleDrag == 2; }, 2);
    EXPECT_NEAR(back - poured, 2.5 + 4, kExact);
    EXPECT_EQ(b.position(), kBottleWait);
    EXPECT_NEAR(last_time("log", "text", "Bottle Drag 2"), back, kExact);
    EXPECT_FALSE(object("MachineCollider1").active_self());
    EXPECT_TRUE(object("MachineCollider2").active_self());
    EXPECT_NE(b.get<DragScene3>(), nullptr);
    EXPECT_TRUE(b.get<BoxCollider>()->enabled());
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 1.0f);
}

TEST_F(Scene3Test, TheSecondPourSendsTheBottleAwayAndOpensTheSecondValve) {
    choose(1);
    open_first_valve();
    pour_first();
    GameObject& b = bottle(1);
    const double taken = pour(kMachine2);
    EXPECT_FLOAT_EQ(alpha("Arrow4"), 0.0f);
    const double poured = when([&] { return messages("ColorAddition1") == 2; }, 3);
    EXPECT_NEAR(poured - taken, 2.2, kExact);
    EXPECT_NEAR(b.position().x, kZone2.x + 1.25f, 1e-4f);
    EXPECT_NEAR(b.euler().z, 90.0f, 1e-2f);

    // Straightened 2.5 s after the pour: the colour's sound and the confetti; then 1 s to x 10.
    const double straight = when([&] { return count("particles", "object", "EndP1") == 2; }, 3);
    EXPECT_NEAR(straight - poured, 2.5, kExact);
    EXPECT_NEAR(last_time("sound", "object", "TaskSound1"), straight, kExact);
    const double valve = when([&] { return live("Gol2"); }, 2);
    EXPECT_NEAR(valve - straight, 1.0, kExact);
    EXPECT_FLOAT_EQ(b.position().x, 10.0f);
    EXPECT_FLOAT_EQ(alpha("Arrow5"), 1.0f);
    EXPECT_NEAR(message_time("SoundPlay"), valve, kExact);
    EXPECT_NEAR(message_time("ParticlePlay"), valve, kExact);
    EXPECT_EQ(GameManager::Instance(driver.engine()).BottleDrag, 2);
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

// The drag's rules follow the bottle's name, asked at every press: on another bottle it is the
// plain frame (no hints, no click, no return).
TEST_F(Scene3Test, TheDragOnAnotherBottleIsThePlainFrame) {
    choose(1);
    open_first_valve();
    GameObject& other = bottle(5);
    other.add<DragScene3>();
    other.get<BoxCollider>()->set_enabled(true);
    driver.frames(1);
    const int clicks = count("sound", "object", "ClickSound");
    constexpr Vec2 kLetGo{-4.5f, -0.5f};
    driver.press_at(xy(other.position()));
    driver.move_to({-4.4f, 1.0f});
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 1.0f);
    EXPECT_FLOAT_EQ(alpha("Arrow3"), 0.0f);
    EXPECT_EQ(other.get<Sprite>()->order, 30);
    driver.move_to(kLetGo);
    driver.release();
    EXPECT_NEAR(other.position().x, kLetGo.x, 1e-3f);
    EXPECT_NEAR(other.position().y, kLetGo.y, 1e-3f);
    EXPECT_EQ(count("sound", "object", "ClickSound"), clicks);
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 1.0f);
}

TEST_F(Scene3Test, AZoneOnAnObjectOfAnotherNameIsInert) {
    choose(1);
    open_first_valve();
    object("MachineCollider1").set_name("SomeOtherZone");
    EXPECT_LT(carry({kMachine1}), 0);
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
    tap("Gol2", "GolButton", 2);
    EXPECT_FALSE(live("Gol2"));
    EXPECT_FLOAT_EQ(alpha("Arrow5"), 0.0f);
    EXPECT_TRUE(live("LiverUp1")) << "lever 1 is live as soon as the valve is opened";
    EXPECT_NEAR(last_time("control", "object", "LiverUp1"), message_time("GolButton", 2), kExact);
    EXPECT_FLOAT_EQ(alpha("Arrow6"), 1.0f);

    for (const Lever& l :
         {Lever{1, "Arrow6", "LiverUp2", "Arrow7"}, Lever{2, "Arrow7", "Gol3", "Arrow8"}}) {
        SCOPED_TRACE(l.machine);
        const int m = l.machine;
        const int other = 3 - m;
        const double pulled = tap(numbered("LiverUp", m), "LiverUpButton", m);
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
        const double next = when([&] { return live(l.next_control); }, 2);
        EXPECT_NEAR(next - pulled, 1.0, kExact);
        EXPECT_EQ(object(numbered("Slime", m)).local_scale(), (Vec3{1, 1, 1}));
        EXPECT_FLOAT_EQ(alpha(l.next_hint), 1.0f);
        EXPECT_NEAR(message_time("SoundPlay"), next, kExact);
        EXPECT_EQ(messages("LiverUpButton"), m);
        EXPECT_EQ(count("sound", "object", "MachineSound"), 1);
    }
}

TEST_F(Scene3Test, TheThirdValveDrainsTheSlimesAndTheNextButtonLoadsScene4) {
    choose(3);
    open_first_valve();
    pour_both();
    tap("Gol2", "GolButton", 2);
    tap("LiverUp1", "LiverUpButton", 1);
    when([&] { return live("LiverUp2"); }, 2);
    tap("LiverUp2", "LiverUpButton", 2);
    when([&] { return live("Gol3"); }, 2);

    const double opened = tap("Gol3", "GolButton", 3);
    EXPECT_FLOAT_EQ(alpha("Arrow8"), 0.0f);
    run_to(opened + 1);
    EXPECT_EQ(object("Slime1").local_scale(), (Vec3{0, 0, 0}));
    EXPECT_GT(object("Slime2").local_scale().x, 0.99f);
    run_to(opened + 2);
    EXPECT_EQ(object("Slime2").local_scale(), (Vec3{0, 0, 0}));

    // Form A: sound, stars and banner at once; the button lands at (5.25, -3) 3 s later.
    const double ending = opened + 2;
    EXPECT_NEAR(last_time("sound", "object", "TaskSound9"), ending, kExact);
    EXPECT_NEAR(last_time("particles", "object", "StarPP1"), ending, kExact);
    EXPECT_TRUE(object("GreatText").get<Animation>()->enabled());
    EXPECT_FALSE(live("Next"));
    const double landed = when([&] { return live("Next"); }, 4);
    EXPECT_NEAR(landed - ending, 3.0, kExact);
    EXPECT_NEAR(object("Next").position().x, 5.25f, 1e-4f);
    EXPECT_NEAR(object("Next").position().y, -3.0f, 1e-4f);
    tap("Next", "NextButton", -1);
    driver.frames(1);
    EXPECT_EQ(driver.loads(), (std::vector<std::string>{"scene4"}));
    EXPECT_EQ(GameManager::Instance(driver.engine()).ColorSelect, 3)
        << "the colour outlives the scene";
}

// The command line: autoplay picks the colour from the run's seed and plays the scene through to
// the Next tap, which asks for "scene4".
TEST(Scene3Autoplay, PlaysThroughWithTheColourOfTheSeed) {
    auto play = [&](int seed) {
        const ProgramRun run = run_autoplay({"--scene", "scene3", "--until-scene", "scene4",
                                             "--seconds", "120", "--seed", std::to_string(seed)});
        EXPECT_EQ(run.status, 0);
        std::string colour, last_load;
        int poured = 0;
        for (const nlohmann::json& e : run.events) {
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
}

} // namespace
} // namespace gloop
