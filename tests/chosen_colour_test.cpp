// The colour a child picks in scene 3 goes on with the slime: the colour sign of scene 3 shows it,
// the cups of scene 6 and the bottles of scene 7 hold it. Each scene starts from the session value
// an earlier scene left; a session with no colour chosen keeps the pictures the scenes were drawn
// with.
#include "platform/world/engine.hpp"
#include "scene_fixture.hpp"
#include "shell/game_manager.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace gloop {
namespace {

std::string numbered(const std::string& base, int n) {
    return base + std::to_string(n);
}

class ChosenColourTest : public SceneTest {
protected:
    // Starts `scene` in a session whose colour is `colour` (0: none chosen yet).
    void start_with(const std::string& scene, int colour) {
        GameManager::Instance(driver.engine()).ColorSelect = colour;
        load(scene);
    }
    std::string picture(const std::string& name) {
        return object(name).get<Sprite>()->picture.name;
    }
};

// The six items of scenes 6 and 7 and the pictures they show for a session colour.
struct Carried {
    const char* scene;
    const char* item;      // numbered 1..6
    int colour;            // ColorSelect when the scene starts
    const char* family;    // what every item shows: family + number
    bool numbered_by_item; // the number is the item's own (the scene's pictures), not the colour
};

void PrintTo(const Carried& c, std::ostream* os) {
    *os << c.scene << " with colour " << c.colour;
}

class CarriedColourTest : public ChosenColourTest, public ::testing::WithParamInterface<Carried> {};

TEST_P(CarriedColourTest, CupsAndBottlesHoldTheChosenSlimeAndKeepTheirOwnWithoutOne) {
    const Carried& c = GetParam();
    start_with(c.scene, c.colour);
    for (int k = 1; k <= GameManager::kSlimeColours; ++k) {
        const int n = c.numbered_by_item ? k : c.colour;
        EXPECT_EQ(picture(numbered(c.item, k)), numbered(c.family, n)) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, CarriedColourTest,
    ::testing::Values(Carried{"scene6", "Cup", 4, "SlimeColor/Cup", false},
                      Carried{"scene6", "Cup", 0, "scene6/cup", true},
                      Carried{"scene6", "Cup", 7, "scene6/cup", true}, // not a colour
                      Carried{"scene7", "Bottle", 2, "SlimeColor/Bottle", false},
                      Carried{"scene7", "Bottle", 0, "scene7/bottle", true}));

TEST_F(ChosenColourTest, TheColourSignIsEmptyBeforeAnyColourIsChosen) {
    start_with("scene3", 0);
    EXPECT_FLOAT_EQ(alpha("ChosenColour"), 0.0f);
}

TEST_F(ChosenColourTest, TheColourSignShowsTheSessionColourThenThePickedOne) {
    start_with("scene3", 5); // a colour from the round before
    EXPECT_FLOAT_EQ(alpha("ChosenColour"), 1.0f);
    EXPECT_EQ(picture("ChosenColour"), "SlimeColor/SlimeColor5");
    when([&] { return live("color3"); }, 3);
    tap("color3", "ColorSelectButton", 3);
    EXPECT_EQ(picture("ChosenColour"), "SlimeColor/SlimeColor3");
    EXPECT_FLOAT_EQ(alpha("ChosenColour"), 1.0f);
}

TEST_F(ChosenColourTest, TheBuildHasEveryColoursPictureOfEachFamily) {
    load("scene3");
    for (const char* family : {"SlimeColor/SlimeColor", "SlimeColor/Cup", "SlimeColor/Bottle"}) {
        for (int c = 1; c <= GameManager::kSlimeColours; ++c) {
            EXPECT_TRUE(driver.engine().catalog().pictures.contains(numbered(family, c)))
                << numbered(family, c);
        }
    }
}

} // namespace
} // namespace gloop
