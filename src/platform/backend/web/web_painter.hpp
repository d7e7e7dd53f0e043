// Draws a frame's draw list with WebGL 2 on the page's canvas. Pictures (the page's decoded SVGs,
// Module.gloopPictures) and texts (Comfortaa through the canvas's 2D text) are rasterised on
// first use, at the size the screen needs and never above the build's pixel size, into a few
// large texture pages placed by shelf packing. A frame is one vertex buffer and one draw call per
// run of items on the same page, blended premultiplied as the desktop draws. The canvas keeps its
// pixels between frames, and a frame draws again only the boxes where its quads differ from the
// last frame's (redraw_region.hpp), each box cleared and drawn with the scissor on it.
//
// Memory stays bounded: there are at most kMaxPages pages, and nothing is taken out of a page;
// instead all pages are emptied at once and what is on screen is rasterised again. That happens
// at a scene change when the pages are more than half used (by earlier scenes, mostly), and
// within a scene when they run full, once; a picture or text that finds no room after that is
// not drawn until the next scene change (or screen resize).
#pragma once

#include "platform/backend/web/redraw_region.hpp"
#include "platform/core/shelf_packer.hpp"
#include "platform/media/render.hpp"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace gloop {

struct AssetCatalog;

class WebPainter {
public:
    using Log = std::function<void(const std::string&)>;

    static constexpr int kPageSize = 2048;
    static constexpr int kMaxPages = 4;

    explicit WebPainter(Log log);
    WebPainter(const WebPainter&) = delete;
    WebPainter& operator=(const WebPainter&) = delete;
    ~WebPainter();

    // Makes the WebGL context on the canvas; false (logged) when the browser has none. A context
    // the browser takes away later is made again when it gives it back (at a frame's start).
    bool open();

    // The pixel size a text item comes out at; (0, 0) when it cannot be drawn.
    Vec2 measure_text(const DrawItem& text);
    // Before the frame's texts are measured: whether the pages start afresh now (see above).
    void begin_frame(Vec2 screen, bool scene_changed);
    // Draws the list where it differs from the one drawn last (all of it after invalidate(), a
    // resize, or a change of background, bars or viewport); false when it drew nothing: no
    // context, or nothing differs, so the canvas already shows it (a game holding still — a
    // pause, a still menu — costs no drawing, and the browser composites nothing new).
    bool draw(const DrawList& list, const AssetCatalog& catalog);
    // The next draw draws all of its list (the canvas was not shown, or was cleared).
    void invalidate() {
        last_drawn_ = 0;
        whole_ = true;
    }

    // After the context was lost and not given back for this long, the page says so.
    static constexpr double kContextGoneSeconds = 4.0;
    // Whether the context has been lost for longer than that (true once per loss).
    bool context_gone(double now_ms);

    // The texts on the pages drawn in a fallback font, waiting for their own (gloop_status).
    int fallback_texts() const;
    // Canvas pixels cleared or covered by a quad's box since the start, in the boxes drawn again
    // (gloop_status): what the frames cost a GPU in fill, whatever the machine.
    long long filled_pixels() const { return filled_pixels_; }
    // The boxes the last frame drew (canvas pixels, origin bottom left).
    const std::vector<CanvasBox>& last_boxes() const { return boxes_; }

private:
    // A rasterised picture or text in a page; page < 0: it could not be made (nothing drawn).
    struct Entry {
        int page = -1;
        PackedRect rect;
        double scale = 1; // the picture scale it was rasterised for
        // A text drawn before its font had arrived (in Comfortaa or the browser's own): drawn
        // again once the page has a font more.
        bool fallback = false;
    };
    struct Vertex {
        float x, y, u, v, r, g, b, a;
    };
    // Items drawn one after the other from the same page, with the same clip.
    struct Run {
        int page = 0;
        int first = 0; // vertex
        int count = 0;
        bool clipped = false; // to the viewport
    };

    static int on_context_lost(int type, const void* event, void* painter);
    static int on_context_restored(int type, const void* event, void* painter);
    // The program, the vertex buffer and its layout in the current context.
    bool make_resources();
    // After the browser gave the context back: everything made again, the pages empty.
    void restore();
    const Entry* picture(const std::string& name, const AssetCatalog& catalog);
    const Entry* text(const DrawItem& item);
    // Room for w x h pixels in some page, a new page if need be; nullopt when all are full.
    bool place(int w, int h, Entry& into);
    // Copies the 2D scratch canvas the page helpers drew into to `e`'s place in its page.
    void upload(const Entry& e);
    void start_afresh();
    // Forgets the texts drawn in a fallback font (a font came: see Entry::fallback).
    void forget_fallback_texts();
    long long used_pixels() const; // in all pages
    void add_items(const std::vector<DrawItem>& items, const AssetCatalog& catalog, bool clipped);
    // A 64-bit digest of everything in the list that shows on the canvas.
    static std::uint64_t fingerprint(const DrawList& list);
    void add_quad(const DrawItem& item, const Entry& e, bool clipped);
    // A digest of what decides the whole canvas besides the quads: size, viewport, background,
    // bars.
    static std::uint64_t frame_look(const DrawList& list);

    Log log_;
    bool open_ = false; // a usable context
    // The browser gave a lost context back: everything is made again at the next frame's start.
    bool restored_ = false;
    double lost_at_ms_ = -1; // when the context was lost; < 0 while it is there
    bool gone_said_ = false;
    // The fingerprint of the list drawn last when all of it was drawn, else 0.
    std::uint64_t last_drawn_ = 0;
    bool incomplete_ = false; // a picture or text of this frame's list could not be drawn yet
    int context_ = 0;         // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
    unsigned program_ = 0;
    unsigned buffer_ = 0;
    unsigned vertex_array_ = 0;
    int screen_uniform_ = -1;
    std::vector<unsigned> page_textures_;
    std::vector<ShelfPacker> packers_;
    std::unordered_map<std::string, Entry> pictures_;
    std::unordered_map<std::string, Entry> texts_; // key: size, weight, alignment and the text
    std::set<std::string, std::less<>> missing_;   // pictures the page lacks, logged once
    double picture_scale_ = 1; // screen pixels per picture pixel at full size, this frame
    bool full_ = false;        // something found no room: start afresh at the next change
    bool full_logged_ = false;
    bool afresh_in_scene_ = false; // the pages started afresh since the last scene change
    Vec2 last_screen_{};
    int font_generation_ = 0; // the page's count of fonts when last looked at
    std::string key_;         // scratch for text keys
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
    // The quads of this frame's list and of the one drawn last, in drawing order.
    std::vector<DrawnQuad> quads_, drawn_quads_;
    CanvasBox screen_box_, viewport_box_; // this frame's
    std::uint64_t drawn_look_ = 0;        // frame_look() of the list drawn last
    bool whole_ = true;                   // the next frame draws the whole canvas
    std::vector<CanvasBox> boxes_;        // drawn again this frame
    long long filled_pixels_ = 0;
};

} // namespace gloop
