// Draws a frame's draw list with an SDL_Renderer: pictures read from their ready form
// (assets/art/<name>.pic, at the level the screen needs; the PNG where there is none) and kept
// while the current or the next scene names them, texts rasterised in Comfortaa and kept while
// they are in use. On an
// accelerated renderer, quads that are rectangles (turned or mirrored or not: nearly all) are
// drawn with the renderer's copy, the rest (skewed by a turned parent's uneven scale) with
// SDL_RenderGeometry. SDL's software renderer blends far too slowly for that: there the frame is
// composed on the CPU by a Compositor and handed to the renderer as one picture.
#pragma once

#include "platform/backend/sdl/picture_loader.hpp"
#include "platform/backend/sdl/sdl_compositor.hpp"
#include "platform/backend/sdl/sdl_fonts.hpp"
#include "platform/media/render.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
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

    using Names = std::set<std::string, std::less<>>;
    // A scene change: keeps the pictures `keep` names and releases the rest, with what the
    // reader holds of them and their scaled copies.
    void keep_only(const Names& keep);
    // Queues the pictures not held yet for the reader's worker, `urgent` ones before the rest,
    // at the level the last frame's screen needed; they are kept from now on.
    void prefetch(const Names& names, bool urgent);
    // Pictures drawn since keep_only() that neither it nor prefetch() was told of (chosen by
    // code); the list starts empty again.
    Names take_unannounced() { return std::exchange(unannounced_, {}); }

    // The pixel size a text item comes out at; (0, 0) when its font cannot be read.
    Vec2 measure_text(const DrawItem& text);
    // Clears and draws the list; does not present.
    void draw(const DrawList& list);
    // Draws `lines` in a dark box at the top left, over whatever was drawn (the F3 figures). The
    // text is rasterised again only a few times a second.
    void draw_overlay(const std::vector<std::string>& lines);
    // Forgets texts that were not drawn for a while.
    void end_frame();
    // The frame last drawn when it was composed on the CPU, else null.
    const Compositor* composed() const { return software_ ? &compositor_ : nullptr; }
    // A composed frame: the rectangles of the renderer's target that draw() changed (none: the
    // window may keep showing the frame before). Null when frames are not composed.
    const std::vector<SDL_Rect>* changed() const { return software_ ? &shown_ : nullptr; }
    // The window lost what it showed (uncovered, redrawn by the system): the next composed
    // frame goes to it whole.
    void show_all_next() { show_all_ = true; }

private:
    // A picture or text: a texture on an accelerated renderer, pixels for the compositor on the
    // software one. Neither: it could not be made (logged once).
    struct Texture {
        SDL_Texture* texture = nullptr;
        PremultipliedImage image;
        int width = 0;
        int height = 0;
        std::uint64_t last_used = 0;         // frame
        bool premultiplied = false;          // the texture's colours are multiplied by its alpha
        double scale = 1;                    // the picture scale it was read for
        double scale_from = 0, scale_to = 0; // others that read the same (ReadyPicture)

        bool usable() const { return texture || !image.empty(); }
    };

    // The camera's picture and its bars, clipped to its viewport (accelerated renderer).
    void draw_scene(const DrawList& list);
    Texture* picture(const std::string& name);
    Texture* text(const DrawItem& item);
    // Keeps `surface` as a texture or, for the compositor, as pixels; frees it.
    void adopt(Texture& t, SDL_Surface* surface);
    // Keeps a ready picture as a texture or, for the compositor, as it is.
    void adopt(Texture& t, ReadyPicture&& ready);
    void load_picture(const std::string& name, Texture& t);
    std::string ready_path(const std::string& name) const;
    void release(Texture& t);
    void draw_quad(const DrawItem& item, const Texture& t, float screen_h);
    void draw_geometry(const DrawItem& item, const Texture& t, float screen_h);
    void compose(const DrawList& list);
    // Copies the rectangles the compositor changed straight into the window's surface; false
    // when the renderer's target is not one it can write (the streaming texture then goes).
    bool copy_to_window(int w, int h);

    SDL_Renderer* renderer_;
    std::filesystem::path assets_;
    Log log_;
    std::uint64_t frame_ = 0;
    std::unordered_map<std::string, Texture> pictures_;
    double picture_scale_ = 1; // screen pixels per picture pixel at full size, this frame
    Names announced_;          // what keep_only() and prefetch() were told of
    Names unannounced_;
    PictureLoader loader_;
    bool loaded_this_frame_ = false;                 // a picture was read during this frame
    std::unordered_map<std::string, Texture> texts_; // key: size, weight, alignment and the text
    bool software_ = false; // the renderer is SDL's software one: frames are composed
    Compositor compositor_;
    std::uint64_t next_image_id_ = 0; // the last id given to a picture's or text's pixels
    // The composed frame goes to the window through this streaming texture, remade when the
    // frame's size (frame_w_ x frame_h_ pixels) changes.
    SDL_Texture* frame_texture_ = nullptr;
    int frame_w_ = 0;
    int frame_h_ = 0;
    bool show_all_ = true;           // the next composed frame goes to the target whole
    std::vector<PixelRect> changed_; // scratch: what the compositor drew again
    std::vector<SDL_Rect> shown_;    // what draw() changed of the target this frame
    SDL_Texture* overlay_ = nullptr; // the overlay's text as last rasterised
    int overlay_w_ = 0;
    int overlay_h_ = 0;
    std::uint64_t overlay_frame_ = 0; // frame it was rasterised in
    std::string key_;                 // scratch for text keys
    SdlFonts fonts_;
};

} // namespace gloop
