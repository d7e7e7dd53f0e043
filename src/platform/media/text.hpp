// A line (or a few lines, split at '\n') of text drawn at its object's transform in the game's
// font, Comfortaa. The text is centred vertically on the object's position; `alignment` says
// which end of the text (or its middle) sits on it horizontally.
#pragma once

#include "platform/core/math.hpp"
#include "platform/world/component.hpp"

#include <string>
#include <string_view>

namespace gloop {

enum class TextAlign { Left, Center, Right };

class Text : public Component {
public:
    static constexpr std::string_view kTypeName = "Text";
    static void describe(TypeBuilder<Text>& t);

    std::string text;
    float font_size = 0.5f;  // world units: the font's em height, before the object's scale
    Color color{1, 1, 1, 1}; // alpha 0 hides the text
    int order = 0;           // sorting order, shared with sprites: higher draws on top
    TextAlign alignment = TextAlign::Center;
    bool bold = true;

    // The font file under the assets directory.
    std::string_view font_file() const { return font_file(bold); }
    static std::string_view font_file(bool bold) {
        return bold ? "fonts/Comfortaa-Bold.ttf" : "fonts/Comfortaa-Regular.ttf";
    }
};

} // namespace gloop
