// The two ad networks as the game reaches them: the primary network (banner, interstitial,
// rewarded and native ads by ad-unit identifier) and the video network (full-screen videos by
// game identifier and placement, and consent metadata). Whatever serves them, their events reach
// the game on the main thread, through the engine's inbox, never from the network's own threads.
#pragma once

#include "platform/core/handle.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace gloop {

// What every request of a children's app carries, so that no network profiles the child.
struct AdRequest {
    bool child_directed = true;           // treat as directed to children
    bool under_age_of_consent = true;     // the user is below the age of consent
    std::string max_content_rating = "G"; // the highest content rating served
    bool no_advertising_id = true;        // never read or send the device's advertising id
};

// The request the game sends: the children's flags, with the advertising-id setting of the build.
AdRequest children_ad_request();

enum class AdFormat { Banner, Interstitial, Rewarded, Native };

// Where a banner is anchored on the screen.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// Names one ad object of a network for as long as the network keeps it; 0 = none.
struct AdId {
    std::uint64_t value = 0;
    constexpr bool is_null() const { return value == 0; }
    friend constexpr bool operator==(AdId, AdId) = default;
};

// What a native ad brings: the picture shown as its icon (an asset name) and its headline.
struct NativeAdContent {
    std::string icon;
    std::string headline;
};

struct AdSpec {
    AdFormat format = AdFormat::Interstitial;
    std::string unit;                      // the ad-unit identifier
    bool full_width = false;               // banners: adaptive full-width size instead of standard
    AdPosition position = AdPosition::Top; // banners: the anchor
};

// Handlers of one ad's events; unset ones are not called. All run on the main thread.
struct AdEvents {
    std::function<void()> loaded;
    std::function<void(const std::string& reason)> failed;
    std::function<void()> closed;
    std::function<void(const std::string& type, double amount)> reward;
    std::function<void(const NativeAdContent& ad)> native_loaded;
    // The player tapped the ad (a banner, a native ad's icon view, a full-screen ad's page). The
    // network does nothing more with the tap until the game lets it through with click().
    std::function<void()> tapped;
};

class PrimaryAdNetwork {
public:
    virtual ~PrimaryAdNetwork() = default;
    // Starts the network; `done` runs once it is ready.
    virtual void initialize(std::function<void()> done) = 0;
    // Makes an ad object (a native one is a loader); nothing loads until load().
    virtual AdId create(const AdSpec& spec, AdEvents events) = 0;
    virtual void load(AdId ad, const AdRequest& request) = 0;
    virtual bool is_loaded(AdId ad) const = 0;
    // Shows a loaded interstitial or rewarded ad; an ad that is not loaded is not shown. Banners
    // show themselves once loaded.
    virtual void show(AdId ad) = 0;
    // Removes the ad (a banner leaves the screen); unknown ids are ignored.
    virtual void destroy(AdId ad) = 0;
    // Taps on the scene object `view` are reported to the network as taps on the native ad.
    virtual void register_icon_view(AdId ad, ObjectId view) = 0;
    // Lets a tap on the ad through, once a grown-up has passed the gate: the network opens its
    // click-through (the advertiser's page). Unknown ids are ignored.
    virtual void click(AdId ad) = 0;
    // Whether a grown-up has agreed to the privacy policy; every request stays child-directed
    // either way.
    virtual void set_consent(bool given) = 0;
};

// How a video ended.
enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

// Handlers of the video network's notifications. All run on the main thread.
struct VideoListener {
    std::function<void(const std::string& placement)> ready;
    std::function<void(const std::string& placement)> started;
    std::function<void(const std::string& message)> error;
    std::function<void(const std::string& placement, ShowResult result)> finished;
};

class VideoAdNetwork {
public:
    virtual ~VideoAdNetwork() = default;
    virtual void set_listener(VideoListener listener) = 0;
    // Starts the network for a game; `request` carries the children's flags.
    virtual void initialize(const std::string& game_id, bool test_mode,
                            const AdRequest& request) = 0;
    // Whether `placement` has a video ready; "" names the default placement.
    virtual bool is_ready(const std::string& placement) const = 0;
    virtual void show(const std::string& placement) = 0;
    // One entry of a metadata record (category "gdpr", "consent" = "true").
    virtual void set_metadata(const std::string& category, const std::string& key,
                              const std::string& value) = 0;
};

} // namespace gloop
