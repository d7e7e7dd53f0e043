/*
 * Plays both ad networks for one engine, from the load through the showing to the close. The
 * nested Primary and Video pass calls on to StandInAds, which holds the shared state: ads_ for the
 * primary network, video_ready_ for the video placements and one card_ for whichever full-screen
 * ad is up. A load draws its outcome at once and schedules the event; the wait is kept in
 * pending_, which pump empties, or by the worker thread, and both end in the engine's inbox.
 * Closing the card posts its last events and, for a video, starts the next fill.
 */
#include "ads/stand_in/stand_in_ads.hpp"

#include "ads/stand_in/ad_worker.hpp"
#include "platform/core/timing.hpp"
#include "platform/world/engine.hpp"

#include <algorithm>
#include <cmath>

namespace gloop {

namespace {

// The video network's placement that "" names.
constexpr std::string_view kDefaultPlacement = "video";
// A video placement that found no fill tries again after this long, seconds.
constexpr double kVideoRetry = 5;

// Both video_ready and video_show go through this, so "" and "video" name the same entry of
// video_ready_.
std::string placement_name(const std::string& placement) {
    return placement.empty() ? std::string(kDefaultPlacement) : placement;
}

const char* format_name(AdFormat f) {
    switch (f) {
    case AdFormat::Banner:
        return "banner";
    case AdFormat::Interstitial:
        return "interstitial";
    case AdFormat::Rewarded:
        return "rewarded";
    case AdFormat::Native:
        return "native";
    }
    return "?";
}

nlohmann::json request_fields(const AdRequest& r) {
    return {{"child_directed", r.child_directed},
            {"under_age_of_consent", r.under_age_of_consent},
            {"max_content_rating", r.max_content_rating},
            {"no_advertising_id", r.no_advertising_id}};
}

} // namespace

// --- The two networks' faces
// ----------------------------------------------------------------------

class StandInAds::Primary : public PrimaryAdNetwork {
public:
    explicit Primary(StandInAds& s) : s_(s) {}
    void initialize(std::function<void()> done) override {
        s_.trace("primary", "initialize");
        // Even with no delay, done goes through the schedule, so the caller has returned before it
        // runs.
        s_.schedule(0, std::move(done));
    }
    AdId create(const AdSpec& spec, AdEvents events) override {
        return s_.create(spec, std::move(events));
    }
    void load(AdId ad, const AdRequest& request) override { s_.load(ad, request); }
    bool is_loaded(AdId ad) const override { return s_.is_loaded(ad); }
    void show(AdId ad) override { s_.show(ad); }
    void destroy(AdId ad) override { s_.destroy(ad); }
    void register_icon_view(AdId ad, ObjectId view) override { s_.register_icon_view(ad, view); }
    void click(AdId ad) override { s_.click(ad); }
    void set_consent(bool given) override {
        s_.consent_ = given;
        s_.trace("primary", "set_consent", {{"given", given}});
    }

private:
    StandInAds& s_;
};

class StandInAds::Video : public VideoAdNetwork {
public:
    explicit Video(StandInAds& s) : s_(s) {}
    // Events look the listener up when they arise, so set it before initialize: one set later
    // isn't told of placements that are already ready.
    void set_listener(VideoListener listener) override { s_.listener_ = std::move(listener); }
    void initialize(const std::string& game_id, bool test_mode, const AdRequest& request) override {
        s_.video_initialize(game_id, test_mode, request);
    }
    bool is_ready(const std::string& placement) const override { return s_.video_ready(placement); }
    void show(const std::string& placement) override { s_.video_show(placement); }
    void set_metadata(const std::string& category, const std::string& key,
                      const std::string& value) override {
        s_.video_metadata(category, key, value);
    }

private:
    StandInAds& s_;
};

StandInAds::StandInAds(Engine& engine, const AdSettings& settings)
    : engine_(engine), settings_(settings), primary_(std::make_unique<Primary>(*this)),
      video_(std::make_unique<Video>(*this)), rng_(settings.seed) {
    if (settings_.threaded) {
        worker_ = std::make_unique<AdWorker>(engine_.inbox());
    }
}

// Defaulted here, where Primary, Video and AdWorker are complete types, which the unique_ptr
// members need to delete them.
StandInAds::~StandInAds() = default;

AdProviderMaker stand_in_ads(const AdSettings& settings) {
    return [settings](Engine& engine) { return std::make_unique<StandInAds>(engine, settings); };
}

StandInAds* stand_in_ads_of(Engine& engine) {
    return dynamic_cast<StandInAds*>(&engine.ad_provider());
}

const StandInAds* stand_in_ads_of(const Engine& engine) {
    return dynamic_cast<const StandInAds*>(&engine.ad_provider());
}

PrimaryAdNetwork& StandInAds::primary() {
    return *primary_;
}
VideoAdNetwork& StandInAds::video() {
    return *video_;
}

// --- Timing -------------------------------------------------------------------------------------

void StandInAds::schedule(double seconds, std::function<void()> fn) {
    if (worker_) {
        worker_->post_after(seconds, std::move(fn));
        return;
    }
    // The delay is measured on the engine's clock and ends only when pump is called; next_order_
    // settles the order of two events due at the same moment.
    pending_.push_back({engine_.clock().real_time + seconds, next_order_++, std::move(fn)});
}

void StandInAds::pump() {
    if (pending_.empty()) {
        return;
    }
    const double now = engine_.clock().real_time;
    std::vector<Pending> due;
    std::erase_if(pending_, [&](Pending& p) {
        if (!time_reached(now, p.due)) {
            return false;
        }
        due.push_back(std::move(p));
        return true;
    });
    // Sorted because pending_ is in the order of scheduling: a 5 s retry scheduled just before a 1
    // s load must still come after it when both fall due in one pump.
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    // Posted, not run, so nothing a handler does, such as scheduling more, happens inside pump.
    for (Pending& p : due) {
        engine_.inbox().post(std::move(p.fn));
    }
}

// The random generator moves only for a fill strictly between 0 and 1, so with such a fill the
// same seed and the same order of loads give the same outcomes.
bool StandInAds::draw_fill() {
    if (!settings_.enabled || settings_.fill <= 0) {
        return false;
    }
    if (settings_.fill >= 1) {
        return true;
    }
    return std::uniform_real_distribution<double>(0, 1)(rng_) < settings_.fill;
}

void StandInAds::trace(const std::string& network, const std::string& call, nlohmann::json fields) {
    if (!fields.is_object()) {
        fields = nlohmann::json::object();
    }
    fields["network"] = network;
    fields["call"] = call;
    engine_.trace_event("ads", std::move(fields));
}

// --- Primary network
// ------------------------------------------------------------------------------

AdId StandInAds::create(const AdSpec& spec, AdEvents events) {
    // Numbers aren't given twice, so an event still under way for a destroyed ad can't meet a
    // newer one.
    const AdId id{next_ad_++};
    ads_[id.value] = Ad{spec, std::move(events)};
    return id;
}

void StandInAds::load(AdId id, const AdRequest& request) {
    auto it = ads_.find(id.value);
    if (it == ads_.end()) {
        return;
    }
    Ad& ad = it->second;
    if (keep_records_) {
        requests_.push_back({ad.spec.format, ad.spec.unit, request});
    }
    nlohmann::json f = request_fields(request);
    f["format"] = format_name(ad.spec.format);
    f["unit"] = ad.spec.unit;
    trace("primary", "load", std::move(f));
    ad.state = State::Loading;
    // Marks this load as the latest. Loading twice in a row makes serials 1 and 2; when the first
    // event arrives, 1 no longer matches load_serial and finish_load drops it.
    const std::uint64_t serial = ++ad.load_serial;
    // Drawn now, not when the event is due, so outcomes follow the order of the calls and not the
    // timing.
    const bool filled = draw_fill();
    schedule(settings_.latency, [this, id, serial, filled] { finish_load(id, serial, filled); });
}

// Runs from the inbox after the latency, so the ad is looked up again by id instead of being held
// by reference.
void StandInAds::finish_load(AdId id, std::uint64_t serial, bool filled) {
    auto it = ads_.find(id.value);
    if (it == ads_.end() || it->second.load_serial != serial ||
        it->second.state != State::Loading) {
        return; // destroyed or loaded again meanwhile
    }
    Ad& ad = it->second;
    ad.state = filled ? State::Loaded : State::Failed;
    trace("primary", filled ? "loaded" : "failed",
          {{"format", format_name(ad.spec.format)}, {"unit", ad.spec.unit}});
    if (filled && ad.spec.format == AdFormat::Banner) {
        trace_visible(ad.spec.format, true); // a banner shows itself once loaded
    }
    // The handlers may create, load or destroy ads: work on copies.
    if (!filled) {
        if (auto failed = ad.events.failed) {
            failed(settings_.enabled ? "no fill" : "ads are off");
        }
        return;
    }
    // A native ad reports through native_loaded alone; its loaded handler isn't called, even when
    // native_loaded is empty.
    if (ad.spec.format == AdFormat::Native) {
        if (auto native = ad.events.native_loaded) {
            native({"ads/native_icon", "Slime colouring book"});
        }
    } else if (auto loaded = ad.events.loaded) {
        loaded();
    }
}

// False again once the ad has been shown: Shown and Closed are states of their own, and another
// load is needed.
bool StandInAds::is_loaded(AdId id) const {
    auto it = ads_.find(id.value);
    return it != ads_.end() && it->second.state == State::Loaded;
}

void StandInAds::show(AdId id) {
    auto it = ads_.find(id.value);
    if (it == ads_.end() || it->second.state != State::Loaded) {
        engine_.log("ads: an ad that is not loaded is not shown");
        return;
    }
    const AdFormat format = it->second.spec.format;
    if (format != AdFormat::Interstitial && format != AdFormat::Rewarded) {
        return; // banners and native ads show themselves
    }
    if (card_) {
        engine_.log("ads: a full-screen ad is already showing");
        return;
    }
    it->second.state = State::Shown;
    card_ = Card{"primary", id, "", engine_.clock().real_time};
    if (keep_records_) {
        shown_.push_back(std::string("primary/") + format_name(format));
    }
    trace("primary", "show", {{"format", format_name(format)}, {"unit", it->second.spec.unit}});
}

void StandInAds::destroy(AdId id) {
    auto it = ads_.find(id.value);
    if (it == ads_.end()) {
        return;
    }
    trace("primary", "destroy",
          {{"format", format_name(it->second.spec.format)}, {"unit", it->second.spec.unit}});
    // Read before the erase, which invalidates the iterator. A banner that is still loading or has
    // failed leaves no trace of becoming invisible.
    const bool banner_on_screen =
        it->second.spec.format == AdFormat::Banner && it->second.state == State::Loaded;
    ads_.erase(it);
    if (banner_on_screen) {
        trace_visible(AdFormat::Banner, false);
    }
}

void StandInAds::trace_visible(AdFormat format, bool visible) {
    trace("primary", "visible", {{"format", format_name(format)}, {"visible", visible}});
}

// Only tells the game of the tap; the network takes note when the game answers with click. The
// inbox gets a copy of the handler, which stays valid if the ad is destroyed before it runs.
void StandInAds::tapped(AdId id) {
    auto it = ads_.find(id.value);
    if (it == ads_.end() || !it->second.events.tapped) {
        return;
    }
    // Handled at the next inbox step, like every other event of the network.
    engine_.inbox().post(it->second.events.tapped);
}

void StandInAds::click(AdId id) {
    auto it = ads_.find(id.value);
    if (it == ads_.end()) {
        return;
    }
    switch (it->second.spec.format) {
    case AdFormat::Banner:
        trace("primary", "banner_tap", {{"unit", it->second.spec.unit}});
        break;
    case AdFormat::Native:
        ++icon_taps_;
        trace("primary", "native_tap", {{"unit", it->second.spec.unit}});
        break;
    case AdFormat::Interstitial:
    case AdFormat::Rewarded:
        trace("primary", "click",
              {{"format", format_name(it->second.spec.format)}, {"unit", it->second.spec.unit}});
        break;
    }
}

void StandInAds::register_icon_view(AdId id, ObjectId view) {
    if (auto it = ads_.find(id.value); it != ads_.end()) {
        it->second.icon_view = view;
    }
}

std::vector<AdSpec> StandInAds::banners_shown() const {
    std::vector<AdSpec> out;
    for (const auto& [id, ad] : ads_) {
        if (ad.spec.format == AdFormat::Banner && ad.state == State::Loaded) {
            out.push_back(ad.spec);
        }
    }
    return out;
}

// Counts banners in any state, also loading or failed ones, where banners_shown takes only loaded
// ones.
int StandInAds::banners_alive() const {
    return static_cast<int>(std::count_if(ads_.begin(), ads_.end(), [](const auto& e) {
        return e.second.spec.format == AdFormat::Banner;
    }));
}

int StandInAds::loads_pending() const {
    return static_cast<int>(std::count_if(
        ads_.begin(), ads_.end(), [](const auto& e) { return e.second.state == State::Loading; }));
}

// --- Video network
// --------------------------------------------------------------------------------

void StandInAds::video_initialize(const std::string& game_id, bool test_mode,
                                  const AdRequest& request) {
    if (keep_records_) {
        video_inits_.push_back({game_id, test_mode, request});
    }
    nlohmann::json f = request_fields(request);
    f["game_id"] = game_id;
    f["test_mode"] = test_mode;
    trace("video", "initialize", std::move(f));
    // A repeated call is recorded and traced, but starts no second chain of fills for the same
    // placements.
    if (video_started_) {
        return;
    }
    video_started_ = true;
    for (const std::string& p : {std::string(kDefaultPlacement), ad_units().rewarded_placement}) {
        video_ready_[p] = false;
        video_fill(p);
    }
}

// Draws once and retries by calling itself. With a latency of 1 s a filled draw makes the
// placement ready after 1 s; an unfilled one waits 5 s, then draws again. With a latency of 8 s
// both waits are 8 s.
void StandInAds::video_fill(const std::string& placement) {
    const bool filled = draw_fill();
    schedule(filled ? settings_.latency : std::max(settings_.latency, kVideoRetry),
             [this, placement, filled] {
                 if (!filled) {
                     // With ads off each draw fails, so a retry would repeat without end.
                     if (settings_.enabled) {
                         video_fill(placement);
                     }
                     return;
                 }
                 video_ready_[placement] = true;
                 if (auto ready = listener_.ready) {
                     ready(placement);
                 }
             });
}

bool StandInAds::video_ready(const std::string& placement) const {
    auto it = video_ready_.find(placement_name(placement));
    return it != video_ready_.end() && it->second;
}

void StandInAds::video_show(const std::string& placement) {
    const std::string p = placement_name(placement);
    if (!video_ready(p)) {
        // The error is posted like the other events, so the listener isn't called from within
        // show.
        if (auto error = listener_.error) {
            engine_.inbox().post([error, p] { error("placement " + p + " is not ready"); });
        }
        return;
    }
    // Checked before the placement is used up, so a refused video stays ready.
    if (card_) {
        engine_.log("ads: a full-screen ad is already showing");
        return;
    }
    // Used up by the showing; close_card starts the next fill, so the placement isn't ready while
    // its own video is up.
    video_ready_[p] = false;
    card_ = Card{"video", {}, p, engine_.clock().real_time};
    if (keep_records_) {
        shown_.push_back("video/" + p);
    }
    trace("video", "show", {{"placement", p}});
    if (auto started = listener_.started) {
        engine_.inbox().post([started, p] { started(p); });
    }
}

void StandInAds::video_metadata(const std::string& category, const std::string& key,
                                const std::string& value) {
    metadata_[category][key] = value;
    trace("video", "set_metadata", {{"category", category}, {"key", key}, {"value", value}});
}

// --- Closing the card
// ----------------------------------------------------------------------------------------

void StandInAds::break_off(ShowResult result) {
    // Unlike the close button, this doesn't wait for the countdown; without a card it does
    // nothing.
    if (card_) {
        close_card(result);
    }
}

// Needs a card: card_ is read unchecked, and both callers test it first. The handlers are posted,
// not called, so the card is already gone when they run and they may show another ad.
void StandInAds::close_card(ShowResult result) {
    const Card card = *card_;
    card_.reset();
    if (card.network == "video") {
        trace("video", "finished",
              {{"placement", card.placement}, {"result", static_cast<int>(result)}});
        if (auto finished = listener_.finished) {
            engine_.inbox().post([finished, p = card.placement, result] { finished(p, result); });
        }
        video_fill(card.placement);
        return;
    }
    // The ad may have been destroyed while its card was up; then no event follows.
    auto it = ads_.find(card.ad.value);
    if (it == ads_.end()) {
        return;
    }
    Ad& ad = it->second;
    ad.state = State::Closed;
    trace("primary", "closed", {{"format", format_name(ad.spec.format)}});
    // Posted ahead of closed, so the reward enters the inbox first.
    if (ad.spec.format == AdFormat::Rewarded) {
        if (auto reward = ad.events.reward) {
            engine_.inbox().post([reward] { reward("coins", 1); });
        }
    }
    if (auto closed = ad.events.closed) {
        engine_.inbox().post(closed);
    }
}

} // namespace gloop
