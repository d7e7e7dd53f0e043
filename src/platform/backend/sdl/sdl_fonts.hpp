// The fonts texts are drawn in on the desktop: SDL_ttf with HarfBuzz, one font per family and
// weight, opened at first use from the assets' fonts/. Each text is shaped as its script, in its
// direction (HarfBuzz joins Arabic, orders Devanagari's clusters). SDL_ttf lays a right-to-left
// line out as one run, glyph after glyph from the right, and has no bidirectional reordering:
// numbers and Latin words inside it would come out back to front ("15" as "51"), so their runs
// are turned round before it lays them out.
#pragma once

#include "platform/media/render.hpp"

#include <SDL_ttf.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace gloop {

// `text` with each run of left-to-right characters (Latin letters, digits, and single
// separators between them) in reverse, for a layout that runs the whole line right to left.
std::string left_to_right_runs_reversed(const std::string& text);

class SdlFonts {
public:
    using Log = std::function<void(const std::string&)>;
    SdlFonts(std::filesystem::path assets, Log log);
    ~SdlFonts();
    SdlFonts(const SdlFonts&) = delete;
    SdlFonts& operator=(const SdlFonts&) = delete;

    // The font of `family` (logged once and null when it cannot be opened).
    TTF_Font* font(const std::string& family, bool bold);
    // A text item (source, font, font_pixels, bold, align, script, direction) rasterised white;
    // null when its font cannot be opened. The caller frees it.
    SDL_Surface* render(const DrawItem& item);
    // The size the item comes out at, without rasterising it; (0, 0) without its font.
    Vec2 measure(const DrawItem& item);
    // The characters of `text` the font of `family` has no glyph for, as UTF-8.
    std::string missing(const std::string& family, bool bold, const std::string& text);

private:
    void prepare(TTF_Font* f, const DrawItem& item);

    std::filesystem::path assets_;
    Log log_;
    std::map<std::pair<std::string, bool>, TTF_Font*> fonts_; // null: cannot be opened
};

} // namespace gloop
