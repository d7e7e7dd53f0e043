// The game shell on the real scenes: the consent screen and the stored consent, the main menu's
// intro, back key and exit dialog, the loading bar, and the music keeper across loads.
#include "ads/stand_in/stand_in_ads.hpp"
#include "input/touch_button.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/media/audio_source.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/device.hpp"
#include "shell/bg_sound_controller.hpp"
#include "shell/game_manager.hpp"

#include "gate_helpers.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace gloop {
namespace {

namespace fs = std::filesystem;

using test::read_file;

// The value the preferences file holds for "PolicyAgreed", as a fresh start would read it.
std::optional<int> stored_consent(const fs::path& prefs) {
    // Opens the file anew instead of asking a running driver, so a value that had been set only in
    // memory would not be found here.
    return Prefs(prefs, nullptr).get_int("PolicyAgreed");
}

// Game seconds at which each request to load `scene` was made (failed requests included: the
// scene may not be part of this build yet).
std::vector<double> load_requests(const Driver& d, const std::string& scene) {
    std::vector<double> times;
    // A request that failed carries its time like one that worked, so the size of the result is
    // the number of attempts, not of scenes entered.
    for (const auto& e : d.events("load")) {
        if (e.value("scene", "") == scene) {
            times.push_back(e["t"].get<double>());
        }
    }
    return times;
}

class ShellTest : public ::testing::Test {
protected:
    std::unique_ptr<Driver> make_driver(double step = 1.0 / 60.0) {
        DriverDesc desc;
        desc.assets = GLOOP_BUILD_ASSETS;
        desc.prefs_file = prefs_;
        desc.step = step;
        desc.ads = stand_in_ads(); // the consent record reaches the video network's trace
        return std::make_unique<Driver>(desc);
    }
    // A driver already on `scene`.
    std::unique_ptr<Driver> on_scene(const std::string& scene) {
        auto d = make_driver();
        const auto errors = d->start(scene);
        EXPECT_TRUE(errors.empty()) << errors.front().to_string();
        return d;
    }

    test::TempDir temp_{"shell"};
    const fs::path dir_ = temp_.path();
    const fs::path prefs_ = dir_ / "prefs.json";
};

// --- Consent screen
// --------------------------------------------------------------------------------

TEST_F(ShellTest, FirstRunWaitsForATapAndQuitStoresNothing) {
    {
        // The inner block ends this driver before the file is looked for, so a save made while
        // shutting down would be noticed too.
        auto d = on_scene("consent");
        d->advance(5);
        EXPECT_TRUE(d->loads().empty());
        EXPECT_FALSE(d->engine().quit_requested());
        EXPECT_FALSE(d->find("loading_overlay")->active_self());

        ASSERT_TRUE(d->tap("quit"));
        d->advance(0.5);
        EXPECT_TRUE(d->engine().quit_requested());
        EXPECT_TRUE(d->loads().empty());
        EXPECT_TRUE(d->events("ads").empty());
    }
    // Quitting must leave no file whatever, not a file that says no; the second driver below then
    // finds the same state as a first run.
    EXPECT_FALSE(fs::exists(prefs_));
    auto again = on_scene("consent");
    again->advance(2);
    EXPECT_TRUE(again->loads().empty()) << "the second run must ask again";
}

// What the game told the video network with metadata records (the menu's ad manager makes other
// calls too).
std::vector<nlohmann::json> consent_records(const Driver& d) {
    std::vector<nlohmann::json> out;
    for (const auto& e : d.events("ads")) {
        if (e.value("call", std::string()) == "set_metadata") {
            out.push_back(e);
        }
    }
    return out;
}

TEST_F(ShellTest, ContinueIsRememberedAndLaterRunsPassStraightToTheMenu) {
    {
        auto d = on_scene("consent");
        bool overlay_shown_when_leaving = false;
        d->engine().set_load_observer([&](const std::string&) {
            overlay_shown_when_leaving = d->find("loading_overlay")->active_self();
        });
        d->advance(1);
        ASSERT_TRUE(d->tap("continue"));
        d->advance(0.1);
        EXPECT_TRUE(d->loads().empty()) << "only past the parental gate";
        answer_gate(*d, true);
        d->advance(0.2);
        EXPECT_EQ(d->loads(), std::vector<std::string>{"mainmenu"});
        EXPECT_EQ(d->engine().scene_name(), "mainmenu");
        EXPECT_TRUE(overlay_shown_when_leaving);
        const auto ads = consent_records(*d);
        ASSERT_EQ(ads.size(), 1u);
        EXPECT_EQ(ads[0]["category"], "gdpr");
        EXPECT_EQ(ads[0]["key"], "consent");
        EXPECT_EQ(ads[0]["value"], "true");
    }
    EXPECT_EQ(stored_consent(prefs_), 1);

    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        auto d = on_scene("consent");
        d->frames(1); // no tap: the screen's start continues by itself
        EXPECT_EQ(d->loads(), std::vector<std::string>{"mainmenu"});
        const auto by_position =
            d->first("load", [](const nlohmann::json& e) { return e.value("position", -1) == 1; });
        EXPECT_TRUE(by_position.has_value()) << "the menu is reached by its place in the build";
        EXPECT_EQ(consent_records(*d).size(), 1u);
        d->frames(1);
        EXPECT_EQ(d->engine().scene_name(), "mainmenu");
    }
}

