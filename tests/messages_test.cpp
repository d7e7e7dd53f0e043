// The catalogues of messages: gettext's plural rules, the .po reader, arguments and digits, the
// choice of language from the machine's preferences, and the build's own catalogues (every key
// of English in every language, with the same arguments).
#include "platform/world/messages.hpp"

#include "platform/backend/headless/driver.hpp"
#include "platform/media/text.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace gloop {
namespace {

constexpr std::string_view kRussian =
    "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || "
    "n%100>=20) ? 1 : 2);";
// The order of the tests decides the form: 100 leaves n%100 = 0, which is in neither 3 to 10 nor
// 11 and up, so it falls through to form 5, while 103 leaves 3 and picks form 3.
constexpr std::string_view kArabic = "nplurals=6; plural=(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : "
                                     "n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5);";

TEST(PluralRule, PicksTheFormEachLanguageCountsWith) {
    struct Case {
        std::string_view rule;
        std::int64_t n;
        int form;
    };
    // The Russian cases sit on the exceptions. 21 ends in 1 and takes form 0, but 11 and 111 leave
    // n%100 = 11 and take form 2; 22 takes form 1, but 12 is kept out of it by the n%100 limits.
    // The last case checks that chained conditionals group to the right and that !n is 1 for zero.
    const Case cases[] = {
        {"nplurals=2; plural=(n != 1);", 0, 1},
        {"nplurals=2; plural=(n != 1);", 1, 0},
        {"nplurals=2; plural=(n != 1);", 3, 1},
        {"nplurals=2; plural=(n > 1);", 0, 0},
        {"nplurals=2; plural=(n > 1);", 2, 1},
        {"nplurals=1; plural=0;", 7, 0},
        {kRussian, 1, 0},
        {kRussian, 21, 0},
        {kRussian, 11, 2},
        {kRussian, 3, 1},
        {kRussian, 22, 1},
        {kRussian, 12, 2},
        {kRussian, 5, 2},
        {kRussian, 111, 2},
        {kArabic, 0, 0},
        {kArabic, 1, 1},
        {kArabic, 2, 2},
        {kArabic, 3, 3},
        {kArabic, 10, 3},
        {kArabic, 11, 4},
        {kArabic, 99, 4},
        {kArabic, 100, 5},
        {kArabic, 103, 3},
        // A rule naming a form the language does not have picks the first.
        {"nplurals=2; plural=n;", 5, 0},
        // A rule that divides by zero picks the first, it does not trap.
        {"nplurals=2; plural=n/0;", 5, 0},
        {"nplurals=3; plural=!n ? 2 : n<=2 ? 1 : 0;", 0, 2},
    };
    for (const Case& c : cases) {
        auto rule = PluralRule::parse(c.rule);
        // A fatal check, because reading the rule out of a variant that holds the error string
        // would throw. The message after << is evaluated only on failure, when the string is
        // there.
        ASSERT_TRUE(std::holds_alternative<PluralRule>(rule))
            << c.rule << ": " << std::get<std::string>(rule);
        EXPECT_EQ(std::get<PluralRule>(rule).form(c.n), c.form) << c.rule << " n=" << c.n;
    }
}

// One fault for each entry, in order: no nplurals, no plural, a count of zero forms, an unclosed
// bracket, a conditional without its second branch, an operator without a right side, and a
// variable other than n.
TEST(PluralRule, RefusesRulesItCannotRead) {
    for (std::string_view bad :
         {"plural=(n != 1);", "nplurals=2;", "nplurals=0; plural=0;", "nplurals=2; plural=(n != 1;",
          "nplurals=2; plural=n ? 1;", "nplurals=2; plural=n == ;", "nplurals=2; plural=x;"}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(PluralRule::parse(bad))) << bad;
    }
}

constexpr std::string_view kHeader =
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Language: ar\\n\"\n"
    "\"Plural-Forms: nplurals=3; plural=(n==0 ? 0 : n==1 ? 1 : 2);\\n\"\n"
    "\"X-Font: NotoSansArabic\\n\"\n"
    "\"X-Direction: rtl\\n\"\n"
    "\"X-Digits: ٠١٢٣٤٥٦٧٨٩\\n\"\n\n"
    "msgid \"language.name\"\nmsgstr \"العربية\"\n\n";

