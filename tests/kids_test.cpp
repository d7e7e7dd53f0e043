// What the game owes its young players and their parents, through the pointer on the real scenes:
// the parental gate before every link out, tap to place as the one-finger way to drag, the idle
// nudge, the parents' corner (volumes kept across runs, consent withdrawn) and holding still while
// the window is in the background.
#include "ads/ad_calls.hpp"
#include "ads/stand_in/stand_in_ads.hpp"
#include "gate_helpers.hpp"
#include "input/drag.hpp"
#include "input/idle_nudge.hpp"
#include "input/touch_button.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/media/audio_source.hpp"
#include "platform/media/sprite.hpp"
#include "platform/media/text.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/storage/prefs.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/device.hpp"
#include "platform/world/messages.hpp"
#include "scene_fixture.hpp"
#include "shell/child_settings.hpp"
#include "shell/game_manager.hpp"
#include "shell/parental_gate_words.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace gloop {
namespace {

Vec2 xy(Vec3 v) {
    return {v.x, v.y};
}

// What a child sees of a scene: every object outside the gate, whether it is shown, where it is
// and whether its control takes a tap.
struct ObjectState {
    bool active;
    Vec3 position;
    bool live;
    friend bool operator==(const ObjectState&, const ObjectState&) = default;
};

std::map<std::string, ObjectState> scene_state(Driver& d) {
    std::map<std::string, ObjectState> out;
    d.engine().for_each_object([&](GameObject& o) {
        for (const GameObject* p = &o; p; p = p->parent()) {
            if (p->name() == "ParentalGate") {
                return;
            }
        }
        const auto* button = o.get<TouchButton>();
        const auto* box = o.get<BoxCollider>();
        const bool live = button && box && button->enabled() && box->enabled();
        out[o.name() + "#" + std::to_string(o.id().index)] = {o.active_in_hierarchy(), o.position(),
                                                              live};
    });
    return out;
}

void expect_same(const std::map<std::string, ObjectState>& a,
                 const std::map<std::string, ObjectState>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, s] : a) {
        const auto it = b.find(name);
        ASSERT_NE(it, b.end()) << name;
        EXPECT_EQ(s.active, it->second.active) << name;
        EXPECT_EQ(s.live, it->second.live) << name;
        EXPECT_NEAR(distance(s.position, it->second.position), 0, 1e-4) << name;
    }
}

// --- The parental gate -----------------------------------------------------------------------

// A link out and how to reach it: the scene, how long until its button is live, the button.
struct LinkOut {
    const char* scene;
    const char* button;
    double until_live;   // game seconds after the start
    bool store_page;     // else the privacy policy
    const char* beneath; // a control of the scene that would leave it if the tap reached it
};

void PrintTo(const LinkOut& c, std::ostream* os) {
    *os << c.scene << "/" << c.button;
}

enum class GateEnd { Cancel, WrongAnswer, HeldKey };

class GateTest : public ::testing::TestWithParam<LinkOut> {
protected:
    std::unique_ptr<Driver> at_the_link() {
        auto d = std::make_unique<Driver>(DriverDesc{.assets = GLOOP_BUILD_ASSETS});
        EXPECT_TRUE(d->start(GetParam().scene).empty());
        d->frames(1);
        if (std::string(GetParam().scene) == "scene8") {
            // Through the drive to the end buttons.
            d->advance(8.5);
            const Vec3 right = d->find("Right")->position();
            d->press_at(xy(right));
            d->run_until([&] { return d->find("Right")->position().y < -5; }, 14);
            d->release();
        }
        const std::string button = GetParam().button;
        EXPECT_TRUE(d->run_until(
            [&] {
                GameObject* b = d->find(button);
                return b->get<TouchButton>()->enabled() && b->get<BoxCollider>()->enabled();
            },
            GetParam().until_live + 5));
        d->advance(0.5);
        return d;
    }
    std::string url() const {
        return GetParam().store_page ? device::store_page_url() : device::privacy_policy_url();
    }
};

TEST_P(GateTest, TheLinkOpensOnlyForTheRightAnswer) {
    auto d = at_the_link();
    ASSERT_TRUE(d->tap(GetParam().button));
    d->advance(0.1);
    EXPECT_TRUE(gate_open(*d));
    EXPECT_TRUE(d->backend().opened_urls().empty());
    answer_gate(*d, true);
    EXPECT_FALSE(gate_open(*d));
    EXPECT_EQ(d->backend().opened_urls(), std::vector<std::string>{url()});
    EXPECT_EQ(d->engine().scene_name(), GetParam().scene);
}

