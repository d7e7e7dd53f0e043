// The parents' screens in the languages of the build, measured in the desktop's own fonts: every
// message fits its box and its font has every character of it, the words of a right-to-left
// language are drawn right to left, and the parental gate is passed by reading its question in
// each language.
#include "input/touch_button.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/backend/sdl/sdl_fonts.hpp"
#include "platform/media/animation.hpp"
#include "platform/media/render.hpp"
#include "platform/media/sprite.hpp"
#include "platform/media/text_fit.hpp"
#include "shell/parental_gate.hpp"

#include "gate_helpers.hpp"

#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gloop {
namespace {

class LangScreens : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
    static void TearDownTestSuite() { TTF_Quit(); }

    void SetUp() override {
        fonts_ = std::make_unique<SdlFonts>(GLOOP_BUILD_ASSETS,
                                            [](const std::string& e) { ADD_FAILURE() << e; });
        metrics_.size = [this](const DrawItem& item) { return fonts_->measure(item); };
        metrics_.missing = [this](const DrawItem& item) {
            return fonts_->missing(item.font, item.bold, item.source);
        };
    }
    std::unique_ptr<Driver> run(const std::string& scene, std::string_view language) {
        auto d = std::make_unique<Driver>(DriverDesc{.assets = GLOOP_BUILD_ASSETS});
        d->engine().prefs().set_int("PolicyAgreed", scene == "consent" ? 0 : 1);
        EXPECT_TRUE(change_language(d->engine(), language));
        EXPECT_TRUE(d->start(scene).empty());
        d->frames(1);
        return d;
    }
    // Every Text now showing a message, in the language in use only: its words fit its box.
    void expect_shown_texts_fit(Driver& d, const std::string& screen) {
        const Catalogue& language = messages(d.engine()).current();
        int checked = 0;
        for (Component* c : d.engine().components_of(type_of<Text>())) {
            const auto* t = static_cast<const Text*>(c);
            if (t->message.empty() || !t->object().active_in_hierarchy()) {
                continue;
            }
            ++checked;
            const std::string why = fit_problem(*t, t->text, &language, metrics_);
            EXPECT_EQ(why, "") << screen << " [" << language.language << "] " << t->object().name()
                               << " " << t->message << ": \"" << t->text << "\"";
        }
        EXPECT_GT(checked, 0) << screen << ": no words shown";
        // Drawn as they read: every message of the frame in the language's direction and font.
        const DrawList list = build_draw_list(d.engine(), {1280, 800});
        for (const DrawItem& item : list.items) {
            if (item.kind == DrawKind::Text && item.font != kGameFont) {
                EXPECT_EQ(item.right_to_left, language.right_to_left) << item.source;
                EXPECT_EQ(item.font, language.font) << item.source;
            }
        }
    }

    std::unique_ptr<SdlFonts> fonts_;
    TextMetrics metrics_;
};

// The words scene files name, in every language at once: the parents' screens, and the lettering
// of the cards, banners and signs of the production scenes.
TEST_F(LangScreens, EveryMessageOfTheScenesFitsInEveryLanguage) {
    for (const char* scene : {"consent", "mainmenu", "demo", "scene1", "scene2", "scene3", "scene4",
                              "scene5", "scene6", "scene7", "scene8"}) {
        auto d = run(scene, "en");
        for (const std::string& p : check_texts_fit(d->engine(), metrics_)) {
            ADD_FAILURE() << scene << ": " << p;
        }
    }
}

// The screens a parent reads, in a long language, a right-to-left one, a CJK one and one that
// needs shaping, in each state the code puts words in.
TEST_F(LangScreens, TheParentsScreensFitAndReadInTheirDirection) {
    for (const char* language : {"de", "ru", "ar", "ja", "zh", "hi"}) {
        SCOPED_TRACE(language);
        {
            auto d = run("consent", language);
            expect_shown_texts_fit(*d, "consent");
            d->advance(0.5);
            ASSERT_TRUE(d->tap("policy"));
            d->advance(0.1);
            ASSERT_TRUE(gate_open(*d));
            expect_shown_texts_fit(*d, "gate");
            answer_gate(*d, false);
            expect_shown_texts_fit(*d, "gate, not quite");
            for (int k = 1; k < ParentalGate::kTries; ++k) {
                answer_gate(*d, false);
            }
            ASSERT_FALSE(d->find("GateKeys")->active_self()) << "three wrong tries lock the gate";
            expect_shown_texts_fit(*d, "gate, locked");
        }
        auto d = run("mainmenu", language);
        ASSERT_NO_FATAL_FAILURE(open_parents_corner(*d));
        expect_shown_texts_fit(*d, "corner");
        for (int setting = 1; setting <= 4; ++setting) { // each setting in its other state
            ASSERT_TRUE(d->tap("Setting" + std::to_string(setting)));
            d->advance(0.3);
        }
        ASSERT_TRUE(d->tap("ConsentLabel"));
        d->advance(0.3);
        expect_shown_texts_fit(*d, "corner, switched");
    }
}

