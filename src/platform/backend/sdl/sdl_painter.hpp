// Draws a frame's draw list with an SDL_Renderer: pictures loaded from assets/art/<name>.png on
// first use and kept, texts rasterised in Comfortaa and kept while they are in use. Quads that
// are rectangles (turned or mirrored or not: nearly all) are drawn with the renderer's copy, the
// rest (skewed by a turned parent's uneven scale) with SDL_RenderGeometry.
#pragma once

#include "platform/render.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace gloop {

class SdlPainter {
public:
    using Log = std::function<void(const std::string&)>;

    // `renderer` outlives the painter.
    SdlPainter(SDL_Renderer* renderer, std::filesystem::path assets, Log log);
    SdlPainter(const SdlPainter&) = delete;
    SdlPainter& operator=(const SdlPainter&) = delete;
    ~SdlPainter();

    // The pixel size a text item comes out at; (0, 0) when its font cannot be read.
    Vec2 measure_text(const DrawItem& text);
    // Clears and draws the list; does not present.
    void draw(const DrawList& list);
    // Forgets texts that were not drawn for a while.
    void end_frame();

private:
    struct Texture {
        SDL_Texture* texture = nullptr; // null: could not be made (logged once)
        int width = 0;
        int height = 0;
        std::uint64_t last_used = 0;   // frame
        SDL_Surface* pixels = nullptr; // software renderer: the picture's pixels, for scaling
    };

    Texture* picture(const std::string& name);
    Texture* text(const DrawItem& item);
    // The picture's `src` part scaled to w x h pixels, made on first use; null when too big.
    const Texture* scaled(const std::string& name, const Texture& t, const SDL_Rect& src, int w,
                          int h);
    TTF_Font* font(bool bold);
    void draw_quad(const DrawItem& item, const Texture& t, float screen_h);
    void draw_geometry(const DrawItem& item, const Texture& t, float screen_h);

    SDL_Renderer* renderer_;
    std::filesystem::path assets_;
    Log log_;
    std::uint64_t frame_ = 0;
    std::unordered_map<std::string, Texture> pictures_;
    std::unordered_map<std::string, Texture> texts_;  // key: size, weight, alignment and the text
    std::unordered_map<std::string, Texture> scaled_; // key: part, size on screen and the picture
    std::size_t scaled_bytes_ = 0;                    // pixel memory of the scaled copies
    bool software_ = false;                           // the renderer is SDL's software one
    std::string key_;                                 // scratch for text keys
    TTF_Font* fonts_[2] = {nullptr, nullptr};         // regular, bold
    bool font_failed_[2] = {false, false};
};

} // namespace gloop
