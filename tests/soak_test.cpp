// The soak's check that later play-throughs start each scene with no more alive than the first.
#include "app/soak.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/tween/tween.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace gloop {
namespace {

class SoakTest : public ::testing::Test {
protected:
    SoakTest() {
        // The soak counts play-throughs by the first production scene.
        std::ofstream(assets.root() / "scenes" / "manifest.json") << R"({ "scenes": ["scene1"] })";
        std::ofstream(assets.root() / "scenes" / "scene1.json") << R"({ "objects": [
            { "name": "Main Camera", "position": [0, 0, -10], "components": [ { "type": "Camera" } ] },
            { "name": "Rock" } ] })";
        driver = std::make_unique<Driver>(DriverDesc{.assets = assets.root()});
        soak = std::make_unique<Soak>(driver->engine(), 3);
        EXPECT_TRUE(driver->start("scene1").empty());
    }
    // Plays `rounds` rounds of the scene, calling `between` before each reload.
    void play(int rounds, const std::function<void()>& between) {
        for (int i = 0; i < rounds; ++i) {
            if (i > 0) {
                between();
                driver->engine().load_scene("scene1");
            }
            driver->run_until(
                [&] {
                    soak->after_frame();
                    return false;
                },
                2);
        }
    }

    test::TempAssets assets;
    std::unique_ptr<Driver> driver;
    std::unique_ptr<Soak> soak;
};

TEST_F(SoakTest, FlatRoundsShowNoGrowth) {
    play(3, [] {});
    EXPECT_EQ(soak->playthroughs(), 3);
    ASSERT_EQ(soak->samples().size(), 3u);
    EXPECT_EQ(soak->samples()[2].objects, soak->samples()[0].objects);
    EXPECT_GT(soak->samples()[2].peak_kb, 0);
    EXPECT_TRUE(soak->growth().empty());
    EXPECT_NE(soak->table(2).find("scene1"), std::string::npos);
}

TEST_F(SoakTest, NamesWhatOutlivesItsRound) {
    // Each round leaves an object behind, kept across loads, with a tween that never ends.
    play(3, [&] {
        GameObject& left = driver->engine().create_object("Left behind");
        driver->engine().keep_across_loads(left);
        tween::move(left, {1, 0, 0}, 1).loops(-1);
    });
    const std::vector<std::string> growth = soak->growth();
    ASSERT_EQ(growth.size(), 2u);
    EXPECT_EQ(growth[1].rfind("play-through 3, scene1: objects 4, tweens 2", 0), 0u) << growth[1];
}

} // namespace
} // namespace gloop