// Cancel, a wrong entry or a key held down for seconds: nothing opens and the scene is as it
// would have been had the child never touched the button (a twin run that waits alongside).
TEST_P(GateTest, ShuttingTheGateLeavesTheSceneAsItWas) {
    for (const GateEnd end : {GateEnd::Cancel, GateEnd::WrongAnswer, GateEnd::HeldKey}) {
        SCOPED_TRACE(static_cast<int>(end));
        auto d = at_the_link();
        auto twin = at_the_link();
        const double t0 = d->time();
        ASSERT_TRUE(d->tap(GetParam().button));
        d->advance(0.1);
        ASSERT_TRUE(gate_open(*d));
        // A child's taps on the scene beneath while the gate is open reach nothing.
        d->tap(GetParam().beneath);
        d->tap(GetParam().button);
        if (end == GateEnd::Cancel) {
            ASSERT_TRUE(d->tap("GateCancel"));
        } else if (end == GateEnd::WrongAnswer) {
            answer_gate(*d, false);
            ASSERT_TRUE(gate_open(*d)) << "a wrong entry asks again";
            EXPECT_EQ(d->events("gate").back().value("result", ""), "failed");
            ASSERT_TRUE(d->tap("GateCancel"));
        } else {
            // Holding a key enters one digit, however long (the taps beneath may have entered
            // some already; a full entry starts the next one).
            auto blanks = [&] {
                const std::string t = d->find("GateEntry")->get<Text>()->text;
                return std::count(t.begin(), t.end(), '_');
            };
            const auto before = blanks();
            const Vec3 key = d->find("GateKey1")->position();
            d->press_at(xy(key));
            d->advance(5);
            d->release();
            d->advance(0.5);
            EXPECT_EQ(blanks(), before == 1 ? ParentalGate::kDigits : before - 1);
            ASSERT_TRUE(d->tap("GateCancel"));
        }
        d->advance(0.6);
        EXPECT_FALSE(gate_open(*d));
        EXPECT_TRUE(d->backend().opened_urls().empty());
        EXPECT_TRUE(d->loads().empty());
        twin->advance(d->time() - t0);
        ASSERT_NEAR(twin->time(), d->time(), 1e-9);
        expect_same(scene_state(*d), scene_state(*twin));
    }
}

INSTANTIATE_TEST_SUITE_P(Links, GateTest,
                         ::testing::Values(LinkOut{"mainmenu", "rate", 7, true, "play"},
                                           LinkOut{"consent", "policy", 0, false, "continue"},
                                           LinkOut{"scene8", "RateUs", 4, true, "Replay"}));

// The back key belongs to the gate while it is open: the menu's exit dialog stays away.
TEST(GateBackKey, OpensNoExitDialogBehindTheGate) {
    Driver d({.assets = GLOOP_BUILD_ASSETS});
    ASSERT_TRUE(d.start("mainmenu").empty());
    d.frames(1);
    d.advance(8.5); // the buttons are live and the back key allowed
    ASSERT_TRUE(GameManager::Instance(d.engine()).exit);
    const Vec3 hidden = d.find("pop")->position();
    ASSERT_TRUE(d.tap("rate"));
    d.advance(0.1);
    ASSERT_TRUE(gate_open(d));
    d.press_back();
    d.advance(1);
    EXPECT_EQ(d.find("pop")->position(), hidden);
    ASSERT_TRUE(d.tap("GateCancel"));
    d.advance(0.5);
    EXPECT_TRUE(d.find("play")->get<TouchButton>()->enabled());
    d.press_back();
    d.advance(1);
    EXPECT_NE(d.find("pop")->position(), hidden) << "with the gate shut the back key works again";
}

