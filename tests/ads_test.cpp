// The ad manager, its two scene hooks and the stand-in networks, on small scenes of their own:
// "holder" carries the manager, "hooked" a native-ad icon, "breaks" the interstitial hook and
// "other" nothing of the ads.
#include "ads/ad_calls.hpp"
#include "ads/stand_in/stand_in_ads.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/media/camera.hpp"
#include "platform/media/render.hpp"
#include "platform/media/sprite.hpp"
#include "platform/world/object.hpp"
#include "shell/game_manager.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

namespace gloop {
namespace {

constexpr const char* kCamera =
    R"({ "name": "Main Camera", "position": [0, 0, -10], "components": [ { "type": "Camera" } ] })";

// Builds a small game in a temporary directory. A test may call start more than once: each call
// writes the scenes again and replaces the driver, so requests, shown ads and the log begin
// afresh. ads() and manager() look their object up at every call and so follow the replacement; a
// reference kept from before a second start would dangle.
class AdsTest : public ::testing::Test {
protected:
    // Writes the four scenes, the manager with `manager_fields` (JSON members, may be empty),
    // and starts "holder".
    void start(const std::string& manager_fields = "", AdSettings settings = {}) {
        const auto& root = assets.root();
        std::ofstream(root / "scenes" / "manifest.json")
            << R"({ "scenes": ["holder", "hooked", "breaks", "other"] })";
        // The fields are spliced in behind the component's type, with the comma added here:
        // "TwoBanners": true gives { "type": "AdCalls", "TwoBanners": true }. Empty fields must
        // add no comma, or the JSON would not parse.
        std::ofstream(root / "scenes" / "holder.json")
            << R"({ "objects": [ )" << kCamera
            << R"(, { "name": "Ads", "components": [ { "type": "AdCalls")"
            << (manager_fields.empty() ? "" : ", " + manager_fields) << " } ] } ] }";
        std::ofstream(root / "scenes" / "hooked.json") << R"({ "objects": [ )" << kCamera << R"(,
            { "name": "Icon", "position": [-6, 3],
              "components": [ { "type": "Sprite", "color": [1, 1, 1, 0] },
                              { "type": "BoxCollider", "size": [1.2, 1.2, 0.2] },
                              { "type": "NativeAd" } ],
              "children": [ { "name": "AdsText", "active": false } ] } ] })";
        std::ofstream(root / "scenes" / "breaks.json")
            << R"({ "objects": [ )" << kCamera
            << R"(, { "name": "Break", "components": [ { "type": "CallAd" } ] } ] })";
        std::ofstream(root / "scenes" / "other.json") << R"({ "objects": [ )" << kCamera << "] }";
        DriverDesc d;
        d.assets = root;
        d.ads = stand_in_ads(settings);
        driver = std::make_unique<Driver>(d);
        // A player who has played before: what the very first launch holds back is tried apart.
        driver->engine().prefs().set_int(AdCalls::kPlayedBeforeKey, 1);
        const auto errors = driver->start("holder");
        for (const auto& e : errors) {
            ADD_FAILURE() << e.to_string();
        }
        ASSERT_TRUE(errors.empty());
        driver->frames(1);
    }
    void go(const std::string& scene) {
        driver->engine().load_scene(scene);
        driver->frames(2); // the load, then the new scene's starts
    }
    StandInAds& ads() { return *stand_in_ads_of(driver->engine()); }
    AdCalls& manager() {
        AdCalls* m = AdCalls::instance(driver->engine());
        EXPECT_NE(m, nullptr);
        return *m;
    }
    // Components already marked destroyed are skipped, so a manager that has given way does not
    // count even if the engine still lists it.
    int live_managers() {
        int n = 0;
        for (Component* c : driver->engine().components_of(type_of<AdCalls>())) {
            n += !c->is_destroyed();
        }
        return n;
    }
    // Lists the unit of each request of one format, in the order asked. Requests count from the
    // moment they are made, not when the ad arrives, so the tests can use the size to see whether
    // a call asked for another ad.
    std::vector<std::string> units(AdFormat format) {
        std::vector<std::string> out;
        for (const auto& r : ads().requests()) {
            if (r.format == format) {
                out.push_back(r.unit);
            }
        }
        return out;
    }
    // Taps the card's close button, once it is there.
    void close_card() {
        const Vec2 screen = driver->backend().screen_size();
        // The wait of 6 outlasts the longest countdown the settings accept, 5, so running out of
        // time means that the button is missing and not just late.
        ASSERT_TRUE(driver->run_until([&] { return ads().close_button(screen).has_value(); }, 6));
        const ScreenRect r = *ads().close_button(screen);
        driver->press_screen({r.x + r.w / 2, r.y + r.h / 2});
        driver->release();
        driver->frames(1); // what the close posted runs at the next drain
    }

    // Declared before the driver, so it is destroyed after it: the scene files outlive the engine
    // that reads them.
    test::TempAssets assets;
    std::unique_ptr<Driver> driver;
};

