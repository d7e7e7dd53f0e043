// The progress kept between runs: a production scene's start stores where a child is, the next
// run's menu offers to go on there (through the loading screen, the colour kept) or to start
// again, the end of the round forgets it, and stored values a build cannot use are ignored.
#include "app/autoplay.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/storage/prefs.hpp"
#include "shell/game_manager.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace gloop {
namespace {

namespace fs = std::filesystem;

// Whether the scene has started `times` times in this run.
bool started(const Driver& d, const std::string& scene, std::size_t times = 1) {
    std::size_t n = 0;
    for (const auto& e : d.events("scene")) {
        n += e.value("name", std::string()) == scene;
    }
    return n >= times;
}

bool active(const Driver& d, const std::string& name) {
    const GameObject* o = d.find(name);
    return o && o->active_in_hierarchy();
}

class ProgressTest : public ::testing::Test {
protected:
    // A run of the app on the preferences file of this test.
    std::unique_ptr<Driver> run() {
        return std::make_unique<Driver>(
            DriverDesc{.assets = GLOOP_BUILD_ASSETS, .prefs_file = prefs_});
    }
    // What a fresh start reads from the preferences file.
    std::optional<std::string> stored_scene() const {
        return Prefs(prefs_, nullptr).get_string(kProgressSceneKey);
    }
    void write_prefs(const std::string& text) const { std::ofstream(prefs_) << text; }
    // A first run played by autoplay from `from` (with ColorSelect `colour`, as a round before
    // left it) until `stop` has started; then the run ends, as a closed tab or window does.
    void play_and_stop(const std::string& from, int colour, const std::string& stop) {
        auto d = run();
        GameManager::Instance(d->engine()).ColorSelect = colour;
        Autoplay autoplay(d->engine());
        d->engine().set_input_filter([&](PointerState& p) { autoplay.drive(p); });
        ASSERT_TRUE(d->start(from).empty());
        ASSERT_TRUE(d->run_until([&] { return started(*d, stop); }, 300))
            << "never reached " << stop;
        d->frames(2); // the scene's start has run
        chosen_ = GameManager::Instance(d->engine()).ColorSelect;
    }
    // The menu of a new run, once its offer had time to show.
    std::unique_ptr<Driver> menu() {
        auto d = run();
        EXPECT_TRUE(d->start("mainmenu").empty());
        d->advance(0.5);
        return d;
    }

    test::TempDir temp_{"progress"};
    const fs::path dir_ = temp_.path();
    const fs::path prefs_ = dir_ / "prefs.json";
    int chosen_ = 0; // ColorSelect when the first run stopped
};

struct Stop {
    std::string from;
    int colour; // left by an earlier round
    std::string stop;
};
void PrintTo(const Stop& s, std::ostream* os) {
    *os << s.from << " to " << s.stop;
}

class ProgressGoOn : public ProgressTest, public ::testing::WithParamInterface<Stop> {};

TEST_P(ProgressGoOn, ARelaunchOffersTheSceneAndGoingOnLandsThereWithTheColourKept) {
    const Stop& c = GetParam();
    play_and_stop(c.from, c.colour, c.stop);
    ASSERT_GE(chosen_, 1) << "the first run has no colour to keep";
    ASSERT_EQ(stored_scene(), c.stop);

    auto d = menu();
    ASSERT_TRUE(active(*d, "OfferPanel"));
    const std::string number = c.stop.substr(5);
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(active(*d, "ScenePicture" + std::to_string(n)), std::to_string(n) == number)
            << "picture of scene " << n;
    }
    ASSERT_TRUE(d->tap("GoOn"));
    ASSERT_TRUE(d->run_until([&] { return started(*d, c.stop); }, 30));
    EXPECT_EQ(d->loads(), (std::vector<std::string>{"loading", c.stop}));
    EXPECT_EQ(GameManager::Instance(d->engine()).ColorSelect, chosen_);
    EXPECT_TRUE(GameManager::Instance(d->engine()).GoOnScene.empty());
}

INSTANTIATE_TEST_SUITE_P(Stops, ProgressGoOn,
                         ::testing::Values(Stop{"scene3", 4, "scene3"},  // colour of a round before
                                           Stop{"scene3", 0, "scene4"}), // colour chosen in scene 3
                         [](const auto& info) { return info.param.stop; });

TEST_F(ProgressTest, StartAgainForgetsTheProgress) {
    play_and_stop("scene3", 2, "scene3");
    auto d = menu();
    ASSERT_TRUE(active(*d, "OfferPanel"));
    ASSERT_TRUE(d->tap("StartAgain"));
    d->advance(0.5); // the button's press shrinks it back first
    EXPECT_FALSE(active(*d, "OfferPanel"));
    EXPECT_EQ(stored_scene(), std::nullopt);
    EXPECT_TRUE(GameManager::Instance(d->engine()).GoOnScene.empty());
    d.reset();
    EXPECT_FALSE(active(*menu(), "OfferPanel")) << "the next run offered it again";
}