// A child alone taps the play button: the game goes on to the menu with consent not given, both
// networks hear so, nothing is stored, and the next start asks again.
TEST_F(ShellTest, NotNowPlaysOnWithoutConsentAndAsksAgainNextTime) {
    {
        auto d = on_scene("consent");
        d->advance(1);
        ASSERT_TRUE(d->tap("notnow"));
        d->advance(0.2);
        EXPECT_EQ(d->loads(), std::vector<std::string>{"mainmenu"});
        const auto records = consent_records(*d);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]["value"], "false");
        EXPECT_EQ(stand_in_ads_of(d->engine())->primary_consent(), false);
        for (const auto& r : stand_in_ads_of(d->engine())->requests()) {
            EXPECT_TRUE(r.request.child_directed);
        }
    }
    EXPECT_EQ(stored_consent(prefs_), std::nullopt);
    auto again = on_scene("consent");
    again->advance(2);
    EXPECT_TRUE(again->loads().empty()) << "the next start asks again";
}

TEST_F(ShellTest, ACorruptPrefsFileAsksAgainAndIsKeptAside) {
    {
        std::ofstream out(prefs_);
        out << "{\"PolicyAgreed\": 1";
    }
    auto d = on_scene("consent");
    d->advance(2);
    EXPECT_TRUE(d->loads().empty());
    int reports = 0;
    for (const auto& line : d->logs()) {
        reports += line.find(prefs_.string()) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(reports, 1);

    ASSERT_TRUE(d->tap("continue"));
    d->advance(0.1);
    answer_gate(*d, true);
    d->advance(0.2);
    EXPECT_EQ(d->loads(), std::vector<std::string>{"mainmenu"});
    fs::path aside = prefs_;
    aside += ".corrupt";
    EXPECT_EQ(read_file(aside), "{\"PolicyAgreed\": 1");
    EXPECT_EQ(stored_consent(prefs_), 1);
}

TEST_F(ShellTest, ThePolicyButtonOpensTheDocumentAsOftenAsAsked) {
    auto d = on_scene("consent");
    d->advance(0.5);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(d->tap("policy"));
        d->advance(0.1);
        // The tap alone must not open anything: in round 0 the list is still empty, in round 1 it
        // holds the one page from before, in round 2 two. The page is added once the gate is
        // answered.
        EXPECT_EQ(d->backend().opened_urls().size(), static_cast<std::size_t>(i))
            << "only past the parental gate";
        answer_gate(*d, true);
        d->advance(0.5); // past the button's pause after a tap
    }
    const std::string url = device::privacy_policy_url();
    EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
    EXPECT_EQ(d->backend().opened_urls(), (std::vector<std::string>{url, url, url}));
    EXPECT_TRUE(d->loads().empty());
    EXPECT_FALSE(d->engine().quit_requested());
    EXPECT_FALSE(fs::exists(prefs_));
}

TEST(DeviceUrls, OnlyHttpsAddressesAreOpened) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://gloopworks.example/privacy", true},
        {"HTTPS://gloopworks.example/privacy", true},
        {"https://play.google.com/store/apps/details?id=com.gloopworks.slimefactory", true},
        {"http://gloopworks.example/privacy", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--flag", false},
        {" https://example.com", false},
        {"", false},
    };
    // Declared before the engine, which is given its address, so that it is destroyed after the
    // engine.
    HeadlessBackend backend;
    EngineDesc desc;
    desc.backend = &backend;
    desc.log_to_stderr = false;
    desc.trace_in_memory = true;
    Engine engine(desc);
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(device::open_url(engine, c.url), c.opened);
        if (c.opened) {
            expected.emplace_back(c.url);
        }
    }
    // Compares the whole list: a refused address must not reach the backend at all, and an
    // accepted one must arrive unchanged, capitals included.
    EXPECT_EQ(backend.opened_urls(), expected);
    EXPECT_EQ(device::store_page_url().rfind("https://", 0), 0u);
    const std::string id = device::application_id();
    // An empty id would make the check of the address's ending below pass for whatever address
    // there is.
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(device::store_page_url().substr(device::store_page_url().size() - id.size()), id);
}

