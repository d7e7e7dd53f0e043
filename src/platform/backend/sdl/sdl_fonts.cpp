/*
 * Opens fonts through SDL_ttf on first use, then draws a text item to a surface, measures it, or
 * lists the characters a font has no glyph for. All three share one cache of handles keyed by
 * family and boldness, where a font that failed to open stays as null. One handle serves texts of
 * different sizes, so drawing and measuring set it up for the item first. Right-to-left text also
 * has its Latin and number runs reversed before it is drawn.
 */
#include "platform/backend/sdl/sdl_fonts.hpp"

#include "platform/core/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace gloop {

namespace {
// Fonts are opened at this size and set to each text's size before it is drawn.
constexpr int kOpenSize = 32;

int wrapped_align(TextAlign a) {
    switch (a) {
    case TextAlign::Left:
        return TTF_WRAPPED_ALIGN_LEFT;
    case TextAlign::Right:
        return TTF_WRAPPED_ALIGN_RIGHT;
    // Leaves the switch for the return below, which also serves a value outside the enum.
    case TextAlign::Center:
        break;
    }
    return TTF_WRAPPED_ALIGN_CENTER;
}

// The next character of UTF-8 text at `i` (a malformed byte reads as itself).
char32_t next_char(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t len = utf8_length(c);
    if (len == 1 || i + len > s.size()) {
        ++i;
        return c;
    }
    // The mask drops the length bits of the lead byte. For D9 A1, len is 2 and the mask 0x1F: 0x19
    // is kept, then shifted by 6 and joined with 0x21 to make 0x661.
    char32_t v = c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    i += len;
    return v;
}
// Whether a character runs left to right inside right-to-left text: Latin letters and the
// digits, Western and Arabic-Indic.
bool is_latin_letter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool runs_left_to_right(char32_t c) {
    return is_latin_letter(c) || (c >= '0' && c <= '9') || (c >= 0x660 && c <= 0x669) ||
           (c >= 0x6F0 && c <= 0x6F9);
}

} // namespace

// Drawing with the RTL direction places the first character rightmost, which would mirror numbers
// and Latin words; reversing those runs first cancels that. "ID-3" becomes "3-DI", while "12 34"
// becomes "21 43", each number turned in its own place.
std::string left_to_right_runs_reversed(const std::string& text) {
    std::vector<std::pair<std::size_t, std::size_t>> chars; // [start, end) of each character
    std::vector<bool> ltr;
    std::vector<bool> letter;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t c = next_char(text, i);
        ltr.push_back(runs_left_to_right(c));
        letter.push_back(is_latin_letter(c));
        chars.emplace_back(start, i);
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < chars.size();) {
        if (!ltr[k]) {
            out.append(text, chars[k].first, chars[k].second - chars[k].first);
            ++k;
            continue;
        }
        // A run: left-to-right characters, and single separators between two of them
        // ("12.5", "ID-3", "ID 3"). Once a Latin letter is in the run, what follows reads on
        // from it; numbers alone are joined only by their own marks, so "12 34" is two numbers
        // that read from the right, as the gate's digits do.
        bool has_letter = letter[k];
        std::size_t end = k + 1;
        while (end < chars.size()) {
            if (ltr[end]) {
                has_letter = has_letter || letter[end];
                ++end;
                continue;
            }
            // Only the first byte, which is enough because `single` below rules out longer
            // characters.
            const char c = text[chars[end].first];
            const bool single = chars[end].second - chars[end].first == 1;
            const bool number_mark = c == '.' || c == ',' || c == ':' || c == '-';
            const bool next_ltr = end + 1 < chars.size() && ltr[end + 1];
            // A number does not reach over a mark to a letter: "12-A" is the runs "12" and "A",
            // whereas "A-12" is one run.
            const bool joins =
                has_letter ? number_mark || c == ' ' : number_mark && next_ltr && !letter[end + 1];
            // A separator needs a left-to-right character after it, so the full stop in "12."
            // stays outside the run.
            if (single && joins && next_ltr) {
                end += 2;
                has_letter = has_letter || letter[end - 1];
                continue;
            }
            break;
        }
        // Goes backwards by whole characters, so the bytes of an Arabic-Indic digit keep their
        // order.
        for (std::size_t j = end; j-- > k;) {
            out.append(text, chars[j].first, chars[j].second - chars[j].first);
        }
        k = end;
    }
    return out;
}