// Where the panels' objects stand in their panels (local x) and where the paragraphs that line up
// at their start are drawn (screen pixels), with the consent screen, the gate, the exit dialog and
// the parents' corner laid out in `language`; the corner last, then in the language its button
// moves on to.
struct PanelLayout {
    std::map<std::string, float> x;
    std::map<std::string, ScreenRect> drawn;
};

class PanelsRead : public LangScreens {
protected:
    static constexpr Vec2 kScreen{1280, 800};
    static void note(Driver& d, PanelLayout& layout, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            GameObject* o = d.find(name);
            ASSERT_NE(o, nullptr) << name;
            layout.x[name] = o->local_position().x; // about its panel
        }
    }
    static void note_drawn(Driver& d, PanelLayout& layout, const char* name) {
        const std::string& words = d.find(name)->get<Text>()->text;
        for (const DrawItem& item : build_draw_list(d.engine(), kScreen).items) {
            if (item.kind == DrawKind::Text && item.source == words) {
                layout.drawn[name] = item.bounds();
                return;
            }
        }
        ADD_FAILURE() << name << " is not drawn";
    }
    PanelLayout layout_in(std::string_view language, PanelLayout* after_switch = nullptr) {
        PanelLayout layout;
        {
            auto d = run("consent", language);
            note(*d, layout, {"quit", "quit_label", "notnow", "continue", "continue_label"});
            note_drawn(*d, layout, "policy_text");
            d->advance(0.5);
            EXPECT_TRUE(d->tap("policy"));
            d->advance(0.1);
            EXPECT_TRUE(gate_open(*d));
            note(*d, layout, {"GateTitle", "GateCancel"});
            for (int k = 1; k <= ParentalGate::kKeys; ++k) {
                note(*d, layout, {("GateKey" + std::to_string(k)).c_str()});
            }
        }
        auto d = run("mainmenu", language);
        note(*d, layout, {"yes", "no"});
        open_parents_corner(*d);
        const auto corner = [&](PanelLayout& into) {
            note(*d, into,
                 {"CornerLanguage", "CornerTitle", "CornerClose", "MusicLabel", "MusicDown",
                  "MusicValue", "MusicUp", "SoundLabel", "SoundDown", "SoundValue", "SoundUp",
                  "Setting1", "Setting2", "Setting3", "Setting4", "CornerPrivacy", "ConsentLabel"});
            note_drawn(*d, into, "MusicLabel");
        };
        corner(layout);
        if (after_switch) {
            EXPECT_TRUE(d->tap("CornerLanguage"));
            d->advance(0.3);
            EXPECT_FALSE(messages(d->engine()).current().right_to_left);
            corner(*after_switch);
        }
        return layout;
    }
};