TEST_F(AdsTest, ReloadingTheHoldingSceneLeavesOneManagerAndOneSetOfBanners) {
    start();
    driver->advance(1.5);
    const ComponentId first = manager().id();
    ASSERT_EQ(ads().banners_shown().size(), 1u);
    go("other");
    EXPECT_EQ(manager().id(), first) << "the manager survives a scene change";
    // This loads a second AdCalls from the scene file while the first is still alive. The newcomer
    // has to give way without requesting anything: the id stays the first one's and the request
    // counts stay at one.
    go("holder");
    driver->frames(1);
    EXPECT_EQ(live_managers(), 1);
    EXPECT_EQ(manager().id(), first);
    EXPECT_EQ(units(AdFormat::Banner).size(), 1u) << "no second set of banners was requested";
    EXPECT_EQ(units(AdFormat::Interstitial).size(), 1u);
    EXPECT_EQ(ads().banners_alive(), 1);
}

struct UnitCase {
    const char* name;
    bool test_ads;
};

// Runs the same requests in production and in test mode; the flag picks both the manager's TestAds
// field and the units expected.
class AdUnitsTest : public AdsTest, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(AdUnitsTest, EveryPrimaryRequestButTheAdaptiveBannerFollowsTestMode) {
    const bool test = GetParam().test_ads;
    start(std::string(R"("TwoBanners": true, "TestAds": )") + (test ? "true" : "false"));
    manager().RequestSmartBanner();
    manager().RequestNativeAd();
    const AdUnits& u = ad_units();
    // Whole lists are compared, so a request made twice fails as surely as one with the wrong
    // unit.
    EXPECT_EQ(units(AdFormat::Interstitial),
              std::vector<std::string>{test ? u.test_interstitial : u.interstitial_android});
    EXPECT_EQ(units(AdFormat::Rewarded),
              std::vector<std::string>{test ? u.test_rewarded : u.rewarded_android});
    EXPECT_EQ(units(AdFormat::Native),
              std::vector<std::string>{test ? u.test_native : u.native_android});
    // The order is that of the requests: the two banners from the start, then the adaptive one
    // asked for above. Its unit is the same in both modes.
    EXPECT_EQ(units(AdFormat::Banner),
              (std::vector<std::string>{test ? u.test_banner : u.banner_android1,
                                        test ? u.test_banner : u.banner_android2,
                                        u.smart_banner_android3}));
    // The requests above go to the Android units, so the iOS choice shows only in the manager's
    // own fields.
    EXPECT_EQ(manager().Primary_Banner_IOS, test ? u.test_banner : u.banner_ios);
    EXPECT_EQ(manager().Primary_Interstitial_IOS, test ? u.test_interstitial : u.interstitial_ios);
    // The video network is initialised once, with the Android game id, outside test mode.
    ASSERT_EQ(ads().video_inits().size(), 1u);
    EXPECT_EQ(ads().video_inits()[0].game_id, u.video_game_id_android);
    EXPECT_FALSE(ads().video_inits()[0].test_mode);
}

