/*
 * Keeps one ad manager per engine run and routes ad requests, shows and taps between the game, the
 * primary ad network and the video network. start() registers the manager, chooses the units and
 * requests an interstitial and a rewarded ad at once, while banners may wait until update() sees
 * the first ad scene. Network callbacks hold the manager's id and look it up again when they fire,
 * so an event that outlives the manager does nothing. A loaded native ad is only stored by its
 * callback and reaches the screen in the next update(). A tap passes through the scene's parental
 * gate before it counts as a click, and withdrawn consent stops further requests and drops the ads
 * held.
 */
#include "ads/ad_calls.hpp"

#include "ads/native_ad.hpp"
#include "ads/stand_in/ad_settings.hpp"
#include "platform/media/sprite.hpp"
#include "platform/world/engine.hpp"
#include "shell/parental_gate.hpp"

#include <memory>

namespace gloop {

namespace {

// The registered manager of a run, by handle: a run's engine holds it, so each test starts afresh.
struct AdCallsInstance {
    // Written only by start(). It is not cleared when the manager goes, so readers must resolve it
    // through manager().
    ComponentId id;
};

// The video network's default placement.
const std::string kDefaultPlacement;

// One table for the three position fields, so the same names are accepted for each of them.
const std::vector<std::pair<std::string, AdPosition>> kPositions = {
    {"Top", AdPosition::Top},
    {"Bottom", AdPosition::Bottom},
    {"TopLeft", AdPosition::TopLeft},
    {"TopRight", AdPosition::TopRight},
    {"BottomLeft", AdPosition::BottomLeft},
    {"BottomRight", AdPosition::BottomRight},
    {"Center", AdPosition::Center}};

// Finds the manager behind `id` when an event arrives; null once it is gone.
AdCalls* manager(Engine& engine, ComponentId id) {
    // The exact type is compared before the static_cast, because an id alone says nothing about
    // which component type it leads to.
    Component* c = engine.get(id);
    return c && &c->type() == &type_of<AdCalls>() ? static_cast<AdCalls*>(c) : nullptr;
}

} // namespace

void AdCalls::describe(TypeBuilder<AdCalls>& t) {
    t.field("RawImg", &AdCalls::RawImg);
    t.field("VideoIdIOS", &AdCalls::VideoIdIOS);
    t.field("VideoIdAndroid", &AdCalls::VideoIdAndroid);
    t.field("myPlacementId", &AdCalls::myPlacementId);
    t.field("Primary_Interstitial_Android", &AdCalls::Primary_Interstitial_Android);
    t.field("Primary_Banner_Android1", &AdCalls::Primary_Banner_Android1);
    t.field("Primary_Banner_Android2", &AdCalls::Primary_Banner_Android2);
    t.field("Primary_SmartBanner_Android3", &AdCalls::Primary_SmartBanner_Android3);
    t.field("Primary_Rewarded_Android", &AdCalls::Primary_Rewarded_Android);
    t.field("Primary_Native_Android", &AdCalls::Primary_Native_Android);
    t.field("Primary_Interstitial_IOS", &AdCalls::Primary_Interstitial_IOS);
    t.field("Primary_Banner_IOS", &AdCalls::Primary_Banner_IOS);
    t.field("Primary_Rewarded_IOS", &AdCalls::Primary_Rewarded_IOS);
    t.field("Primary_Native_IOS", &AdCalls::Primary_Native_IOS);
    t.field("_bannerType", &AdCalls::_bannerType,
            {{"Banner", AdSizes::Banner}, {"SmartBanner", AdSizes::SmartBanner}});
    t.field("_bannerPosition1", &AdCalls::_bannerPosition1, kPositions);
    t.field("_bannerPosition2", &AdCalls::_bannerPosition2, kPositions);
    t.field("_SmartbannerPosition", &AdCalls::_SmartbannerPosition, kPositions);
    t.field("TestAds", &AdCalls::TestAds);
    t.field("TwoBanners", &AdCalls::TwoBanners);
    t.op<&AdCalls::RequestInterstitial>("RequestInterstitial");
    t.op<&AdCalls::CreateAndLoadRewardedAd>("CreateAndLoadRewardedAd");
    t.op<&AdCalls::RequestBanner1>("RequestBanner1");
    t.op<&AdCalls::RequestBanner2>("RequestBanner2");
    t.op<&AdCalls::RequestSmartBanner>("RequestSmartBanner");
    t.op<&AdCalls::RequestNativeAd>("RequestNativeAd");
    t.op<&AdCalls::HandleOnAdClosed>("HandleOnAdClosed");
    t.op<&AdCalls::HandleRewardedAdClosed>("HandleRewardedAdClosed");
    t.op<&AdCalls::HandleOnAdFailedToLoad>("HandleOnAdFailedToLoad");
    t.op<&AdCalls::HandleRewardedAdFailedToLoad>("HandleRewardedAdFailedToLoad");
    t.op<&AdCalls::HandleUserEarnedReward>("HandleUserEarnedReward");
    t.op<&AdCalls::RewardUser>("RewardUser");
    t.op<&AdCalls::CallPrimary>("CallPrimary");
    t.op<&AdCalls::Primary_Video>("Primary_Video");
    t.op<&AdCalls::Video_Primary>("Video_Primary");
    t.op<&AdCalls::VideoInterstitial>("VideoInterstitial");
    t.op<&AdCalls::RewardVideo>("RewardVideo");
    t.op<&AdCalls::RemoveBanner>("RemoveBanner");
    // ad_tapped() hands this name to the gate as a string, so renaming one without the other
    // breaks the way from an opened gate to the click.
    t.op<&AdCalls::ClickThrough>("ClickThrough");
    t.op<&AdCalls::ConsentWithdrawn>("ConsentWithdrawn");
}

// The unit ids are filled in on construction, so the fields already hold values before start()
// runs; with TestAds on, start() then replaces the primary network's ids.
AdCalls::AdCalls() {
    const AdUnits& u = ad_units();
    VideoIdIOS = u.video_game_id_ios;
    VideoIdAndroid = u.video_game_id_android;
    myPlacementId = u.rewarded_placement;
    Primary_Interstitial_Android = u.interstitial_android;
    Primary_Banner_Android1 = u.banner_android1;
    Primary_Banner_Android2 = u.banner_android2;
    Primary_SmartBanner_Android3 = u.smart_banner_android3;
    Primary_Rewarded_Android = u.rewarded_android;
    Primary_Native_Android = u.native_android;
    Primary_Interstitial_IOS = u.interstitial_ios;
    Primary_Banner_IOS = u.banner_ios;
    Primary_Rewarded_IOS = u.rewarded_ios;
    Primary_Native_IOS = u.native_ios;
}

AdCalls* AdCalls::instance(Engine& engine) {
    // Null until a manager's start() has registered it, and null again once that manager is gone.
    return manager(engine, engine.session<AdCallsInstance>().id);
}

void AdCalls::start() {
    ComponentId& registered = engine().session<AdCallsInstance>().id;
    // The test against `this` lets the registered manager itself pass; only a second one gives
    // way.
    if (AdCalls* kept = manager(engine(), registered); kept && kept != this) {
        // Brought in again by reloading its scene: the kept manager goes on alone.
        engine().destroy(object());
        // Leaving here keeps the duplicate from replacing the registered id or the video listener
        // and from requesting ads of its own.
        return;
    }
    registered = id();
    engine().keep_across_loads(object());
    // Must come before the requests below, which read these fields when they create their ads.
    if (TestAds) {
        const AdUnits& u = ad_units();
        Primary_Interstitial_Android = Primary_Interstitial_IOS = u.test_interstitial;
        Primary_Banner_Android1 = Primary_Banner_Android2 = Primary_Banner_IOS = u.test_banner;
        Primary_Native_Android = Primary_Native_IOS = u.test_native;
        Primary_Rewarded_Android = Primary_Rewarded_IOS = u.test_rewarded;
    }
    Engine* e = &engine();
    // The listener captures the id and not `this`, since it may be called after the component is
    // destroyed. The engine pointer is captured raw, so the engine has to outlive the callbacks.
    const ComponentId self = id();
    VideoListener listener;
    listener.finished = [e, self](const std::string& placement, ShowResult result) {
        if (AdCalls* m = manager(*e, self)) {
            m->OnVideoFinished(placement, result);
        }
    };
    // The listener is in place before initialize(), so no result can arrive without a receiver.
    engine().video_ads().set_listener(std::move(listener));
    engine().video_ads().initialize(VideoIdAndroid, false, children_ad_request());
    engine().primary_ads().initialize([] {});
    RequestInterstitial();
    CreateAndLoadRewardedAd();
    // A missing key reads as 0, and 0 != 1 holds the ads back; only a stored 1 lets banners go out
    // right away. The two requests above look at withdrawn_ alone, so those ads are loaded ahead
    // even while showing is held back.
    held_back_ = engine().prefs().get_int(kPlayedBeforeKey, 0) != 1;
    if (!held_back_) {
        request_banners();
    }
}

void AdCalls::request_banners() {
    RequestBanner1();
    if (TwoBanners) {
        RequestBanner2();
    }
}

void AdCalls::update() {
    // Runs at most once per manager: the flag drops and the stored 1 spares later runs the wait.
    // The flag is cleared before request_banners() because request_banner() returns a null id
    // while held_back() is true. After a withdrawal neither the flag nor the preference changes.
    if (held_back_ && !withdrawn_ && engine().scene_name() == kFirstAdScene) {
        held_back_ = false;
        engine().prefs().set_int(kPlayedBeforeKey, 1);
        request_banners();
    }
    // The icon leaves the screen with its scene.
    if (!native_shown_.is_null() && !engine().get(native_shown_)) {
        // Forgetting the handle first means the hidden event is traced once, not on every
        // following frame.
        native_shown_ = {};
        trace_native(false);
    }
    if (!unifiedNativeAdLoaded) {
        return;
    }
    // Cleared before the checks below, so an ad that cannot be shown now is dropped and not tried
    // again each frame.
    unifiedNativeAdLoaded = false;
    if (held_back()) {
        return;
    }
    // The hook's scene may be gone: then the ad is dropped, nothing is shown or registered.
    GameObject* raw = engine().get(RawImg);
    if (!raw) {
        return;
    }
    if (Sprite* image = raw->get<Sprite>()) {
        image->picture = PictureRef{nativeAdContent.icon};
        // Full alpha undoes the zero alpha that hide_native() leaves on the same sprite.
        image->color = {1, 1, 1, 1};
    } else {
        log("AdCalls: the native ad's image object \"" + raw->name() + "\" has no Sprite");
    }
    if (NativeAd* hook = raw->get<NativeAd>()) {
        if (GameObject* label = engine().get(hook->AdsText)) {
            label->set_active(true);
        }
    }
    engine().primary_ads().register_icon_view(nativeAd, raw->id());
    // A second ad landing on the same object changes the picture but adds no second "visible"
    // trace, so shown and hidden events stay paired.
    if (native_shown_ != raw->ref()) {
        native_shown_ = raw->ref();
        trace_native(true);
    }
}

void AdCalls::trace_native(bool visible) {
    engine().trace_event(
        "ads",
        {{"network", "primary"}, {"call", "visible"}, {"format", "native"}, {"visible", visible}});
}

// Hides the icon by alpha and switches off its label, leaving the image object itself active. Does
// nothing when no icon is shown or its object is gone; in the latter case update() does the
// tracing.
void AdCalls::hide_native() {
    GameObject* raw = engine().get(native_shown_);
    if (!raw) {
        return;
    }
    if (Sprite* image = raw->get<Sprite>()) {
        image->color = {1, 1, 1, 0};
    }
    if (NativeAd* hook = raw->get<NativeAd>()) {
        if (GameObject* label = engine().get(hook->AdsText)) {
            label->set_active(false);
        }
    }
    native_shown_ = {};
    trace_native(false);
}

// Builds the callbacks the ad formats share; `closed` may be null for formats with nothing to do
// on closing. The ad's id is passed as a shared box because the callbacks must exist before
// create() returns the id, and the caller fills the box afterwards.
AdEvents AdCalls::events(void (AdCalls::*closed)(), std::shared_ptr<AdId> tapped_ad) {
    Engine* e = &engine();
    const ComponentId self = id();
    AdEvents ev;
    if (closed) {
        ev.closed = [e, self, closed] {
            if (AdCalls* m = manager(*e, self)) {
                (m->*closed)();
            }
        };
    }
    ev.tapped = [e, self, tapped_ad] {
        if (AdCalls* m = manager(*e, self)) {
            m->ad_tapped(*tapped_ad);
        }
    };
    return ev;
}

void AdCalls::ad_tapped(AdId ad) {
    if (held_back()) {
        return;
    }
    // The gate of the scene in front of the player; a scene without one lets no ad tap through.
    GameObject* gate_object = engine().find("ParentalGate");
    auto* gate = gate_object ? gate_object->get<ParentalGate>() : nullptr;
    if (!gate) {
        log("ads: no parental gate in scene \"" + engine().scene_name() +
            "\": the tap on the ad stays with the game");
        return;
    }
    if (gate->is_open()) {
        return; // asking for something else already (a tap handed over as the gate opened)
    }
    // Stored before the gate opens, so that ClickThrough() finds the ad whenever the gate calls
    // back. While a gate is open the check above keeps a later tap from replacing it.
    pending_click_ = ad;
    gate->open(object().ref(), "ClickThrough", "ad");
}

void AdCalls::ClickThrough() {
    // Copied and cleared first, so one tap yields at most one click; a second call finds a null id
    // and does nothing. held_back() is asked again because things may have changed while the gate
    // was open.
    const AdId ad = pending_click_;
    pending_click_ = {};
    if (!ad.is_null() && !held_back()) {
        engine().primary_ads().click(ad);
    }
}

void AdCalls::ConsentWithdrawn() {
    // Set before anything is destroyed: should destroying an ad raise its closed event, the
    // request that follows returns at once instead of loading a replacement.
    withdrawn_ = true;
    pending_click_ = {};
    unifiedNativeAdLoaded = false;
    RemoveBanner();
    hide_native();
    // Whatever is still on its way is dropped with its ad.
    for (AdId* ad : {&interstitial, &rewardedAd, &nativeAd}) {
        release(*ad);
    }
}

// Takes the handle by reference and nulls it, so releasing twice, or releasing an ad never made,
// is harmless.
void AdCalls::release(AdId& ad) {
    if (!ad.is_null()) {
        engine().primary_ads().destroy(ad);
        ad = {};
    }
}

void AdCalls::RequestInterstitial() {
    if (withdrawn_) {
        return;
    }
    PrimaryAdNetwork& net = engine().primary_ads();
    // The one before (closed, or never loaded) is let go, or every round leaves one behind.
    release(interstitial);
    auto made = std::make_shared<AdId>();
    AdEvents ev = events(&AdCalls::HandleOnAdClosed, made);
    ev.failed = [](const std::string&) {}; // HandleOnAdFailedToLoad: not retried on its own
    // Assigns from right to left: the new id goes into the box the callbacks share and then into
    // the member, both before load() can raise an event.
    interstitial = *made = net.create(
        {.format = AdFormat::Interstitial, .unit = Primary_Interstitial_Android}, std::move(ev));
    net.load(interstitial, children_ad_request());
}

void AdCalls::CreateAndLoadRewardedAd() {
    if (withdrawn_) {
        return;
    }
    PrimaryAdNetwork& net = engine().primary_ads();
    release(rewardedAd);
    auto made = std::make_shared<AdId>();
    AdEvents ev = events(&AdCalls::HandleRewardedAdClosed, made);
    // HandleUserEarnedReward: the reward grants nothing.
    ev.reward = [](const std::string&, double) {};
    rewardedAd = *made =
        net.create({.format = AdFormat::Rewarded, .unit = Primary_Rewarded_Android}, std::move(ev));
    net.load(rewardedAd, children_ad_request());
}

// Returns a null id when held back, which RemoveBanner() skips. No closed handler is passed, so
// closing a banner requests nothing new.
AdId AdCalls::request_banner(const std::string& unit, bool full_width, AdPosition position) {
    if (held_back()) {
        return {};
    }
    PrimaryAdNetwork& net = engine().primary_ads();
    auto made = std::make_shared<AdId>();
    const AdId banner = *made = net.create(
        {.format = AdFormat::Banner, .unit = unit, .full_width = full_width, .position = position},
        events(nullptr, made));
    net.load(banner, children_ad_request());
    return banner;
}

void AdCalls::RequestBanner1() {
    bannerView1 = request_banner(Primary_Banner_Android1, _bannerType == AdSizes::SmartBanner,
                                 _bannerPosition1);
}

void AdCalls::RequestBanner2() {
    bannerView2 = request_banner(Primary_Banner_Android2, _bannerType == AdSizes::SmartBanner,
                                 _bannerPosition2);
}

void AdCalls::RequestSmartBanner() {
    // Full width regardless of _bannerType, unlike the other two banners.
    bannerView3 = request_banner(Primary_SmartBanner_Android3, true, _SmartbannerPosition);
}

void AdCalls::RequestNativeAd() {
    if (held_back()) {
        return; // the icon's scene has gone by the time ads may show
    }
    PrimaryAdNetwork& net = engine().primary_ads();
    Engine* e = &engine();
    const ComponentId self = id();
    // The loaded event names its loader, whose id exists only once it is made.
    auto loader = std::make_shared<AdId>();
    AdEvents ev = events(nullptr, loader);
    // The loader's id stays in this callback's box until the ad has loaded; only then does it
    // become nativeAd, the id update() registers the icon view with.
    ev.native_loaded = [e, self, loader](const NativeAdContent& ad) {
        if (AdCalls* m = manager(*e, self)) {
            m->HandleUnifiedNativeAdLoaded(*loader, ad);
        }
    };
    *loader =
        net.create({.format = AdFormat::Native, .unit = Primary_Native_Android}, std::move(ev));
    net.load(*loader, children_ad_request());
}

void AdCalls::HandleUnifiedNativeAdLoaded(AdId loader, const NativeAdContent& ad) {
    if (withdrawn_) {
        return;
    }
    log("Unified native ad loaded.");
    nativeAd = loader;
    nativeAdContent = ad;
    // Set last, once the id and content that update() reads are both in place.
    unifiedNativeAdLoaded = true;
}

void AdCalls::HandleOnAdClosed() {
    RequestInterstitial();
}

void AdCalls::HandleRewardedAdClosed() {
    CreateAndLoadRewardedAd();
}

// False means nothing was shown, whether held back or not loaded, and callers use it to choose
// their fallback.
bool AdCalls::show_primary(AdId ad) {
    if (held_back() || !engine().primary_ads().is_loaded(ad)) {
        return false;
    }
    engine().primary_ads().show(ad);
    return true;
}

bool AdCalls::show_video(const std::string& placement) {
    if (held_back() || !engine().video_ads().is_ready(placement)) {
        return false;
    }
    engine().video_ads().show(placement);
    return true;
}

void AdCalls::CallPrimary() {
    show_primary(interstitial);
}

void AdCalls::Primary_Video() {
    // show_primary() would also fail here, and the fallback would then release an interstitial
    // that may be loaded already and request another.
    if (held_back()) {
        return; // nothing full-screen before the first play-through reached scene 2
    }
    if (show_primary(interstitial)) {
        return;
    }
    // Fetches an interstitial for the next call while the video fills in for this one.
    RequestInterstitial();
    show_video(kDefaultPlacement);
}

void AdCalls::Video_Primary() {
    if (held_back()) {
        return; // nothing full-screen before the first play-through reached scene 2
    }
    // Video first, then the interstitial; a new interstitial is requested only when neither could
    // be shown.
    if (!show_video(kDefaultPlacement) && !show_primary(interstitial)) {
        RequestInterstitial();
    }
}

void AdCalls::VideoInterstitial() {
    show_video(kDefaultPlacement);
}

void AdCalls::RewardVideo() {
    if (held_back()) {
        return; // nothing full-screen before the first play-through reached scene 2
    }
    if (show_primary(rewardedAd)) {
        return;
    }
    // Same pattern as Primary_Video(): reload for next time, and let the rewarded video placement
    // stand in now if it is ready.
    CreateAndLoadRewardedAd();
    show_video(myPlacementId);
}

void AdCalls::RemoveBanner() {
    for (AdId* banner : {&bannerView1, &bannerView2, &bannerView3}) {
        if (!banner->is_null()) {
            engine().primary_ads().destroy(*banner);
            *banner = {};
        }
    }
}

void AdCalls::OnVideoFinished(const std::string& /*placement*/, ShowResult result) {
    // Only a failure is logged; other results, a finished rewarded video included, have no effect
    // here.
    if (result == ShowResult::Failed) {
        log("The ad did not finish due to an error.");
    }
}

GLOOP_REGISTER_COMPONENT(AdCalls)

} // namespace gloop
