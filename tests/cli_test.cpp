// The command line: every flag read as it should be, and bad input named in the error.
#include "app/app.hpp"
#include "app/cli.hpp"
#include "platform/world/scene_file.hpp"

#include <gtest/gtest.h>

#include "platform/core/trace.hpp"

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace gloop {
namespace {

// Puts nearly all the flags on one line, so a flag that took too few or too many arguments would
// shift the ones after it and spoil their checks. Flags that take no value, such as --autoplay and
// --stats, stand between flags that do take one.
TEST(CommandLine, ReadsEveryFlag) {
    const ParseResult r =
        parse_command_line({"--scene",         "scene1",    "--seconds",       "2.5",
                            "--seed",          "42",        "--trace",         "t.jsonl",
                            "--assets",        "/a",        "--autoplay",      "--autoplay-end",
                            "replay",          "--stats",   "--until-scene",   "scene2",
                            "--prefs",         "p.json",    "--screenshot-at", "1.5:one.png",
                            "--screenshot-at", "3:two.png", "--window",        "1600x900",
                            "--monkey",        "5000",      "--soak",          "3"});
    // An empty error means the line was accepted. The test stops here otherwise, since the option
    // checks below would only repeat the same failure.
    ASSERT_EQ(r.error, "");
    const Options& o = r.options;
    // Screenshots need a window, so --headless is read on its own.
    EXPECT_TRUE(parse_command_line({"--headless"}).options.headless);
    EXPECT_TRUE(o.autoplay);
    EXPECT_TRUE(o.stats);
    EXPECT_EQ(o.autoplay_end, AutoplayEnd::Replay);
    EXPECT_EQ(o.scene, "scene1");
    // Exact comparison is fine here because 2.5 has an exact binary form.
    EXPECT_EQ(o.seconds, 2.5);
    // Checked apart from the number, because the seed alone cannot tell a run that was given one
    // from a run that was not.
    EXPECT_TRUE(o.seed_given);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.trace_file, "t.jsonl");
    EXPECT_EQ(o.assets_dir, "/a");
    EXPECT_EQ(o.until_scene, "scene2");
    EXPECT_EQ(o.prefs_file, "p.json");
    // Must hold before the indexing below. A repeated --screenshot-at adds an entry instead of
    // replacing the last one, and the order of the command line is kept: entry 1 is "3:two.png",
    // split at the colon into 3 seconds and the file name.
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[1].seconds, 3);
    EXPECT_EQ(o.screenshots[1].file, "two.png");
    // The window is optional and is dereferenced on the next line, so a missing one has to end the
    // test here.
    ASSERT_TRUE(o.window.has_value());
    EXPECT_EQ(o.window->x, 1600);
    EXPECT_EQ(o.monkey, 5000u);
    EXPECT_EQ(o.soak, 3);
}

// One refused command line and the complete message it must give. The table fills the fields by
// position, so their order matters.
struct BadLine {
    std::vector<std::string> args;
    const char* error;
};

// Shown as the command line in test listings.
void PrintTo(const BadLine& c, std::ostream* os) {
    // Each argument is followed by a space, so an empty one shows only as a doubled space:
    // {"--prefs", ""} prints as "--prefs" and two spaces.
    for (const auto& a : c.args) {
        *os << a << ' ';
    }
}

// Holds no state of its own; the name ties the test body to the table of values below.
class BadCommandLine : public ::testing::TestWithParam<BadLine> {};

// Compares the whole message, not a part of it, so any change of wording in the parser needs the
// same change in the table.
TEST_P(BadCommandLine, IsNamedInTheError) {
    EXPECT_EQ(parse_command_line(GetParam().args).error, GetParam().error);
}