// --- Main menu
// -------------------------------------------------------------------------------------

class MainMenuTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        d_ = on_scene("mainmenu");
    }

    // Runs until the buttons go live at the end of the intro; returns that game time.
    double until_buttons_live() {
        d_->frames(1); // the menu's start disables them
        const bool live = d_->run_until([this] { return buttons_live(); }, 10);
        EXPECT_TRUE(live);
        return d_->time();
    }
    bool buttons_live() const {
        for (const char* name : {"play", "rate"}) {
            GameObject* b = d_->find(name);
            if (!b->get<TouchButton>()->enabled() || !b->get<BoxCollider>()->enabled()) {
                return false;
            }
        }
        return true;
    }
    // Not the opposite of buttons_live(): with one button on and the other off, or a touch button
    // on without its collider, both return false. Tests that need the menu shut therefore ask for
    // this one.
    bool buttons_dead() const {
        for (const char* name : {"play", "rate"}) {
            GameObject* b = d_->find(name);
            if (b->get<TouchButton>()->enabled() || b->get<BoxCollider>()->enabled()) {
                return false;
            }
        }
        return true;
    }
    // Through the intro, past the second of live buttons, then the back key: the dialog is shown.
    void open_dialog() {
        until_buttons_live();
        // The back key starts to work about a second after the buttons go live, so 1.1 s is just
        // past it. The 0.6 s after the press covers the slide-in, which other tests find finished
        // after 0.55 s.
        d_->advance(1.1);
        d_->press_back();
        d_->advance(0.6);
        ASSERT_TRUE(at(pop(), {0, 0, 0}));
    }
    Vec3 pop() const { return d_->find("pop")->position(); }
    // Compares x and y to within 0.001 units and ignores z.
    static bool at(Vec3 p, Vec3 q) {
        return std::abs(p.x - q.x) < 1e-3f && std::abs(p.y - q.y) < 1e-3f;
    }

    std::unique_ptr<Driver> d_;
};

TEST_F(MainMenuTest, TheIntroBringsEverythingInAndThenMakesTheButtonsLive) {
    d_->frames(1);
    EXPECT_TRUE(buttons_dead());
    EXPECT_FALSE(d_->backend().fullscreen());
    EXPECT_EQ(d_->backend().orientation(), ScreenOrientation::LandscapeLeft);
    const double live = until_buttons_live();
    EXPECT_NEAR(live, 6.75, 0.1);
    EXPECT_TRUE(at(d_->find("man")->position(), {4.6f, -0.7f, 0}));
    EXPECT_TRUE(at(d_->find("text")->position(), {-3.1f, 1.77f, 0}));
    EXPECT_TRUE(at(d_->find("play")->position(), {0.25f, -1.25f, 0}));
    EXPECT_TRUE(at(d_->find("rate")->position(), {1.8f, -3.0f, 0}));
    // Pulsing and spinning, for ever.
    EXPECT_EQ(keyed::count(*d_->find("play")), 2);
    EXPECT_EQ(keyed::count(*d_->find("rate")), 2);
    EXPECT_FALSE(GameManager::Instance(d_->engine()).exit);
    d_->advance(1.05);
    EXPECT_TRUE(GameManager::Instance(d_->engine()).exit);
}

TEST_F(MainMenuTest, TheBackKeyWaitsForTheIntroAndASecondOfLiveButtons) {
    d_->advance(2);
    d_->press_back();
    d_->advance(1);
    EXPECT_TRUE(at(pop(), {10.6f, 0, 0}));

    until_buttons_live();
    d_->advance(0.5);
    d_->press_back();
    // This runs to 1.1 s after the buttons went live, by which time the key works. The dialog
    // still being away shows that the early press was dropped, not kept for later.
    d_->advance(0.6);
    EXPECT_TRUE(at(pop(), {10.6f, 0, 0}));
    EXPECT_TRUE(buttons_live());

    d_->advance(0.5);
    d_->press_back();
    // Checked right after the press, while the dialog is still sliding in: the menu must be shut
    // from the start of the slide, not from its end.
    EXPECT_TRUE(buttons_dead());
    d_->advance(0.55);
    EXPECT_TRUE(at(pop(), {0, 0, 0}));

    // Again while shown: nothing changes.
    d_->press_back();
    d_->advance(0.6);
    EXPECT_TRUE(at(pop(), {0, 0, 0}));
    EXPECT_TRUE(buttons_dead());
    EXPECT_TRUE(d_->loads().empty());
    EXPECT_FALSE(d_->engine().quit_requested());
}

