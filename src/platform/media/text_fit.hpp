// The check that words fit: a Text with a box holds its words in every language (measured in the
// fonts they are drawn in), and its language's font has every character of them.
#pragma once

#include "platform/media/render.hpp"
#include "platform/media/text.hpp"

#include <functional>
#include <string>
#include <vector>

namespace gloop {

class Engine;

// How texts come out in the fonts of the machine: the size in pixels of a text item, and the
// characters of it (UTF-8) its font has no glyph for.
struct TextMetrics {
    TextMeasure size;
    std::function<std::string(const DrawItem& text)> missing;
};

// What is wrong with `words` shown by `text` in `language` (null: the game's font, as a text
// without a message is drawn): too wide or too tall for its box, or characters its font lacks.
// "" when nothing is.
std::string fit_problem(const Text& text, const std::string& words, const Catalogue* language,
                        const TextMetrics& metrics);

// Every Text of the engine's objects that has a message and a box, in every language of the
// engine's catalogues: one line per problem, naming the object, the language and the message.
std::vector<std::string> check_texts_fit(Engine& engine, const TextMetrics& metrics);

} // namespace gloop