// The chance that entries made without reading pass, from the gate's own rule: of every entry a
// child could tap on the keypad, only one passes for any code, repeated digits included.
TEST(GateRules, ARandomEntryPassesAtMostOnceInAThousand) {
    const std::array<std::array<int, ParentalGate::kDigits>, 4> codes{
        {{7, 2, 4}, {0, 0, 0}, {9, 9, 1}, {3, 8, 3}}};
    int entries = 1;
    for (int k = 0; k < ParentalGate::kDigits; ++k) {
        entries *= ParentalGate::kKeys;
    }
    for (const auto& code : codes) {
        int passing = 0;
        for (int n = 0; n < entries; ++n) {
            std::array<int, ParentalGate::kDigits> entry{};
            for (int k = 0, rest = n; k < ParentalGate::kDigits; ++k, rest /= ParentalGate::kKeys) {
                entry[static_cast<std::size_t>(k)] = rest % ParentalGate::kKeys;
            }
            passing += ParentalGate::accepts(code, entry);
        }
        EXPECT_EQ(passing, 1);
        EXPECT_LE(static_cast<double>(passing) / entries, 1.0 / 1000);
    }
    // Shorter or longer entries never pass.
    EXPECT_FALSE(ParentalGate::accepts(codes[0], std::array<int, 2>{7, 2}));
    EXPECT_FALSE(ParentalGate::accepts(codes[0], std::array<int, 4>{7, 2, 4, 4}));
}

// What the gate shows when opened: three digits written as words, and the ten digits on the keys
// in a new order each time.
TEST(GateRules, TheInstructionIsWordsAndTheKeysAreShuffled) {
    Driver d({.assets = GLOOP_BUILD_ASSETS});
    ASSERT_TRUE(d.start("consent").empty());
    d.frames(1);
    std::set<std::array<int, ParentalGate::kKeys>> orders;
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(d.tap("policy"));
        d.advance(0.5);
        ASSERT_TRUE(gate_open(d));
        ParentalGate* gate = gate_of(d);
        auto keys = gate->key_digits();
        orders.insert(keys);
        for (int k = 1; k <= ParentalGate::kKeys; ++k) {
            EXPECT_EQ(d.find("GateKey" + std::to_string(k))->get<Text>()->text,
                      std::to_string(keys[static_cast<std::size_t>(k - 1)]));
        }
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, (std::array<int, 10>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        const std::string question = d.find("GateQuestion")->get<Text>()->text;
        EXPECT_EQ(question, gate_instruction(d.engine(), gate->code()));
        for (char c : question) {
            EXPECT_FALSE(c >= '0' && c <= '9') << "the digits are written as words: " << question;
        }
        d.tap("GateCancel");
        d.advance(0.5);
    }
    EXPECT_GT(orders.size(), 15u);
}

// Three wrong entries make every gate of the run wait a minute, with a calm line and no keys; a
// grown-up gets in after it.
TEST(GateRules, ThreeWrongEntriesLockEveryGateForAMinute) {
    Driver d({.assets = GLOOP_BUILD_ASSETS});
    ASSERT_TRUE(d.start("consent").empty());
    d.frames(1);
    ASSERT_TRUE(d.tap("policy"));
    d.advance(0.5);
    for (int k = 0; k < ParentalGate::kTries; ++k) {
        answer_gate(d, false);
    }
    ASSERT_TRUE(gate_open(d));
    EXPECT_FALSE(d.find("GateKeys")->active_self());
    EXPECT_EQ(d.find("GateQuestion")->get<Text>()->text,
              tr(d.engine(), "gate.locked", {{"n", std::int64_t{1}}}));
    EXPECT_EQ(d.events("gate").back().value("result", ""), "locked");
    // Closing and opening again does not start afresh.
    ASSERT_TRUE(d.tap("GateCancel"));
    d.advance(0.5);
    ASSERT_TRUE(d.tap("policy"));
    d.advance(0.5);
    EXPECT_FALSE(d.find("GateKeys")->active_self());
    EXPECT_EQ(d.events("gate").back().value("result", ""), "locked");
    d.advance(ParentalGate::kLockSeconds - 2);
    EXPECT_FALSE(d.find("GateKeys")->active_self());
    d.advance(2);
    ASSERT_TRUE(d.find("GateKeys")->active_self()) << "the gate asks again after the minute";
    answer_gate(d, true);
    EXPECT_EQ(d.backend().opened_urls(), std::vector<std::string>{device::privacy_policy_url()});
}

TEST(GateSetting, SwitchedOffTheLinkOpensAtOnce) {
    Driver d({.assets = GLOOP_BUILD_ASSETS});
    d.engine().prefs().set_int(setting_key(ChildSetting::ParentalGate), 0);
    ASSERT_TRUE(d.start("consent").empty());
    d.frames(1);
    ASSERT_TRUE(d.tap("policy"));
    d.advance(0.1);
    EXPECT_FALSE(gate_open(d));
    EXPECT_EQ(d.backend().opened_urls(), std::vector<std::string>{device::privacy_policy_url()});
}