TEST_F(MainMenuTest, NoReenablesTheButtonsOnlyOnceTheDialogHasLeft) {
    open_dialog();

    ASSERT_TRUE(d_->tap("no"));
    d_->advance(0.5);
    EXPECT_TRUE(buttons_dead());
    EXPECT_FALSE(at(pop(), {0, 0, 0}));
    d_->advance(0.65);
    EXPECT_TRUE(at(pop(), {10.6f, 0, 0}));
    EXPECT_TRUE(buttons_live());
    EXPECT_TRUE(GameManager::Instance(d_->engine()).exit);

    // exit stayed true: the back key opens the dialog again at once.
    d_->press_back();
    d_->advance(0.55);
    EXPECT_TRUE(at(pop(), {0, 0, 0}));
    EXPECT_FALSE(d_->engine().quit_requested());
}

TEST_F(MainMenuTest, TheMenuDimsWhileTheExitDialogIsUp) {
    auto dimmed = [this] { return d_->find("PopShade")->active_self(); };
    d_->frames(1);
    EXPECT_FALSE(dimmed());
    open_dialog();
    EXPECT_TRUE(dimmed());
    ASSERT_TRUE(d_->tap("no"));
    d_->advance(0.3); // the dialog is on its way out
    EXPECT_FALSE(dimmed());
    // Back while it slides out: up again, and dimmed again.
    d_->press_back();
    d_->advance(1.5);
    EXPECT_TRUE(at(pop(), {0, 0, 0}));
    EXPECT_TRUE(dimmed());
}

TEST_F(MainMenuTest, BackDuringTheSlideOutLeavesOnlyTheDialogLiveAndItsButtonsDoWhatTheySay) {
    open_dialog();
    ASSERT_TRUE(d_->tap("no"));
    d_->advance(0.3); // the dialog is on its way out
    ASSERT_FALSE(at(pop(), {0, 0, 0}));
    d_->press_back();
    // Now 1.8 s after No, while an undisturbed slide-out is over within 1.15 s. If the interrupted
    // slide still finished its work, it would have turned the menu's buttons on beneath the open
    // dialog by now.
    d_->advance(1.5); // past the end of the first slide-out
    EXPECT_TRUE(at(pop(), {0, 0, 0}));
    EXPECT_TRUE(buttons_dead());

    // No closes it for real this time, and the menu comes back.
    ASSERT_TRUE(d_->tap("no"));
    d_->advance(1.2);
    EXPECT_TRUE(at(pop(), {10.6f, 0, 0}));
    EXPECT_TRUE(buttons_live());
    EXPECT_TRUE(d_->loads().empty());

    // Once more through the same sequence, then Yes: it quits, and the game does not start.
    d_->press_back();
    d_->advance(0.6);
    ASSERT_TRUE(d_->tap("no"));
    d_->advance(0.3);
    d_->press_back();
    d_->advance(1.5);
    ASSERT_TRUE(d_->tap("yes"));
    d_->advance(0.2);
    EXPECT_TRUE(d_->engine().quit_requested());
    // A tap that went through the dialog to the play button would show up here as a load.
    EXPECT_TRUE(d_->loads().empty());
    EXPECT_TRUE(d_->backend().opened_urls().empty());
}

