// Draws a frame's draw list with an SDL_Renderer: pictures loaded from assets/art/<name>.png on
// first use and kept, texts rasterised in Comfortaa and kept while they are in use. On an
// accelerated renderer, quads that are rectangles (turned or mirrored or not: nearly all) are
// drawn with the renderer's copy, the rest (skewed by a turned parent's uneven scale) with
// SDL_RenderGeometry. SDL's software renderer blends far too slowly for that: there the frame is
// composed on the CPU by a Compositor and handed to the renderer as one picture.
#pragma once

#include "platform/backend/sdl/sdl_compositor.hpp"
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
    // The frame last drawn when it was composed on the CPU, else null.
    const Compositor* composed() const { return software_ ? &compositor_ : nullptr; }

private:
    // A picture or text: a texture on an accelerated renderer, pixels for the compositor on the
    // software one. Neither: it could not be made (logged once).
    struct Texture {
        SDL_Texture* texture = nullptr;
        PremultipliedImage image;
        int width = 0;
        int height = 0;
        std::uint64_t last_used = 0; // frame

        bool usable() const { return texture || !image.empty(); }
    };

    // The camera's picture and its bars, clipped to its viewport (accelerated renderer).
    void draw_scene(const DrawList& list);
    Texture* picture(const std::string& name);
    Texture* text(const DrawItem& item);
    // Keeps `surface` as a texture or, for the compositor, as pixels; frees it.
    void adopt(Texture& t, SDL_Surface* surface);
    TTF_Font* font(bool bold);
    void draw_quad(const DrawItem& item, const Texture& t, float screen_h);
    void draw_geometry(const DrawItem& item, const Texture& t, float screen_h);
    void compose(const DrawList& list);

    SDL_Renderer* renderer_;
    std::filesystem::path assets_;
    Log log_;
    std::uint64_t frame_ = 0;
    std::unordered_map<std::string, Texture> pictures_;
    std::unordered_map<std::string, Texture> texts_; // key: size, weight, alignment and the text
    bool software_ = false; // the renderer is SDL's software one: frames are composed
    Compositor compositor_;
    std::uint64_t next_image_id_ = 0; // the last id given to a picture's or text's pixels
    // The composed frame goes to the window through this streaming texture, remade when the
    // frame's size (frame_w_ x frame_h_ pixels) changes.
    SDL_Texture* frame_texture_ = nullptr;
    int frame_w_ = 0;
    int frame_h_ = 0;
    std::string key_;                         // scratch for text keys
    TTF_Font* fonts_[2] = {nullptr, nullptr}; // regular, bold
    bool font_failed_[2] = {false, false};
};

} // namespace gloop
