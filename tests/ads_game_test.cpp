// The ads in the game's own scenes: consent reaches the video network before it starts, and the
// game never waits for an ad, whether none comes, one comes late or one shows.
#include "ads/ad_calls.hpp"
#include "ads/stand_in/stand_in_ads.hpp"
#include "app/autoplay.hpp"
#include "gate_helpers.hpp"
#include "platform/backend/headless/driver.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace gloop {
namespace {

bool requested(const Driver& d, const std::string& scene, std::size_t times = 1) {
    std::size_t n = 0;
    for (const auto& e : d.events("scene")) {
        n += e.value("name", std::string()) == scene;
    }
    return n >= times;
}

TEST(AdsInTheGame, ConsentReachesTheVideoNetworkBeforeItStarts) {
    Driver driver{{.assets = GLOOP_BUILD_ASSETS, .ads = stand_in_ads()}};
    ASSERT_TRUE(driver.start("consent").empty());
    driver.advance(1);
    ASSERT_TRUE(driver.tap("continue"));
    driver.advance(0.1);
    answer_gate(driver, true);
    ASSERT_TRUE(driver.run_until([&] { return requested(driver, "mainmenu"); }, 5));
    driver.frames(2);
    const StandInAds& ads = *stand_in_ads_of(driver.engine());
    ASSERT_TRUE(ads.metadata().contains("gdpr"));
    EXPECT_EQ(ads.metadata().at("gdpr").at("consent"), "true");
    std::vector<std::string> calls;
    for (const auto& e : driver.events("ads")) {
        if (e["network"] == "video") {
            calls.push_back(e["call"]);
        }
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"set_metadata", "initialize"}));
}

// Autoplay from the consent screen to scene 2, then back to the menu (as Home does) and on to
// scene 2 again, which passes the interstitial hook a second time. The scenes' game times.
std::vector<std::pair<std::string, double>> play(const AdSettings& settings,
                                                 std::vector<std::string>& shown) {
    Driver driver{{.assets = GLOOP_BUILD_ASSETS, .seed = 5, .ads = stand_in_ads(settings)}};
    // A player who has played before, so the banner is asked for on the menu as every later
    // launch does (the first launch's rule is tried below).
    driver.engine().prefs().set_int(AdCalls::kPlayedBeforeKey, 1);
    Autoplay autoplay(driver.engine());
    driver.engine().set_input_filter([&](PointerState& p) { autoplay.drive(p); });
    EXPECT_TRUE(driver.start("consent").empty());
    EXPECT_TRUE(driver.run_until([&] { return requested(driver, "scene2"); }, 120));
    driver.engine().load_scene("mainmenu");
    EXPECT_TRUE(driver.run_until([&] { return requested(driver, "scene2", 2); }, 120));
    shown = stand_in_ads_of(driver.engine())->shown();
    std::vector<std::pair<std::string, double>> times;
    for (const auto& e : driver.events("scene")) {
        times.emplace_back(e["name"], e["t"]);
    }
    return times;
}

TEST(AdsInTheGame, AutoplayKeepsItsPaceWhateverTheAdsDo) {
    std::vector<std::string> shown;
    AdSettings none;
    none.fill = 0;
    const auto base = play(none, shown);
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(base.size(),
              9u); // consent, menu, loading, scene 1, scene 2, then again from the menu

    AdSettings late;
    late.latency = 30;
    EXPECT_EQ(play(late, shown), base) << "a late ad slowed the game";

    AdSettings full; // every load fills at once: the second pass meets an interstitial
    const auto with_card = play(full, shown);
    EXPECT_EQ(shown, std::vector<std::string>{"primary/interstitial"});
    EXPECT_EQ(with_card, base) << "the game's time moved under the ad, or the ad held it up";
}

// The very first launch: autoplay from the consent screen (a child's "not now") to scene 2 meets no
// ad of any kind; the banner comes once scene 2 has been reached, and the next launch shows it on
// the menu.
TEST(AdsInTheGame, NoAdMeetsAChildAtTheFirstLaunchBeforeScene2) {
    test::TempAssets dir; // a fresh directory for the preferences file
    const auto prefs = dir.root() / "prefs.json";
    {
        Driver driver{
            {.assets = GLOOP_BUILD_ASSETS, .seed = 5, .prefs_file = prefs, .ads = stand_in_ads()}};
        Autoplay autoplay(driver.engine());
        driver.engine().set_input_filter([&](PointerState& p) { autoplay.drive(p); });
        ASSERT_TRUE(driver.start("consent").empty());
        ASSERT_TRUE(driver.run_until([&] { return requested(driver, "scene2"); }, 120));
        const double reached = (*driver.first(
            "scene", [](const nlohmann::json& e) { return e["name"] == "scene2"; }))["t"]
                                   .get<double>();
        driver.advance(2);
        bool banner_after = false;
        for (const auto& e : driver.events("ads")) {
            if (e.value("call", std::string()) != "visible" || !e.value("visible", false)) {
                continue;
            }
            EXPECT_GE(e["t"].get<double>(), reached) << "shown before scene 2: " << e.dump();
            banner_after = banner_after || e.value("format", std::string()) == "banner";
        }
        EXPECT_TRUE(banner_after) << "the banner comes once scene 2 is reached";
        EXPECT_TRUE(stand_in_ads_of(driver.engine())->shown().empty());
        for (const auto& e : driver.events("ads")) {
            if (e.value("call", std::string()) == "load" && e["t"].get<double>() < reached) {
                EXPECT_NE(e.value("format", std::string()), "banner")
                    << "a banner was asked for before scene 2";
                EXPECT_NE(e.value("format", std::string()), "native");
            }
        }
    }
    Driver again{{.assets = GLOOP_BUILD_ASSETS, .prefs_file = prefs, .ads = stand_in_ads()}};
    ASSERT_TRUE(again.start("mainmenu").empty());
    EXPECT_TRUE(again.run_until(
        [&] { return !stand_in_ads_of(again.engine())->banners_shown().empty(); }, 3))
        << "the second launch shows the banner on the menu";
}

} // namespace
} // namespace gloop
