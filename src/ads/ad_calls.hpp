// The ad manager: the game's one point of contact with the two ad networks. The first scene that
// holds it makes it the registered instance, kept across scene loads; a copy brought in by
// loading that scene again removes itself. It asks for an interstitial, a rewarded ad and the
// banners at its start and shows a native ad's icon in the frame after the ad arrived. The
// networks' events reach it on the main thread (through the engine's inbox); the handlers only
// store what they bring or start new requests. No reward is ever granted.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/ad_network.hpp"
#include "platform/world/component.hpp"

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

    void start() override;
    void update() override;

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
    // Handlers that find this manager again by its handle when the event arrives.
    AdEvents events(void (AdCalls::*closed)());
    AdId request_banner(const std::string& unit, bool full_width, AdPosition position);
    // Shows the ad if it is loaded (ready); returns whether it did.
    bool show_primary(AdId ad);
    bool show_video(const std::string& placement);
};

} // namespace gloop
