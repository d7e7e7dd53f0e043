// A line (or a few lines, split at '\n') of text drawn at its object's transform. The text is
// centred vertically on the object's position; `alignment` says which end of the text (or its
// middle) sits on it horizontally.
//
// Words come from the catalogues (platform/world/messages.hpp): a Text with a `message` shows
// that message in the language in use, drawn in that language's font and direction, and shows it
// again in a new language when the language changes. A Text without one shows `text` as it
// stands in the game's font, Comfortaa: symbols and numbers ("+", "-"), never words.
#pragma once

#include "platform/core/math.hpp"
#include "platform/world/component.hpp"
#include "platform/world/messages.hpp"

#include <string>
#include <string_view>

namespace gloop {

enum class TextAlign { Left, Center, Right };

inline constexpr std::string_view kGameFont = "Comfortaa";

class Text : public Component {
public:
    static constexpr std::string_view kTypeName = "Text";
    static void describe(TypeBuilder<Text>& t);

    std::string text;
    std::string message;     // the key of the message shown; "" = `text` as it stands
    MessageArgs args;        // the message's arguments (set by code)
    float font_size = 0.5f;  // world units: the font's em height, before the object's scale
    Color color{1, 1, 1, 1}; // alpha 0 hides the text
    int order = 0;           // sorting order, shared with sprites: higher draws on top
    TextAlign alignment = TextAlign::Center;
    bool bold = true;
    // The room the words have, world units before the object's scale (a button's face, a line
    // of the panel); 0 on an axis: no limit. Every language's message must fit in it.
    Vec2 box{0, 0};

    void on_enable() override;

    // Shows the message `key` with `args` in the engine's language.
    void show(std::string_view key, MessageArgs message_args = {});
    // Fills `text` from the message again (after a change of language).
    void refresh();

    // The font files of a family under the assets directory, in the order they are looked for:
    // TrueType, then OpenType with PostScript outlines (the CJK fonts).
    static std::string font_file(std::string_view family, bool bold, bool open_type);
};

// Uses `language` from now on (when a catalogue has it), keeps it in the preferences and shows
// every Text's message in it. Returns whether the language is in use.
bool change_language(Engine& engine, std::string_view language);

} // namespace gloop