// The rows pin down some rules that are easy to break. A following flag is not taken as a value,
// so "--scene --headless" lacks one, while "-1" is taken and then refused as a number. A missing
// value and an empty one get different messages. "nan" is refused although number parsers commonly
// accept it. Flags that are fine alone can clash: --headless with --window or --screenshot-at. For
// screenshots a bad SECONDS:FILE shape and a wrong file ending are separate errors, so "2:" gets
// the first and "1:png" the second.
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
                "--window: expected WxH in whole pixels (each 64 to 7680, at most 7680x4320 in "
                "all), got \"10x10\""},
        BadLine{{"--window", "wide"},
                "--window: expected WxH in whole pixels (each 64 to 7680, at most 7680x4320 in "
                "all), got \"wide\""},
        BadLine{{"--window", "800.5x600.5"},
                "--window: expected WxH in whole pixels (each 64 to 7680, at most 7680x4320 in "
                "all), got \"800.5x600.5\""},
        BadLine{{"--window", "+800x600"},
                "--window: expected WxH in whole pixels (each 64 to 7680, at most 7680x4320 in "
                "all), got \"+800x600\""},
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
                "--soak: expected a number of play-throughs from 1 to 100000, got \"0\""},
        // A window past 8K's pixels costs gigabytes and seconds a frame.
        BadLine{{"--window", "16384x16384"},
                "--window: expected WxH in whole pixels (each 64 to "
                "7680, at most 7680x4320 in all), got "
                "\"16384x16384\""},
        BadLine{{"--window", "7680x7680"},
                "--window: expected WxH in whole pixels (each 64 to "
                "7680, at most 7680x4320 in all), got \"7680x7680\""},
        BadLine{{"--headless", "--window", "800x600"},
                "--window needs a window; a --headless run opens none"},
        BadLine{{"--screenshot-at", "0.5:x.bmp"},
                "--screenshot-at: the screenshot is a PNG, its file name ends in .png, got "
                "\"x.bmp\""},
        BadLine{{"--screenshot-at", "1:png"},
                "--screenshot-at: the screenshot is a PNG, its file name ends in .png, got "
                "\"png\""}));

// The accepted edges of the window rule. Each side runs from 64 to 7680, and the total is limited
// to 7680 x 4320 = 33177600 pixels, whichever side is longer. So 4320x7680 passes on its total,
// while 7680x7680 in the table above has two allowed sides but 58982400 pixels.
TEST(CommandLine, TheLargestWindowAndAnyCaseOfPngAreTaken) {
    for (const char* size : {"7680x4320", "4320x7680", "64x64"}) {
        EXPECT_EQ(parse_command_line({"--window", size}).error, "") << size;
    }
    EXPECT_EQ(parse_command_line({"--screenshot-at", "1:shot.PNG"}).error, "");
}

// Files named on the command line are regular files or not there yet: a directory, a FIFO with
// no reader (open would block) or a device (endless reads) is a usage error naming what it is.
TEST(CommandLine, AFileFlagRefusesWhatIsNotARegularFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "gloop_cli_files";
    // Clears what an interrupted run may have left; mkfifo below fails if the name already exists.
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    const std::string fifo = (dir / "fifo").string();
    // The cases below need a real FIFO: without it the path would simply not exist yet, which the
    // flags accept.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = (dir / "big.txt").string();
    // One byte over the limit, which gives the 65537 in the expected message. The temporary stream
    // is closed at the end of the statement, so the file is complete before it is parsed.
    std::ofstream(big) << std::string(kMaxAdSettingsFileBytes + 1, '#');
    const std::string folder = (dir / "folder").string();
    struct Case {
        // The last argument is the one under test; the loop uses it to label failures.
        std::vector<std::string> args;
        // An owning string, because the messages are built from temporary paths and a plain
        // pointer would outlive its text.
        std::string error;
    };
    const Case cases[] = {
        {{"--prefs", folder}, "--prefs: \"" + folder + "\" is a directory, not a regular file"},
        {{"--prefs", fifo}, "--prefs: \"" + fifo + "\" is a FIFO, not a regular file"},
        {{"--prefs", "/dev/null"},
         "--prefs: \"/dev/null\" is a character device, not a regular file"},
        {{"--trace", folder}, "--trace: \"" + folder + "\" is a directory, not a regular file"},
        {{"--trace", fifo}, "--trace: \"" + fifo + "\" is a FIFO, not a regular file"},
        {{"--trace", "/dev/full"},
         "--trace: \"/dev/full\" is a character device, not a regular file"},
        {{"--screenshot-at", "1:" + fifo + ".png"}, ""}, // not there yet: made at the time
        {{"--ads", "/dev/zero"}, "--ads: \"/dev/zero\" is a character device, not a regular file"},
        {{"--ads", fifo}, "--ads: \"" + fifo + "\" is a FIFO, not a regular file"},
        {{"--ads", folder}, "--ads: \"" + folder + "\" is a directory, not a regular file"},
        {{"--ads", big}, "--ads: \"" + big + "\" is too large (65537 bytes; at most 65536)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(parse_command_line(c.args).error, c.error);
    }
    // The same screenshot path was accepted in the table while nothing was there. Moving the FIFO
    // onto it shows that the answer depends on what the path holds, not on its name.
    fs::rename(fifo, fifo + ".png");
    EXPECT_EQ(parse_command_line({"--screenshot-at", "1:" + fifo + ".png"}).error,
              "--screenshot-at: \"" + fifo + ".png\" is a FIFO, not a regular file");
    // The refusal also goes through the whole program, as the exit status for a usage error.
    EXPECT_EQ(run_app({"--headless", "--prefs", folder}), 2);
    EXPECT_TRUE(fs::exists(dir / "folder")); // left where it was
    fs::remove_all(dir);
}

// --ads takes either the word "off" or a comma-separated list of settings. In "fill=0,latency=30s"
// the seconds suffix is dropped, giving 30, and fill 0 is the lowest value of its 0 to 1 range.
// The --headless after it must still be read as a flag of its own.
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

// Status 2 stands for a command line that was refused; asking for help counts as success.
TEST(CommandLine, BadFlagExitsWithStatusTwo) {
    EXPECT_EQ(run_app({"--no-such-flag"}), 2);
    EXPECT_EQ(run_app({"--help"}), 0);
}

// Problems found in the assets give 1, unlike the 2 of a usage error: the line itself is well
// formed. With --scene the name has to exist among the scenes, so "mainmenu" passes and "nope"
// fails on the same assets.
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
    // Ends the capture before the status check, which may leave the test early and would otherwise
    // keep standard output redirected.
    const std::string list = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0);
    const AssetCatalog scanned = AssetCatalog::scan(GLOOP_BUILD_ASSETS);
    // The printed text must match the list byte for byte, so nothing else may be written to
    // standard output in this mode.
    EXPECT_EQ(list, scanned.to_list());
    auto read = AssetCatalog::from_list(GLOOP_BUILD_ASSETS, "asset-list.txt", list);
    // Reading a list can give something other than a catalog, and std::get would throw on that, so
    // the test stops first.
    ASSERT_TRUE(std::holds_alternative<AssetCatalog>(read));
    const AssetCatalog& back = std::get<AssetCatalog>(read);
    EXPECT_EQ(back.pictures, scanned.pictures);
    EXPECT_EQ(back.sounds, scanned.sounds);
    // Guards the lookup below, which throws for a name that is not there.
    ASSERT_TRUE(back.picture_pixels.contains("shared/next"));
    EXPECT_EQ(back.picture_pixels.at("shared/next").x, scanned.picture_pixels.at("shared/next").x);
    EXPECT_TRUE(back.sounds.contains("click"));
}

