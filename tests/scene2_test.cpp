// Scene 2 as it ships: the real "scene2" asset driven headless through the pointer. The whole chain
// from the camera pan to the Next tap with the timings a child sees, a failed bottle drop, the lid
// buttons' number being ignored, the bowl zone's gates, and autoplay playing scenes 1 and 2 from
// the command line.
#include "app/app.hpp"
#include "effects/left_arrow_effect.hpp"
#include "effects/scale_btn_effect.hpp"
#include "input/drag_scene2.hpp"
#include "input/touch_button.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/media/animation.hpp"
#include "platform/media/audio_source.hpp"
#include "platform/media/particle_effect.hpp"
#include "platform/media/sprite.hpp"
#include "platform/media/sprite_animator.hpp"
#include "platform/physics/box_collider.hpp"
#include "scene_fixture.hpp"
#include "scenes/scene2.hpp"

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

// A completion lands in the frame its tween ends or the next one.
constexpr double kSlack = 1e-6;
// Where a child lets a bottle go: the middle of the bowl (world units).
constexpr Vec2 kBowl{-6.4f, -1.5f};
// The bowl zone's point, and the poured bottle's place 2.25 to the left and 1 above it.
constexpr Vec3 kZonePoint{-5.95f, 0.53f, 0.5f};
constexpr Vec3 kPourPlace{-8.2f, 1.53f, 0.5f};

Vec2 xy(Vec3 v) {
    return {v.x, v.y};
}

std::string numbered(const std::string& base, int n) {
    return base + std::to_string(n);
}

class Scene2Test : public SceneTest {
protected:
    void SetUp() override {
        load("scene2");
        controller = driver.component<scene2>("scene2");
        ASSERT_NE(controller, nullptr);
    }

    // Waits for the first valve and opens it; returns when the first bottle has arrived.
    void open_water() {
        when([&] { return live("Gol1"); }, 6);
        tap("Gol1", "GolButton", 1);
        when([&] { return live("Lid1"); }, 5);
    }
    // All four bottles, lid off and poured; returns once the fourth is in the bowl.
    void all_bottles() {
        open_water();
        for (int k = 1; k <= 4; ++k) {
            when([&] { return live(numbered("Lid", k)); }, 12);
            take_lid(k, numbered("Lid", k));
            pour(k);
        }
    }
    // The second valve, the lever, the mix and the drain; returns once the handles are live.
    void mix_and_drain() {
        when([&] { return live("Gol2"); }, 12);
        tap("Gol2", "GolButton", 2);
        when([&] { return live("LiverUp"); }, 4);
        tap("LiverUp", "LiverUpButton", -1);
        when([&] { return live("Gol3"); }, 12);
        tap("Gol3", "GolButton", 3);
        when([&] { return live("handle1"); }, 7);
    }
    // Takes the lid off the bottle now in play (through `lid`'s button); returns once the bottle
    // can be dragged.
    void take_lid(int k, const std::string& lid) {
        tap(lid, "LidButton", object(lid).get<TouchButton>()->ObjectNumber);
        GameObject& bottle = object(numbered("Bottle", k));
        when([&] { return bottle.get<DragScene2>() != nullptr; }, 3);
        driver.frames(1); // the drag captures its resting place when it starts
    }
    // Drags bottle k towards the bowl until the zone takes it, then lets go; returns the game
    // time the zone took it.
    double pour(int k) {
        GameObject& bottle = object(numbered("Bottle", k));
        const Vec2 from = xy(bottle.position());
        driver.press_at(from);
        for (int step = 1; step <= 30 && drag_of(bottle); ++step) {
            const float f = static_cast<float>(step) / 30;
            driver.move_to({from.x + (kBowl.x - from.x) * f, from.y + (kBowl.y - from.y) * f});
        }
        const double taken = driver.time();
        driver.release();
        EXPECT_EQ(drag_of(bottle), nullptr) << bottle.name() << " never reached the bowl";
        return taken;
    }

    scene2* controller = nullptr;
};

