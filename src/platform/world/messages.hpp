// The words the game shows, in the languages of its catalogues: one gettext catalogue (.po) per
// language under assets/lang/, each message under a key ("corner.title") that scene files and
// code name instead of the words. A catalogue's header says how its language counts (the
// standard Plural-Forms) and how it is drawn (our own X- fields: the font, the script for
// shaping, right to left, the digits numbers are written in).
//
// A message may hold arguments, "{name}", filled in when it is shown; an argument that is a
// number is written in the language's digits, and a plural message (msgid_plural) picks its form
// by the argument "n".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gloop {

class Engine;

struct MessageArg {
    std::string name;
    std::variant<std::int64_t, std::string> value;
};
using MessageArgs = std::vector<MessageArg>;

// The preference that keeps the language chosen in the parents' corner (a language code).
inline constexpr std::string_view kLanguageKey = "Language";
// The language of the words when nothing else is known, and the catalogue every other one is
// checked against.
inline constexpr std::string_view kFallbackLanguage = "en";

// Which form of a plural message a count takes: gettext's Plural-Forms expression ("nplurals=3;
// plural=(n%10==1 && n%100!=11 ? 0 : ...);"), read once.
class PluralRule {
public:
    // The rule of the header's value, or why it cannot be read.
    static std::variant<PluralRule, std::string> parse(std::string_view plural_forms);
    int forms() const { return forms_; }
    // The form for `n`, in [0, forms()).
    int form(std::int64_t n) const;

    struct Node;

private:
    int forms_ = 2;
    std::shared_ptr<const Node> root_;
};

class Catalogue {
public:
    // Reads the text of a .po file; `file` names it in the errors ("ar.po:12: ...").
    static std::variant<Catalogue, std::string> parse(std::string_view text, std::string_view file);

    std::string language;            // the header's Language ("pt")
    std::string name;                // its message language.name: its own name ("Português")
    std::string font = "Comfortaa";  // X-Font: the font family its words are drawn in
    std::string script = "Latn";     // X-Script: ISO 15924, for shaping
    bool right_to_left = false;      // X-Direction: rtl
    std::vector<std::string> digits; // X-Digits: ten digits, 0 to 9 (empty: 0123456789)
    // X-Font-Scale: the language's words at this share of a Text's font size, for a font whose
    // em draws bigger or spaces its lines wider than the game's (Arabic's).
    float font_scale = 1;
    PluralRule plural = std::get<PluralRule>(PluralRule::parse("nplurals=2; plural=(n != 1);"));

    // The forms of the message (one, or plural().forms() for a plural message), or null.
    const std::vector<std::string>* find(std::string_view key) const;
    bool is_plural(std::string_view key) const;
    const std::map<std::string, std::vector<std::string>, std::less<>>& entries() const {
        return entries_;
    }
    // The message with its arguments filled in, or nullopt when the catalogue lacks the key.
    std::optional<std::string> format(std::string_view key, const MessageArgs& args) const;
    // `n` in the language's digits.
    std::string number(std::int64_t n) const;

private:
    std::map<std::string, std::vector<std::string>, std::less<>> entries_;
    std::map<std::string, bool, std::less<>> plural_keys_;
};

// The names of the arguments a message text holds ("{d1}" -> "d1"), in order, or why the text
// is malformed (an unclosed brace).
std::variant<std::vector<std::string>, std::string> message_arguments(std::string_view text);

// Every catalogue of a build and the one in use: the engine's session value.
class Messages {
public:
    // Reads every .po file of `dir`; problems are listed in errors().
    void load(const std::filesystem::path& dir);
    bool loaded() const { return loaded_; }
    const std::vector<Catalogue>& catalogues() const { return catalogues_; }
    const std::vector<std::string>& errors() const { return errors_; }

    // The catalogue in use (a catalogue of no messages when none could be read).
    const Catalogue& current() const;
    const Catalogue* find(std::string_view language) const;
    // Uses the first of `preferred` (language tags or locale names) that a catalogue has, by
    // its whole tag or its language ("pt_BR.UTF-8" -> "pt"); else English. Returns its code.
    std::string choose(const std::vector<std::string>& preferred);

    // The message in the language in use, else in English, else the key itself (so a missing
    // word shows up on screen and in the check rather than as nothing).
    std::string text(std::string_view key, const MessageArgs& args = {}) const;

private:
    std::vector<Catalogue> catalogues_;
    std::vector<std::string> errors_;
    std::size_t current_ = 0;
    bool loaded_ = false;
    Catalogue empty_;
};

// The engine's messages: read from the assets' lang/ at first use, in the language kept in the
// preferences, else the first the backend's machine prefers that a catalogue has.
Messages& messages(Engine& engine);
// The message `key` in the engine's language.
std::string tr(Engine& engine, std::string_view key, const MessageArgs& args = {});

// The desktop's preferred languages from its environment, as gettext reads them: LANGUAGE's
// list (unless the locale is C/POSIX), then the first set of LC_ALL, LC_MESSAGES, LANG.
std::vector<std::string> desktop_languages(const std::function<const char*(const char*)>& getenv);

} // namespace gloop