// A right-to-left reader reads each row from the right: what comes first left to right (a label
// before its buttons, "minus" before "plus", the first setting before the second, Quit before
// Continue, Yes before No, a title before its close button) stands right of what follows it, and
// a label and a paragraph start at the right. Left to right every object stays where the scene
// files put it; the keypad stays a keypad in every language; a change of language lays the
// panels out again for the new direction.
TEST_F(PanelsRead, RightToLeftPanelsReadFromTheRight) {
    const std::pair<const char*, const char*> rows[] = {
        {"quit", "notnow"},
        {"notnow", "continue"},
        {"quit_label", "continue_label"},
        {"GateTitle", "GateCancel"},
        {"yes", "no"},
        {"CornerLanguage", "CornerTitle"},
        {"CornerTitle", "CornerClose"},
        {"MusicLabel", "MusicDown"},
        {"MusicDown", "MusicValue"},
        {"MusicValue", "MusicUp"},
        {"SoundLabel", "SoundDown"},
        {"SoundValue", "SoundUp"},
        {"Setting1", "Setting2"},
        {"Setting3", "Setting4"},
        {"CornerPrivacy", "ConsentLabel"},
    };
    const PanelLayout en = layout_in("en");
    const PanelLayout de = layout_in("de");
    PanelLayout switched;
    const PanelLayout ar = layout_in("ar", &switched);
    for (const auto& [first, then] : rows) {
        EXPECT_LT(en.x.at(first), en.x.at(then)) << "en: " << first << " before " << then;
        EXPECT_GT(ar.x.at(first), ar.x.at(then)) << "ar: " << first << " before " << then;
    }
    for (const auto& [name, x] : en.x) {
        EXPECT_FLOAT_EQ(de.x.at(name), x) << "left to right, " << name << " stays";
        if (name.starts_with("GateKey")) {
            EXPECT_FLOAT_EQ(ar.x.at(name), x) << "the keypad stays a keypad: " << name;
        } else {
            EXPECT_NEAR(ar.x.at(name), -x, 1e-4) << "right to left, " << name << " is mirrored";
        }
        if (switched.x.contains(name)) {
            EXPECT_NEAR(switched.x.at(name), x, 1e-4) << "after ar, the corner's " << name;
        }
    }
    // The label lines up at its start; the consent's paragraph, centred left to right, starts
    // at the right end of its box (8.8 wide, 80 pixels a unit on this screen) right to left.
    const ScreenRect& label = en.drawn.at("MusicLabel");
    EXPECT_NEAR(ar.drawn.at("MusicLabel").x + ar.drawn.at("MusicLabel").w, kScreen.x - label.x, 1.0)
        << "the label starts at the right";
    EXPECT_NEAR(switched.drawn.at("MusicLabel").x, label.x, 1.0) << "and at the left again";
    const ScreenRect& body = en.drawn.at("policy_text");
    EXPECT_NEAR(body.x + body.w / 2, kScreen.x / 2, 1.0) << "the paragraph centred";
    EXPECT_NEAR(ar.drawn.at("policy_text").x + ar.drawn.at("policy_text").w,
                kScreen.x / 2 + 80 * 8.8f / 2, 1.0)
        << "the paragraph starts at the right of its box";
    auto d = run("consent", "ar");
    ASSERT_TRUE(change_language(d->engine(), "de"));
    EXPECT_FLOAT_EQ(d->find("policy_text")->local_position().x, 0) << "the paragraph back";
    EXPECT_EQ(d->find("policy_text")->get<Text>()->alignment, TextAlign::Center);
}

// The instruction read as a parent reads it: its digit words found in the words of the language,
// in the order they are written, and the keys that show those digits (in the language's digits)
// tapped.
TEST_F(LangScreens, TheGatePassesInEveryLanguageByItsOwnWords) {
    Driver probe({.assets = GLOOP_BUILD_ASSETS});
    for (const Catalogue& language : messages(probe.engine()).catalogues()) {
        SCOPED_TRACE(language.language);
        auto d = run("consent", language.language);
        d->advance(0.5);
        ASSERT_TRUE(d->tap("policy"));
        d->advance(0.1);
        ASSERT_TRUE(gate_open(*d));
        const std::string question = d->find("GateQuestion")->get<Text>()->text;
        std::vector<std::string> words;
        for (int v = 0; v <= 9; ++v) {
            words.push_back(language.format("digit." + std::to_string(v), {}).value_or("?"));
        }
        // At each place the longest digit word that starts there, so that a word holding a
        // shorter one is read as itself.
        std::vector<int> digits;
        for (std::size_t i = 0; i < question.size();) {
            int found = -1;
            for (int v = 0; v <= 9; ++v) {
                const std::string& w = words[static_cast<std::size_t>(v)];
                if (question.compare(i, w.size(), w) == 0 &&
                    (found < 0 || w.size() > words[static_cast<std::size_t>(found)].size())) {
                    found = v;
                }
            }
            if (found < 0) {
                ++i;
            } else {
                digits.push_back(found);
                i += words[static_cast<std::size_t>(found)].size();
            }
        }
        ASSERT_EQ(digits.size(), static_cast<std::size_t>(ParentalGate::kDigits)) << question;
        for (const int digit : digits) {
            const std::string shown = language.number(digit);
            std::string key;
            for (int k = 1; k <= ParentalGate::kKeys; ++k) {
                const std::string name = "GateKey" + std::to_string(k);
                if (d->find(name)->get<Text>()->text == shown) {
                    key = name;
                }
            }
            ASSERT_FALSE(key.empty()) << question << ": no key shows " << shown;
            ASSERT_TRUE(d->tap(key));
            d->advance(0.4);
        }
        d->advance(0.1);
        EXPECT_FALSE(gate_open(*d)) << question;
        EXPECT_EQ(d->backend().opened_urls().size(), 1u) << question;
    }
}

