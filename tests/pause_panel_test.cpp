// The pause panel: the corner control and the back key open it in every production scene and the
// loading screen; it holds the game still (with the reason in the trace), Resume goes on where the
// game stood, Home leads to the main menu, and a storm of taps on it leaves neither the game nor
// the scene beneath touched.
#include "scene_fixture.hpp"
#include "shell/game_manager.hpp"
#include "shell/pause_panel.hpp"

namespace gloop {
namespace {

class PausePanelTest : public SceneTest, public ::testing::WithParamInterface<const char*> {
protected:
    PausePanel& panel() {
        PausePanel* p = driver.engine().find_component<PausePanel>();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    Vec2 at(GameObject* o) {
        EXPECT_NE(o, nullptr);
        return {o->position().x, o->position().y};
    }
    // A tap by frames: while the game is held, game time (which the driver's taps count) stands.
    void tap_held(Vec2 world) {
        driver.press_at(world);
        driver.frames(2);
        driver.release();
    }
    std::vector<std::string> pause_reasons() const {
        std::vector<std::string> out;
        for (const auto& e : driver.events("pause")) {
            out.push_back(e.value("reason", std::string()) + (e["paused"].get<bool>() ? "+" : "-"));
        }
        return out;
    }
};

TEST_P(PausePanelTest, TheBackKeyHoldsTheGameStillAndResumeGoesOnWhereItStood) {
    load(GetParam());
    driver.advance(0.5);
    ASSERT_FALSE(panel().is_open());
    driver.press_back();
    ASSERT_TRUE(panel().is_open());
    driver.frames(1);
    const double held_at = driver.time();
    const std::size_t calls = driver.events("call").size();
    driver.frames(180); // 3 s of real time
    EXPECT_DOUBLE_EQ(driver.time(), held_at);
    EXPECT_EQ(driver.events("call").size(), calls) << "no timed call runs while held";
    EXPECT_TRUE(driver.backend().sounds_paused());
    EXPECT_TRUE(driver.loads().empty());

    tap_held(at(panel().resume_button()));
    EXPECT_FALSE(panel().is_open());
    driver.frames(2);
    EXPECT_GT(driver.time(), held_at);
    EXPECT_FALSE(driver.backend().sounds_paused());
    EXPECT_EQ(pause_reasons(), (std::vector<std::string>{"panel+", "panel-"}));
}

TEST_P(PausePanelTest, TheCornerControlOpensItAndHomeLeadsToTheMenu) {
    load(GetParam());
    driver.advance(0.5);
    driver.tap_at(at(panel().pause_button()));
    ASSERT_TRUE(panel().is_open());
    tap_held(at(panel().home_button()));
    driver.frames(2);
    EXPECT_EQ(driver.loads(), std::vector<std::string>{"mainmenu"});
    ASSERT_NE(driver.find("mainmenu"), nullptr);
    EXPECT_FALSE(driver.engine().paused()) << "the menu is not left held";
    const double t = driver.time();
    driver.frames(3);
    EXPECT_GT(driver.time(), t);
}

// The trace names what holds the game: the window's focus, then the panel, each on and off.
TEST_P(PausePanelTest, ThePauseTraceNamesItsReason) {
    load(GetParam());
    driver.backend().set_focused(false);
    driver.frames(3);
    driver.backend().set_focused(true);
    driver.frames(2);
    driver.press_back();
    driver.frames(2);
    driver.press_back();
    driver.frames(2);
    EXPECT_EQ(pause_reasons(), (std::vector<std::string>{"focus+", "focus-", "panel+", "panel-"}));
}

INSTANTIATE_TEST_SUITE_P(Scenes, PausePanelTest,
                         ::testing::Values("scene2", "loading", "scene4", "scene8"));

class PausePanelStorm : public PausePanelTest {};

// Taps all over the screen, back keys among them, on scene 2's live valve under the shade too:
// only Resume closes the panel (the storm opens it again), nothing beneath answers, nothing leaves.
TEST_F(PausePanelStorm, TapsEverywhereButHomeNeverLeaveTheGameNorReachTheScene) {
    load("scene2");
    when([&] { return live("Gol1"); }, 6);
    driver.press_back();
    ASSERT_TRUE(panel().is_open());
    const std::size_t messages = driver.events("message").size();
    const Vec2 home = at(panel().home_button());
    int resumed = 0;
    for (float x = -7.8f; x <= 7.8f; x += 0.6f) {
        for (float y = -4.8f; y <= 4.8f; y += 0.8f) {
            if (std::abs(x - home.x) < PausePanel::kHomeSize &&
                std::abs(y - home.y) < PausePanel::kHomeSize) {
                continue;
            }
            tap_held({x, y});
            if (!panel().is_open()) {
                ++resumed;
                driver.press_back();
                ASSERT_TRUE(panel().is_open());
            }
        }
    }
    // Two fingers at once, one of them on the valve.
    driver.touch_begin(1, at(driver.find("Gol1")));
    driver.touch_begin(2, {5, -3});
    driver.touch_end(1);
    driver.touch_end(2);
    EXPECT_GT(resumed, 0) << "the storm hit Resume";
    EXPECT_TRUE(panel().is_open());
    EXPECT_TRUE(driver.loads().empty());
    EXPECT_FALSE(driver.engine().quit_requested());
    EXPECT_TRUE(driver.events("url").empty());
    EXPECT_EQ(driver.events("message").size(), messages) << "no control beneath was tapped";
}

// A press held when the panel opens ends there: the finger drives nothing under the panel, and
// lifting it (long before Resume) does not act once play goes on.
class PressUnderPanel : public PausePanelTest {};

TEST_F(PressUnderPanel, AHeldButtonLetsGoWithoutActing) {
    load("scene2");
    when([&] { return live("Gol1"); }, 6);
    const Vec2 valve = at(driver.find("Gol1"));
    const Vec3 rest = object("Gol1").local_scale();
    driver.press_at(valve);
    driver.frames(3);
    driver.press_back();
    ASSERT_TRUE(panel().is_open());
    const std::size_t messages = driver.events("message").size();
    driver.frames(2);
    driver.release();
    driver.frames(2);
    tap_held(at(panel().resume_button()));
    ASSERT_FALSE(panel().is_open());
    driver.frames(30);
    EXPECT_EQ(driver.events("message").size(), messages) << "the valve acted after the panel";
    EXPECT_EQ(object("Gol1").local_scale(), rest) << "the valve stayed pressed";

    driver.tap_at(valve); // and it still answers a fresh tap
    driver.frames(30);
    EXPECT_GT(driver.events("message").size(), messages);
}

TEST_F(PressUnderPanel, AHeldItemIsLetGoWhereItWas) {
    load("scene1");
    driver.advance(1.1);
    driver.tap("OkBtn");
    driver.advance(1.3);
    GameObject& glue = object("Glue");
    const Vec3 rest = glue.position();
    driver.press_at({rest.x, rest.y});
    driver.move_to({-3, 1});
    driver.press_back();
    ASSERT_TRUE(panel().is_open());
    driver.frames(1); // the hold begins with the next frame
    EXPECT_EQ(glue.position(), rest) << "let go as a drop away from the belt";
    driver.move_to({0, -2.2f}); // over the belt, under the panel
    driver.release();
    tap_held(at(panel().resume_button()));
    driver.frames(30);
    EXPECT_EQ(glue.position(), rest);
    EXPECT_EQ(GameManager::Instance(driver.engine()).PickCounter, 0);
}

} // namespace
} // namespace gloop