// Switched off, the gate still stands before the parents' corner (which holds its switch) and
// before the consent.
TEST(GateSetting, SwitchedOffTheCornerAndTheConsentStillAsk) {
    struct Case {
        const char* scene;
        const char* button;
    };
    for (const Case c : {Case{"mainmenu", "parents"}, Case{"consent", "continue"}}) {
        SCOPED_TRACE(c.scene);
        Driver d({.assets = GLOOP_BUILD_ASSETS});
        d.engine().prefs().set_int(setting_key(ChildSetting::ParentalGate), 0);
        ASSERT_TRUE(d.start(c.scene).empty());
        d.frames(1);
        ASSERT_TRUE(
            d.run_until([&] { return d.find(c.button)->get<TouchButton>()->enabled(); }, 8));
        d.advance(0.2);
        ASSERT_TRUE(d.tap(c.button));
        d.advance(0.1);
        EXPECT_TRUE(gate_open(d));
        EXPECT_TRUE(d.loads().empty());
        if (GameObject* corner = d.find("ParentsCorner")) {
            EXPECT_FALSE(corner->active_self());
        }
    }
}

// --- Tap to place ------------------------------------------------------------------------------

// Taps `item`, then the world point `to`; the item glides there as if carried.
void tap_to_place(Driver& d, const std::string& item, Vec2 to) {
    d.tap(item);
    d.advance(0.05);
    d.tap_at(to);
}

TEST(TapToPlace, SceneOneIsPickedWithTapsOnly) {
    Driver d({.assets = GLOOP_BUILD_ASSETS});
    ASSERT_TRUE(d.start("scene1").empty());
    d.frames(1);
    d.advance(1.1);
    d.tap("OkBtn");
    d.advance(1.3);
    const std::vector<std::string> items = {
        "Glue",      "Strawberry", "Glitter", "Button",  "Feather", "Lemon",  "Gem",      "Cookie",
        "Borax",     "HeartBead",  "Foam",    "Crayon",  "Shell",   "Candy",  "Sponge",   "Cherry",
        "PaintTube", "StarBead",   "Flower",  "Sequins", "Marble",  "Ribbon", "JellyBean"};
    for (const std::string& item : items) {
        GameObject* o = d.find(item);
        ASSERT_NE(o, nullptr) << item;
        tap_to_place(d, item, {0, -2.2f});
        ASSERT_TRUE(d.run_until([&] { return drag_of(*o) == nullptr; }, 3)) << item;
    }
    EXPECT_EQ(GameManager::Instance(d.engine()).PickCounter, 23);
    ASSERT_TRUE(d.run_until(
        [&] {
            GameObject* next = d.find("Next");
            return next->get<TouchButton>()->enabled();
        },
        10));
}

TEST(TapToPlace, TheZonesStillDecide) {
    Driver d({.assets = GLOOP_BUILD_ASSETS});
    ASSERT_TRUE(d.start("scene1").empty());
    d.frames(1);
    d.advance(1.1);
    d.tap("OkBtn");
    d.advance(1.3);
    GameObject* glue = d.find("Glue");
    const Vec3 rest = glue->position();
    const int order = glue->get<Sprite>()->order;
    // A place no zone covers: it glides there, then back where it rested, like a failed drop.
    tap_to_place(d, "Glue", {6.8f, 2.6f});
    d.advance(0.2);
    EXPECT_EQ(drag_of(*glue)->placing(), DragFrame::Placing::Gliding);
    ASSERT_TRUE(
        d.run_until([&] { return drag_of(*glue)->placing() == DragFrame::Placing::None; }, 3));
    EXPECT_EQ(glue->position(), rest);
    EXPECT_EQ(glue->get<Sprite>()->order, order);
    EXPECT_EQ(GameManager::Instance(d.engine()).PickCounter, 0);
    // A second tap on a chosen item lets it go: the next tap elsewhere moves nothing.
    d.tap("Glue");
    d.advance(0.05);
    EXPECT_EQ(drag_of(*glue)->placing(), DragFrame::Placing::Chosen);
    d.tap("Glue");
    d.advance(0.05);
    EXPECT_EQ(drag_of(*glue)->placing(), DragFrame::Placing::None);
    d.tap_at({0, -2.2f});
    d.advance(1);
    EXPECT_EQ(glue->position(), rest);
    EXPECT_EQ(GameManager::Instance(d.engine()).PickCounter, 0);
}