// On a parse error the test is marked as failed but goes on with an empty catalogue, so the checks
// that follow in the caller fail as well instead of crashing.
Catalogue parse_ok(const std::string& text) {
    auto parsed = Catalogue::parse(text, "t.po");
    if (auto* why = std::get_if<std::string>(&parsed)) {
        ADD_FAILURE() << *why;
        return {};
    }
    return std::get<Catalogue>(std::move(parsed));
}

TEST(Catalogue, ReadsMessagesPluralsAndTheHeader) {
    // "two.lines" and "untranslated" both open with an empty msgstr; only the quoted lines that
    // follow the first make it a translation.
    const Catalogue c =
        parse_ok(std::string(kHeader) +
                 "# a comment\n"
                 "msgid \"two.lines\"\n"
                 "msgstr \"\"\n\"first \\\"quoted\\\"\\n\"\n\"second\"\n\n"
                 "#, fuzzy\n"
                 "msgid \"unsure\"\nmsgstr \"not checked by a translator\"\n\n"
                 "msgid \"untranslated\"\nmsgstr \"\"\n\n"
                 "msgid \"seconds\"\nmsgid_plural \"seconds\"\n"
                 "msgstr[0] \"zero {n}\"\nmsgstr[1] \"one {n}\"\nmsgstr[2] \"many {n}\"\n");
    EXPECT_EQ(c.language, "ar");
    // The display name comes from the message "language.name", not from a header field.
    EXPECT_EQ(c.name, "العربية");
    EXPECT_EQ(c.font, "NotoSansArabic");
    EXPECT_TRUE(c.right_to_left);
    EXPECT_EQ(c.format("two.lines", {}), "first \"quoted\"\nsecond");
    EXPECT_EQ(c.find("unsure"), nullptr) << "a fuzzy entry is not a translation";
    EXPECT_EQ(c.find("untranslated"), nullptr) << "an empty msgstr leaves the English";
    // Counts 0, 1 and 25 pick forms 0, 1 and 2 by the header's rule, and each decimal digit is
    // swapped for the character at its place in X-Digits, so 25 is written ٢٥.
    EXPECT_EQ(c.format("seconds", {{"n", std::int64_t{0}}}), "zero ٠");
    EXPECT_EQ(c.format("seconds", {{"n", std::int64_t{1}}}), "one ١");
    EXPECT_EQ(c.format("seconds", {{"n", std::int64_t{25}}}), "many ٢٥");
    EXPECT_EQ(c.format("absent", {}), std::nullopt);
}

TEST(Catalogue, RefusesBrokenFilesSayingWhere) {
    struct Case {
        std::string text;
        std::string says;
    };
    const std::string h(kHeader);
    const Case cases[] = {
        {"msgid \"a\"\nmsgstr \"b\"\n", "no header"},
        {h + "msgid \"a\"\nmsgstr \"b\"\nmsgid \"a\"\nmsgstr \"c\"\n",
         "t.po:14: msgid \"a\" appears twice"},
        {h + "msgid \"a\"\nmsgstr \"b\n", "t.po:13: unterminated string"},
        {h + "msgid \"a\"\nmsgstr \"b\\q\"\n", "unknown escape"},
        {h + "msgid \"a\"\n\nmsgid \"b\"\nmsgstr \"c\"\n", "t.po:12: msgid \"a\" has no msgstr"},
        {h + "msgid \"s\"\nmsgid_plural \"s\"\nmsgstr[0] \"x\"\nmsgstr[1] \"y\"\n",
         "has 2 forms, the language counts 3"},
        {h + "msgid \"s\"\nmsgid_plural \"s\"\nmsgstr[0] \"x\"\nmsgstr[2] \"y\"\n",
         "skips msgstr[1]"},
        {"\"stray\"\n" + h, "t.po:1: a string belongs to no keyword"},
        {h + "msgstr \"x\"\n", "t.po:12: unexpected \"msgstr\""},
        {h + "msgid \"s\"\nmsgid_plural \"s\"\nmsgstr[0] \"x\"\nmsgstr[0] \"y\"\n",
         "unexpected \"msgstr[0]\""},
        {"msgid \"\"\nmsgstr \"Language: xx\\n\"\n", "no language.name"},
        {"msgid \"\"\nmsgstr \"X-Font: F\\n\"\nmsgid \"language.name\"\nmsgstr \"x\"\n",
         "names no Language"},
        {"msgid \"\"\nmsgstr \"Language: xx\\nX-Digits: 0123\\n\"\n", "ten digits"},
        {"msgid \"\"\nmsgstr \"Language: xx\\nX-Direction: up\\n\"\n", "rtl or ltr"},
    };
    for (const Case& c : cases) {
        auto parsed = Catalogue::parse(c.text, "t.po");
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
        // Only a part of the message is compared, so a case gives the line number just where the
        // place matters.
        EXPECT_NE(std::get<std::string>(parsed).find(c.says), std::string::npos)
            << std::get<std::string>(parsed) << "\n  expected: " << c.says;
    }
}