TEST_F(Scene2Test, IntroPansToTheBowlThenTheFirstValveGoesLive) {
    EXPECT_EQ(controller->counter, 0);
    EXPECT_EQ(controller->PourCounter, 0);
    EXPECT_FALSE(driver.backend().fullscreen());
    EXPECT_EQ(driver.backend().orientation(), ScreenOrientation::LandscapeLeft);
    for (const char* c : {"Gol1", "Gol2", "Gol3", "LiverUp", "handle1", "handle4", "Lid1"}) {
        EXPECT_FALSE(live(c)) << c;
    }
    EXPECT_FALSE(object("LiverDown").active_self());

    // Intro: 1 s still, a 3 s pan to the bowl, 1 s more, then the first valve.
    driver.advance(0.95 - driver.time());
    EXPECT_FLOAT_EQ(camera_x(), 0.0f);
    // The scene's start runs in its first frame: every time below counts from there.
    const double panned = when([&] { return camera_x() == -6.4f; }, 4);
    EXPECT_NEAR(panned - started, 4.0, kSlack);
    driver.advance(4.9 - driver.time());
    EXPECT_FALSE(live("Gol1"));
    EXPECT_FLOAT_EQ(alpha("Arrow1"), 0.0f);
    const double water_live = when([&] { return live("Gol1"); }, 1);
    EXPECT_NEAR(water_live - started, 5.0, kSlack);
    EXPECT_FLOAT_EQ(alpha("Arrow1"), 1.0f);
}

TEST_F(Scene2Test, TheWaterValvePoursThreeSecondsThenTheFirstBottleRidesIn) {
    when([&] { return live("Gol1"); }, 6);

    // Water: 3 s of pouring, then the first bottle rides in with the belt under it.
    const double water_at = tap("Gol1", "GolButton", 1);
    EXPECT_FALSE(live("Gol1"));
    EXPECT_FLOAT_EQ(alpha("Arrow1"), 0.0f);
    EXPECT_TRUE(object("WaterSound1").get<AudioSource>()->playing());
    EXPECT_TRUE(object("WaterP").get<ParticleEffect>()->emitting());
    driver.advance(water_at + 1.5 - driver.time());
    const float half = object("WaterLayer").local_scale().y;
    EXPECT_GT(half, 0.3f);
    EXPECT_LT(half, 1.0f);
    driver.tap("Gol1"); // the wheel took its one tap
    GameObject& bottle1 = object("Bottle1");
    // A move that starts in frame N is first seen moved in frame N + 1.
    const double rolling = when([&] { return bottle1.position().x > -15.2f + 1e-3f; }, 3);
    EXPECT_NEAR(rolling - water_at, 3.0 + kFrame, kSlack);
    EXPECT_EQ(count("message", "name", "GolButton"), 1);
    EXPECT_FLOAT_EQ(object("WaterLayer").local_scale().y, 1.0f);
    EXPECT_FALSE(object("WaterSound1").get<AudioSource>()->playing());
    EXPECT_FALSE(object("WaterP").get<ParticleEffect>()->emitting());
    EXPECT_EQ(controller->counter, 1);
    EXPECT_EQ(object("belt").parent(), &bottle1);
    const double arrived = when([&] { return live("Lid1"); }, 2);
    EXPECT_NEAR(arrived - water_at, 3.0 + 1.25, kSlack);
    EXPECT_FLOAT_EQ(bottle1.position().x, -11.0f);
    EXPECT_EQ(object("belt").parent(), nullptr);
    GameObject* lid_hint = bottle1.child(1);
    ASSERT_NE(lid_hint, nullptr);
    EXPECT_FLOAT_EQ(alpha(lid_hint), 1.0f);
    EXPECT_NE(lid_hint->get<LeftArrowEffect>(), nullptr);
    EXPECT_FALSE(live("Lid2"));
}

