/*
 * Answers the game's ad requests without ever having an ad to give. One provider owns both
 * networks, and both post to the same inbox, so a handler runs when the inbox delivers it and not
 * inside the call that caused it. The primary network keeps an ad's handlers under its id from
 * create() until destroy(), and load() reaches them through that id. The video network keeps one
 * listener and calls only its error handler.
 */
#include "platform/world/ad_provider.hpp"

#include "platform/core/inbox.hpp"

#include <map>
#include <string>
#include <utility>

namespace gloop {

namespace {

// The primary network: loads answer as a real network's do, later and on the main thread.
class UnfilledPrimary : public PrimaryAdNetwork {
public:
    explicit UnfilledPrimary(Inbox& inbox) : inbox_(inbox) {}

    void initialize(std::function<void()> done) override {
        if (done) {
            inbox_.post(std::move(done));
        }
    }
    AdId create(const AdSpec&, AdEvents events) override {
        // Ids count up from 1, so none equals the null id 0, and none is reused, so a late failure
        // cannot land on a newer ad.
        const AdId id{next_ad_++};
        ads_[id.value] = std::move(events);
        return id;
    }
    void load(AdId ad, const AdRequest&) override {
        if (!ads_.contains(ad.value)) {
            return;
        }
        // Looked up when it is delivered: an ad destroyed meanwhile hears nothing.
        inbox_.post([this, ad] {
            auto it = ads_.find(ad.value);
            if (it == ads_.end()) {
                return;
            }
            // Copied out of the map first, because the handler may destroy this very ad and so
            // erase the entry that holds the function.
            if (auto failed = it->second.failed) {
                failed("no fill");
            }
        });
    }
    bool is_loaded(AdId) const override { return false; }
    void show(AdId) override {}
    void destroy(AdId ad) override { ads_.erase(ad.value); }
    void register_icon_view(AdId, ObjectId) override {}
    void click(AdId) override {}
    void set_consent(bool) override {}

private:
    Inbox& inbox_;
    std::map<std::uint64_t, AdEvents> ads_;
    std::uint64_t next_ad_ = 1;
};

class UnfilledVideo : public VideoAdNetwork {
public:
    explicit UnfilledVideo(Inbox& inbox) : inbox_(inbox) {}

    void set_listener(VideoListener listener) override { listener_ = std::move(listener); }
    void initialize(const std::string&, bool, const AdRequest&) override {}
    bool is_ready(const std::string&) const override { return false; }
    void show(const std::string& placement) override {
        // The handler is taken at the time of the call, so a listener set before delivery does not
        // change who is told. An empty placement is reported as "placement video is not ready".
        if (auto error = listener_.error) {
            const std::string p = placement.empty() ? "video" : placement;
            inbox_.post([error, p] { error("placement " + p + " is not ready"); });
        }
    }
    void set_metadata(const std::string&, const std::string&, const std::string&) override {}

private:
    Inbox& inbox_;
    VideoListener listener_;
};

class UnfilledAds : public AdProvider {
public:
    explicit UnfilledAds(Inbox& inbox) : primary_(inbox), video_(inbox) {}

    PrimaryAdNetwork& primary() override { return primary_; }
    VideoAdNetwork& video() override { return video_; }
    void pump() override {}
    void take_input(PointerState&, Vec2) override {}
    bool covering() const override { return false; }
    ScreenBands bands(Vec2) const override { return {}; }

private:
    UnfilledPrimary primary_;
    UnfilledVideo video_;
};

} // namespace

std::unique_ptr<AdProvider> make_unfilled_ads(Inbox& inbox) {
    return std::make_unique<UnfilledAds>(inbox);
}

} // namespace gloop