TEST(TapToPlace, SwitchedOffATapChoosesNothing) {
    Driver d({.assets = GLOOP_BUILD_ASSETS});
    d.engine().prefs().set_int(setting_key(ChildSetting::TapToPlace), 0);
    ASSERT_TRUE(d.start("scene1").empty());
    d.frames(1);
    d.advance(1.1);
    d.tap("OkBtn");
    d.advance(1.3);
    GameObject* glue = d.find("Glue");
    tap_to_place(d, "Glue", {0, -2.2f});
    d.advance(1);
    EXPECT_NE(drag_of(*glue), nullptr);
    EXPECT_EQ(GameManager::Instance(d.engine()).PickCounter, 0);
}

class TapToPlaceScene2 : public SceneTest {};

TEST_F(TapToPlaceScene2, EveryBottleDropsWithTapsOnly) {
    load("scene2");
    when([&] { return live("Gol1"); }, 6);
    tap("Gol1", "GolButton", 1);
    for (int k = 1; k <= 4; ++k) {
        const std::string lid = "Lid" + std::to_string(k);
        when([&] { return live(lid); }, 12);
        tap(lid, "LidButton", object(lid).get<TouchButton>()->ObjectNumber);
        GameObject& bottle = object("Bottle" + std::to_string(k));
        when([&] { return drag_of(bottle) != nullptr; }, 3);
        driver.frames(1);
        tap_to_place(driver, bottle.name(), {-6.4f, -1.5f});
        EXPECT_TRUE(driver.run_until([&] { return drag_of(bottle) == nullptr; }, 3))
            << bottle.name() << " never reached the bowl";
    }
}

// --- The idle nudge ----------------------------------------------------------------------------

class IdleNudgeTest : public SceneTest {
protected:
    std::vector<double> nudges() const {
        std::vector<double> out;
        for (const auto& e : driver.events("nudge")) {
            out.push_back(e["t"].get<double>());
        }
        return out;
    }
};

TEST_F(IdleNudgeTest, EveryEightSecondsWithoutATouchTheLiveControlBounces) {
    load("scene2");
    const double live_at = when([&] { return live("Gol1"); }, 6);
    ASSERT_NE(driver.find("scene2")->get<IdleNudge>(), nullptr);
    const Vec3 rest = object("Gol1").local_scale();
    // Nothing touched since the start: the first nudge comes 8 s after it.
    driver.advance(8.05 - (driver.time() - started));
    ASSERT_EQ(nudges().size(), 1u);
    EXPECT_NEAR(nudges()[0] - started, IdleNudge::kIdleSeconds, 2 * kFrame);
    EXPECT_GT(live_at, 0);
    driver.advance(0.1);
    EXPECT_GT(object("Gol1").local_scale().x, rest.x) << "the valve bounces";
    driver.advance(0.5);
    EXPECT_EQ(object("Gol1").local_scale(), rest) << "and comes back to its size";
    EXPECT_GE(count("sound", "clip", "pop"), 1);
    driver.advance(8);
    EXPECT_EQ(nudges().size(), 2u);
}

// Scene 1 offers Next from the start: the nudge points to the greeting's OK, then to the items,
// never to the way out while there is something to do.
TEST_F(IdleNudgeTest, SceneOnePointsToWhatIsLeftToDoBeforeNext) {
    load("scene1");
    IdleNudge* nudge = driver.find("scene1")->get<IdleNudge>();
    ASSERT_NE(nudge, nullptr);
    when([&] { return live("OkBtn"); }, 3);
    auto names = [&] {
        std::vector<std::string> out;
        for (GameObject* o : nudge->nudge_targets()) {
            out.push_back(o->name());
        }
        return out;
    };
    EXPECT_EQ(names(), std::vector<std::string>{"OkBtn"});
    driver.tap("OkBtn");
    driver.advance(1.5);
    const auto items = names();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NE(drag_of(object(items[0])), nullptr) << items[0];
    // An item bounces although it wobbles: its idle motion is no pulse.
    const Vec3 rest = object(items[0]).local_scale();
    when([&] { return !nudges().empty(); }, IdleNudge::kIdleSeconds);
    driver.advance(0.1);
    EXPECT_GT(object(items[0]).local_scale().x, rest.x);
}