TEST_F(Scene2Test, TheLidComesOffThenAFailedDropPutsTheBottleBack) {
    open_water();
    GameObject& bottle1 = object("Bottle1");
    GameObject* lid_hint = &object("ArrowLid1");

    // Lid 1: shaken bottle, the lid lifts 1.5 in 0.75 s and flies off; then the bottle pulses.
    GameObject& lid1 = object("Lid1");
    const float lid_y = lid1.position().y;
    const double lid_at = tap("Lid1", "LidButton", 1);
    EXPECT_FALSE(live("Lid1"));
    EXPECT_FLOAT_EQ(alpha(lid_hint), 0.0f);
    EXPECT_NE(lid_hint->get<LeftArrowEffect>(), nullptr);
    driver.advance(lid_at + 0.8 - driver.time());
    EXPECT_EQ(lid1.parent(), nullptr);
    // The lid leaves the bottle while it still shakes, by up to 0.08.
    EXPECT_NEAR(lid1.position().y, lid_y + 1.5f, 0.09f);
    EXPECT_EQ(bottle1.get<DragScene2>(), nullptr);
    const double draggable = when([&] { return bottle1.get<DragScene2>() != nullptr; }, 2);
    EXPECT_NEAR(draggable - lid_at, 1.75, kSlack);
    EXPECT_FLOAT_EQ(lid1.position().x, -15.0f);
    EXPECT_NE(bottle1.get<ScaleBtnEffect>(), nullptr);
    driver.frames(1);

    // A failed drop: the bowl hint shows while the bottle is held, and the bottle goes back to its
    // stop on the belt, pulsing again.
    const Vec3 rest = bottle1.position();
    EXPECT_FLOAT_EQ(rest.x, -11.0f);
    driver.press_at(xy(rest));
    driver.move_to({-12, -1});
    driver.move_to({-12.5f, -2.5f});
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 1.0f);
    EXPECT_EQ(bottle1.get<Sprite>()->order, 100);
    EXPECT_EQ(count("sound", "object", "ClickSound"), 1);
    const Vec3 held_scale = bottle1.local_scale();
    driver.advance(0.3);
    EXPECT_EQ(bottle1.local_scale(), held_scale) << "the pulse holds still under the finger";
    driver.release();
    EXPECT_EQ(bottle1.position(), rest);
    EXPECT_EQ(bottle1.get<Sprite>()->order, 30);
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 0.0f);
    driver.advance(0.2);
    EXPECT_NE(bottle1.local_scale(), held_scale) << "the pulse resumes after a failed drop";
    EXPECT_NE(bottle1.get<DragScene2>(), nullptr);
    EXPECT_EQ(count("log", "text", " Collide Bottle is =Bottle1"), 0);
}

TEST_F(Scene2Test, ThePouredBottleIsTippedEmptiedAndSentOffThenTheNextComes) {
    open_water();
    take_lid(1, "Lid1");
    GameObject& bottle1 = object("Bottle1");

    // Into the bowl: taken at once, lifted to the pour place, tipped, and poured about 2.2 s on.
    const double taken = pour(1);
    EXPECT_TRUE(driver.logged(" Collide Bottle is =Bottle1"));
    EXPECT_EQ(bottle1.tag(), "Untagged");
    EXPECT_FALSE(bottle1.get<BoxCollider>()->enabled());
    EXPECT_EQ(bottle1.get<DragScene2>(), nullptr);
    EXPECT_EQ(bottle1.get<Sprite>()->order, 100);
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 0.0f);
    EXPECT_EQ(bottle1.local_position(), kZonePoint);
    const double scaled_up =
        when([&] { return driver.logged(" Bowl Layer Scale Up Function for Layer = 1"); }, 3);
    EXPECT_NEAR(scaled_up - taken, 2.2, kSlack);
    EXPECT_NEAR(bottle1.position().x, kPourPlace.x, 1e-4f);
    EXPECT_NEAR(bottle1.position().y, kPourPlace.y, 1e-4f);
    EXPECT_NEAR(bottle1.euler().z, 280.0f, 1e-2f);
    EXPECT_TRUE(object("BottleP1").get<ParticleEffect>()->emitting());
    EXPECT_TRUE(object("WaterSound1").get<AudioSource>()->playing());

    // The pour: 3.5 s, a bounce upright (0.5 s after 0.5 s), a cheer, off to the left in 1.5 s,
    // the belt winds back in 1 s, and the next bottle is called in.
    const double upright_from = when([&] { return object("Layer1").local_scale().y == 1.0f; }, 4);
    EXPECT_NEAR(upright_from - scaled_up, 3.5, kSlack);
    EXPECT_FALSE(object("BottleP1").get<ParticleEffect>()->emitting());
    EXPECT_FALSE(object("WaterSound1").get<AudioSource>()->playing());
    const double second_in = when([&] { return controller->counter == 2; }, 6);
    EXPECT_NEAR(second_in - upright_from, 1.0 + 1.5 + 1.0, 3 * kSlack);
    EXPECT_NEAR(bottle1.position().x, -20.0f, 1e-4f);
    EXPECT_NEAR(bottle1.euler().z, 0.0f, 1e-2f);
    EXPECT_NEAR(object("belt").position().x, -15.0f, 1e-4f);
}

