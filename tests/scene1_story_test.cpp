// Scene 1's story around the greeting: while the pop-up shows, its shade holds the scene (nothing
// around it can be picked), every OK tap that reaches the controller sends the pop-up away with its
// own shrink, sound and sparkle, and the picking that follows counts every item to the end.
#include "scene_fixture.hpp"
#include "shell/game_manager.hpp"

#include <string>
#include <vector>

namespace gloop {
namespace {

constexpr Vec2 kBelt{0, -2.2f};
// The OK tap's shrink waits 0.15 s and runs 1 s; the sound and the sparkle come as it ends.
constexpr double kPutAway = 1.15;

// The items beside the pop-up (the top row above it, the two columns left of it), then those
// behind it, as the shelf holds them.
const std::vector<std::string> kBesidePopUp = {"Glue",    "Strawberry", "Glitter",   "Button",
                                               "Feather", "Lemon",      "Gem",       "Cookie",
                                               "Borax",   "HeartBead",  "PaintTube", "StarBead"};
const std::vector<std::string> kBehindPopUp = {"Foam",   "Crayon", "Shell",    "Candy",
                                               "Sponge", "Cherry", "Flower",   "Sequins",
                                               "Marble", "Ribbon", "JellyBean"};

class Scene1StoryTest : public SceneTest {
protected:
    void SetUp() override { load("scene1"); }

    int picked() { return GameManager::Instance(driver.engine()).PickCounter; }
    void drop_on_belt(const std::string& item) { driver.drag(at(item), kBelt); }
    std::vector<double> times_of(const std::string& ev, const std::string& key,
                                 const std::string& value) const {
        std::vector<double> times;
        for (const auto& e : driver.events(ev)) {
            if (e.value(key, std::string()) == value) {
                times.push_back(e["t"].get<double>());
            }
        }
        return times;
    }
};

TEST_F(Scene1StoryTest, EachOkTapSendsThePopUpAwayWithItsOwnShrink) {
    when([&] { return live("OkBtn"); }, 2);
    driver.tap("OkBtn");
    driver.advance(0.1);
    ASSERT_EQ(times_of("message", "name", "OKButton").size(), 1u);
    // A second tap while the pop-up shrinks, once the button takes presses again (0.3 s of real
    // time after a tap): the control is still live and answers.
    driver.advance(0.3);
    ASSERT_TRUE(live("OkBtn"));
    driver.tap("OkBtn");
    driver.advance(0.1);
    const std::vector<double> oks = times_of("message", "name", "OKButton");
    ASSERT_EQ(oks.size(), 2u);

    driver.advance(oks[1] + kPutAway + 0.1 - driver.time());
    EXPECT_FALSE(object("PopUp").active_self());
    const std::vector<double> sounds = times_of("sound", "object", "ButtonSound5");
    const std::vector<double> sparkles = times_of("particles", "object", "ShineP1");
    ASSERT_EQ(sounds.size(), 2u);
    ASSERT_EQ(sparkles.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(sounds[i] - oks[i], kPutAway, 1e-6) << i;
        EXPECT_NEAR(sparkles[i] - oks[i], kPutAway, 1e-6) << i;
    }
}

TEST_F(Scene1StoryTest, WhileThePopUpShowsNothingAroundItCanBePicked) {
    // Dragged while the pop-up grows and waits, OK untouched: the shade takes every press.
    driver.advance(0.3);
    for (const std::string& item : kBesidePopUp) {
        const Vec3 rest = object(item).position();
        drop_on_belt(item);
        EXPECT_EQ(object(item).position(), rest) << item;
    }
    EXPECT_EQ(picked(), 0);
    EXPECT_TRUE(object("PopUp").active_self());
    EXPECT_EQ(count("message", "name", "OKButton"), 0);

    driver.tap("OkBtn");
    driver.advance(1.3);
    ASSERT_FALSE(object("PopUp").active_self());
    for (const std::vector<std::string>* row : {&kBesidePopUp, &kBehindPopUp}) {
        for (const std::string& item : *row) {
            drop_on_belt(item);
        }
    }
    // The twenty-third was taken in the last drag's frames; the end follows 1.5 s after the frame
    // that sees the count.
    const double seen = times_of("log", "text", " Collide Item is =" + kBehindPopUp.back()).at(0);
    EXPECT_EQ(picked(), 0);
    driver.advance(seen + 1.6 - driver.time());
    const std::vector<double> ends = times_of("call", "operation", "NextCome");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0] - seen, 1.5 + kFrame, 1e-6);
}

} // namespace
} // namespace gloop