TEST(Catalogue, FillsArgumentsLeavingUnknownOnesToBeSeen) {
    const Catalogue c =
        parse_ok(std::string(kHeader) + "msgid \"k\"\nmsgstr \"{d1}, {d2} + {missing} {n}٪\"\n");
    // A placeholder without an argument stays in the text with its braces. For -40 the minus sign
    // is kept as it is and only the digits change.
    EXPECT_EQ(c.format("k", {{"d1", std::string("one")},
                             {"d2", std::string("two")},
                             {"n", std::int64_t{-40}}}),
              "one, two + {missing} -٤٠٪");
}

TEST(MessageArguments, NamesTheArgumentsOrSaysWhatIsMalformed) {
    EXPECT_EQ(std::get<std::vector<std::string>>(message_arguments("a {d1}, {d2}")),
              (std::vector<std::string>{"d1", "d2"}));
    // A brace left open, one closed without being opened, and one opened inside another.
    for (std::string_view bad : {"{d1", "d1}", "{a{b}"}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(message_arguments(bad))) << bad;
    }
}

TEST(DesktopLanguages, FollowsGettextsOrderOfTheEnvironment) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        Env env;
        std::vector<std::string> languages;
    };
    // LC_ALL beats LC_MESSAGES, which beats LANG. LANGUAGE is a list split at colons and goes
    // ahead of the locale, which stays as the last choice. Suffixes such as .UTF-8 are passed on
    // as they are; Messages::choose copes with them.
    const Case cases[] = {
        {{{"LANG", "pt_BR.UTF-8"}}, {"pt_BR.UTF-8"}},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, {"de_DE.UTF-8"}},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LC_ALL", "fr_FR"}}, {"fr_FR"}},
        {{{"LANGUAGE", "ar:fr"}, {"LANG", "en_GB.UTF-8"}}, {"ar", "fr", "en_GB.UTF-8"}},
        // The C locale switches messages off, LANGUAGE included, as gettext does.
        {{{"LANGUAGE", "ar:fr"}, {"LANG", "C.UTF-8"}}, {}},
        {{{"LC_ALL", "POSIX"}}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        // Stands in for getenv: null for an unset name, otherwise a pointer into the case's own
        // map, which outlives the call.
        const auto got = desktop_languages([&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(got, c.languages) << (c.env.empty() ? "(empty)" : c.env.begin()->second);
    }
}

// Every loading error becomes a failure of the calling test, which still gets the catalogues that
// did load.
Messages build_messages() {
    Messages m;
    m.load(std::filesystem::path(GLOOP_BUILD_ASSETS) / "lang");
    for (const std::string& e : m.errors()) {
        ADD_FAILURE() << e;
    }
    return m;
}

TEST(Messages, ChoosesTheFirstPreferredLanguageTheBuildHas) {
    Messages m = build_messages();
    struct Case {
        std::vector<std::string> preferred;
        std::string chosen;
    };
    // Region, encoding and @ modifier are dropped and capitals ignored, so "AR_EG" finds "ar".
    // Languages the build lacks are passed over, and English is the fallback. The same Messages
    // serves all cases, so the empty list, coming right after "de", also shows that the earlier
    // choice is not kept.
    const Case cases[] = {
        {{"pt_BR.UTF-8"}, "pt"}, {{"fr-CA"}, "fr"}, {{"xx", "de"}, "de"}, {{}, "en"},
        {{"zh-Hans-CN"}, "zh"},  {{"AR_EG"}, "ar"}, {{"sw", "nl"}, "en"}, {{"ja_JP@euro"}, "ja"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.choose(c.preferred), c.chosen);
        EXPECT_EQ(m.current().language, c.chosen);
    }
    m.choose({"ru"});
    // Three takes the Russian form for 2 to 4, hence "минуты".
    EXPECT_EQ(m.text("gate.locked", {{"n", std::int64_t{3}}}), "Попробуйте снова через 3 минуты.");
    EXPECT_EQ(m.text("no.such.key"), "no.such.key") << "a missing word shows as its key";
}

TEST(Messages, EveryLanguageHasEveryMessageOfEnglishWithItsArguments) {
    const Messages m = build_messages();
    // Without a minimum, a folder that loaded almost nothing would pass the loops below.
    ASSERT_GE(m.catalogues().size(), 10u);
    const Catalogue* en = m.find("en");
    ASSERT_NE(en, nullptr);
    EXPECT_EQ(&m.catalogues().front(), en) << "English comes first";
    std::set<std::string> scripts, directions;
    for (const Catalogue& c : m.catalogues()) {
        scripts.insert(c.script);
        directions.insert(c.right_to_left ? "rtl" : "ltr");
        for (const auto& [key, english] : en->entries()) {
            const auto* forms = c.find(key);
            if (!forms) {
                ADD_FAILURE() << c.language << " lacks " << key;
                continue;
            }
            // The names in the last English form are what every form of the translation is
            // measured against.
            const auto want = std::get<std::vector<std::string>>(message_arguments(english.back()));
            for (const std::string& form : *forms) {
                auto got = message_arguments(form);
                ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(got))
                    << c.language << " " << key << ": " << std::get<std::string>(got);
                // Multisets ignore the order of the arguments, which a translation may change, but
                // still count repeats: using {d1} twice does not match using it once.
                std::multiset<std::string> a(want.begin(), want.end());
                const auto& names = std::get<std::vector<std::string>>(got);
                std::multiset<std::string> b(names.begin(), names.end());
                // A plural form may leave the count out ("one second" in Arabic's own word).
                if (en->is_plural(key)) {
                    // Erasing by value removes every copy of "n", and it is done on both sides, so
                    // a form passes with or without the count.
                    a.erase("n");
                    b.erase("n");
                }
                EXPECT_EQ(a, b) << c.language << " " << key << ": \"" << form << "\"";
            }
        }
        // The other direction: a key that English lacks is a leftover or a misspelling.
        for (const auto& [key, forms] : c.entries()) {
            EXPECT_NE(en->find(key), nullptr)
                << c.language << " has " << key << ", English does not";
        }
        // The gate's instruction is read as words: each digit's word must be one of its own.
        std::set<std::string> words;
        for (int d = 0; d <= 9; ++d) {
            // A missing word counts as an empty string, so two missing ones also bring the set
            // below ten.
            words.insert(c.format("digit." + std::to_string(d), {}).value_or(""));
        }
        EXPECT_EQ(words.size(), 10u) << c.language << ": two digits share a word";
    }
    EXPECT_TRUE(directions.contains("rtl"));
    EXPECT_TRUE(scripts.contains("Hans") || scripts.contains("Jpan"));
}