SdlFonts::SdlFonts(std::filesystem::path assets, Log log)
    : assets_(std::move(assets)), log_(std::move(log)) {}

SdlFonts::~SdlFonts() {
    // Null entries stand for fonts that did not open. SDL_ttf must still be initialised here.
    for (auto& [key, f] : fonts_) {
        if (f) {
            TTF_CloseFont(f);
        }
    }
}

// The handle stays owned by the cache; callers must not close it.
TTF_Font* SdlFonts::font(const std::string& family, bool bold) {
    const auto key = std::make_pair(family, bold);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) {
        return it->second;
    }
    TTF_Font* f = nullptr;
    std::string tried;
    // The first file that exists decides: if it does not open, the other is not tried and
    // SDL_ttf's error goes to the log.
    for (bool open_type : {false, true}) {
        const std::filesystem::path path = assets_ / Text::font_file(family, bold, open_type);
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) {
            f = TTF_OpenFont(path.string().c_str(), kOpenSize);
            tried = path.string() + ": " + (f ? "" : TTF_GetError());
            break;
        }
    }
    if (!f) {
        log_("font " + family + (bold ? " bold" : "") + " cannot be opened" +
             (tried.empty() ? std::string(": no file") : " (" + tried + ")") +
             "; its texts are not drawn");
    }
    // A failure is stored too, so it is logged once per family and boldness and the disk is not
    // searched again.
    fonts_.emplace(key, f);
    return f;
}

void SdlFonts::prepare(TTF_Font* f, const DrawItem& item) {
    TTF_SetFontSize(f, item.font_pixels);
    TTF_SetFontWrappedAlign(f, wrapped_align(item.align));
    TTF_SetFontDirection(f, item.right_to_left ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    // SDL_ttf takes a script as a four-character code, such as "Arab".
    if (item.script.size() == 4) {
        TTF_SetFontScriptName(f, item.script.c_str());
    }
}

// The caller owns the surface. Null when the font did not open or SDL_ttf could not draw the text.
SDL_Surface* SdlFonts::render(const DrawItem& item) {
    TTF_Font* f = font(item.font, item.bold);
    if (!f) {
        return nullptr;
    }
    prepare(f, item);
    const std::string text =
        item.right_to_left ? left_to_right_runs_reversed(item.source) : item.source;
    // Opaque white; a wrap length of 0 breaks lines at newlines only.
    return TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), {255, 255, 255, 255}, 0);
}

// Width is that of the widest line, height the line count times the font's line skip. "ab\n"
// counts as two lines, and empty text as one.
Vec2 SdlFonts::measure(const DrawItem& item) {
    TTF_Font* f = font(item.font, item.bold);
    if (!f) {
        return {};
    }
    prepare(f, item);
    int widest = 0;
    int lines = 0;
    std::string_view rest = item.source;
    while (true) {
        const std::size_t nl = rest.find('\n');
        const std::string line(rest.substr(0, nl));
        int w = 0, h = 0;
        // An empty line, or one that cannot be measured, adds no width but still counts towards
        // the height.
        if (!line.empty() && TTF_SizeUTF8(f, line.c_str(), &w, &h) == 0) {
            widest = std::max(widest, w);
        }
        ++lines;
        if (nl == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(nl + 1);
    }
    return {static_cast<float>(widest), static_cast<float>(lines * TTF_FontLineSkip(f))};
}

// Gives each missing character once, in order of first appearance. Without a font, every character
// but those skipped below is missing.
std::string SdlFonts::missing(const std::string& family, bool bold, const std::string& text) {
    TTF_Font* f = font(family, bold);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t c = next_char(text, i);
        if (c == '\n' || c == 0x200F ||
            c == 0x200E) { // line breaks and direction marks draw nothing
            continue;
        }
        if (!f || !TTF_GlyphIsProvided32(f, static_cast<Uint32>(c))) {
            // Searching by bytes works because in valid UTF-8 one character's bytes never occur
            // inside another's.
            if (out.find(text.substr(start, i - start)) == std::string::npos) {
                out += text.substr(start, i - start);
            }
        }
    }
    return out;
}

} // namespace gloop
