#include "ads/stand_in/ad_settings.hpp"
#include "platform/core/number_text.hpp"
#include "platform/world/ad_network.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace gloop {

const AdUnits& ad_units() {
    static const AdUnits units{
        .interstitial_android = GLOOP_AD_INTERSTITIAL_ANDROID,
        .banner_android1 = GLOOP_AD_BANNER_ANDROID1,
        .banner_android2 = GLOOP_AD_BANNER_ANDROID2,
        .smart_banner_android3 = GLOOP_AD_SMART_BANNER_ANDROID3,
        .rewarded_android = GLOOP_AD_REWARDED_ANDROID,
        .native_android = GLOOP_AD_NATIVE_ANDROID,
        .interstitial_ios = GLOOP_AD_INTERSTITIAL_IOS,
        .banner_ios = GLOOP_AD_BANNER_IOS,
        .rewarded_ios = GLOOP_AD_REWARDED_IOS,
        .native_ios = GLOOP_AD_NATIVE_IOS,
        .video_game_id_android = GLOOP_AD_VIDEO_GAME_ID_ANDROID,
        .video_game_id_ios = GLOOP_AD_VIDEO_GAME_ID_IOS,
        .rewarded_placement = GLOOP_AD_REWARDED_PLACEMENT,
        .test_interstitial = GLOOP_AD_TEST_INTERSTITIAL,
        .test_banner = GLOOP_AD_TEST_BANNER,
        .test_rewarded = GLOOP_AD_TEST_REWARDED,
        .test_native = GLOOP_AD_TEST_NATIVE,
        .no_advertising_id = GLOOP_AD_NO_ADVERTISING_ID != 0,
    };
    return units;
}

// Sets just the advertising-id flag from the build; the other fields keep AdRequest's own
// defaults.
AdRequest children_ad_request() {
    AdRequest r;
    r.no_advertising_id = ad_units().no_advertising_id;
    return r;
}

namespace {

// Includes '\r' because std::getline leaves it on a line that ends with CR LF. The result points
// into the text passed in, so that text must outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

std::string parse_item(std::string_view item, AdSettings& s) {
    item = trim(item);
    // Empty items pass, so blank lines, a trailing comma and "fill=1,,seed=3" are accepted.
    if (item.empty()) {
        return "";
    }
    if (item == "off" || item == "on") {
        s.enabled = item == "on";
        return "";
    }
    const auto eq = item.find('=');
    if (eq == std::string_view::npos) {
        return "\"" + std::string(item) + "\": expected off, on or key=value";
    }
    const std::string_view key = trim(item.substr(0, eq));
    std::string_view value = trim(item.substr(eq + 1));
    if (key != "fill" && key != "latency" && key != "countdown" && key != "seed") {
        return "\"" + std::string(item) +
               "\": unknown setting (expected fill, latency, countdown or seed)";
    }
    // Only these two take a unit: "latency=2s" is read as 2, while "fill=1s" goes to the number
    // parser with its s.
    const bool seconds = key == "latency" || key == "countdown";
    if (seconds && !value.empty() && value.back() == 's') {
        value.remove_suffix(1);
    }
    double v = 0;
    if (!parse_finite_double(value, v)) {
        return "\"" + std::string(item) + "\": the value is not a number";
    }
    if (key == "fill") {
        if (v < 0 || v > 1) {
            return "\"" + std::string(item) + "\": fill runs from 0 to 1";
        }
        s.fill = v;
    } else if (key == "latency") {
        if (v < 0 || v > 3600) {
            return "\"" + std::string(item) + "\": latency runs from 0 to 3600 seconds";
        }
        s.latency = v;
    } else if (key == "countdown") {
        // Every ad a child sees can be closed within 5 seconds.
        if (v < 0 || v > 5) {
            return "\"" + std::string(item) + "\": countdown runs from 0 to 5 seconds";
        }
        s.countdown = v;
    } else { // seed
        // 4294967295 is the largest 32-bit unsigned value, so the cast below stays in range, and
        // the floor test turns away fractions such as 1.5.
        if (v < 0 || v > 4294967295.0 || v != std::floor(v)) {
            return "\"" + std::string(item) + "\": seed is a whole number";
        }
        s.seed = static_cast<unsigned>(v);
    }
    return "";
}

std::string parse_items(std::string_view text, AdSettings& s) {
    std::size_t begin = 0;
    // With "on," the second pass starts at 3, the text's size, reads an empty item and moves begin
    // to 4, which ends the loop.
    while (begin <= text.size()) {
        const std::size_t comma = text.find(',', begin);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        if (std::string e = parse_item(text.substr(begin, end - begin), s); !e.empty()) {
            return e;
        }
        begin = end + 1;
    }
    return "";
}

} // namespace

std::string parse_ad_settings(std::string_view text, AdSettings& settings) {
    AdSettings s = settings;
    const std::string_view t = trim(text);
    if (t.empty()) {
        return "expected off, on, key=value items or a settings file";
    }
    // A list without '=' must be a lone word: "off,fill=0.5" is read as items, "off,on" as a
    // file's name.
    if (t.find('=') != std::string_view::npos || t == "off" || t == "on") {
        std::string e = parse_items(t, s);
        if (e.empty()) {
            settings = s;
        }
        return e;
    }
    std::ifstream in{std::string(t)};
    if (!in) {
        return "cannot read the ad settings file \"" + std::string(t) + "\"";
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string_view l = line;
        // Cut before the split at commas, so a comment may hold commas and a line of comment alone
        // counts as empty.
        if (const auto hash = l.find('#'); hash != std::string_view::npos) {
            l = l.substr(0, hash);
        }
        if (std::string e = parse_items(l, s); !e.empty()) {
            return std::string(t) + ":" + std::to_string(number) + ": " + e;
        }
    }
    settings = s;
    return "";
}

} // namespace gloop
