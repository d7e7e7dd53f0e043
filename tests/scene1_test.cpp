// Scene 1 as it ships: the real "scene1" asset driven headless through the pointer. The greeting,
// the picking onto the belt with a failed drop in between, the end sequence and the Next tap; the
// drag frame's press and release rules; the belt zone's gates; and autoplay finishing the scene.
#include "app/app.hpp"
#include "app/autoplay.hpp"
#include "effects/down_arrow_effect.hpp"
#include "effects/left_arrow_effect.hpp"
#include "input/drag_scene1.hpp"
#include "input/touch_button.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/media/animation.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "shell/game_manager.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gloop {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// Where a child drops things: the middle of the belt (world units).
constexpr Vec2 kBelt{0, -2.2f};

// The shelf, top row first, left to right: the order in which the tests pick.
const std::vector<std::string> kItems = {
    "Glue",      "Strawberry", "Glitter", "Button",  "Feather", "Lemon",  "Gem",       "Cookie",
    "Borax",     "HeartBead",  "Foam",    "Crayon",  "Shell",   "Candy",  "Sponge",    "Cherry",
    "PaintTube", "StarBead",   "Flower",  "Sequins", "Marble",  "Ribbon", "JellyBean", "Sprinkles"};

Vec2 xy(Vec3 v) {
    return {v.x, v.y};
}

class Scene1Test : public ::testing::Test {
protected:
    void SetUp() override {
        // Whatever an earlier play-through left behind.
        GameManager::Instance(driver.engine()).PickCounter = 9;
        for (const auto& e : driver.start("scene1")) {
            ADD_FAILURE() << e.to_string();
        }
        driver.frames(1);
    }