TEST_F(Scene2Test, EveryLidButtonTakesTheCurrentBottlesLidAndTheFourthOpensTheSecondValve) {
    open_water();
    take_lid(1, "Lid1");
    pour(1);
    when([&] { return controller->counter == 2; }, 12);

    // Bottle 2's lid button sends 3: the lid that comes off is still bottle 2's.
    when([&] { return live("Lid2"); }, 2);
    object("Lid2").get<TouchButton>()->ObjectNumber = 3;
    take_lid(2, "Lid2");
    EXPECT_EQ(object("Lid3").parent(), &object("LidHolder3"));
    EXPECT_FALSE(live("Lid3"));
    EXPECT_EQ(object("Bottle3").get<DragScene2>(), nullptr);
    pour(2);
    for (int k = 3; k <= 4; ++k) {
        when([&] { return live(numbered("Lid", k)); }, 12);
        take_lid(k, numbered("Lid", k));
        pour(k);
    }

    // After the fourth bottle: no bottle moves, the second valve and its hint come on.
    const double valve2_live = when([&] { return live("Gol2"); }, 12);
    EXPECT_EQ(controller->counter, 5);
    EXPECT_FLOAT_EQ(alpha("Arrow3"), 1.0f);
    EXPECT_EQ(count("log", "text", " Bowl Layer Scale Up Function for Layer = 5"), 0);
    driver.advance(valve2_live + 0.5 - driver.time());
    EXPECT_EQ(controller->counter, 5);
}