TEST_F(IdleNudgeTest, NoNudgeWhileTheChildIsPlaying) {
    load("scene1");
    // A touch every 5 s (the pop-up's corner, which does nothing) keeps the count from reaching 8.
    for (int i = 0; i < 6; ++i) {
        driver.advance(5);
        driver.tap_at({-7.5f, -4.5f});
    }
    EXPECT_TRUE(nudges().empty());
    driver.advance(IdleNudge::kIdleSeconds + 0.1);
    EXPECT_EQ(nudges().size(), 1u);
}

TEST_F(IdleNudgeTest, SwitchedOffNothingBounces) {
    driver.engine().prefs().set_int(setting_key(ChildSetting::IdleNudge), 0);
    load("scene2");
    driver.advance(20);
    EXPECT_TRUE(nudges().empty());
}

// --- The parents' corner -------------------------------------------------------------------------

class ParentsCornerTest : public ::testing::Test {
protected:
    std::unique_ptr<Driver> run(const std::string& scene) {
        auto d = std::make_unique<Driver>(
            DriverDesc{.assets = GLOOP_BUILD_ASSETS, .prefs_file = prefs_, .ads = stand_in_ads()});
        EXPECT_TRUE(d->start(scene).empty());
        d->frames(1);
        return d;
    }
    // The menu, with the corner opened past the gate.
    std::unique_ptr<Driver> corner() {
        auto d = run("mainmenu");
        open_parents_corner(*d);
        return d;
    }
    float volume_of(Driver& d, const std::string& clip) {
        const auto& clips = d.backend().played_clips();
        for (std::size_t i = clips.size(); i-- > 0;) {
            if (clips[i] == clip) {
                return d.backend().played_volumes()[i];
            }
        }
        ADD_FAILURE() << clip << " never played";
        return -1;
    }

    test::TempDir temp_{"kids"};
    const std::filesystem::path dir_ = temp_.path();
    const std::filesystem::path prefs_ = dir_ / "prefs.json";
};

TEST_F(ParentsCornerTest, VolumesSurviveARestart) {
    {
        auto d = corner();
        const float before = volume_of(*d, "music_menu");
        const auto plays = std::count(d->backend().played_clips().begin(),
                                      d->backend().played_clips().end(), "music_menu");
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(d->tap("MusicDown"));
            d->advance(0.5);
        }
        ASSERT_TRUE(d->tap("SoundDown"));
        d->advance(0.5);
        EXPECT_NEAR(volume_of(*d, "music_menu"), before * 0.7f, 1e-5)
            << "the music follows at once";
        EXPECT_EQ(std::count(d->backend().played_clips().begin(), d->backend().played_clips().end(),
                             "music_menu"),
                  plays)
            << "and goes on where it is, not from the start";
        EXPECT_EQ(d->find("MusicValue")->get<Text>()->text, "70%");
        ASSERT_TRUE(d->tap("CornerClose"));
        d->advance(0.5);
        EXPECT_FALSE(d->find("ParentsCorner")->active_self());
    }
    auto again = run("mainmenu");
    again->advance(0.1);
    EXPECT_NEAR(volume_of(*again, "music_menu"), 0.7f * 0.7f, 1e-5);
    EXPECT_EQ(volume_percent(again->engine(), kSoundVolumeKey), 90);
}

TEST_F(ParentsCornerTest, WithdrawingConsentBringsBackTheConsentScreen) {
    {
        auto first = run("consent");
        first->advance(0.5);
        ASSERT_TRUE(first->tap("continue"));
        first->advance(0.1);
        answer_gate(*first, true);
        first->advance(0.2);
    }
    {
        auto passes = run("consent");
        passes->advance(0.2);
        EXPECT_EQ(passes->loads(), std::vector<std::string>{"mainmenu"});
    }
    {
        auto d = corner();
        ASSERT_TRUE(d->tap("ConsentLabel"));
        d->advance(0.2);
        std::string told;
        for (const auto& e : d->events("ads")) {
            if (e.value("call", std::string()) == "set_metadata") {
                told = e.value("value", std::string());
            }
        }
        EXPECT_EQ(told, "false");
    }
    auto asks = run("consent");
    asks->advance(2);
    EXPECT_TRUE(asks->loads().empty()) << "the consent screen waits for a choice again";
}

