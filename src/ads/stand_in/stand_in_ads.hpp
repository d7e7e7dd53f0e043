// Stand-in ad networks for the desktop and for tests. They behave like real networks: a load
// completes after a latency (timed by their own thread in a window, by the engine's frames in
// tests and headless runs), some loads fail ("no fill"), and what arrives reaches the game through
// the engine's inbox. Interstitial, rewarded and video ads show as a full-screen card drawn on top
// of the frame; while it shows, the game's time, tweens and sound pause and the pointer reaches
// only the card, whose close button appears after a countdown. Banners are strips at their
// anchors: a banner at the top or the bottom takes a band of the screen that the camera's picture
// leaves free, so it never covers what a child must touch. Every call is written to the trace
// (event "ads"). The app and the tests that need them wire them into an engine as its ad
// provider (stand_in_ads()).
#pragma once

#include "ads/stand_in/ad_settings.hpp"
#include "platform/core/input.hpp"
#include "platform/media/camera.hpp"
#include "platform/media/render.hpp"
#include "platform/world/ad_network.hpp"
#include "platform/world/ad_provider.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace gloop {

class AdWorker;
class Engine;

class StandInAds : public AdProvider, public ScreenOverlay {
public:
    StandInAds(Engine& engine, const AdSettings& settings);
    StandInAds(const StandInAds&) = delete;
    StandInAds& operator=(const StandInAds&) = delete;
    ~StandInAds();

    PrimaryAdNetwork& primary() override;
    VideoAdNetwork& video() override;
    const AdSettings& settings() const { return settings_; }
    void set_settings(const AdSettings& settings) { settings_ = settings; }

    // Called by the engine each frame, in this order: hands what is due to the inbox (frame-timed
    // mode), then, after the inbox ran, lets the card take the frame's pointer.
    void pump() override;
    void take_input(PointerState& pointer, Vec2 screen) override;
    // A full-screen ad is showing: game time, tweens and sound pause.
    bool covering() const override { return card_.has_value(); }
    ScreenBands bands(Vec2 screen) const override;
    void shade_banners(bool shaded) override { shaded_ = shaded; }
    // Banners and the card, in screen pixels, on top of the frame.
    void draw(Vec2 screen, const TextMeasure& measure, std::vector<DrawItem>& out) const override;

    // --- What tests and autoplay read ----------------------------------------------------------
    struct Request {
        AdFormat format;
        std::string unit;
        AdRequest request;
    };
    // Every load of the primary network, in order.
    const std::vector<Request>& requests() const { return requests_; }
    // The video network's initialisations (game id and flags) and metadata, in order.
    struct VideoInit {
        std::string game_id;
        bool test_mode;
        AdRequest request;
    };
    const std::vector<VideoInit>& video_inits() const { return video_inits_; }
    const std::map<std::string, std::map<std::string, std::string>>& metadata() const {
        return metadata_;
    }
    // Banners on the screen now (loaded and not destroyed), and all banners not destroyed.
    std::vector<AdSpec> banners_shown() const;
    int banners_alive() const;
    // Ads of every format made and not destroyed yet.
    std::size_t ads_alive() const { return ads_.size(); }
    // Interstitial, rewarded and video ads shown so far, as "primary/interstitial",
    // "primary/rewarded" or "video/PLACEMENT".
    const std::vector<std::string>& shown() const { return shown_; }
    // Whether requests(), video_inits() and shown() are kept (the default, for tests). A run of
    // the program reads none of them and turns them off, so that they do not grow with every ad
    // of a long session. Main thread only, like the calls that fill them.
    void keep_records(bool on) { keep_records_ = on; }
    // Loads of the primary network still waiting for their answer.
    int loads_pending() const;
    // The close button of the card, once the countdown is over.
    std::optional<ScreenRect> close_button(Vec2 screen) const;
    // Ends the full-screen ad now, as a network does when a video breaks off (Failed) or is
    // skipped; the close button ends it as Finished.
    void break_off(ShowResult result);
    // Taps on native-ad icon views let through to the network (past the gate).
    int icon_taps() const { return icon_taps_; }
    // What the game last told the primary network of consent; none before it said anything.
    std::optional<bool> primary_consent() const { return consent_; }

private:
    class Primary;
    class Video;
    enum class State { Created, Loading, Loaded, Failed, Shown, Closed };
    struct Ad {
        AdSpec spec;
        AdEvents events;
        State state = State::Created;
        std::uint64_t load_serial = 0;
        ObjectId icon_view;
    };
    struct Card {
        std::string network; // "primary" or "video"
        AdId ad;             // primary
        std::string placement;
        double opened_at = 0; // real seconds
    };
    struct Pending {
        double due; // real seconds
        std::uint64_t order;
        std::function<void()> fn;
    };

    void schedule(double seconds, std::function<void()> fn);
    bool draw_fill();
    void trace(const std::string& network, const std::string& call, nlohmann::json fields = {});
    // primary network
    AdId create(const AdSpec& spec, AdEvents events);
    void load(AdId id, const AdRequest& request);
    void finish_load(AdId id, std::uint64_t serial, bool filled);
    bool is_loaded(AdId id) const;
    void show(AdId id);
    void destroy(AdId id);
    void register_icon_view(AdId id, ObjectId view);
    void tapped(AdId id);
    void click(AdId id);
    void trace_visible(AdFormat format, bool visible);
    // video network
    void video_initialize(const std::string& game_id, bool test_mode, const AdRequest& request);
    void video_fill(const std::string& placement);
    bool video_ready(const std::string& placement) const;
    void video_show(const std::string& placement);
    void video_metadata(const std::string& category, const std::string& key,
                        const std::string& value);
    void close_card(ShowResult result = ShowResult::Finished);
    ScreenRect banner_rect(const AdSpec& spec, Vec2 screen) const;

    Engine& engine_;
    AdSettings settings_;
    std::unique_ptr<Primary> primary_;
    std::unique_ptr<Video> video_;
    std::unique_ptr<AdWorker> worker_; // threaded mode only
    std::vector<Pending> pending_;     // frame-timed mode
    std::uint64_t next_order_ = 0;
    std::mt19937 rng_;

    std::map<std::uint64_t, Ad> ads_;
    std::uint64_t next_ad_ = 1;
    std::optional<Card> card_;
    std::vector<Request> requests_;
    std::vector<std::string> shown_;
    bool keep_records_ = true;
    int icon_taps_ = 0;
    bool shaded_ = false;
    std::optional<bool> consent_;

    VideoListener listener_;
    bool video_started_ = false;
    std::map<std::string, bool> video_ready_; // by placement
    std::vector<VideoInit> video_inits_;
    std::map<std::string, std::map<std::string, std::string>> metadata_;
    mutable bool centre_banner_logged_ = false;
};

// The stand-in networks as an engine's ad provider (EngineDesc::ads, DriverDesc::ads).
AdProviderMaker stand_in_ads(const AdSettings& settings = {});
// The stand-in networks of `engine`, or null when its ads come from another provider.
StandInAds* stand_in_ads_of(Engine& engine);
const StandInAds* stand_in_ads_of(const Engine& engine);

} // namespace gloop