TEST_F(ProgressTest, TheOfferShowsOnceARunAndNotOnTheWayBackToTheMenu) {
    play_and_stop("scene3", 2, "scene3");
    auto d = menu();
    ASSERT_TRUE(active(*d, "OfferPanel"));
    ASSERT_TRUE(d->tap("GoOn"));
    ASSERT_TRUE(d->run_until([&] { return started(*d, "scene3"); }, 30));
    d->engine().load_scene("mainmenu"); // as a way home from a scene would
    ASSERT_TRUE(d->run_until([&] { return started(*d, "mainmenu", 2); }, 5));
    d->advance(0.5);
    EXPECT_FALSE(active(*d, "OfferPanel"));
}

TEST_F(ProgressTest, AutoplayStartsAgainAndPlaysFromSceneOne) {
    write_prefs(R"({"ProgressScene": "scene5", "ProgressColour": 3})");
    auto d = run();
    Autoplay autoplay(d->engine());
    d->engine().set_input_filter([&](PointerState& p) { autoplay.drive(p); });
    ASSERT_TRUE(d->start("mainmenu").empty());
    ASSERT_TRUE(d->run_until([&] { return started(*d, "scene1"); }, 60));
    EXPECT_EQ(d->loads(), (std::vector<std::string>{"loading", "scene1"}));
}

TEST_F(ProgressTest, TheEndOfTheRoundForgetsTheProgress) {
    play_and_stop("scene8", 5, "scene8");
    ASSERT_EQ(stored_scene(), "scene8");
    auto d = run();
    Autoplay autoplay(d->engine());
    d->engine().set_input_filter([&](PointerState& p) { autoplay.drive(p); });
    ASSERT_TRUE(d->start("scene8").empty());
    ASSERT_TRUE(d->run_until([&] { return autoplay.finished(); }, 120));
    EXPECT_EQ(stored_scene(), std::nullopt);
}

struct Stored {
    const char* name;
    const char* text;     // the preferences file
    const char* log_line; // "" = none expected
};

class ProgressStored : public ProgressTest, public ::testing::WithParamInterface<Stored> {};

TEST_P(ProgressStored, ValuesTheBuildCannotUseAreIgnoredWithALogLine) {
    write_prefs(GetParam().text);
    auto d = menu();
    EXPECT_FALSE(active(*d, "OfferPanel"));
    const std::string line = GetParam().log_line;
    if (line.empty()) {
        for (const std::string& l : d->logs()) {
            EXPECT_EQ(l.find("stored progress"), std::string::npos) << l;
        }
    } else {
        EXPECT_TRUE(d->logged(line)) << "logged: " << ::testing::PrintToString(d->logs());
    }
    // Nothing else stored is lost.
    EXPECT_EQ(Prefs(prefs_, nullptr).get_int("PolicyAgreed"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProgressStored,
    ::testing::Values(
        Stored{"OlderFile", R"({"PolicyAgreed": 1, "MusicVolume": 40})", ""},
        Stored{"NoSuchScene",
               R"({"PolicyAgreed": 1, "ProgressScene": "scene9", "ProgressColour": 1})",
               "stored progress ignored: \"scene9\" is not a production scene of the build's scene "
               "list"},
        Stored{"TheMenu",
               R"({"PolicyAgreed": 1, "ProgressScene": "mainmenu", "ProgressColour": 1})",
               "stored progress ignored: \"mainmenu\" is not a production scene of the build's "
               "scene list"},
        Stored{"APath", R"({"PolicyAgreed": 1, "ProgressScene": "../scene3", "ProgressColour": 1})",
               "stored progress ignored: \"../scene3\" is not a production scene of the build's "
               "scene list"},
        Stored{"SceneNumber", R"({"PolicyAgreed": 1, "ProgressScene": 3, "ProgressColour": 1})",
               "stored progress ignored: ProgressScene is not a scene name"},
        Stored{"ColourTooHigh",
               R"({"PolicyAgreed": 1, "ProgressScene": "scene4", "ProgressColour": 7})",
               "stored progress ignored: ProgressColour is not a colour from 0 to 6"},
        Stored{"ColourNegative",
               R"({"PolicyAgreed": 1, "ProgressScene": "scene4", "ProgressColour": -1})",
               "stored progress ignored: ProgressColour is not a colour from 0 to 6"},
        Stored{"ColourText",
               R"({"PolicyAgreed": 1, "ProgressScene": "scene4", "ProgressColour": "2"})",
               "stored progress ignored: ProgressColour is not a colour from 0 to 6"},
        Stored{"ColourMissing", R"({"PolicyAgreed": 1, "ProgressScene": "scene4"})",
               "stored progress ignored: ProgressColour is not a colour from 0 to 6"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace gloop
