// The command line of gloopworks. Parsing never exits; bad input comes back as an error text
// naming the flag, and main prints it with the usage and exits with status 2.
#pragma once

#include "ads/stand_in/ad_settings.hpp"
#include "app/autoplay.hpp"
#include "platform/core/math.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gloop {

// The largest window: an 8K screen's worth of pixels (each side at most its width).
inline constexpr int kMaxWindowWidth = 7680;
inline constexpr int kMaxWindowHeight = 4320;
inline constexpr int kMaxWindowSide = 7680;
// An ad settings file holds a few lines of items.
inline constexpr std::size_t kMaxAdSettingsFileBytes = 64 * 1024;

struct Screenshot {
    double seconds = 0; // game time
    std::string file;
};

struct Options {
    bool help = false;
    bool headless = false;
    bool check_assets = false;
    bool asset_list = false; // print the build's list of assets and exit
    bool autoplay = false;
    AutoplayEnd autoplay_end = AutoplayEnd::Stay; // what autoplay does at the end of the game
    bool stats = false;            // print frame times, load times and peak memory at the end
    std::string scene;             // "" = the build's first scene
    std::optional<double> seconds; // stop after this much game time
    std::uint64_t seed = 0;
    bool seed_given = false;
    std::string trace_file;
    std::string assets_dir;   // "" = next to the executable
    std::string until_scene;  // stop when a load of this scene is requested
    std::string prefs_file;   // "" = the user's config directory
    std::uint64_t monkey = 0; // random pointer events to throw (0 = no monkey)
    int soak = 0;             // whole play-throughs to run back to back (0 = no soak)
    std::vector<Screenshot> screenshots;
    std::optional<Vec2> window; // initial window size in pixels
    AdSettings ads;             // how the stand-in ad networks behave
};

struct ParseResult {
    Options options;
    std::string error; // empty when the command line is good
};

ParseResult parse_command_line(const std::vector<std::string>& args);
const char* usage_text();

} // namespace gloop