TEST_F(Scene2Test, TheSecondValveTheLeverAndTheDrainPaceTheMix) {
    all_bottles();
    when([&] { return live("Gol2"); }, 12);

    // The second valve only paces the step: the lever is live exactly 3 s after it.
    const double valve2_at = tap("Gol2", "GolButton", 2);
    EXPECT_FLOAT_EQ(alpha("Arrow3"), 0.0f);
    EXPECT_FALSE(live("LiverUp"));
    const double lever_live = when([&] { return live("LiverUp"); }, 4);
    EXPECT_NEAR(lever_live - valve2_at, 3.0, kSlack);
    EXPECT_FLOAT_EQ(alpha("Arrow5"), 1.0f);

    // The lever: the rod comes down in 1.5 s and mixes for 8 s with nothing live.
    const double lever_at = tap("LiverUp", "LiverUpButton", -1);
    EXPECT_FALSE(live("LiverUp"));
    EXPECT_FLOAT_EQ(alpha("LiverUp"), 0.0f);
    EXPECT_FLOAT_EQ(alpha("Arrow5"), 0.0f);
    EXPECT_TRUE(object("LiverDown").active_self());
    auto* rod = object("MixRod").get<SpriteAnimator>();
    ASSERT_NE(rod->clip(), nullptr);
    EXPECT_EQ(rod->clip()->name, "MixRod1");
    const double rod_in = when([&] { return object("MixLayer").get<Sprite>()->color.a == 1; }, 2);
    EXPECT_NEAR(rod_in - lever_at, 1.5, kSlack);
    EXPECT_FLOAT_EQ(object("MixRod").position().y, 2.0f);
    for (const char* layer : {"Layer1", "Layer2", "Layer3", "Layer4", "WaterLayer"}) {
        EXPECT_EQ(color(layer), (Color{0, 0, 0, 0})) << layer;
    }
    EXPECT_EQ(rod->clip()->name, "MixRod2");
    EXPECT_TRUE(object("MixLayer").get<SpriteAnimator>()->playing());
    driver.advance(rod_in + 7.9 - driver.time());
    for (const char* c : {"Gol1", "Gol2", "Gol3", "LiverUp", "handle1"}) {
        EXPECT_FALSE(live(c)) << c;
    }
    EXPECT_EQ(count("call", "operation", "MixtureMix1"), 0);
    driver.advance(0.2);
    const double mixed = last_time("call", "operation", "MixtureMix1");
    EXPECT_NEAR(mixed - rod_in, 8.0, kSlack);
    EXPECT_EQ(rod->clip()->name, "MixRod1");
    EXPECT_FALSE(rod->playing());
    EXPECT_EQ(rod->frame(), 0);
    EXPECT_FALSE(object("MixLayer").get<SpriteAnimator>()->playing());
    EXPECT_EQ(color("MixLayer"), (Color{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(alpha("MixLayerFinal"), 1.0f);
    const double drain_live = when([&] { return live("Gol3"); }, 2);
    EXPECT_NEAR(drain_live - mixed, 1.5, kSlack);
    EXPECT_FLOAT_EQ(object("MixRod").position().y, 5.0f);
    EXPECT_FLOAT_EQ(alpha("Arrow4"), 1.0f);

    // The drain: the mix shrinks away in 3 s, then the camera pans to the tubs in 3 s.
    const double drain_at = tap("Gol3", "GolButton", 3);
    EXPECT_FLOAT_EQ(alpha("Arrow4"), 0.0f);
    const double tubs_live = when([&] { return live("handle1"); }, 7);
    EXPECT_NEAR(tubs_live - drain_at, 6.0, 2 * kSlack);
    EXPECT_FLOAT_EQ(object("MixLayerFinal").local_scale().x, 0.0f);
    EXPECT_FLOAT_EQ(camera_x(), 6.4f);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(live(numbered("handle", i))) << i;
        EXPECT_FLOAT_EQ(alpha(numbered("ArrowHandle", i)), 1.0f) << i;
    }
}

TEST_F(Scene2Test, TheTubsFillInAnyOrderThenTheNextButtonLandsAndLoadsScene3) {
    all_bottles();
    mix_and_drain();

    // The tubs, in any order and in quick succession; the end comes once, with the fourth.
    std::vector<double> turned;
    for (int i : {3, 1, 4, 2}) {
        turned.push_back(tap(numbered("handle", i), "HandleButton", i));
        EXPECT_FALSE(live(numbered("handle", i))) << i;
    }
    driver.tap("handle3");
    driver.advance(turned[0] + 1.05 - driver.time());
    EXPECT_FLOAT_EQ(alpha("PourLayer3"), 1.0f);
    EXPECT_FLOAT_EQ(alpha("ArrowHandle3"), 0.0f);
    EXPECT_FLOAT_EQ(alpha("ArrowHandle2"), 1.0f);
    EXPECT_NEAR(object("handle3").euler().z, 135.0f, 1e-2f);
    const double first_full =
        when([&] { return count("sound", "object", "ButtonSound5") == 1; }, 3);
    EXPECT_NEAR(first_full - turned[0], 3.0, kSlack);
    EXPECT_FLOAT_EQ(alpha("PourLayer3"), 0.0f);
    EXPECT_EQ(controller->PourCounter, 1);
    EXPECT_FALSE(object("FuntasticText").get<Animation>()->enabled());
    const double done = when([&] { return count("sound", "object", "ButtonSound5") == 4; }, 4);
    EXPECT_NEAR(done - turned[3], 3.0, kSlack);
    EXPECT_EQ(controller->PourCounter, 0);
    EXPECT_EQ(count("message", "name", "HandleButton"), 4);
    EXPECT_NEAR(last_time("particles", "object", "EndP1"), done, 1e-6);
    EXPECT_NEAR(last_time("sound", "object", "TaskSound3"), done, 1e-6);
    EXPECT_TRUE(object("FuntasticText").get<Animation>()->enabled());

    // The Next button lands at (12, -0.85) 2 s + 2 s later and only then takes a tap.
    GameObject& next = object("Next");
    driver.advance(done + 3.9 - driver.time());
    EXPECT_FALSE(live("Next"));
    const double landed = when([&] { return live("Next"); }, 1);
    EXPECT_NEAR(landed - done, 4.0, kSlack);
    EXPECT_NEAR(next.position().x, 12.0f, 1e-4f);
    EXPECT_NEAR(next.position().y, -0.85f, 1e-4f);
    driver.advance(3);
    EXPECT_EQ(count("particles", "object", "EndP1"), 1);
    EXPECT_EQ(count("load", "scene", "scene3"), 0);
    driver.tap("Next");
    driver.advance(0.1);
    EXPECT_EQ(count("load", "scene", "scene3"), 1);
}

TEST_F(Scene2Test, TheBowlCheersAsItTakesABottleWhichSpringsUprightAfterPouring) {
    open_water();
    take_lid(1, "Lid1");
    const double taken = pour(1);
    auto at_taken = [&](const std::string& prefix, const std::string& ev) {
        return driver
            .first(ev,
                   [&](const nlohmann::json& j) {
                       return j.value("object", std::string()).rfind(prefix, 0) == 0 &&
                              std::abs(j["t"].get<double>() - taken) < 1e-4;
                   })
            .has_value();
    };
    EXPECT_TRUE(at_taken("TaskSound", "sound")) << "a cheer as the bowl takes the bottle";
    EXPECT_TRUE(at_taken("Hit", "particles"));

    // Tipped to -80 degrees, it pours for 3.5 s, then swings back to upright with an out-elastic
    // spring: past upright and back, before it settles at 0.
    GameObject& bottle = object("Bottle1");
    when([&] { return object("Layer1").local_scale().x == 1.0f; }, 6);
    float past_upright = 0;
    for (int f = 0; f < 70; ++f) {
        driver.frames(1);
        const float z = std::fmod(bottle.euler().z + 360.0f, 360.0f);
        if (z > 0 && z < 90) {
            past_upright = std::max(past_upright, z);
        }
    }
    EXPECT_GT(past_upright, 1.0f) << "the spring overshoots upright";
    EXPECT_NEAR(std::fmod(bottle.euler().z + 360.0f, 360.0f), 0.0f, 1e-2f);
}

TEST_F(Scene2Test, OnlyBottlesOnTheNamedBowlAreTaken) {
    open_water();
    take_lid(1, "Lid1");
    GameObject& bottle = object("Bottle1");

    // Another tag: dragged by the frame alone, no hint, no click, and it stays where let go.
    bottle.set_tag("Untagged");
    driver.drag(xy(bottle.position()), kBowl);
    EXPECT_NEAR(bottle.position().x, kBowl.x, 1e-3f);
    EXPECT_NEAR(bottle.position().y, kBowl.y, 1e-3f);
    EXPECT_NE(bottle.get<DragScene2>(), nullptr);
    EXPECT_EQ(bottle.get<Sprite>()->order, 30);
    EXPECT_FLOAT_EQ(alpha("Arrow2"), 0.0f);
    EXPECT_EQ(count("sound", "object", "ClickSound"), 0);
    EXPECT_EQ(count("log", "text", " Collide Bottle is =Bottle1"), 0);

    // The zone component on an object of another name does nothing.
    bottle.set_tag("Bottle");
    object("BowlCollider").set_name("OldBowl");
    // Out of the box and back in, so that the bottle enters it afresh.
    driver.drag(xy(bottle.position()), {-12, 1});
    driver.drag(xy(bottle.position()), kBowl);
    EXPECT_NE(bottle.get<DragScene2>(), nullptr);
    EXPECT_EQ(bottle.tag(), "Bottle");
    EXPECT_EQ(count("log", "text", " Collide Bottle is =Bottle1"), 0);
    driver.advance(3);
    EXPECT_FALSE(driver.logged(" Bowl Layer Scale Up Function for Layer = 1"));
}

// The command line: autoplay plays scene 1 and then scene 2 to its Next tap, which asks for
// "scene3".
TEST(Scene2Autoplay, CommandLinePlaysScenes1And2ThroughToScene3) {
    const ProgramRun run = run_autoplay(
        {"--scene", "scene1", "--until-scene", "scene3", "--seconds", "400", "--seed", "7"});
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> scenes, loads;
    int poured = 0, filled = 0;
    for (const nlohmann::json& e : run.events) {
        if (e["ev"] == "scene") {
            scenes.push_back(e.value("name", std::string()));
        } else if (e["ev"] == "load") {
            loads.push_back(e.value("scene", std::string()));
        } else if (e["ev"] == "log" &&
                   e.value("text", std::string()).starts_with(" Bowl Layer Scale Up Function")) {
            ++poured;
        } else if (e["ev"] == "sound" && e.value("object", std::string()) == "ButtonSound5") {
            ++filled;
        }
    }
    EXPECT_EQ(scenes, (std::vector<std::string>{"scene1", "scene2", "scene3"}));
    EXPECT_EQ(loads, (std::vector<std::string>{"scene2", "scene3"}));
    EXPECT_EQ(poured, 4);
    EXPECT_GE(filled, 4); // scene 1's pop-up plays it once too
}

} // namespace
} // namespace gloop
