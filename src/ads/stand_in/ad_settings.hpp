// Settings of the ads: the identifiers the build sends to the networks (CMake cache variables
// GLOOP_AD_*, see CMakeLists.txt), and how the stand-in networks behave (the --ads flag).
#pragma once

#include <string>
#include <string_view>

namespace gloop {

// The identifiers of this build, as the networks know the game.
struct AdUnits {
    std::string interstitial_android, banner_android1, banner_android2, smart_banner_android3,
        rewarded_android, native_android;
    std::string interstitial_ios, banner_ios, rewarded_ios, native_ios;
    std::string video_game_id_android, video_game_id_ios;
    std::string rewarded_placement; // the video network's rewarded placement
    // The primary network's published test units, used instead of the real ones in test mode.
    std::string test_interstitial, test_banner, test_rewarded, test_native;
    // Whether requests say that no advertising id may be used (on unless the build turns it off).
    bool no_advertising_id = true;
};

const AdUnits& ad_units();

// How the stand-in networks behave.
struct AdSettings {
    bool enabled = true;   // off: every load fails and no video is ever ready
    double fill = 1;       // share of loads that bring an ad, 0..1; the rest fail with "no fill"
    double latency = 1;    // seconds from a load to its loaded or failed event
    double countdown = 3;  // seconds a full-screen ad shows before its close button, 0..5
    bool threaded = false; // true: a worker thread times loads in real time (a window); false:
                           // the engine's frames do (tests, headless runs), deterministically
    unsigned seed = 7;     // which loads fill, when fill is between 0 and 1
};

// Reads "off", "on" or comma-separated "key=value" items (fill=0.5, latency=2s, countdown=3s,
// seed=N) onto `settings`. A text without '=' that is not on or off is a file holding such items,
// one or more a line ('#' starts a comment). Returns "" or an error naming the item.
std::string parse_ad_settings(std::string_view text, AdSettings& settings);

} // namespace gloop
