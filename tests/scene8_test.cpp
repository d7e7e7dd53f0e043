// Scene 8 as it ships: the real "scene8" asset driven headless through the pointer. The intro pan
// and the drive buttons sliding in; the drive held, lifted, resumed and reversed; the road's end,
// the bus leaving and the end buttons growing in turn; what each end button does; the background
// car's endless passes; and autoplay driving the road to each of its endings, from the command
// line too. The whole game played twice by autoplay is here as well, waiting for scenes 3 to 7.
#include "app/app.hpp"
#include "app/autoplay.hpp"
#include "gate_helpers.hpp"
#include "input/touch_button.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/world/device.hpp"
#include "platform/world/scene_file.hpp"
#include "scene_fixture.hpp"
#include "scenes/scene8.hpp"
#include "shell/game_manager.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gloop {
namespace {

// A touch button grows 0.05 s before it sends its press message, and shrinks 0.05 s after the
// release before it sends its release message.
constexpr int kGrowFrames = 3;
// The camera's two ends of the road and the drive speed (world units, units per second).
constexpr float kStartX = -6.3f;
constexpr float kEndX = 32.0f;
constexpr float kDrive = 4.0f;
// Floats along 38 units of road.
constexpr float kNear = 1e-3f;

class Scene8Test : public SceneTest {
protected:
    void SetUp() override {
        load("scene8");
        controller = driver.component<scene8>("scene8");
        ASSERT_NE(controller, nullptr);
        first_frame = frame();
    }

    bool touch_enabled(const std::string& name) {
        return object(name).get<TouchButton>()->enabled();
    }
    float tyre_angle() { return object("BusTyre1").euler().z; }
    std::int64_t frame() { return static_cast<std::int64_t>(driver.engine().clock().frame); }

    // Frames of the messages `name` sent so far, in order.
    std::vector<std::int64_t> message_frames(const std::string& name) const {
        std::vector<std::int64_t> out;
        for (const auto& e : driver.events("message")) {
            if (e.value("name", std::string()) == name) {
                out.push_back(e["frame"].get<std::int64_t>());
            }
        }
        return out;
    }
    std::int64_t last_message(const std::string& name) const {
        const auto frames = message_frames(name);
        return frames.empty() ? -1 : frames.back();
    }
    // Runs frames until the next message `name` has been sent; returns its frame.
    std::int64_t until_message(const std::string& name, double max_seconds) {
        const std::size_t before = message_frames(name).size();
        EXPECT_TRUE(
            driver.run_until([&] { return message_frames(name).size() > before; }, max_seconds))
            << "no " << name;
        return last_message(name);
    }

    // Waits out the intro: the pan and both drive buttons sliding in (8.5 s after the start).
    void reach_the_drive() {
        ASSERT_TRUE(driver.run_until(
            [&] { return object("Right").position().y == -3.2f && live("Right"); }, 10));
        driver.frames(1);
    }
    // Puts a finger (the mouse) on a drive button and keeps it there; returns the frame of the
    // button's press message.
    std::int64_t press(const std::string& button) {
        // A button takes no new press for 0.3 s after a completed tap.
        TouchButton* touch = object(button).get<TouchButton>();
        EXPECT_TRUE(driver.run_until([&] { return !touch->buttonDown; }, 1));
        driver.press_at(at(button));
        return until_message(button == "Right" ? "RightButton" : "LeftButton", 1);
    }
    // Lifts the finger; returns the frame of the Up message.
    std::int64_t lift() {
        driver.release();
        return until_message("Up", 1);
    }
    // Holds Right to the end of the road and lifts once the button has slid away from under the
    // finger; returns the frame of BusOut.
    std::int64_t drive_to_the_end() {
        press("Right");
        const std::int64_t out = until_message("BusOut", 12);
        driver.advance(0.6);
        driver.release();
        driver.frames(kGrowFrames + 1);
        return out;
    }