TEST_F(MainMenuTest, ATapAnywhereReachesAtMostOneButtonAndEmptyFloorNone) {
    until_buttons_live();
    // The buttons are round: a press well outside the drawn circle is a tap on the floor.
    const auto drawn_radius = [this](const char* name) {
        // Picture width in pixels over pixels per unit gives the width in world units, and half of
        // that the radius. The scale changes as the button pulses, so the radius holds for the
        // current frame and is worked out anew for each point.
        GameObject* b = d_->find(name);
        const Vec2 px = d_->engine().catalog().picture_pixels.at(b->get<Sprite>()->picture.name);
        return px.x / kPicturePixelsPerUnit / 2 * b->lossy_scale().x;
    };
    const auto down = [this](const char* name) {
        return d_->find(name)->get<TouchButton>()->buttonDown;
    };
    // Cut the buttons off from the menu so that the sweep can press them again and again (a press
    // slid off while the button still grows counts as a tap). Which button went down is all this
    // test looks at.
    for (const char* name : {"play", "rate"}) {
        d_->find(name)->get<TouchButton>()->targetObject = {};
    }
    int presses = 0;
    // The buttons pulse and spin while the sweep goes on, so the points meet them at many angles.
    for (float y = -4.4f; y <= 0.9f; y += 0.15f) {
        // The grid has 36 rows of about 35 points, some 1,250 presses, and takes in the resting
        // places of both buttons, (0.25, -1.25) and (1.8, -3.0).
        for (float x = -1.6f; x <= 3.5f; x += 0.15f) {
            const Vec2 p{x, y};
            const float play_r = drawn_radius("play"), rate_r = drawn_radius("rate");
            const float to_play = (Vec3{x, y, 0} - d_->find("play")->position()).length();
            const float to_rate = (Vec3{x, y, 0} - d_->find("rate")->position()).length();
            d_->press_at(p);
            const int pressed = int{down("play")} + int{down("rate")};
            presses += pressed;
            EXPECT_LE(pressed, 1) << "at " << x << ", " << y;
            // Points between one and 1.25 radii from a button are not judged here, since the drawn
            // edge moves with the pulse; the limit of one button per press still holds for them.
            if (to_play > 1.25f * play_r && to_rate > 1.25f * rate_r) {
                EXPECT_EQ(pressed, 0) << "empty floor at " << x << ", " << y;
            }
            d_->move_to({-7, 4});
            d_->release();
            // Waits until both buttons are up again. One still down would be counted as pressed at
            // the next point.
            ASSERT_TRUE(d_->run_until([&] { return !down("play") && !down("rate"); }, 1));
        }
    }
    EXPECT_GT(presses, 100); // the sweep did reach the buttons
}

TEST_F(MainMenuTest, YesQuits) {
    open_dialog();
    ASSERT_TRUE(d_->tap("yes"));
    d_->advance(0.2);
    EXPECT_TRUE(d_->engine().quit_requested());
}

TEST_F(MainMenuTest, RateOpensTheStorePageAndTheMenuStays) {
    until_buttons_live();
    ASSERT_TRUE(d_->tap("rate"));
    d_->advance(0.1);
    EXPECT_TRUE(d_->backend().opened_urls().empty()) << "only past the parental gate";
    answer_gate(*d_, true);
    d_->advance(0.5);
    EXPECT_EQ(d_->backend().opened_urls(), std::vector<std::string>{device::store_page_url()});
    EXPECT_TRUE(d_->loads().empty());
    // The tap's own shrinking and growing must not end the two endless tweens, the pulse and the
    // spin.
    EXPECT_EQ(keyed::count(*d_->find("rate")), 2);
    EXPECT_TRUE(buttons_live());
}

TEST_F(MainMenuTest, PlayClearsExitAndGoesToTheLoadingScreen) {
    until_buttons_live();
    d_->advance(1.1);
    ASSERT_TRUE(GameManager::Instance(d_->engine()).exit);
    ASSERT_TRUE(d_->tap("play"));
    d_->advance(0.2);
    EXPECT_FALSE(GameManager::Instance(d_->engine()).exit);
    EXPECT_EQ(d_->loads(), std::vector<std::string>{"loading"});
}

// --- Loading screen
// ----------------------------------------------------------------------------------