// --- Ads behind the gate -------------------------------------------------------------------------

// The menu of a returning player, once its banner and native icon are on the screen.
class AdTapTest : public ParentsCornerTest {
protected:
    std::unique_ptr<Driver> menu_with_ads() {
        Prefs(prefs_, nullptr).set_int(AdCalls::kPlayedBeforeKey, 1);
        auto d = run("mainmenu");
        EXPECT_TRUE(d->run_until(
            [&] {
                return !stand_in_ads_of(d->engine())->banners_shown().empty() &&
                       d->find("AdsText")->active_self() &&
                       d->find("parents")->get<TouchButton>()->enabled();
            },
            8));
        d->advance(0.5);
        return d;
    }
    // The middle of the bottom banner, in screen pixels.
    static Vec2 banner_centre(Driver& d) {
        const Vec2 screen = d.backend().screen_size();
        return {screen.x * 0.5f, std::round(screen.y * 0.08f) * 0.5f};
    }
    static void tap_ad(Driver& d, bool banner) {
        if (banner) {
            d.press_screen(banner_centre(d));
            d.frames(1);
            d.release();
        } else {
            d.tap("NativeAdIcon");
        }
        d.advance(0.2);
    }
    // Whether the gate's shade is drawn over the banner's band.
    static bool band_shaded(Driver& d) {
        std::vector<DrawItem> items;
        stand_in_ads_of(d.engine())
            ->draw(
                d.backend().screen_size(),
                [](const DrawItem&) {
                    return Vec2{1, 1};
                },
                items);
        return std::any_of(items.begin(), items.end(),
                           [](const DrawItem& i) { return i.source == "gate/shade"; });
    }
    static int clicks(Driver& d, bool banner) {
        int n = 0;
        for (const auto& e : d.events("ads")) {
            n += e.value("call", std::string()) == (banner ? "banner_tap" : "native_tap");
        }
        return n;
    }
};

// A tap on an ad opens the gate and the network hears of it only once a grown-up passed; a
// cancelled or failed gate tells it nothing, and a press on the shaded banner while the gate is
// open reaches nothing at all.
TEST_F(AdTapTest, TheNetworkHearsOfATapOnlyPastTheGate) {
    enum class End { Pass, Cancel, Wrong };
    struct Case {
        bool banner;
        End end;
    };
    for (const Case c : {Case{true, End::Pass}, Case{true, End::Cancel}, Case{true, End::Wrong},
                         Case{false, End::Pass}, Case{false, End::Cancel}}) {
        SCOPED_TRACE(std::string(c.banner ? "banner " : "native ") +
                     std::to_string(static_cast<int>(c.end)));
        auto d = menu_with_ads();
        tap_ad(*d, c.banner);
        ASSERT_TRUE(gate_open(*d));
        EXPECT_EQ(clicks(*d, c.banner), 0);
        EXPECT_TRUE(band_shaded(*d));
        const auto opened = d->events("gate").size();
        tap_ad(*d, true); // the banner beneath the gate
        EXPECT_EQ(d->events("gate").size(), opened) << "the shaded banner took a press";
        if (c.end == End::Pass) {
            answer_gate(*d, true);
        } else {
            if (c.end == End::Wrong) {
                answer_gate(*d, false);
            }
            ASSERT_TRUE(d->tap("GateCancel"));
            d->advance(0.2);
        }
        EXPECT_FALSE(gate_open(*d));
        EXPECT_FALSE(band_shaded(*d));
        EXPECT_EQ(clicks(*d, c.banner), c.end == End::Pass ? 1 : 0);
        EXPECT_EQ(clicks(*d, !c.banner), 0);
        EXPECT_FALSE(d->find("ParentsCorner")->active_self());
        EXPECT_TRUE(d->backend().opened_urls().empty());
    }
}

// Every scene after the consent screen can show the banner (it stays up from scene to scene), so
// each has a gate for its ad taps: a scene without one would drop them all.
TEST_F(AdTapTest, EverySceneAfterTheConsentHasAGateForItsAdTaps) {
    auto menu = run("mainmenu");
    for (const std::string& scene : menu->engine().manifest().scenes) {
        if (scene == "consent") {
            continue;
        }
        auto d = run(scene);
        const GameObject* gate = d->find("ParentalGate");
        EXPECT_TRUE(gate && gate->get<ParentalGate>()) << scene << " has no parental gate";
    }
}