// The language kept in the preferences wins over the machine's; a choice is kept as a string
// beside the ints, which older builds keep untouched.
TEST(Messages, TheKeptLanguageWinsAndAChangeIsKept) {
    const auto prefs =
        std::filesystem::temp_directory_path() /
        ("gloop-lang-prefs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ".json");
    // A file left by an interrupted run could already hold "ja" and break the first check for
    // English.
    std::filesystem::remove(prefs);
    {
        // The block destroys this driver before the next one opens the same file, so what the
        // second finds can only have come from disk.
        Driver d({.assets = GLOOP_BUILD_ASSETS, .prefs_file = prefs});
        EXPECT_EQ(messages(d.engine()).current().language, "en");
        d.engine().prefs().set_int("PolicyAgreed", 1);
        EXPECT_TRUE(change_language(d.engine(), "ja"));
        // A refused language returns false and leaves the earlier choice in force.
        EXPECT_FALSE(change_language(d.engine(), "xx"));
        EXPECT_EQ(messages(d.engine()).current().language, "ja");
    }
    {
        Driver d({.assets = GLOOP_BUILD_ASSETS, .prefs_file = prefs});
        EXPECT_EQ(messages(d.engine()).current().language, "ja");
        // The int set before the language change must survive it.
        EXPECT_EQ(d.engine().prefs().get_int("PolicyAgreed", 0), 1);
        EXPECT_EQ(d.engine().prefs().get_string(kLanguageKey), "ja");
    }
    std::filesystem::remove(prefs);
}

} // namespace
} // namespace gloop