TEST(CommandLine, AssetListFailsOnAPictureWithoutASize) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(::testing::TempDir()) / "gloop_asset_list";
    fs::remove_all(root);
    fs::create_directories(root / "art" / "shared");
    // The name looks like a picture but the content is plain text, so no size can be read from it.
    std::ofstream(root / "art" / "shared" / "broken.png") << "not a picture";
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = run_app({"--asset-list", "--assets", root.string()});
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    // No partial list is printed on failure; the message goes to the error stream alone.
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("broken.png: the picture's size cannot be read"), std::string::npos) << err;
    EXPECT_EQ(run_app({"--asset-list", "--assets", (root / "none").string()}), 1);
    fs::remove_all(root);
}

// The two runs differ only in the trace path, so the change from status 1 to 0 comes from the
// trace. A path in a folder that does not exist passes the command line check and fails later,
// hence 1 and not 2.
TEST(CommandLine, ATraceThatCannotBeWrittenFailsTheRun) {
    const std::string prefs = ::testing::TempDir() + "gloop_cli_prefs.json";
    EXPECT_EQ(run_app({"--headless", "--seconds", "0.5", "--assets", GLOOP_BUILD_ASSETS, "--prefs",
                       prefs, "--trace", "/no-such-dir/trace.jsonl"}),
              1);
    // A device is refused on the command line; a write that falls short is still the trace's.
    Trace full;
    // Opens the device directly, past the command line check. On Linux /dev/full opens normally
    // but every write to it fails for lack of space, so the loss shows up at the flush and not at
    // the open.
    ASSERT_TRUE(full.open_file("/dev/full"));
    full.event(0, 1, "frame");
    EXPECT_FALSE(full.flush());
    EXPECT_NE(full.failure().find("could not be written completely"), std::string::npos)
        << full.failure();
    const std::string good = ::testing::TempDir() + "gloop_cli_trace.jsonl";
    EXPECT_EQ(run_app({"--headless", "--seconds", "0.5", "--assets", GLOOP_BUILD_ASSETS, "--prefs",
                       prefs, "--trace", good}),
              0);
}

} // namespace
} // namespace gloop