// The case's name becomes the end of the test's name, so it must be unique in its suite and hold
// nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, AdUnitsTest,
                         ::testing::Values(UnitCase{"Production", false}, UnitCase{"Test", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both layouts go through the same steps, each on a fresh driver. RemoveBanner has to cope with
// one banner, with two and, on its second call, with none.
TEST_F(AdsTest, RemoveBannerTakesWhicheverBannersThereAre) {
    for (const bool two : {false, true}) {
        SCOPED_TRACE(two ? "two banners" : "one banner");
        start(two ? R"("TwoBanners": true)" : "");
        driver->advance(1.5);
        EXPECT_EQ(ads().banners_shown().size(), two ? 2u : 1u);
        manager().RemoveBanner();
        manager().RemoveBanner(); // nothing left: nothing fails
        EXPECT_EQ(ads().banners_alive(), 0);
        driver->frames(2);
        const Camera* camera = Camera::main(driver->engine());
        EXPECT_FLOAT_EQ(camera->viewport(driver->backend().screen_size()).h, 800)
            << "without banners the picture takes the whole screen again";
    }
}

TEST_F(AdsTest, PrimaryVideoWithNothingLoadedShowsNothingAndStartsAFreshInterstitial) {
    AdSettings slow;
    // With 30 seconds of latency and 1 second played, neither network has an ad when Primary_Video
    // is called. The call must then replace the waiting interstitial: the handle changes and a
    // second request is counted, although the first was never answered.
    slow.latency = 30;
    start("", slow);
    driver->advance(1);
    const AdId before = manager().interstitial;
    manager().Primary_Video();
    driver->frames(1);
    EXPECT_TRUE(ads().shown().empty());
    EXPECT_FALSE(ads().covering());
    EXPECT_NE(manager().interstitial, before);
    EXPECT_EQ(units(AdFormat::Interstitial).size(), 2u);
    EXPECT_GE(ads().loads_pending(), 1);
}

// One row of the order table: which call is made, what is ready at that moment and which ad should
// come up. A null setup leaves both networks with their ads.
struct OrderCase {
    const char* name;
    // Run once both networks have an ad: takes away what the case should not have.
    void (*setup)(AdsTest& t, AdCalls& m);
    void (AdCalls::*call)();
    const char* shown; // "" = nothing
};

class AdOrderTest : public AdsTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(AdOrderTest, EachCallShowsTheFirstAdItsOrderFinds) {
    start();
    driver->advance(1.5);
    AdCalls& m = manager();
    if (GetParam().setup) {
        GetParam().setup(*this, m);
    }
    (m.*GetParam().call)();
    // No time is advanced between the setup and the call, so the ads that primary_gone asks for
    // again cannot have arrived yet.
    driver->frames(1);
    const auto& shown = ads().shown();
    if (std::string(GetParam().shown).empty()) {
        EXPECT_TRUE(shown.empty());
    } else {
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), GetParam().shown);
    }
}

// Takes the primary network's ads away by asking for new ones: the loaded interstitial and
// rewarded ad are replaced by ads that still have the latency ahead of them, while the video
// network keeps its own.
void primary_gone(AdsTest&, AdCalls& m) {
    m.RequestInterstitial(); // a fresh one, still loading
    m.CreateAndLoadRewardedAd();
}