// Withdrawing the consent takes the banner and the native ad off the screen in the next frames,
// tells both networks, and nothing the networks still send shows again.
TEST_F(AdTapTest, WithdrawalTakesTheAdsOffAtOnce) {
    auto d = menu_with_ads();
    ASSERT_TRUE(d->tap("parents"));
    d->advance(0.1);
    answer_gate(*d, true);
    ASSERT_TRUE(d->find("ParentsCorner")->active_self());
    ASSERT_TRUE(d->tap("ConsentLabel"));
    d->advance(0.5);
    const auto withdraw = d->first("message", [](const nlohmann::json& e) {
        return e.value("name", std::string()) == "WithdrawConsent";
    });
    ASSERT_TRUE(withdraw.has_value());
    const double withdrawn_at = (*withdraw)["t"].get<double>();
    std::map<std::string, double> gone; // format: when it left the screen
    for (const auto& e : d->events("ads")) {
        if (e.value("call", std::string()) == "visible" && !e.value("visible", true)) {
            gone[e.value("format", std::string())] = e["t"].get<double>();
        }
    }
    ASSERT_TRUE(gone.contains("banner") && gone.contains("native"));
    EXPECT_NEAR(gone["banner"], withdrawn_at, 0.02) << "in the frame of the withdrawal";
    EXPECT_NEAR(gone["native"], withdrawn_at, 0.02);
    StandInAds& ads = *stand_in_ads_of(d->engine());
    EXPECT_EQ(ads.primary_consent(), false);
    EXPECT_EQ(ads.metadata().at("gdpr").at("consent"), "false");
    EXPECT_EQ(d->find("NativeAdIcon")->get<Sprite>()->color.a, 0);
    EXPECT_FALSE(d->find("AdsText")->active_self());
    // The menu asks for a native ad again when loaded anew: nothing comes back this run.
    d->engine().load_scene("mainmenu");
    d->advance(5);
    EXPECT_TRUE(ads.banners_shown().empty());
    EXPECT_EQ(d->find("NativeAdIcon")->get<Sprite>()->color.a, 0);
    for (const auto& e : d->events("ads")) {
        if (e["t"].get<double>() > withdrawn_at) {
            EXPECT_FALSE(e.value("call", std::string()) == "visible" && e.value("visible", false))
                << e.dump();
        }
    }
}

TEST_F(ParentsCornerTest, ASettingSwitchedInTheCornerIsKept) {
    {
        auto d = corner();
        ASSERT_TRUE(d->tap("Setting2")); // the second of the settings: tap to place
        d->advance(0.5);
        EXPECT_EQ(d->find("Setting2")->get<Text>()->text, "Tap to place: off");
    }
    auto again = run("mainmenu");
    EXPECT_FALSE(setting_on(again->engine(), ChildSetting::TapToPlace));
    EXPECT_TRUE(setting_on(again->engine(), ChildSetting::IdleNudge));
}

// --- Holding still in the background
// ---------------------------------------------------------------

TEST(FocusLoss, EverythingStopsAndGoesOnTogether) {
    for (const bool pause : {true, false}) {
        SCOPED_TRACE(pause ? "pausing" : "playing on");
        Driver d({.assets = GLOOP_BUILD_ASSETS});
        d.engine().prefs().set_int(setting_key(ChildSetting::PauseOnFocusLoss), pause ? 1 : 0);
        apply_settings(d.engine());
        ASSERT_TRUE(d.start("mainmenu").empty());
        d.frames(1);
        d.advance(0.7); // the man is walking in, TextIn having been called at 0.5 s
        GameObject* man = d.find("man");
        const Vec3 at = man->position();
        const double t = d.time();
        d.backend().set_focused(false);
        d.frames(120);
        EXPECT_EQ(d.backend().sounds_paused(), pause);
        EXPECT_EQ(d.time() == t, pause);
        EXPECT_EQ(man->position() == at, pause);
        d.backend().set_focused(true);
        d.frames(2);
        EXPECT_FALSE(d.backend().sounds_paused());
        EXPECT_NE(man->position(), at);
        EXPECT_EQ(d.events("pause").size(), pause ? 2u : 0u);
    }
}

} // namespace
} // namespace gloop