// A banner's words are a Text on the banner: hidden with it, fading in with its picture, drawn
// over their outline, which fades with them.
TEST_F(LangScreens, ABannersWordsComeAndGoWithItsPicture) {
    auto d = run("scene1", "es");
    GameObject* banner = d->find("GoodText");
    const Text* words = banner->get<Text>();
    ASSERT_EQ(words->text, "¡Bien!");
    const auto drawn = [&] {
        std::vector<DrawItem> items;
        for (const DrawItem& item : build_draw_list(d->engine(), {1280, 800}).items) {
            if (item.kind == DrawKind::Text && item.source == words->text) {
                items.push_back(item);
            }
        }
        return items;
    };
    EXPECT_TRUE(drawn().empty()) << "the banner waits hidden";
    banner->get<Animation>()->set_enabled(true);
    d->frames(4); // part of the way in
    const float alpha = banner->get<Sprite>()->color.a;
    ASSERT_GT(alpha, 0.0f);
    ASSERT_LT(alpha, 1.0f);
    const std::vector<DrawItem> items = drawn();
    ASSERT_GT(items.size(), 2u) << "the words and their outline";
    EXPECT_FLOAT_EQ(items.back().color.a, alpha) << "the words, on top";
    EXPECT_FLOAT_EQ(items.back().color.r, words->color.r);
    for (std::size_t k = 0; k + 1 < items.size(); ++k) {
        EXPECT_FLOAT_EQ(items[k].color.r, words->outline.r) << "outline copy " << k;
        EXPECT_FLOAT_EQ(items[k].color.a, words->outline.a * alpha) << "outline copy " << k;
    }
}

// The check fails a message made too long, or drawn in a font that lacks its characters.
TEST_F(LangScreens, TheCheckFailsWordsThatDoNotFit) {
    auto d = run("mainmenu", "en");
    const Text* title = d->find("CornerTitle")->get<Text>();
    const Catalogue& en = messages(d->engine()).current();
    const Catalogue* ar = messages(d->engine()).find("ar");
    ASSERT_NE(ar, nullptr);
    EXPECT_EQ(fit_problem(*title, "Parents' corner", &en, metrics_), "");
    EXPECT_NE(fit_problem(*title, "The corner of the parents and the grown-ups", &en, metrics_)
                  .find("wide in a box"),
              std::string::npos);
    EXPECT_NE(fit_problem(*title, "One\nTwo", &en, metrics_).find("tall in a box"),
              std::string::npos);
    EXPECT_NE(fit_problem(*title, "Parents", ar, metrics_).find("has no"), std::string::npos)
        << "the Arabic font has no Latin letters";
}

// SDL_ttf lays a right-to-left line out from the right as one run: numbers and Latin words are
// handed to it turned round, so they read left to right on screen.
TEST(RightToLeftRuns, NumbersAndLatinWordsAreTurnedRound) {
    const std::pair<std::string, std::string> cases[] = {
        {"١٥", "٥١"},
        {"كم يساوي ١٥ زائد ٧؟", "كم يساوي ٥١ زائد ٧؟"},
        {"رقم 12.5 هنا", "رقم 5.21 هنا"},
        {"معرّف ID", "معرّف DI"},
        {"ab cd", "dc ba"},   // one run across a single space
        {"ab  cd", "ba  dc"}, // two spaces part two runs
        // Numbers alone are parted by a space (each reads from the right in turn), but one that
        // follows a Latin word reads on from it.
        {"رمز 12 34", "رمز 21 43"},
        {"رمز ID 3", "رمز 3 DI"},
        {"رمز 3-ID", "رمز 3-DI"},
        {"رمز 3-4", "رمز 4-3"},
        {"٪٥٠", "٪٠٥"},
        {"", ""},
    };
    for (const auto& [logical, handed] : cases) {
        EXPECT_EQ(left_to_right_runs_reversed(logical), handed) << logical;
    }
}

} // namespace
} // namespace gloop
