// Scene 2 as one story: each step waits for its own control, so a message meant for another step
// (a valve that is not live, a tub handle turned already) moves nothing, and the Next button comes
// with the fourth tub filled. Autoplay plays the scene up to the step under test.
#include "app/autoplay.hpp"
#include "platform/media/animation.hpp"
#include "platform/media/audio_source.hpp"
#include "scene_fixture.hpp"
#include "scenes/scene2.hpp"

#include <functional>
#include <optional>
#include <string>

namespace gloop {
namespace {

class Scene2StoryTest : public SceneTest {
protected:
    void SetUp() override {
        load("scene2");
        controller = driver.component<scene2>("scene2");
        ASSERT_NE(controller, nullptr);
    }

    // Lets autoplay play the scene until `reached`, then hands the pointer back.
    void play_until(const std::function<bool()>& reached, double max_seconds) {
        Autoplay autoplay(driver.engine());
        driver.engine().set_input_filter([&](PointerState& p) { autoplay.drive(p); });
        ASSERT_TRUE(driver.run_until(reached, max_seconds));
        driver.engine().set_input_filter({});
    }
    void send(const std::string& message, std::optional<int> arg) {
        driver.engine().send_message(object("scene2"), message, arg);
        driver.frames(1);
    }
    int full_tubs() { return count("sound", "object", "ButtonSound5"); }
    bool next_came() { return object("FuntasticText").get<Animation>()->enabled(); }

    scene2* controller = nullptr;
};

TEST_F(Scene2StoryTest, AValveMessageForAWheelThatIsNotLiveMovesNothing) {
    play_until([&] { return live("Gol1"); }, 6);
    const float mix_scale = object("MixLayerFinal").local_scale().x;
    for (int other : {3, 2, 0}) {
        send("GolButton", other);
    }
    driver.advance(3.5);
    EXPECT_TRUE(live("Gol1"));
    EXPECT_FLOAT_EQ(alpha("Arrow1"), 1.0f);
    EXPECT_FALSE(object("WaterSound1").get<AudioSource>()->playing());
    EXPECT_FLOAT_EQ(object("MixLayerFinal").local_scale().x, mix_scale) << "no drain";
    EXPECT_FLOAT_EQ(camera_x(), -6.4f) << "no pan to the tubs";
    for (const char* c : {"Gol2", "Gol3", "handle1", "Lid1"}) {
        EXPECT_FALSE(live(c)) << c;
    }
    EXPECT_EQ(controller->counter, 0);

    // Its own wheel's tap still opens the water, and the first bottle comes.
    const double water_at = tap("Gol1", "GolButton", 1);
    EXPECT_FALSE(live("Gol1"));
    EXPECT_TRUE(object("WaterSound1").get<AudioSource>()->playing());
    const double lid_live = when([&] { return live("Lid1"); }, 5);
    EXPECT_NEAR(lid_live - water_at, 3.0 + 1.25, 1e-6);
}

TEST_F(Scene2StoryTest, TheNextButtonComesWithTheFourthTubFilledNotTheFourthMessage) {
    play_until([&] { return live("handle1"); }, 120);
    for (int i : {1, 2, 3}) {
        tap("handle" + std::to_string(i), "HandleButton", i);
    }
    // Handle 3 again, by message: it is turning already and fills its tub once.
    send("HandleButton", 3);
    driver.advance(4);
    EXPECT_EQ(full_tubs(), 3);
    EXPECT_EQ(controller->PourCounter, 3);
    EXPECT_FALSE(next_came());
    EXPECT_TRUE(live("handle4"));
    EXPECT_FLOAT_EQ(alpha("ArrowHandle4"), 1.0f);

    const double last_at = tap("handle4", "HandleButton", 4);
    const double done = when([&] { return full_tubs() == 4; }, 4);
    EXPECT_NEAR(done - last_at, 3.0, 1e-6);
    EXPECT_TRUE(next_came());
    EXPECT_EQ(controller->PourCounter, 0);
    driver.advance(1);
    EXPECT_EQ(full_tubs(), 4);
}

} // namespace
} // namespace gloop
