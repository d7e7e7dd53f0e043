// A line (or a few lines, split at '\n') of text drawn at its object's transform. The text is
// centred vertically on the object's position; `alignment` says which end of the text (or its
// middle) sits on it horizontally.
//
// Words come from the catalogues (platform/world/messages.hpp): a Text with a `message` shows
// that message in the language in use, drawn in that language's font and direction, and shows it
// again in a new language when the language changes. A Text without one shows `text` as it
// stands in the game's font, Comfortaa: symbols and numbers ("+", "-"), never words. Lettering
// on a picture (a banner, a card's title) is a Text too, with an outline like the art's, so that
// its words come from the catalogues; an Animation's colour keys fade it with its picture.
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
    // Lettering drawn like the art's: an outline of this colour round the words (alpha 0: none),
    // `outline_width` wide, world units before the object's scale. It fades with the words.
    Color outline{0, 0, 0, 0};
    float outline_width = 0.05f;

    void on_enable() override;

    // Shows the message `key` with `args` in the engine's language.
    void show(std::string_view key, MessageArgs message_args = {});
    // Fills `text` from the message again (after a change of language).
    void refresh();

    // The font files of a family under the assets directory, in the order they are looked for:
    // TrueType, then OpenType with PostScript outlines (the CJK fonts).
    static std::string font_file(std::string_view family, bool bold, bool open_type);
};

// Lays its object out for a language written right to left, where the order of a row is read:
// while the language in use runs right to left the object stands at the mirror image of its place
// about its parent's origin (a panel's centre), and a Text on it lines up at its other end (Left
// and Right change places), so a label and its buttons, buttons meaning first and second and a
// panel's close button follow the reader from the right. The scene files set it per object; what
// has none stays as drawn (a keypad, a picture of the game world). Left to right it leaves
// everything as laid out. It mirrors the place the object has when the direction changes, so
// code may move the object between changes.
class Mirror : public Component {
public:
    static constexpr std::string_view kTypeName = "Mirror";
    static void describe(TypeBuilder<Mirror>& t);

    // A paragraph centred left to right lines up at its start right to left: the Text is drawn
    // from the right end of its box, as a right-to-left reader begins each line.
    bool alignStart = false;

    void on_enable() override;
    // Lays the object out for the direction of the language in use.
    void apply();
    bool mirrored() const { return mirrored_; }

private:
    bool mirrored_ = false;
    float start_shift_ = 0; // how far the paragraph moved to its start (0: it did not)
};

// Uses `language` from now on (when a catalogue has it), keeps it in the preferences and shows
// every Text's message in it, with every Mirror laid out for its direction. Returns whether the
// language is in use.
bool change_language(Engine& engine, std::string_view language);

} // namespace gloop