TEST_F(ShellTest, TheLoadingBarFollowsGameTimeAndRequestsSceneOneOnce) {
    struct Case {
        double step;
        float time_scale;
    };
    for (const Case c : {Case{1.0 / 60.0, 1.0f}, Case{1.0 / 30.0, 1.0f}, Case{1.0 / 60.0, 0.5f}}) {
        SCOPED_TRACE("step " + std::to_string(c.step) + ", time scale " +
                     std::to_string(c.time_scale));
        auto d = make_driver(c.step);
        ASSERT_TRUE(d->start("loading").empty());
        d->engine().set_time_scale(c.time_scale);
        Sprite* bar = d->component<Sprite>("bar");
        // Position and height start out wrong on purpose, so the comparison with a full-height
        // clip at the origin passes only if the loading screen sets them itself.
        bar->clip = {0.3f, 0.2f, 0, 0.5f};
        d->advance(0.95);
        EXPECT_EQ(bar->clip.w, 0.0f) << "nothing grows during the first second";
        d->advance(2.05);
        // At 3 s the bar has grown for 2 s at 0.15 a second, which makes 0.3. The tolerance is two
        // frames of growth, 0.005 at 60 Hz and normal speed. Times are game seconds, so half speed
        // expects the same width.
        EXPECT_NEAR(bar->clip.w, 0.3f, 0.15 * 2 * c.step * c.time_scale);
        EXPECT_EQ(bar->clip, (Rect{0, 0, bar->clip.w, 1}));
        d->run_until([&] { return !load_requests(*d, "scene1").empty(); }, 8);
        // Thirty more frames give a screen that repeats its request while the bar is full the
        // chance to show it in the count.
        d->frames(30);
        const auto requests = load_requests(*d, "scene1");
        ASSERT_EQ(requests.size(), 1u);
        // One second of waiting plus 1 / 0.15 s to fill the bar makes about 7.67 s. Four frames
        // are allowed, 0.067 s at 60 Hz and normal speed.
        EXPECT_NEAR(requests[0], 1 + 1 / 0.15, 4 * c.step * c.time_scale);
    }
}

// --- Music keeper
// ------------------------------------------------------------------------------------

std::vector<GameObject*> live_objects(const Driver& d, const std::string& name) {
    std::vector<GameObject*> found;
    // The cast is needed to reach the engine through a const driver; the visit only reads. Objects
    // already marked destroyed are skipped, so a duplicate on its way out does not count.
    const_cast<Driver&>(d).engine().for_each_object([&](GameObject& o) {
        if (o.name() == name && !o.is_destroyed()) {
            found.push_back(&o);
        }
    });
    return found;
}

// Two runs side by side (two engines, as in tests or a tool that replays a trace beside the game):
// each scene writes the session state of its own engine only.
TEST_F(ShellTest, EachEngineHasItsOwnSessionState) {
    auto playing = make_driver();
    auto beside = make_driver();
    GameManager::Instance(playing->engine()).PickCounter = 9;
    GameManager::Instance(beside->engine()).PickCounter = 9;
    ASSERT_TRUE(playing->start("scene1").empty());
    playing->frames(1); // scene 1's start sets the count back
    EXPECT_EQ(GameManager::Instance(playing->engine()).PickCounter, 0);
    EXPECT_EQ(GameManager::Instance(beside->engine()).PickCounter, 9);
    EXPECT_NE(&GameManager::Instance(playing->engine()), &GameManager::Instance(beside->engine()));
}

TEST_F(ShellTest, OneKeeperAndOneMusicSurviveLoadsAndEachNewEngineKeepsItsOwn) {
    for (int engine_run = 1; engine_run <= 2; ++engine_run) {
        SCOPED_TRACE("engine " + std::to_string(engine_run));
        auto d = on_scene("mainmenu");
        d->frames(2);
        ASSERT_EQ(live_objects(*d, "bgsound").size(), 1u);
        GameObject* kept = live_objects(*d, "bgsound").front();
        const ObjectId kept_id = kept->id();
        ASSERT_EQ(BgSoundController::Instance(d->engine()), kept->get<BgSoundController>());
        ASSERT_TRUE(kept->get<AudioSource>()->playing());

        d->engine().load_scene("loading");
        d->frames(2);
        ASSERT_EQ(d->engine().scene_name(), "loading");
        ASSERT_EQ(live_objects(*d, "bgsound").size(), 1u);
        EXPECT_TRUE(d->engine().get(kept_id)->get<AudioSource>()->playing())
            << "the music plays on across the load";

        d->engine().load_scene("mainmenu");
        d->frames(2);
        ASSERT_EQ(d->engine().scene_name(), "mainmenu");
        const auto keepers = live_objects(*d, "bgsound");
        ASSERT_EQ(keepers.size(), 1u);
        EXPECT_EQ(keepers.front()->id(), kept_id);
        EXPECT_EQ(d->engine().components_of(type_of<BgSoundController>()).size(), 1u);
        EXPECT_EQ(BgSoundController::Instance(d->engine()),
                  keepers.front()->get<BgSoundController>());
        EXPECT_TRUE(keepers.front()->get<AudioSource>()->playing());
    }
    auto fresh = make_driver();
    EXPECT_EQ(BgSoundController::Instance(fresh->engine()), nullptr)
        << "a new engine keeps none yet";
}

} // namespace
} // namespace gloop