// The pairs of rows show where each call falls back. Primary_Video and RewardVideo turn to the
// video network when the primary has nothing ready. CallPrimary does not: with only a video
// available it shows nothing.
INSTANTIATE_TEST_SUITE_P(
    Orders, AdOrderTest,
    ::testing::Values(
        OrderCase{"PrimaryVideoBoth", nullptr, &AdCalls::Primary_Video, "primary/interstitial"},
        OrderCase{"PrimaryVideoOnlyVideo", primary_gone, &AdCalls::Primary_Video, "video/video"},
        OrderCase{"VideoPrimaryBoth", nullptr, &AdCalls::Video_Primary, "video/video"},
        OrderCase{"CallPrimaryBoth", nullptr, &AdCalls::CallPrimary, "primary/interstitial"},
        OrderCase{"CallPrimaryOnlyVideo", primary_gone, &AdCalls::CallPrimary, ""},
        OrderCase{"VideoInterstitialBoth", nullptr, &AdCalls::VideoInterstitial, "video/video"},
        OrderCase{"RewardVideoBoth", nullptr, &AdCalls::RewardVideo, "primary/rewarded"},
        OrderCase{"RewardVideoOnlyVideo", primary_gone, &AdCalls::RewardVideo,
                  "video/rewardedVideo"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, EachFreshInterstitialOrRewardedAdLetsTheOneBeforeItGo) {
    start();
    driver->advance(1.5);
    // The baseline is taken with every first load in. If a replaced or closed ad were kept, the
    // count would be higher than this after a round.
    const std::size_t alive = ads().ads_alive();
    for (int round = 0; round < 3; ++round) {
        manager().CallPrimary(); // shown, and a fresh one is asked for when it closes
        driver->frames(1);
        close_card();
        manager().RewardVideo();
        driver->frames(1);
        close_card();
        // Closing the interstitial has already asked for its successor, so this request replaces
        // an ad that was never shown. The 1.5 seconds then let the replacements load before the
        // count is compared.
        manager().RequestInterstitial(); // asked for again before it was shown
        driver->advance(1.5);
        EXPECT_EQ(ads().ads_alive(), alive) << "round " << round;
    }
    // Three rounds with one interstitial and one rewarded ad each make six.
    EXPECT_EQ(ads().shown().size(), 6u);
}

TEST_F(AdsTest, VideoPrimaryFallsBackToThePrimaryAndThenOnlyRequests) {
    AdSettings quick_close; // closed before the video placement refills
    // Without a countdown the card can be closed at once, well within the 1 second that the video
    // placement needs to refill. With the default countdown of 3 the video would be back and the
    // fallback would not be reached.
    quick_close.countdown = 0;
    start("", quick_close);
    driver->advance(1.5);
    manager().VideoInterstitial();
    close_card(); // the video placement refills only after the latency
    manager().Video_Primary();
    driver->frames(1);
    EXPECT_EQ(ads().shown().back(), "primary/interstitial");
    close_card();
    // Counted after the close, so the request made by closing is already included. The call that
    // follows finds that ad still loading and the video not refilled: it shows nothing and adds
    // exactly one request.
    const auto requested = units(AdFormat::Interstitial).size();
    manager().Video_Primary(); // neither is ready now
    driver->frames(1);
    EXPECT_EQ(ads().shown().size(), 2u);
    EXPECT_EQ(units(AdFormat::Interstitial).size(), requested + 1);
}

TEST_F(AdsTest, AFullScreenAdHoldsTheGameUntilItsCloseButtonIsTapped) {
    AdSettings s;
    s.countdown = 2;
    start("", s);
    driver->advance(1.5);
    manager().Primary_Video();
    driver->frames(1);
    ASSERT_TRUE(ads().covering());
    // Read once the card is up. Game time must keep exactly this value while frames go on being
    // drawn, which is why it is compared for equality and not within a margin.
    const double frozen = driver->time();
    const Vec2 screen = driver->backend().screen_size();
    driver->frames(60);
    EXPECT_DOUBLE_EQ(driver->time(), frozen);
    EXPECT_TRUE(driver->backend().sounds_paused());
    EXPECT_FALSE(ads().close_button(screen)) << "no close button during the countdown";
    // The countdown runs on although game time stands still: a countdown of 2 is unfinished after
    // the first 60 frames and over after 61 more.
    driver->frames(61);
    ASSERT_TRUE(ads().close_button(screen));
    driver->press_screen({screen.x / 2, screen.y / 2}); // the card, not its button
    driver->release();
    EXPECT_TRUE(ads().covering());
    EXPECT_TRUE(driver->events("press").empty()) << "the game saw a press under the card";
    // Taken just before the close, so the one extra request found below can be put down to closing
    // and not to showing.
    const auto loads = units(AdFormat::Interstitial).size();
    close_card();
    EXPECT_FALSE(ads().covering());
    EXPECT_FALSE(driver->backend().sounds_paused());
    driver->frames(2);
    EXPECT_GT(driver->time(), frozen);
    EXPECT_EQ(units(AdFormat::Interstitial).size(), loads + 1) << "closing loads the next one";
}

TEST_F(AdsTest, OnlyAVideoThatFailedLeavesAWarningAndTheGameGoesOn) {
    const std::string warning = "The ad did not finish due to an error.";
    for (const ShowResult result :
         {ShowResult::Failed, ShowResult::Skipped, ShowResult::Finished}) {
        SCOPED_TRACE(static_cast<int>(result));
        // A fresh driver for each result keeps the log apart; otherwise the warning from the
        // failed video, which comes first, would still be found in the other two rounds.
        start();
        driver->advance(1.5);
        manager().VideoInterstitial();
        driver->frames(1);
        ASSERT_TRUE(ads().covering());
        const double frozen = driver->time();
        // Ends the video with the given result without its close button. The game has to be
        // released in all three cases, whatever the network reports.
        ads().break_off(result);
        driver->frames(2);
        EXPECT_EQ(driver->logged(warning), result == ShowResult::Failed);
        EXPECT_FALSE(ads().covering());
        EXPECT_GT(driver->time(), frozen);
    }
}

TEST_F(AdsTest, ARewardedAdGrantsNothingAndLoadsTheNextOneWhenClosed) {
    start();
    driver->advance(1.5);
    GameManager& gm = GameManager::Instance(driver->engine());
    // Values other than zero, so that a reset would be noticed as well as a reward added on top.
    gm.PickCounter = 3;
    gm.Counter = 2;
    manager().RewardVideo();
    driver->frames(1);
    ASSERT_EQ(ads().shown(), std::vector<std::string>{"primary/rewarded"});
    // Counted while the card is still up, so a message sent to the game because of the close would
    // raise the number.
    const auto messages = driver->events("message").size();
    close_card();
    driver->frames(2);
    EXPECT_EQ(gm.PickCounter, 3);
    EXPECT_EQ(gm.Counter, 2);
    EXPECT_EQ(gm.ColorSelect, 0);
    EXPECT_EQ(driver->events("message").size(), messages) << "the reward reached the game";
    EXPECT_EQ(units(AdFormat::Rewarded).size(), 2u);
}

TEST_F(AdsTest, ANativeAdArrivingWhileItsSceneIsLoadedShowsTheIconAndItsLabel) {
    start();
    go("hooked");
    GameObject* icon = driver->find("Icon");
    ASSERT_NE(icon, nullptr);
    // The hook in the scene hands its own object to the manager, which later puts the ad's picture
    // on it.
    EXPECT_EQ(manager().RawImg, icon->ref());
    EXPECT_EQ(icon->get<Sprite>()->color.a, 0) << "nothing shows before the ad arrives";
    // The request goes out when the scene starts, so 1.1 seconds is just past the latency of 1.
    // Until then the icon keeps the zero alpha and the inactive label from the scene file.
    driver->advance(1.1);
    EXPECT_TRUE(driver->logged("Unified native ad loaded."));
    const Sprite& image = *icon->get<Sprite>();
    EXPECT_EQ(image.picture.name, "ads/native_icon");
    EXPECT_EQ(image.color, (Color{1, 1, 1, 1}));
    EXPECT_TRUE(driver->find("AdsText")->active_self());
    // The icon is registered with the ad: the network hands a tap on it to the game, which lets
    // it through only past a parental gate (this scene has none, so it stays with the game).
    driver->tap("Icon");
    driver->frames(1);
    EXPECT_TRUE(driver->logged("ads: no parental gate in scene \"hooked\": the tap on the ad stays "
                               "with the game"));
    EXPECT_EQ(ads().icon_taps(), 0);
}

TEST_F(AdsTest, ANativeAdArrivingAfterItsSceneWentIsDropped) {
    start();
    go("hooked");
    // The scene is left halfway through the load: 0.5 seconds pass here and 1 second in the next
    // scene, so the ad arrives when its icon is gone. The arrival is still logged, but the flag
    // stays false and the icon's handle looks up as null.
    driver->advance(0.5);
    go("other");
    driver->advance(1);
    EXPECT_TRUE(driver->logged("Unified native ad loaded."));
    EXPECT_FALSE(manager().unifiedNativeAdLoaded);
    EXPECT_EQ(driver->engine().get(manager().RawImg), nullptr);
    // A new hook asks again and gets its own icon.
    go("hooked");
    driver->advance(1.1);
    EXPECT_EQ(driver->find("Icon")->get<Sprite>()->color.a, 1);
}

TEST_F(AdsTest, EveryRequestCarriesTheChildrensFlags) {
    AdSettings half;
    // Half of the loads fail, so whatever is asked for again after a failure is checked along with
    // the first requests.
    half.fill = 0.5;
    start(R"("TwoBanners": true)", half);
    manager().RequestSmartBanner();
    manager().RequestNativeAd();
    driver->advance(1.5);
    manager().Primary_Video();
    manager().RewardVideo();
    manager().Video_Primary();
    driver->frames(2);
    // Six are certain before any ad is shown: two banners, the adaptive one, a native ad, an
    // interstitial and a rewarded ad.
    ASSERT_GE(ads().requests().size(), 6u);
    const AdRequest want = children_ad_request();
    EXPECT_TRUE(want.no_advertising_id) << "the build's default forbids the advertising id";
    for (const auto& r : ads().requests()) {
        SCOPED_TRACE(r.unit);
        EXPECT_TRUE(r.request.child_directed);
        EXPECT_TRUE(r.request.under_age_of_consent);
        EXPECT_EQ(r.request.max_content_rating, "G");
        EXPECT_EQ(r.request.no_advertising_id, want.no_advertising_id);
    }
    for (const auto& v : ads().video_inits()) {
        EXPECT_TRUE(v.request.child_directed);
        EXPECT_EQ(v.request.max_content_rating, "G");
    }
}

TEST_F(AdsTest, AThreadedNetworkDeliversEverythingThroughTheInbox) {
    AdSettings threaded;
    threaded.threaded = true;
    threaded.latency = 0.02;
    start(R"("TwoBanners": true)", threaded);
    manager().RequestNativeAd();
    // The network answers from its own thread, so the wait is measured in real time. Each frame
    // lets the engine take in what has come, and the short sleep gives the other thread room.
    // After 20 seconds the loop gives up, so a lost delivery fails the test and does not hang it.
    const auto begin = std::chrono::steady_clock::now();
    const auto arrived = [&] {
        return ads().banners_shown().size() == 2 && ads().loads_pending() == 0 &&
               driver->engine().primary_ads().is_loaded(manager().interstitial);
    };
    while (!arrived() && std::chrono::steady_clock::now() - begin < std::chrono::seconds(20)) {
        driver->frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(arrived());
    manager().Primary_Video();
    driver->frames(1);
    EXPECT_EQ(ads().shown(), std::vector<std::string>{"primary/interstitial"});
}

TEST_F(AdsTest, TheInterstitialHookHoldsBackOnTheFirstStartOfARun) {
    start();
    // The interstitial is loaded by now, so an empty list after the first visit means that the
    // hook held back and not that there was no ad. The second visit, by way of another scene,
    // shows it.
    driver->advance(1.5);
    go("breaks");
    EXPECT_TRUE(ads().shown().empty()) << "an ad met the child on the way in";
    go("other");
    go("breaks");
    EXPECT_EQ(ads().shown(), std::vector<std::string>{"primary/interstitial"});
}

TEST_F(AdsTest, WithAdsOffNothingIsEverShownAndTheGameGoesOn) {
    AdSettings off;
    off.enabled = false;
    start("", off);
    driver->advance(10);
    manager().Primary_Video();
    manager().RewardVideo();
    go("other");
    go("breaks");
    // The hook's scene is visited twice because the first visit shows nothing even with ads on;
    // the second proves that the setting is what keeps them away.
    go("other");
    go("breaks");
    driver->advance(1);
    EXPECT_TRUE(ads().shown().empty());
    EXPECT_TRUE(ads().banners_shown().empty());
    EXPECT_GT(driver->time(), 10);
}

struct BandCase {
    const char* name;
    const char* position;
    bool top;
};

class BannerBandTest : public AdsTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(BannerBandTest, ABannerSitsInABandThatTheCamerasPictureLeavesFree) {
    start(std::string(R"("_bannerPosition1": ")") + GetParam().position + "\"");
    const Vec2 screen = driver->backend().screen_size();
    driver->advance(1.5);
    const ScreenBands bands = ads().bands(screen);
    // A position in a corner, such as TopLeft, still claims the band across that whole side.
    const float band = GetParam().top ? bands.top : bands.bottom;
    ASSERT_GT(band, 0);
    const DrawList list = build_draw_list(driver->engine(), screen);
    ASSERT_FALSE(list.overlay.empty());
    const ScreenRect strip = list.overlay.front().bounds();
    const ScreenRect v = list.viewport;
    // The strip lies wholly outside the picture, in the band.
    if (GetParam().top) {
        // Screen y grows upwards, so a strip at the top begins where the picture ends. On a screen
        // 800 high, a band of 100 would end the picture at 700. Half a pixel is allowed for
        // rounding.
        EXPECT_GE(strip.y, v.y + v.h - 0.5f);
        EXPECT_NEAR(v.y + v.h, screen.y - band, 0.5f);
    } else {
        EXPECT_LE(strip.y + strip.h, v.y + 0.5f);
        EXPECT_NEAR(v.y, band, 0.5f);
    }
    EXPECT_NEAR(v.w / v.h, 1.6f, 1e-3f) << "the picture keeps its shape";
    // Screen and world still meet: the picture's centre is the camera's.
    const Vec3 centre = driver->screen_to_world({v.x + v.w / 2, v.y + v.h / 2});
    // The camera stands at x 0, y 0, so the middle of the reduced picture must map to that point.
    // A conversion that used the whole screen would be off by the part the band takes.
    EXPECT_NEAR(centre.x, 0, 1e-3f);
    EXPECT_NEAR(centre.y, 0, 1e-3f);
    // A press on the banner never reaches the game.
    driver->press_screen({strip.x + strip.w / 2, strip.y + strip.h / 2});
    // The press lands in the middle of the strip and must be taken by the banner before the game's
    // pointer sees it.
    EXPECT_FALSE(driver->engine().pointer().mouse_went_down);
    driver->release();
}

INSTANTIATE_TEST_SUITE_P(Anchors, BannerBandTest,
                         ::testing::Values(BandCase{"Bottom", "Bottom", false},
                                           BandCase{"Top", "Top", true},
                                           BandCase{"TopLeft", "TopLeft", true},
                                           BandCase{"BottomRight", "BottomRight", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// For a rejected text, error is a part of the message to look for, and the values after it are not
// compared.
struct SettingsCase {
    const char* text;
    const char* error; // "" = accepted
    bool enabled;
    double fill, latency, countdown;
};

class AdSettingsText : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(AdSettingsText, ReadsGoodItemsAndNamesTheBadOne) {
    const SettingsCase& c = GetParam();
    AdSettings s;
    const std::string error = parse_ad_settings(c.text, s);
    if (std::string(c.error).empty()) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(s.enabled, c.enabled);
        EXPECT_DOUBLE_EQ(s.fill, c.fill);
        EXPECT_DOUBLE_EQ(s.latency, c.latency);
        EXPECT_DOUBLE_EQ(s.countdown, c.countdown);
    } else {
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // A text is applied whole or not at all. In fill=0,colour=red the first item is good, yet
        // fill must still be the default 1 after the second is refused.
        const AdSettings untouched;
        EXPECT_DOUBLE_EQ(s.fill, untouched.fill) << "a bad text changes nothing";
        EXPECT_DOUBLE_EQ(s.latency, untouched.latency);
    }
}

// Items that a text leaves out keep their defaults of fill 1, latency 1 and countdown 3, and the s
// after a time is optional. The last row is no list of settings but a path, so it fails on reading
// the file.
INSTANTIATE_TEST_SUITE_P(
    Texts, AdSettingsText,
    ::testing::Values(SettingsCase{"off", "", false, 1, 1, 3},
                      SettingsCase{"fill=0", "", true, 0, 1, 3},
                      SettingsCase{"latency=30s", "", true, 1, 30, 3},
                      SettingsCase{"fill=0.25, latency=2,countdown=5s", "", true, 0.25, 2, 5},
                      SettingsCase{"fill=1.5", "fill runs from 0 to 1", true, 1, 1, 3},
                      SettingsCase{"latency=-1s", "latency runs", true, 1, 1, 3},
                      SettingsCase{"countdown=6s", "countdown runs from 0 to 5", true, 1, 1, 3},
                      SettingsCase{"fill=0,colour=red", "unknown setting", true, 1, 1, 3},
                      SettingsCase{"fill=half", "not a number", true, 1, 1, 3},
                      SettingsCase{"latency=nan", "not a number", true, 1, 1, 3},
                      SettingsCase{"", "expected", true, 1, 1, 3},
                      SettingsCase{"/no/such/ads.txt", "cannot read", true, 1, 1, 3}));

TEST(AdSettingsFile, ReadsItemsLineByLineAndNamesTheLineOfAnError) {
    test::TempAssets dir;
    const auto good = dir.root() / "ads.txt";
    // A comment, an empty line and a line with two items, all of which a settings file may hold.
    std::ofstream(good) << "# the desktop's stand-ins\nfill=0.5\n\nlatency=4s, countdown=2s\n";
    AdSettings s;
    EXPECT_EQ(parse_ad_settings(good.string(), s), "");
    EXPECT_DOUBLE_EQ(s.fill, 0.5);
    EXPECT_DOUBLE_EQ(s.latency, 4);
    EXPECT_DOUBLE_EQ(s.countdown, 2);
    const auto bad = dir.root() / "bad.txt";
    std::ofstream(bad) << "fill=0.5\nlatency=soon\n";
    EXPECT_NE(parse_ad_settings(bad.string(), s).find("bad.txt:2:"), std::string::npos);
}

} // namespace
} // namespace gloop