    scene8* controller = nullptr;
    std::int64_t first_frame = 0; // the scene's first frame, in which it started
};

TEST_F(Scene8Test, IntroPansToTheBusAndSlidesTheDriveButtonsIn) {
    EXPECT_FALSE(driver.backend().fullscreen());
    EXPECT_EQ(driver.backend().orientation(), ScreenOrientation::LandscapeLeft);
    for (const char* b : {"Left", "Right", "Home", "RateUs", "Replay"}) {
        EXPECT_FALSE(touch_enabled(b)) << b;
        EXPECT_FALSE(object(b).get<BoxCollider>()->enabled()) << b;
    }
    for (const char* b : {"Home", "RateUs", "Replay"}) {
        EXPECT_EQ(object(b).local_scale(), (Vec3{0, 0, 0})) << b;
    }
    const Vec3 bus = object("Bus").position();
    const Vec3 left = object("Left").position();
    const Vec3 right = object("Right").position();
    const float start_x = camera_x();
    EXPECT_GT(start_x, kStartX);

    // 2 s still, then a linear 4.5 s pan to x -6.3; the buttons come on as it lands.
    ASSERT_TRUE(driver.run_until([&] { return !driver.events("call").empty(); }, 3));
    const auto pan = driver.events("call").front();
    EXPECT_EQ(pan["operation"], "CameraMove");
    const std::int64_t pan_at = pan["frame"].get<std::int64_t>();
    EXPECT_EQ(pan_at - first_frame, 120) << "2 s after the scene started";
    EXPECT_FLOAT_EQ(camera_x(), start_x);
    driver.frames(135);
    EXPECT_NEAR(camera_x(), start_x + (kStartX - start_x) * 0.5f, kNear) << "linear";
    EXPECT_FALSE(touch_enabled("Left"));
    ASSERT_TRUE(driver.run_until([&] { return live("Left"); }, 3));
    EXPECT_EQ(frame() - pan_at, 270);
    EXPECT_FLOAT_EQ(camera_x(), kStartX);
    EXPECT_TRUE(live("Right")) << "both at once, while they are still sliding in";
    for (const char* rider : {"Left", "Right", "Bus"}) {
        EXPECT_EQ(object(rider).parent(), &object("Main Camera")) << rider;
    }
    EXPECT_NEAR(distance(object("Bus").position(), bus), 0, kNear) << "parented where it stood";
    EXPECT_NEAR(object("Left").position().x, left.x, kNear);

    // Left slides up in 1 s, then Right in 1 s, to y -3.2.
    const std::int64_t live_at = frame();
    ASSERT_TRUE(driver.run_until([&] { return object("Left").position().y == -3.2f; }, 2));
    EXPECT_EQ(frame() - live_at, 60);
    EXPECT_FLOAT_EQ(object("Right").position().y, right.y);
    ASSERT_TRUE(driver.run_until([&] { return object("Right").position().y == -3.2f; }, 2));
    EXPECT_EQ(frame() - live_at, 120);
    EXPECT_NEAR(object("Right").position().x, right.x, kNear);
    EXPECT_NEAR(distance(object("Bus").position(), bus), 0, kNear) << "the bus only rides along";
}

TEST_F(Scene8Test, HoldingRightDrivesAndLiftingStopsAtOnce) {
    reach_the_drive();
    const Vec3 bus_on_screen = object("Bus").position() - object("Main Camera").position();
    const float tyre_before = tyre_angle();
    const std::int64_t pressed = press("Right");
    EXPECT_EQ(last_message("LeftButton"), -1);
    driver.frames(90);
    // 4 units per second from x -6.3, the bus held in the view, its tyres rolling forward.
    EXPECT_NEAR(camera_x(), kStartX + kDrive * (frame() - pressed) * kFrame, kNear);
    const Vec3 bus_now = object("Bus").position() - object("Main Camera").position();
    EXPECT_NEAR(bus_now.x, bus_on_screen.x, kNear);
    EXPECT_LT(shortest_turn(tyre_before, tyre_angle()), 0) << "clockwise, rolling right";

    const std::int64_t up = lift();
    const float stopped_x = camera_x();
    const float stopped_tyre = tyre_angle();
    EXPECT_GT(stopped_x, kStartX);
    driver.advance(1.0);
    EXPECT_FLOAT_EQ(camera_x(), stopped_x);
    EXPECT_FLOAT_EQ(tyre_angle(), stopped_tyre);
    // It stopped in the frame Up arrived: the camera covered exactly the frames before it.
    EXPECT_NEAR(stopped_x, kStartX + kDrive * (up - 1 - pressed) * kFrame, kNear);
}

TEST_F(Scene8Test, RightAgainGoesOnAtTheSamePaceAndLeftReversesWhereTheCameraIs) {
    reach_the_drive();
    press("Right");
    driver.frames(60);
    lift();
    const float held_x = camera_x();

    // Right again: on from where it stood (at most one frame's way on), at 4 units per second.
    press("Right");
    const float resumed_x = camera_x();
    EXPECT_GE(resumed_x, held_x);
    EXPECT_LE(resumed_x, held_x + kDrive * kFrame + kNear) << "no jump";
    driver.frames(60);
    EXPECT_NEAR(camera_x(), resumed_x + kDrive, kNear);
    lift();
    const float x2 = camera_x();

    // Left: back towards x -6.3 from here, the tyres turning the other way.
    const float tyre = tyre_angle();
    const std::int64_t left = press("Left");
    EXPECT_FLOAT_EQ(camera_x(), x2);
    driver.frames(30);
    EXPECT_NEAR(camera_x(), x2 - kDrive * (frame() - left) * kFrame, kNear);
    EXPECT_GT(shortest_turn(tyre, tyre_angle()), 0) << "anticlockwise, rolling left";
    lift();

    // Two fingers: Left pressed while Right is still held reverses at once, where the camera is;
    // lifting either finger over its button stops the drive.
    driver.touch_begin(1, at("Right"));
    until_message("RightButton", 1);
    driver.frames(30);
    const float before = camera_x();
    driver.touch_begin(2, at("Left"));
    until_message("LeftButton", 1);
    const float turned_at = camera_x();
    EXPECT_GE(turned_at, before);
    EXPECT_LE(turned_at, before + kDrive * (kGrowFrames + 1) * kFrame + kNear);
    driver.frames(30);
    EXPECT_NEAR(camera_x(), turned_at - kDrive * 30 * kFrame, kNear);
    driver.touch_end(1);
    until_message("Up", 1);
    const float stopped = camera_x();
    driver.frames(30);
    EXPECT_FLOAT_EQ(camera_x(), stopped);
    driver.touch_end(2);
    EXPECT_TRUE(message_frames("BusOut").empty());
}

TEST_F(Scene8Test, LeftAtTheStartOnlyTurnsTheTyresWhileHeld) {
    reach_the_drive();
    const float tyre = tyre_angle();
    press("Left");
    driver.frames(30);
    EXPECT_FLOAT_EQ(camera_x(), kStartX);
    const float turning = tyre_angle();
    EXPECT_GT(shortest_turn(tyre, turning), 0);
    driver.frames(30);
    EXPECT_FLOAT_EQ(camera_x(), kStartX);
    EXPECT_NE(tyre_angle(), turning) << "still turning while the finger is down";
    lift();
    const float stopped = tyre_angle();
    driver.advance(0.5);
    EXPECT_FLOAT_EQ(tyre_angle(), stopped);
}

TEST_F(Scene8Test, HoldingRightAboutNinePointSixSecondsReachesTheEndAndTheBusLeaves) {
    reach_the_drive();
    const std::int64_t pressed = press("Right");
    const std::int64_t out = until_message("BusOut", 12);
    // 38.3 units at 4 per second: 9.575 s, due in the 575th frame.
    EXPECT_EQ(out - pressed, 575);
    EXPECT_FLOAT_EQ(camera_x(), kEndX);
    const Vec3 bus_at_end = object("Bus").position();

    // Everything leaves the camera; the drive buttons go off and slide down to y -6 in 0.5 s.
    for (const char* rider : {"Left", "Right", "Bus"}) {
        EXPECT_EQ(object(rider).parent(), nullptr) << rider;
    }
    ASSERT_TRUE(driver.run_until([&] { return object("Left").position().y == -6.0f; }, 1));
    EXPECT_EQ(frame() - out, 30);
    EXPECT_FLOAT_EQ(object("Right").position().y, -6.0f);
    EXPECT_FALSE(live("Left"));
    EXPECT_FALSE(live("Right"));
    driver.release();
    driver.frames(kGrowFrames + 1);
    EXPECT_TRUE(message_frames("Up").empty()) << "the button slid away from under the finger";

    // The bus drives on alone to (42, -2.6) at 4 units per second, then the end buttons grow.
    const std::int64_t gone = until_message("ButtonsIn", 4);
    EXPECT_EQ(object("Bus").position(), (Vec3{42, -2.6f, 0}));
    EXPECT_EQ(gone - out,
              static_cast<std::int64_t>(std::ceil((42 - bus_at_end.x) / kDrive / kFrame - 1e-3)));
    EXPECT_FLOAT_EQ(camera_x(), kEndX);
}

// Each end button grows in 0.5 s after 0.25 s, one after the other; only when the third has grown
// do the cheer, the confetti and the three buttons come on: 2.25 s after the bus has gone.
TEST_F(Scene8Test, EndButtonsGrowInTurnAndAreTappableOnlyAfterTwoAndAQuarterSeconds) {
    reach_the_drive();
    drive_to_the_end();
    const std::int64_t gone = until_message("ButtonsIn", 4);
    struct Grow {
        const char* button;
        int starts, full; // frames after the bus has gone
    };
    const Grow kGrows[] = {{"Replay", 15, 45}, {"RateUs", 60, 90}, {"Home", 105, 135}};
    for (const Grow& g : kGrows) {
        SCOPED_TRACE(g.button);
        driver.frames(static_cast<int>(gone + g.starts - frame()));
        EXPECT_EQ(object(g.button).local_scale(), (Vec3{0, 0, 0}));
        driver.frames(1);
        EXPECT_GT(object(g.button).local_scale().x, 0.0f);
        driver.frames(static_cast<int>(gone + g.full - 1 - frame()));
        EXPECT_LT(object(g.button).local_scale().x, 1.0f);
        driver.frames(1);
        EXPECT_EQ(object(g.button).local_scale(), (Vec3{1, 1, 1}));
        if (g.full < 135) {
            EXPECT_FALSE(live("Replay")) << "not before all three have grown";
        }
    }
    EXPECT_EQ(frame() - gone, 135);
    for (const char* b : {"Replay", "RateUs", "Home"}) {
        EXPECT_TRUE(live(b)) << b;
    }
    for (const char* ev : {"sound", "particles"}) {
        const auto played = driver.first(ev, [](const nlohmann::json& e) {
            const std::string o = e.value("object", std::string());
            return o == "TaskSound14" || o == "EndP2";
        });
        ASSERT_TRUE(played) << ev;
        EXPECT_EQ((*played)["frame"].get<std::int64_t>() - gone, 135) << ev;
    }
}

TEST_F(Scene8Test, AnEndButtonTappedWhileGrowingDoesNothing) {
    reach_the_drive();
    drive_to_the_end();
    until_message("ButtonsIn", 4);
    driver.frames(60); // Replay has grown, the others have not
    driver.tap("Replay");
    driver.frames(kGrowFrames + 1);
    EXPECT_TRUE(message_frames("ReplayButton").empty());
    EXPECT_TRUE(driver.loads().empty());
}

struct EndButton {
    const char* button;
    const char* message;
    const char* loads; // "" = the scene stays
};

void PrintTo(const EndButton& c, std::ostream* os) {
    *os << c.button;
}

class Scene8EndButton : public Scene8Test, public ::testing::WithParamInterface<EndButton> {};

TEST_P(Scene8EndButton, DoesWhatItShows) {
    const EndButton& c = GetParam();
    reach_the_drive();
    drive_to_the_end();
    until_message("ButtonsIn", 4);
    ASSERT_TRUE(driver.run_until([&] { return live(c.button); }, 3));
    driver.tap(c.button);
    until_message(c.message, 1);
    if (*c.loads) {
        EXPECT_EQ(driver.loads(), (std::vector<std::string>{c.loads}));
        EXPECT_TRUE(driver.backend().opened_urls().empty());
    } else {
        EXPECT_TRUE(driver.loads().empty());
        EXPECT_TRUE(driver.backend().opened_urls().empty()) << "only past the parental gate";
        answer_gate(driver, true);
        EXPECT_EQ(driver.backend().opened_urls(),
                  (std::vector<std::string>{device::store_page_url()}));
        driver.advance(0.5);
        EXPECT_EQ(driver.engine().scene_name(), "scene8");
        EXPECT_TRUE(live("Replay"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Scene8EndButton,
                         ::testing::Values(EndButton{"Replay", "ReplayButton", "loading"},
                                           EndButton{"Home", "HomeButton", "mainmenu"},
                                           EndButton{"RateUs", "RateUsButton", ""}));

// A finger that slides off a drive button and lifts sends no Up: the drive goes on to the end.
TEST_F(Scene8Test, LiftingAfterSlidingOffLetsTheDriveGoOn) {
    reach_the_drive();
    press("Right");
    driver.move_to({camera_x(), 2.0f});
    driver.frames(kGrowFrames + 1);
    driver.release();
    driver.frames(kGrowFrames + 1);
    EXPECT_TRUE(message_frames("Up").empty());
    const float x = camera_x();
    driver.advance(0.5);
    EXPECT_GT(camera_x(), x);
    until_message("BusOut", 12);
}

// After the end of the road the drive buttons are off while they slide away: a press that still
// reaches one would drive the view back along the road, away from the end buttons, with no drive
// button left on the screen to come back (a child was stuck there).
TEST_F(Scene8Test, ADriveButtonCaughtWhileSlidingAwayNoLongerDrives) {
    reach_the_drive();
    press("Right");
    until_message("BusOut", 12);
    lift();
    // Two frames into its 0.5 s slide, held until the bus has gone and the end buttons are up.
    const std::size_t lefts = message_frames("LeftButton").size();
    driver.press_at(at("Left"));
    until_message("ButtonsIn", 4);
    driver.advance(2.4); // the three grow in 2.25 s
    EXPECT_EQ(message_frames("LeftButton").size(), lefts);
    EXPECT_FLOAT_EQ(camera_x(), kEndX);
    driver.release();
    for (const char* b : {"Replay", "Home", "RateUs"}) {
        EXPECT_TRUE(live(b)) << b;
        const Vec3 p = object(b).position();
        EXPECT_LT(std::abs(p.x - camera_x()), 8.0f) << b << " is in the view";
    }
}

// Letting go of Right just after the end of the road, while it is still under the finger, sends
// Up from a button that no longer drives: the bus's wheels turn on as it leaves.
TEST_F(Scene8Test, LettingGoJustAfterTheEndOfTheRoadLeavesTheWheelsTurning) {
    reach_the_drive();
    press("Right");
    until_message("BusOut", 12);
    driver.release();
    until_message("Up", 1);
    const float tyre = tyre_angle();
    driver.frames(10);
    EXPECT_NE(tyre_angle(), tyre);
}

// A press on Left taken a frame before the end of the road sends LeftButton once the button has
// grown, after BusOut has turned the drive buttons off: it must not drive the view back either.
TEST_F(Scene8Test, APressTakenJustBeforeTheEndOfTheRoadNoLongerDrives) {
    reach_the_drive();
    press("Right");
    ASSERT_TRUE(driver.run_until([&] { return camera_x() > kEndX - 1.5f * kDrive * kFrame; }, 12));
    driver.touch_begin(1, at("Left"));
    until_message("ButtonsIn", 4);
    ASSERT_EQ(message_frames("LeftButton").size(), 1u);
    ASSERT_GT(message_frames("LeftButton").front(), message_frames("BusOut").front())
        << "the press message must come after the end of the road to show the fault";
    driver.advance(2.4); // the end buttons grow in 2.25 s
    EXPECT_FLOAT_EQ(camera_x(), kEndX);
    for (const char* b : {"Replay", "Home", "RateUs"}) {
        EXPECT_TRUE(live(b)) << b;
    }
    driver.touch_end(1);
    driver.release();
}

// The car crosses from x 41 to x -15 at 5 units per second, 11.2 s a pass, for ever; the next pass
// starts in the frame after the car was put back. Up pauses the bus's tyres, never the car.
TEST_F(Scene8Test, TheBackgroundCarPassesEveryElevenPointTwoSecondsWhateverTheDrive) {
    GameObject& car = object("Car");
    const Vec3 start = car.position();
    EXPECT_FLOAT_EQ(start.y, -2.3f);
    driver.frames(60);
    EXPECT_NEAR(car.position().x, start.x - 5.0f * 60 * kFrame, kNear);

    const std::int64_t first = until_message("CarReposition", 12);
    EXPECT_EQ(car.position(), (Vec3{41, -2.3f, 0}));
    // Meanwhile the player drives and lifts: the car goes on at its pace.
    reach_the_drive();
    press("Right");
    driver.frames(30);
    lift();
    const float tyre = object("CarTyre1").euler().z;
    const float x = car.position().x;
    driver.frames(30);
    EXPECT_NEAR(car.position().x, x - 5.0f * 30 * kFrame, kNear);
    EXPECT_NE(object("CarTyre1").euler().z, tyre);
    const std::int64_t second = until_message("CarReposition", 12);
    EXPECT_EQ(second - first, 672 + 1);
    const std::int64_t third = until_message("CarReposition", 12);
    EXPECT_EQ(third - second, 672 + 1);
}

// Autoplay drives the road as a child would (Right, a lift, Left, Right to the end), never taps
// Rate Us, and ends as it is told.
struct AutoplayEnding {
    const char* name;
    AutoplayEnd end;
    std::vector<std::string> loads;
};

void PrintTo(const AutoplayEnding& c, std::ostream* os) {
    *os << c.name;
}

class Scene8Autoplay : public ::testing::TestWithParam<AutoplayEnding> {};

TEST_P(Scene8Autoplay, DrivesToTheEndAndEndsAsAsked) {
    const AutoplayEnding& c = GetParam();
    Driver driver{{.assets = GLOOP_BUILD_ASSETS}};
    Autoplay autoplay(driver.engine(), c.end);
    driver.engine().set_input_filter([&](PointerState& p) { autoplay.drive(p); });
    ASSERT_TRUE(driver.start("scene8").empty());
    const auto left_scene8 = [&] { return !driver.loads().empty(); };
    if (c.loads.empty()) {
        ASSERT_TRUE(driver.run_until([&] { return autoplay.finished(); }, 60));
        driver.advance(5);
        EXPECT_EQ(driver.engine().scene_name(), "scene8");
    } else {
        ASSERT_TRUE(driver.run_until(left_scene8, 60));
    }
    EXPECT_EQ(driver.loads(), c.loads);
    EXPECT_TRUE(driver.backend().opened_urls().empty());
    std::vector<std::string> drive;
    const auto messages = driver.events("message");
    for (const auto& e : messages) {
        const std::string name = e.value("name", std::string());
        if (name == "RightButton" || name == "LeftButton" || name == "Up") {
            drive.push_back(name);
        }
    }
    ASSERT_GE(drive.size(), 6u);
    EXPECT_EQ(
        std::vector<std::string>(drive.begin(), drive.begin() + 6),
        (std::vector<std::string>{"RightButton", "Up", "LeftButton", "Up", "RightButton", "Up"}));
    // Held to the end of the road: nothing after the last RightButton but, at most, the Up of
    // letting go of a button that no longer drives.
    const auto last_right = std::find(drive.rbegin(), drive.rend(), "RightButton");
    ASSERT_NE(last_right, drive.rend());
    EXPECT_LE(last_right - drive.rbegin(), 1) << "held until the end of the road";
    EXPECT_TRUE(std::none_of(messages.begin(), messages.end(),
                             [](const nlohmann::json& e) { return e["name"] == "RateUsButton"; }));
}

INSTANTIATE_TEST_SUITE_P(Table, Scene8Autoplay,
                         ::testing::Values(AutoplayEnding{"stay", AutoplayEnd::Stay, {}},
                                           AutoplayEnding{"home", AutoplayEnd::Home, {"mainmenu"}},
                                           AutoplayEnding{
                                               "replay", AutoplayEnd::Replay, {"loading"}}));

// The command line: a headless autoplay run of scene 8 with --autoplay-end home stops by itself
// once the menu has loaded.
TEST(Scene8CommandLine, AutoplayEndHomeStopsOnceTheMenuIsUp) {
    const ProgramRun run = run_autoplay(
        {"--scene", "scene8", "--autoplay-end", "home", "--seconds", "600", "--seed", "3"});
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> scenes;
    double last = 0;
    for (const nlohmann::json& e : run.events) {
        last = e["t"].get<double>();
        if (e["ev"] == "scene") {
            scenes.push_back(e.value("name", std::string()));
        }
    }
    EXPECT_EQ(scenes, (std::vector<std::string>{"scene8", "mainmenu"}));
    EXPECT_LT(last, 120) << "it stopped by itself, long before --seconds";
}

// The whole game, twice: from the consent screen (a fresh preferences file) through the menu, the
// loading screen and scenes 1 to 8, Replay, the eight scenes again, then Home to the menu. Each
// replayed scene starts from the session state its Part resets, whatever the first round left.
TEST(WholeGame, AutoplayPlaysItTwiceAndGoesHome) {
    namespace fs = std::filesystem;
    const std::vector<std::string> production = {"scene1", "scene2", "scene3", "scene4",
                                                 "scene5", "scene6", "scene7", "scene8"};
    const auto manifest = load_manifest(GLOOP_BUILD_ASSETS);
    ASSERT_TRUE(std::holds_alternative<Manifest>(manifest));
    std::string missing;
    for (const std::string& s : production) {
        if (std::get<Manifest>(manifest).position_of(s) < 0) {
            missing += (missing.empty() ? "" : ", ") + s;
        }
    }
    ASSERT_TRUE(missing.empty()) << "the build's scene list has no " << missing;

    const fs::path dir = fs::temp_directory_path() / ("gloop-game-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Driver driver{{.assets = GLOOP_BUILD_ASSETS, .seed = 11, .prefs_file = dir / "prefs.json"}};
    Autoplay autoplay(driver.engine(), AutoplayEnd::Replay);
    driver.engine().set_input_filter([&](PointerState& p) { autoplay.drive(p); });
    ASSERT_TRUE(driver.start(std::get<Manifest>(manifest).scenes.front()).empty());

    // Each scene seen, with the session state read in its first frame, once its start has run.
    struct Start {
        std::string scene;
        int pick_counter = -1, bottle_drag = -1;
    };
    std::vector<Start> starts;
    bool read_pending = false;
    const auto played = [&] {
        const GameManager& gm = GameManager::Instance(driver.engine());
        if (read_pending) {
            starts.back().pick_counter = gm.PickCounter;
            starts.back().bottle_drag = gm.BottleDrag;
            read_pending = false;
        }
        const std::string& now = driver.engine().scene_name();
        if (starts.empty() || starts.back().scene != now) {
            starts.push_back({now});
            read_pending = true;
        }
        return autoplay.finished() && !read_pending;
    };
    ASSERT_TRUE(driver.run_until(played, 3000)) << "at " << driver.engine().scene_name();

    std::vector<std::string> expected = {std::get<Manifest>(manifest).scenes.front(), "mainmenu"};
    for (int round = 0; round < 2; ++round) {
        expected.push_back("loading");
        expected.insert(expected.end(), production.begin(), production.end());
    }
    expected.push_back("mainmenu");
    std::vector<std::string> seen;
    for (const Start& s : starts) {
        seen.push_back(s.scene);
    }
    EXPECT_EQ(seen, expected);
    // The second round's scene 1 resets PickCounter and its scene 3 BottleDrag; each keeps the
    // other's value from the first round until it gets there.
    int round = 0;
    for (const Start& s : starts) {
        round += s.scene == "loading";
        if (round == 2 && s.scene == "scene1") {
            EXPECT_EQ(s.pick_counter, 0);
        }
        if (round == 2 && s.scene == "scene3") {
            EXPECT_EQ(s.bottle_drag, 0);
        }
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace gloop