    GameObject& object(const std::string& name) {
        GameObject* o = driver.find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    bool control_live(const std::string& name) {
        GameObject& o = object(name);
        return o.get<TouchButton>()->enabled() && o.get<BoxCollider>()->enabled();
    }
    float arrow_alpha() { return object("Arrow").get<Sprite>()->color.a; }
    int order_of(const std::string& name) { return object(name).get<Sprite>()->order; }
    int pick_counter() { return GameManager::Instance(driver.engine()).PickCounter; }

    int count(const std::string& ev, const std::string& key, const std::string& value) const {
        int n = 0;
        for (const auto& e : driver.events(ev)) {
            n += e.value(key, std::string()) == value;
        }
        return n;
    }
    // Game time of the first event of a kind whose `key` is `value`; -1 when there is none.
    double time_of(const std::string& ev, const std::string& key, const std::string& value) const {
        const auto e = driver.first(
            ev, [&](const nlohmann::json& j) { return j.value(key, std::string()) == value; });
        return e ? (*e)["t"].get<double>() : -1;
    }
    // Whether an event of a kind about `object` happened at game time `t` (the cheers draw the end
    // sound too, so it may also have been heard before).
    bool happened_at(const std::string& ev, const std::string& object, double t) const {
        return driver
            .first(ev,
                   [&](const nlohmann::json& j) {
                       return j.value("object", std::string()) == object &&
                              j["t"].get<double>() == t;
                   })
            .has_value();
    }
    bool scene2_requested() const { return count("load", "scene", "scene2") > 0; }

    void drop_on_belt(const std::string& name) { driver.drag(xy(object(name).position()), kBelt); }

    // Taps OK once the pop-up has grown, and waits until it has gone.
    void greet() {
        driver.advance(1.1);
        driver.tap("OkBtn");
        driver.advance(1.3);
    }

    Driver driver{{.assets = GLOOP_BUILD_ASSETS}};
};

TEST_F(Scene1Test, TheGreetingGrowsThenOkClosesIt) {
    EXPECT_EQ(pick_counter(), 0);
    GameObject& popup = object("PopUp");
    EXPECT_TRUE(popup.active_self());
    EXPECT_LT(popup.local_scale().x, 0.1f);
    EXPECT_TRUE(control_live("Next")); // live from the start

    // The OK button takes no tap while the pop-up grows.
    driver.advance(0.5 - driver.time());
    EXPECT_FALSE(control_live("OkBtn"));
    driver.tap("OkBtn");
    EXPECT_EQ(count("message", "name", "OKButton"), 0);
    driver.advance(0.95 - driver.time());
    EXPECT_FALSE(control_live("OkBtn"));
    driver.advance(1.05 - driver.time());
    EXPECT_TRUE(control_live("OkBtn"));
    EXPECT_FLOAT_EQ(popup.local_scale().x, 1.0f);

    driver.tap("OkBtn");
    driver.advance(0.1);
    const double ok_at = time_of("message", "name", "OKButton");
    ASSERT_GT(ok_at, 0);
    driver.advance(ok_at + 1.1 - driver.time());
    EXPECT_TRUE(popup.active_self());
    EXPECT_EQ(count("sound", "object", "ButtonSound5"), 0);
    driver.advance(ok_at + 1.2 - driver.time());
    EXPECT_FALSE(popup.active_self());
    EXPECT_EQ(count("sound", "object", "ButtonSound5"), 1);
    EXPECT_EQ(count("particles", "object", "ShineP1"), 1);
}

TEST_F(Scene1Test, AFailedDropGoesBackToTheShelf) {
    greet();

    // A failed drop: held over the shelf, let go away from the belt.
    GameObject& glue = object("Glue");
    const Vec3 glue_rest = glue.position();
    driver.press_at(xy(glue_rest));
    driver.move_to({-3, 1});
    driver.move_to({-2, 0.8f});
    EXPECT_EQ(order_of("Glue"), 100);
    EXPECT_FLOAT_EQ(arrow_alpha(), 1.0f);
    EXPECT_NEAR(object("Arrow").position().x, 0.0f, 1e-4f);
    EXPECT_NEAR(object("Arrow").position().y, -1.85f, 0.11f);
    EXPECT_NEAR(glue.position().x, -2.0f, 1e-3f);
    driver.release();
    EXPECT_EQ(glue.position(), glue_rest);
    EXPECT_EQ(order_of("Glue"), 10);
    EXPECT_FLOAT_EQ(arrow_alpha(), 0.0f);
    EXPECT_EQ(count("sound", "object", "ClickSound"), 1);
    EXPECT_EQ(pick_counter(), 0);
}

TEST_F(Scene1Test, TheFirstItemIsCountedTakenAndCarriedOff) {
    greet();
    GameObject& glue = object("Glue");

    // The first item: counted, taken from the player, set on the belt and carried off.
    drop_on_belt("Glue");
    EXPECT_TRUE(driver.logged(" Collide Item is =Glue"));
    EXPECT_EQ(pick_counter(), 1);
    EXPECT_EQ(glue.tag(), "Untagged");
    EXPECT_FALSE(glue.get<BoxCollider>()->enabled());
    EXPECT_EQ(glue.get<DragScene1>(), nullptr);
    EXPECT_EQ(order_of("Glue"), 100);
    EXPECT_FLOAT_EQ(arrow_alpha(), 0.0f);
    const double landed = time_of("trigger", "other", "Glue");
    driver.advance(landed + 0.15 - driver.time());
    EXPECT_NEAR(glue.position().x, 0.0f, 1e-4f);
    EXPECT_NEAR(glue.position().y, -2.15f, 1e-4f);
    driver.advance(landed + 2.75 - driver.time());
    EXPECT_NEAR(glue.position().x, 8.0f, 1e-3f);
    EXPECT_NEAR(glue.position().y, -2.15f, 1e-4f);
}

TEST_F(Scene1Test, TheTwentyThirdItemBringsTheNextButtonWhichLoadsScene2) {
    greet();
    drop_on_belt("Glue");

    for (std::size_t i = 1; i < 22; ++i) {
        drop_on_belt(kItems[i]);
        EXPECT_EQ(pick_counter(), static_cast<int>(i + 1)) << kItems[i];
    }
    // The twenty-third, frame by frame, to see when the count reaches the target.
    driver.press_at(xy(object(kItems[22]).position()));
    double seen_at = -1;
    for (int step = 1; step <= 20 && seen_at < 0; ++step) {
        const Vec3 from = object(kItems[22]).position();
        driver.move_to({from.x + (kBelt.x - from.x) * 0.3f, from.y + (kBelt.y - from.y) * 0.3f});
        if (pick_counter() == 23) {
            seen_at = driver.time();
        }
    }
    ASSERT_GT(seen_at, 0) << "the twenty-third item never reached the belt";
    driver.release();
    EXPECT_EQ(pick_counter(), 0);
    EXPECT_EQ(count("log", "text", " Collide Item is =" + kItems[22]), 1);

    driver.advance(seen_at + 1.4 - driver.time());
    EXPECT_EQ(count("call", "operation", "NextCome"), 0);
    driver.advance(seen_at + 1.6 - driver.time());
    const double next_come_at = time_of("call", "operation", "NextCome");
    // The frame update after the count was seen asks for NextCome 1.5 s later.
    EXPECT_NEAR(next_come_at - seen_at, 1.5 + kFrame, 1e-6);
    EXPECT_TRUE(happened_at("sound", "TaskSound6", next_come_at));
    EXPECT_TRUE(happened_at("particles", "EndP1", next_come_at));
    EXPECT_TRUE(object("GoodText").get<Animation>()->enabled());

    // Items after the end count up again without a second ending.
    drop_on_belt(kItems[23]);
    EXPECT_EQ(pick_counter(), 1);

    // The button lands exactly 1 s + 2 s after NextCome.
    const Vec2 land{5.4f, -2.45f};
    ASSERT_TRUE(driver.run_until(
        [&] {
            return object("Next").position().x == land.x && object("Next").position().y == land.y;
        },
        4));
    EXPECT_NEAR(driver.time() - next_come_at, 3.0, 1e-6);
    EXPECT_NEAR(object("Next").position().x, land.x, 1e-4f);
    EXPECT_NEAR(object("Next").position().y, land.y, 1e-4f);
    EXPECT_TRUE(control_live("Next"));
    driver.advance(3);
    EXPECT_EQ(count("call", "operation", "NextCome"), 1);

    EXPECT_FALSE(scene2_requested());
    driver.tap("Next");
    driver.advance(0.1);
    EXPECT_TRUE(scene2_requested());
}

TEST_F(Scene1Test, TheLiveNextButtonWaitsOffScreenSoTheSceneCannotBeSkipped) {
    driver.advance(0.3);
    GameObject* next = driver.find("Next");
    ASSERT_TRUE(next->get<TouchButton>()->enabled());
    ASSERT_TRUE(next->get<BoxCollider>()->enabled());
    const Vec2 at = driver.world_to_screen(next->position());
    EXPECT_GE(at.x, driver.backend().screen_size().x) << "parked right of the picture";
    // Aimed at the button, by mouse and by finger, and along the screen's right edge.
    driver.tap("Next");
    driver.touch_begin(0, {next->position().x, next->position().y});
    driver.touch_end(0);
    for (float y = 0; y < driver.backend().screen_size().y; y += 40) {
        driver.press_screen({driver.backend().screen_size().x - 1, y});
        driver.release();
    }
    driver.advance(0.5);
    EXPECT_FALSE(scene2_requested());
    EXPECT_EQ(count("press", "object", "Next"), 0);
}

TEST_F(Scene1Test, HoldingInPlaceFlattensTheItemAndReleaseRestoresItsRest) {
    // A fresh scene, with one item resting off the z = 0 plane and the arrow carrying a left bob.
    for (const auto& e : driver.start("scene1")) {
        ADD_FAILURE() << e.to_string();
    }
    GameObject& glue = object("Glue");
    const Vec3 rest{glue.position().x, glue.position().y, 0.25f};
    glue.set_position(rest);
    object("Arrow").add<LeftArrowEffect>();
    // The greeting holds the scene, so the item is held once it has gone.
    greet();

    const Vec3 before = glue.euler();
    driver.press_at(xy(rest));
    EXPECT_EQ(object("Arrow").get<LeftArrowEffect>(), nullptr);
    EXPECT_NE(object("Arrow").get<DownArrowEffect>(), nullptr);
    driver.move_to(xy(rest));
    EXPECT_FLOAT_EQ(glue.position().z, 0.0f);
    const Vec3 held = glue.euler();
    driver.advance(0.5);
    EXPECT_EQ(glue.euler(), held) << "the idle wobble must hold still while the item is carried";
    EXPECT_NE(before, Vec3{}); // it was wobbling before the press
    driver.release();
    EXPECT_EQ(glue.position(), rest);
    EXPECT_EQ(order_of("Glue"), 10);
    driver.advance(0.3);
    EXPECT_NE(glue.euler(), held) << "the idle wobble resumes after a failed drop";
}

TEST_F(Scene1Test, EachItemTheBeltTakesBurstsOnTheBeltWithACheer) {
    greet();
    for (const char* item : {"Glue", "Strawberry"}) {
        SCOPED_TRACE(item);
        const auto bursts = count("particles", "object", "TaskP1");
        const auto cheers = driver.events("sound").size();
        drop_on_belt(item);
        EXPECT_EQ(count("particles", "object", "TaskP1"), bursts + 1);
        const auto taken = time_of("log", "text", std::string(" Collide Item is =") + item);
        ASSERT_GT(taken, 0);
        EXPECT_TRUE(driver.first("particles", [&](const nlohmann::json& j) {
            return j.value("object", std::string()) == "TaskP1" && j["t"].get<double>() == taken;
        })) << "the burst comes in the frame the belt takes the item";
        // A random cheer sound and a random hit burst go with it.
        EXPECT_GT(driver.events("sound").size(), cheers);
        EXPECT_TRUE(driver.first("particles", [&](const nlohmann::json& j) {
            return j.value("object", std::string()).rfind("Hit", 0) == 0 &&
                   j["t"].get<double>() == taken;
        }));
    }
}

TEST_F(Scene1Test, OnlyPickItemsOnTheNamedBeltAreTaken) {
    greet();
    // Another tag: the frame alone drags it, and it stays where it is let go.
    GameObject& berry = object("Strawberry");
    berry.set_tag("Untagged");
    drop_on_belt("Strawberry");
    EXPECT_EQ(pick_counter(), 0);
    EXPECT_NEAR(berry.position().x, kBelt.x, 1e-3f);
    EXPECT_NEAR(berry.position().y, kBelt.y, 1e-3f);
    EXPECT_EQ(order_of("Strawberry"), 10);
    EXPECT_NE(berry.get<DragScene1>(), nullptr);
    EXPECT_EQ(count("sound", "object", "ClickSound"), 0);

    // The zone component on an object of another name does nothing.
    object("BeltCollider").set_name("OldBelt");
    drop_on_belt("Glitter");
    EXPECT_EQ(pick_counter(), 0);
    EXPECT_NE(object("Glitter").get<DragScene1>(), nullptr);
    EXPECT_EQ(count("log", "text", " Collide Item is =Glitter"), 0);
}

TEST_F(Scene1Test, DragNotificationsFireAtTheEndOfEachStepOnlyWhileSubscribed) {
    greet();
    auto* drag = object("Glue").get<DragScene1>();
    std::string heard;
    const auto down = drag->ActionDownEvent.subscribe([&] { heard += 'd'; });
    const auto move = drag->ActionMoveEvent.subscribe([&] { heard += 'm'; });
    const auto up = drag->ActionUpEvent.subscribe([&] { heard += 'u'; });
    const Vec2 rest = xy(object("Glue").position());
    driver.drag(rest, {rest.x + 1, rest.y - 1}, 3);
    EXPECT_EQ(heard.front(), 'd');
    EXPECT_EQ(heard.back(), 'u');
    EXPECT_GE(std::count(heard.begin(), heard.end(), 'm'), 3);

    drag->ActionDownEvent.unsubscribe(down);
    drag->ActionMoveEvent.unsubscribe(move);
    drag->ActionUpEvent.unsubscribe(up);
    heard.clear();
    driver.drag(rest, {rest.x + 1, rest.y - 1}, 3);
    EXPECT_EQ(heard, "");
}

TEST(Scene1Autoplay, PlaysTheSceneThroughThePointerToScene2) {
    Driver driver{{.assets = GLOOP_BUILD_ASSETS}};
    Autoplay autoplay(driver.engine());
    driver.engine().set_input_filter([&](PointerState& p) { autoplay.drive(p); });
    ASSERT_TRUE(driver.start("scene1").empty());
    const auto requested = [&] {
        for (const auto& e : driver.events("load")) {
            if (e.value("scene", std::string()) == "scene2") {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(driver.run_until(requested, 120));

    const auto logs = driver.logs();
    const auto picked = std::count_if(logs.begin(), logs.end(), [](const std::string& l) {
        return l.starts_with(" Collide Item is =");
    });
    EXPECT_GE(picked, 23);
    // It greeted, then picked, then waited for the scene's own ending before leaving.
    const auto ok =
        driver.first("message", [](const nlohmann::json& e) { return e["name"] == "OKButton"; });
    const auto next_come =
        driver.first("call", [](const nlohmann::json& e) { return e["operation"] == "NextCome"; });
    const auto first_pick = driver.first("log", [](const nlohmann::json& e) {
        return e["text"].get<std::string>().starts_with(" Collide Item is =");
    });
    ASSERT_TRUE(ok && next_come && first_pick);
    EXPECT_LT((*ok)["t"].get<double>(), (*first_pick)["t"].get<double>());
    EXPECT_LT((*next_come)["t"].get<double>() + 3, driver.time());
}

// The command line: a headless autoplay run stops at the scene --until-scene names, while a
// Next with no scene after it in the build's list, without such a stop, is an error.
TEST(Scene1Autoplay, CommandLineStopsAtAnUnbuiltSceneAndOtherwiseFailsOnIt) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("gloop-scene1-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::vector<std::string> common = {"--headless", "--scene",
                                             "scene1",     "--autoplay",
                                             "--seed",     "5",
                                             "--assets",   GLOOP_BUILD_ASSETS,
                                             "--prefs",    (dir / "prefs.json").string(),
                                             "--trace",    (dir / "trace.jsonl").string()};

    std::vector<std::string> until = common;
    until.insert(until.end(), {"--until-scene", "scene2", "--seconds", "120"});
    EXPECT_EQ(run_app(until), 0);
    std::ifstream trace(dir / "trace.jsonl");
    std::string line, last_load;
    while (std::getline(trace, line)) {
        const auto e = nlohmann::json::parse(line);
        if (e["ev"] == "load") {
            last_load = e.value("scene", std::string());
        }
    }
    EXPECT_EQ(last_load, "scene2");

    // With every scene built, the build is mirrored with a scene list that ends at scene 1, so
    // that its Next finds no scene to go on to.
    const fs::path short_build = dir / "assets";
    fs::create_directories(short_build / "scenes");
    for (const auto& entry : fs::directory_iterator(GLOOP_BUILD_ASSETS)) {
        if (entry.path().filename() != "scenes") {
            fs::create_directory_symlink(entry.path(), short_build / entry.path().filename());
        }
    }
    for (const auto& entry : fs::directory_iterator(fs::path(GLOOP_BUILD_ASSETS) / "scenes")) {
        if (entry.path().filename() != "manifest.json") {
            fs::create_symlink(entry.path(), short_build / "scenes" / entry.path().filename());
        }
    }
    std::ofstream(short_build / "scenes" / "manifest.json")
        << R"({"scenes": ["consent", "mainmenu", "loading", "scene1"]})";
    std::vector<std::string> plain = common;
    *(std::find(plain.begin(), plain.end(), "--assets") + 1) = short_build.string();
    plain.insert(plain.end(), {"--seconds", "300"});
    EXPECT_EQ(run_app(plain), 1);
    std::ifstream short_trace(dir / "trace.jsonl");
    std::string refused;
    while (std::getline(short_trace, line)) {
        const auto e = nlohmann::json::parse(line);
        if (e["ev"] == "load" && e.contains("error")) {
            refused = e.value("after", std::string());
        }
    }
    EXPECT_EQ(refused, "scene1") << "no scene after the last one";
    fs::remove_all(dir);
}

} // namespace
} // namespace gloop
