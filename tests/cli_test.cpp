// The command line: every flag read as it should be, and bad input named in the error.
#include "app/app.hpp"
#include "app/cli.hpp"
#include "platform/world/scene_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace gloop {
namespace {

TEST(CommandLine, ReadsEveryFlag) {
    const ParseResult r =
        parse_command_line({"--scene",         "scene1",    "--seconds",       "2.5",
                            "--seed",          "42",        "--trace",         "t.jsonl",
                            "--assets",        "/a",        "--autoplay",      "--autoplay-end",
                            "replay",          "--stats",   "--until-scene",   "scene2",
                            "--prefs",         "p.json",    "--screenshot-at", "1.5:one.png",
                            "--screenshot-at", "3:two.png", "--window",        "1600x900",
                            "--monkey",        "5000",      "--soak",          "3"});
    ASSERT_EQ(r.error, "");
    const Options& o = r.options;
    // Screenshots need a window, so --headless is read on its own.
    EXPECT_TRUE(parse_command_line({"--headless"}).options.headless);
    EXPECT_TRUE(o.autoplay);
    EXPECT_TRUE(o.stats);
    EXPECT_EQ(o.autoplay_end, AutoplayEnd::Replay);
    EXPECT_EQ(o.scene, "scene1");
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_TRUE(o.seed_given);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.trace_file, "t.jsonl");
    EXPECT_EQ(o.assets_dir, "/a");
    EXPECT_EQ(o.until_scene, "scene2");
    EXPECT_EQ(o.prefs_file, "p.json");
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[1].seconds, 3);
    EXPECT_EQ(o.screenshots[1].file, "two.png");
    ASSERT_TRUE(o.window.has_value());
    EXPECT_EQ(o.window->x, 1600);
    EXPECT_EQ(o.monkey, 5000u);
    EXPECT_EQ(o.soak, 3);
}

struct BadLine {
    std::vector<std::string> args;
    const char* error;
};

// Shown as the command line in test listings.
void PrintTo(const BadLine& c, std::ostream* os) {
    for (const auto& a : c.args) {
        *os << a << ' ';
    }
}

class BadCommandLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadCommandLine, IsNamedInTheError) {
    EXPECT_EQ(parse_command_line(GetParam().args).error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadCommandLine,
    ::testing::Values(
        BadLine{{"--fly"}, "unknown option \"--fly\""},
        BadLine{{"--scene"}, "--scene needs a value"},
        BadLine{{"--scene", "--headless"}, "--scene needs a value"},
        BadLine{{"--seconds", "soon"},
                "--seconds: expected a number of seconds >= 0, got \"soon\""},
        BadLine{{"--seconds", "-1"}, "--seconds: expected a number of seconds >= 0, got \"-1\""},
        BadLine{{"--seconds", "nan"}, "--seconds: expected a number of seconds >= 0, got \"nan\""},
        BadLine{{"--seed", "-3"}, "--seed: expected a whole number >= 0, got \"-3\""},
        BadLine{{"--autoplay-end", "later"},
                "--autoplay-end: expected stay, home or replay, got \"later\""},
        BadLine{{"--autoplay-end"}, "--autoplay-end needs a value"},
        BadLine{{"--screenshot-at", "shot.png"},
                "--screenshot-at: expected SECONDS:FILE.png, got \"shot.png\""},
        BadLine{{"--screenshot-at", "2:"},
                "--screenshot-at: expected SECONDS:FILE.png, got \"2:\""},
        BadLine{{"--window", "10x10"},
                "--window: expected WxH in whole pixels (each 64 to 16384), got \"10x10\""},
        BadLine{{"--window", "wide"},
                "--window: expected WxH in whole pixels (each 64 to 16384), got \"wide\""},
        BadLine{{"--window", "800.5x600.5"},
                "--window: expected WxH in whole pixels (each 64 to 16384), got \"800.5x600.5\""},
        BadLine{{"--window", "+800x600"},
                "--window: expected WxH in whole pixels (each 64 to 16384), got \"+800x600\""},
        BadLine{{"--prefs", ""}, "--prefs needs a value, got an empty one"},
        BadLine{{"--scene", ""}, "--scene needs a value, got an empty one"},
        BadLine{{"--assets", ""}, "--assets needs a value, got an empty one"},
        BadLine{{"--trace", ""}, "--trace needs a value, got an empty one"},
        BadLine{{"--until-scene", ""}, "--until-scene needs a value, got an empty one"},
        BadLine{{"--headless", "--screenshot-at", "1:a.png"},
                "--screenshot-at needs a window; a --headless run draws nothing"},
        BadLine{{"--ads"}, "--ads needs a value"},
        BadLine{{"--ads", "fill=2"}, "--ads: \"fill=2\": fill runs from 0 to 1"},
        BadLine{{"--ads", "countdown=10s"},
                "--ads: \"countdown=10s\": countdown runs from 0 to 5 seconds"},
        BadLine{{"--monkey", "0"}, "--monkey: expected a number of events >= 1, got \"0\""},
        BadLine{{"--monkey", "many"}, "--monkey: expected a number of events >= 1, got \"many\""},
        BadLine{{"--soak", "0"},
                "--soak: expected a number of play-throughs from 1 to 100000, got \"0\""}));

TEST(CommandLine, TheAdsFlagSetsTheStandInNetworks) {
    const ParseResult off = parse_command_line({"--ads", "off"});
    ASSERT_EQ(off.error, "");
    EXPECT_FALSE(off.options.ads.enabled);
    const ParseResult slow = parse_command_line({"--ads", "fill=0,latency=30s", "--headless"});
    ASSERT_EQ(slow.error, "");
    EXPECT_TRUE(slow.options.ads.enabled);
    EXPECT_DOUBLE_EQ(slow.options.ads.fill, 0);
    EXPECT_DOUBLE_EQ(slow.options.ads.latency, 30);
    EXPECT_TRUE(slow.options.headless);
}

TEST(CommandLine, BadFlagExitsWithStatusTwo) {
    EXPECT_EQ(run_app({"--no-such-flag"}), 2);
    EXPECT_EQ(run_app({"--help"}), 0);
}

TEST(CommandLine, CheckAssetsValidatesTheBuiltScenes) {
    EXPECT_EQ(run_app({"--check-assets", "--assets", GLOOP_BUILD_ASSETS}), 0);
    EXPECT_EQ(run_app({"--check-assets", "--assets", GLOOP_TEST_FIXTURES "/no-such-dir"}), 1);
    EXPECT_EQ(run_app({"--check-assets", "--assets", GLOOP_BUILD_ASSETS, "--scene", "mainmenu"}),
              0);
    EXPECT_EQ(run_app({"--check-assets", "--assets", GLOOP_BUILD_ASSETS, "--scene", "nope"}), 1);
}

TEST(CommandLine, AssetListIsTheCatalogOfTheBuildAndReadsBack) {
    ::testing::internal::CaptureStdout();
    const int status = run_app({"--asset-list", "--assets", GLOOP_BUILD_ASSETS});
    const std::string list = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0);
    const AssetCatalog scanned = AssetCatalog::scan(GLOOP_BUILD_ASSETS);
    EXPECT_EQ(list, scanned.to_list());
    auto read = AssetCatalog::from_list(GLOOP_BUILD_ASSETS, "asset-list.txt", list);
    ASSERT_TRUE(std::holds_alternative<AssetCatalog>(read));
    const AssetCatalog& back = std::get<AssetCatalog>(read);
    EXPECT_EQ(back.pictures, scanned.pictures);
    EXPECT_EQ(back.sounds, scanned.sounds);
    ASSERT_TRUE(back.picture_pixels.contains("shared/next"));
    EXPECT_EQ(back.picture_pixels.at("shared/next").x, scanned.picture_pixels.at("shared/next").x);
    EXPECT_TRUE(back.sounds.contains("click"));
}

TEST(CommandLine, AssetListFailsOnAPictureWithoutASize) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(::testing::TempDir()) / "gloop_asset_list";
    fs::remove_all(root);
    fs::create_directories(root / "art" / "shared");
    std::ofstream(root / "art" / "shared" / "broken.png") << "not a picture";
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = run_app({"--asset-list", "--assets", root.string()});
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("broken.png: the picture's size cannot be read"), std::string::npos) << err;
    EXPECT_EQ(run_app({"--asset-list", "--assets", (root / "none").string()}), 1);
    fs::remove_all(root);
}

TEST(CommandLine, ATraceThatCannotBeWrittenFailsTheRun) {
    const std::string prefs = ::testing::TempDir() + "gloop_cli_prefs.json";
    for (const char* trace : {"/dev/full", "/no-such-dir/trace.jsonl"}) {
        SCOPED_TRACE(trace);
        EXPECT_EQ(run_app({"--headless", "--seconds", "0.5", "--assets", GLOOP_BUILD_ASSETS,
                           "--prefs", prefs, "--trace", trace}),
                  1);
    }
    const std::string good = ::testing::TempDir() + "gloop_cli_trace.jsonl";
    EXPECT_EQ(run_app({"--headless", "--seconds", "0.5", "--assets", GLOOP_BUILD_ASSETS, "--prefs",
                       prefs, "--trace", good}),
              0);
}

} // namespace
} // namespace gloop
