// The ad manager: the game's one point of contact with the two ad networks. The first scene that
// holds it makes it the registered instance, kept across scene loads; a copy brought in by
// loading that scene again removes itself. It asks for an interstitial, a rewarded ad and the
// banners at its start and shows a native ad's icon in the frame after the ad arrived. The
// networks' events reach it on the main thread (through the engine's inbox); the handlers only
// store what they bring or start new requests. No reward is ever granted.
//
// Nothing from a network meets a child who has just opened the game for the first time: in a run
// that starts without "PlayedBefore" stored, no banner or native ad is asked for and no
// full-screen ad is shown until the play-through has reached scene 2 (which stores it). A tap on
// an ad reaches its network only once a grown-up has passed the scene's parental gate. Once the
// consent is withdrawn (message ConsentWithdrawn), the banners and the native ad leave the screen
// at once and whatever the networks still send is dropped for the rest of the run.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/ad_network.hpp"
#include "platform/world/component.hpp"

#include <memory>
#include <string>

namespace gloop {

// The size of banners 1 and 2.
enum class AdSizes { Banner = 0, SmartBanner = 1 };

class AdCalls : public Component {
public:
    static constexpr std::string_view kTypeName = "AdCalls";
    static void describe(TypeBuilder<AdCalls>& t);

    AdCalls();

    // The registered ad manager of this run, or null before one has started.
    static AdCalls* instance(Engine& engine);

    AdId interstitial;
    AdId bannerView1, bannerView2, bannerView3;
    AdId rewardedAd;
    bool unifiedNativeAdLoaded = false;
    AdId nativeAd; // the loader of the last native ad received
    NativeAdContent nativeAdContent;
    // The image object that shows the native ad's icon (set by the NativeAd hook).
    ObjectRef RawImg;

    // The video network's game identifiers; only the Android one is used.
    std::string VideoIdIOS, VideoIdAndroid;
    std::string myPlacementId; // the video network's rewarded placement
    // The primary network's ad-unit identifiers. The iOS ones are only overwritten in test mode.
    std::string Primary_Interstitial_Android, Primary_Banner_Android1, Primary_Banner_Android2,
        Primary_SmartBanner_Android3, Primary_Rewarded_Android, Primary_Native_Android;
    std::string Primary_Interstitial_IOS, Primary_Banner_IOS, Primary_Rewarded_IOS,
        Primary_Native_IOS;
    AdSizes _bannerType = AdSizes::Banner; // banners 1 and 2
    AdPosition _bannerPosition1 = AdPosition::Bottom;
    AdPosition _bannerPosition2 = AdPosition::Top;
    AdPosition _SmartbannerPosition = AdPosition::Bottom;
    bool TestAds = false;    // use the primary network's test units
    bool TwoBanners = false; // show banner 2 as well

    // The preference a run's first play-through sets on reaching kFirstAdScene.
    static constexpr std::string_view kPlayedBeforeKey = "PlayedBefore";
    static constexpr std::string_view kFirstAdScene = "scene2";

    void start() override;
    void update() override;

    // Whether ads are held back: the first launch before scene 2, or after a withdrawal.
    bool held_back() const { return held_back_ || withdrawn_; }
    // A grown-up has passed the gate opened by a tap on an ad: the network hears of the tap.
    void ClickThrough();
    // The consent was withdrawn in the parents' corner.
    void ConsentWithdrawn();

    void RequestInterstitial();
    void CreateAndLoadRewardedAd();
    void RequestBanner1();
    void RequestBanner2();
    void RequestSmartBanner();
    void RequestNativeAd();
    void HandleUnifiedNativeAdLoaded(AdId loader, const NativeAdContent& ad);
    void HandleOnAdClosed();
    void HandleRewardedAdClosed();
    // A failed load is not retried until the next request; an earned reward grants nothing.
    void HandleOnAdFailedToLoad() {}
    void HandleRewardedAdFailedToLoad() {}
    void HandleUserEarnedReward() {}
    void RewardUser() {}

    // Shows the primary interstitial if it is loaded.
    void CallPrimary();
    // Interstitial, primary network first; if none is loaded, a fresh one starts loading.
    void Primary_Video();
    // Interstitial, video network first.
    void Video_Primary();
    // The video network's default placement, if ready.
    void VideoInterstitial();
    // Rewarded: primary first, then the video network's rewarded placement.
    void RewardVideo();
    // Destroys every banner there is.
    void RemoveBanner();

    // The video network's finish notification.
    void OnVideoFinished(const std::string& placement, ShowResult result);

private:
    // Handlers that find this manager again by its handle when the event arrives; `tapped_ad`
    // is filled in once the ad is made.
    AdEvents events(void (AdCalls::*closed)(), std::shared_ptr<AdId> tapped_ad);
    void ad_tapped(AdId ad);
    // Destroys `ad` on the primary network, if there is one, and clears the handle.
    void release(AdId& ad);
    void request_banners();
    void hide_native();
    void trace_native(bool visible);
    bool held_back_ = false;
    bool withdrawn_ = false;
    AdId pending_click_;
    ObjectRef native_shown_; // the image showing the native ad's icon, while it does
    AdId request_banner(const std::string& unit, bool full_width, AdPosition position);
    // Shows the ad if it is loaded (ready); returns whether it did.
    bool show_primary(AdId ad);
    bool show_video(const std::string& placement);
};

} // namespace gloop
