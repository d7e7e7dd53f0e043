// Scene 3's story waits for one control at a time. The controls' messages carry their number, so a
// message for a control whose turn it is not (a stray one, a scene file wiring two buttons to one
// number) must be passed by: it neither opens that control's step nor stands in for the awaited
// one, and the awaited control still goes on as usual.
#include "scene_fixture.hpp"
#include "shell/game_manager.hpp"

#include <gtest/gtest.h>

#include <string>

namespace gloop {
namespace {

class Scene3StoryTest : public SceneTest {
protected:
    void SetUp() override { load("scene3"); }
    void send(const std::string& message, int arg) {
        driver.engine().send_message(object("scene3"), message, arg);
        driver.frames(1);
    }
};

TEST_F(Scene3StoryTest, MessagesOutOfTurnArePassedBy) {
    when([&] { return live("color4"); }, 3);
    tap("color4", "ColorSelectButton", 4);
    when([&] { return live("Gol1"); }, 3);
    const Vec3 waiting = object("Bottle4").position();

    // Waiting for the first valve: the second and third valves and both levers are not its turn.
    for (const auto& [message, arg] : {std::pair<std::string, int>{"GolButton", 2},
                                       {"GolButton", 3},
                                       {"LiverUpButton", 1},
                                       {"LiverUpButton", 2},
                                       {"ColorSelectButton", 2}}) {
        SCOPED_TRACE(message + " " + std::to_string(arg));
        send(message, arg);
        EXPECT_TRUE(live("Gol1"));
        EXPECT_FLOAT_EQ(alpha("Arrow1"), 1.0f);
        EXPECT_FLOAT_EQ(alpha("Arrow5"), 0.0f);
        EXPECT_FALSE(live("LiverUp1"));
        EXPECT_FLOAT_EQ(alpha("LiverDown1"), 0.0f);
        EXPECT_FLOAT_EQ(alpha("LiverDown2"), 0.0f);
        EXPECT_EQ(GameManager::Instance(driver.engine()).ColorSelect, 4);
    }
    driver.advance(4.5);
    EXPECT_EQ(object("Bottle4").position(), waiting) << "no valve opened, so no bottle came";

    // The awaited tap still opens the first valve and brings the chosen bottle.
    tap("Gol1", "GolButton", 1);
    EXPECT_FALSE(live("Gol1"));
    when([&] { return GameManager::Instance(driver.engine()).BottleDrag == 1; }, 5);
    EXPECT_NE(object("Bottle4").position(), waiting);
}

} // namespace
} // namespace gloop
