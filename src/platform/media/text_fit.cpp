/*
 * Measures texts against their boxes without showing them. check_texts_fit takes each Text that
 * has a message and a box through every catalogue and hands the formatted words to fit_problem,
 * which builds a draw item, has it measured in pixels and compares the result in world units. The
 * Texts and the language in use are left unchanged.
 */
#include "platform/media/text_fit.hpp"

#include "platform/world/engine.hpp"

#include <cmath>
#include <cstdio>

namespace gloop {

namespace {
// Texts are measured at this many pixels per world unit: big enough that rounding to whole
// pixels moves a size by well under a percent.
constexpr float kPixelsPerUnit = 100;

// Two decimals serve the message only; the comparison uses the full values, so a tiny excess can
// read "3.00 wide in a box 3.00 wide".
std::string units(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}
} // namespace

std::string fit_problem(const Text& text, const std::string& words, const Catalogue* language,
                        const TextMetrics& metrics) {
    DrawItem item;
    item.kind = DrawKind::Text;
    item.source = words;
    const float scale = language ? language->font_scale : 1.0f;
    // A font size of 0.5 at scale 1 is measured at 50 pixels.
    item.font_pixels = static_cast<int>(std::lround(text.font_size * scale * kPixelsPerUnit));
    item.bold = text.bold;
    item.align = text.alignment;
    if (language) {
        item.font = language->font;
        item.script = language->script;
        item.right_to_left = language->right_to_left;
    }
    // `missing` may be left unset, which skips the glyph check. Only the first problem found is
    // returned: glyphs, then width, then height.
    if (metrics.missing) {
        if (const std::string lacking = metrics.missing(item); !lacking.empty()) {
            return "the font " + item.font + " has no " + lacking;
        }
    }
    const Vec2 px = metrics.size(item);
    if (px.x <= 0 || px.y <= 0) {
        return "cannot be measured in the font " + item.font;
    }
    // Both the box and the font size are before the object's scale: compare them as they are.
    // An outline reaches past the words on every side.
    const float rim = text.outline.a > 0 ? 2 * text.outline_width : 0;
    // Words 295 pixels wide with an outline of 0.05 come to 2.95 + 0.1 = 3.05, too wide for a box
    // of 3.
    const float w = px.x / kPixelsPerUnit + rim, h = px.y / kPixelsPerUnit + rim;
    if (text.box.x > 0 && w > text.box.x) {
        return units(w) + " wide in a box " + units(text.box.x) + " wide";
    }
    if (text.box.y > 0 && h > text.box.y) {
        return units(h) + " tall in a box " + units(text.box.y) + " tall";
    }
    return "";
}

std::vector<std::string> check_texts_fit(Engine& engine, const TextMetrics& metrics) {
    std::vector<std::string> problems;
    const Messages& m = messages(engine);
    for (Component* c : engine.components_of(type_of<Text>())) {
        const auto* text = static_cast<const Text*>(c);
        if (text->is_destroyed() || text->message.empty() ||
            (text->box.x <= 0 && text->box.y <= 0)) {
            continue;
        }
        for (const Catalogue& language : m.catalogues()) {
            // Formatted with the arguments the Text holds now; other arguments may give longer
            // words.
            auto words = language.format(text->message, text->args);
            if (!words) {
                problems.push_back(text->object().name() + " [" + language.language + "] " +
                                   text->message + ": not in the catalogue");
                continue;
            }
            if (std::string why = fit_problem(*text, *words, &language, metrics); !why.empty()) {
                problems.push_back(text->object().name() + " [" + language.language + "] " +
                                   text->message + ": " + why);
            }
        }
    }
    return problems;
}

} // namespace gloop
