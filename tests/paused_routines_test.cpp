// While the game holds still (the window lost its focus with pausing on, or a full-screen ad
// covers it) a routine does not step: neither one waiting a frame nor one waiting game time;
// both go on once the game runs again, the game-time wait after exactly its game time.
#include "ads/stand_in/stand_in_ads.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/world/ad_network.hpp"
#include "platform/world/engine.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace gloop {
namespace {

class WaitingProbe : public Component {
public:
    static constexpr std::string_view kTypeName = "WaitingProbe";
    static void describe(TypeBuilder<WaitingProbe>&) {}

    int ticks = 0;          // steps of the routine that waits one frame at a time
    double waited_from = 0; // game time at which the game-time wait began
    double woke_at = -1;    // game time at which it ended; -1 while it waits

    Routine ticker() {
        for (;;) {
            ++ticks;
            co_await next_frame();
        }
    }
    Routine sleeper(double seconds) {
        waited_from = engine().clock().time;
        co_await wait_game(seconds);
        woke_at = engine().clock().time;
    }
};
GLOOP_REGISTER_COMPONENT(WaitingProbe)

// What holds the game still, and how it lets go.
struct Hold {
    const char* name;
    std::function<void(Driver&, AdId&)> prepare; // before the routines start
    std::function<void(Driver&, AdId&)> begin;
    std::function<void(Driver&, AdId&)> end;
};

void PrintTo(const Hold& h, std::ostream* os) {
    *os << h.name;
}

// `ad`: the interstitial loaded ahead of the hold.
void load_full_screen_ad(Driver& d, AdId& ad) {
    PrimaryAdNetwork& ads = d.engine().primary_ads();
    ad = ads.create({.format = AdFormat::Interstitial, .unit = "test"}, {});
    ads.load(ad, children_ad_request());
    ASSERT_TRUE(d.run_until([&] { return ads.is_loaded(ad); }, 10));
}

void show_full_screen_ad(Driver& d, AdId& ad) {
    d.engine().primary_ads().show(ad);
    d.frames(1);
    ASSERT_TRUE(stand_in_ads_of(d.engine())->covering());
}

void close_full_screen_ad(Driver& d, AdId&) {
    const Vec2 screen = d.backend().screen_size();
    StandInAds& ads = *stand_in_ads_of(d.engine());
    ASSERT_TRUE(d.run_until([&] { return ads.close_button(screen).has_value(); }, 30));
    const ScreenRect r = *ads.close_button(screen);
    d.press_screen({r.x + r.w / 2, r.y + r.h / 2});
    d.release();
    ASSERT_FALSE(ads.covering());
}

const Hold kHolds[] = {
    {"FocusLostWithPausingOn", [](Driver&, AdId&) {},
     [](Driver& d, AdId&) {
         d.engine().set_pause_on_focus_loss(true);
         d.backend().set_focused(false);
         d.frames(1);
     },
     [](Driver& d, AdId&) { d.backend().set_focused(true); }},
    {"FullScreenAd", load_full_screen_ad, show_full_screen_ad, close_full_screen_ad},
};

class PausedRoutines : public ::testing::TestWithParam<Hold> {
protected:
    Driver driver{{.assets = GLOOP_TEST_FIXTURES "/core", .ads = stand_in_ads()}};
    AdId ad;
};

TEST_P(PausedRoutines, NeitherAFrameWaitNorAGameTimeWaitStepsAndBothGoOnAfter) {
    ASSERT_TRUE(driver.start("first").empty());
    driver.frames(1);
    GetParam().prepare(driver, ad);
    auto* probe = driver.find("Keeper")->add<WaitingProbe>();
    probe->start_routine(probe->ticker());
    const double wait = 0.5;
    probe->start_routine(probe->sleeper(wait));
    driver.frames(10);

    GetParam().begin(driver, ad);
    const int ticks = probe->ticks;
    const double frozen = driver.time();
    driver.frames(120); // two seconds of real time, four times the wait
    EXPECT_EQ(probe->ticks, ticks) << "a routine waiting one frame stepped while paused";
    EXPECT_EQ(probe->woke_at, -1) << "a game-time wait ended while paused";
    EXPECT_EQ(driver.time(), frozen);

    GetParam().end(driver, ad);
    driver.frames(2);
    EXPECT_GT(probe->ticks, ticks) << "the frame wait never went on";
    ASSERT_TRUE(driver.run_until([&] { return probe->woke_at >= 0; }, 2 * wait));
    EXPECT_NEAR(probe->woke_at - probe->waited_from, wait, 1e-6)
        << "the game-time wait counts game time only";
}

INSTANTIATE_TEST_SUITE_P(Holds, PausedRoutines, ::testing::ValuesIn(kHolds),
                         [](const ::testing::TestParamInfo<Hold>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace gloop
