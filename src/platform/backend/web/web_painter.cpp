#include "platform/backend/web/web_painter.hpp"

#include "platform/world/scene_file.hpp"

#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

// The page's side of rasterising: a 2D scratch canvas the helpers draw into, then copied into a
// texture page by texSubImage2D (WebGL takes a canvas as it is, premultiplying on the way).

// The page's side is JavaScript, which clang-format would break (=== is no C++ token).
// clang-format off
// Draws the page's decoded picture `name` at w x h pixels into the scratch canvas: 1; 2 while
// the page is still decoding it; 0 when the page has no such picture.
EM_JS(int, gloop_web_raster_picture, (const char* name, int w, int h), {
    const pictures = Module["gloopPictures"];
    const key = UTF8ToString(name);
    const image = pictures && pictures.get(key);
    if (!image) {
        const pending = Module["gloopPicturesPending"];
        return pending && pending.has(key) ? 2 : 0;
    }
    const canvas =
        Module["gloopScratch"] || (Module["gloopScratch"] = document.createElement("canvas"));
    canvas.width = w;
    canvas.height = h;
    const ctx = canvas.getContext("2d");
    ctx.clearRect(0, 0, w, h);
    ctx.drawImage(image, 0, 0, w, h);
    return 1;
});

// Draws `text` (lines split at '\n') in the font `family` at `px` pixels, white, into the scratch canvas;
// writes its width and height to size[0..1], and to size[2] 1 when the page has not got that
// font yet (Module.gloopFonts), so it was drawn in a fallback; 0 when it has no pixels. align: 0
// left, 1 centre, 2 right, for the lines of a multi-line text.
EM_JS(int, gloop_web_raster_text,
      (const char* text, const char* family, int rtl, int px, int bold, int align, int* size), {
    const canvas =
        Module["gloopScratch"] || (Module["gloopScratch"] = document.createElement("canvas"));
    const ctx = canvas.getContext("2d");
    const name = UTF8ToString(family);
    const fonts = Module["gloopFonts"];
    HEAP32[(size >> 2) + 2] = fonts && fonts.loaded.has(name + (bold ? " 700" : " 400")) ? 0 : 1;
    // Until its own font arrives, Comfortaa and then the browser's own for what it lacks.
    const font = (bold ? "700 " : "400 ") + px + "px " + name + ", Comfortaa, sans-serif";
    // The canvas shapes the text itself; right to left, its runs are ordered as they read.
    ctx.direction = rtl ? "rtl" : "ltr";
    ctx.font = font;
    const lines = UTF8ToString(text).split("\n");
    let width = 0;
    for (const line of lines) {
        width = Math.max(width, ctx.measureText(line).width);
    }
    const m = ctx.measureText(lines[0]);
    const ascent = m.fontBoundingBoxAscent || px * 0.9;
    const descent = m.fontBoundingBoxDescent || px * 0.25;
    const lineHeight = Math.ceil(ascent + descent);
    const w = Math.ceil(width);
    const h = lineHeight * lines.length;
    HEAP32[size >> 2] = w;
    HEAP32[(size >> 2) + 1] = h;
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) {
        return 0;
    }
    canvas.width = w;
    canvas.height = h;
    ctx.font = font;
    ctx.direction = rtl ? "rtl" : "ltr";
    ctx.textAlign = "left";
    ctx.fillStyle = "#ffffff";
    ctx.textBaseline = "alphabetic";
    lines.forEach(function(line, i) {
        const lw = ctx.measureText(line).width;
        const x = align == 0 ? 0 : align == 2 ? w - lw : (w - lw) / 2;
        ctx.fillText(line, x, i * lineHeight + ascent);
    });
    return 1;
});

// How many fonts the page has taken so far: a new one may be the font of a text drawn in a fallback.
EM_JS(int, gloop_web_font_generation, (), {
    const fonts = Module["gloopFonts"];
    return fonts ? fonts.generation : 0;
});

// Copies the scratch canvas into the bound texture with its top left at (x, y), premultiplied,
// and with `border` pixels all round it that repeat its own edge pixels (its corners' colour in
// the corners): the border's top left is at (x - border, y - border).
EM_JS(void, gloop_web_upload_scratch, (int x, int y, int border), {
    const scratch = Module["gloopScratch"];
    let source = scratch;
    if (border > 0) {
        const w = scratch.width;
        const h = scratch.height;
        const b = border;
        const padded =
            Module["gloopPadded"] || (Module["gloopPadded"] = document.createElement("canvas"));
        padded.width = w + 2 * b; // a new size clears the canvas
        padded.height = h + 2 * b;
        const ctx = padded.getContext("2d");
        ctx.imageSmoothingEnabled = false;
        ctx.drawImage(scratch, b, b);
        // Each edge's pixel row or column stretched over the border, then each corner pixel.
        ctx.drawImage(scratch, 0, 0, 1, h, 0, b, b, h);
        ctx.drawImage(scratch, w - 1, 0, 1, h, w + b, b, b, h);
        ctx.drawImage(scratch, 0, 0, w, 1, b, 0, w, b);
        ctx.drawImage(scratch, 0, h - 1, w, 1, b, h + b, w, b);
        ctx.drawImage(scratch, 0, 0, 1, 1, 0, 0, b, b);
        ctx.drawImage(scratch, w - 1, 0, 1, 1, w + b, 0, b, b);
        ctx.drawImage(scratch, 0, h - 1, 1, 1, 0, h + b, b, b);
        ctx.drawImage(scratch, w - 1, h - 1, 1, 1, w + b, h + b, b, b);
        source = padded;
    }
    GLctx.pixelStorei(GLctx.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
    GLctx.texSubImage2D(GLctx.TEXTURE_2D, 0, x - border, y - border, GLctx.RGBA,
                        GLctx.UNSIGNED_BYTE, source);
    GLctx.pixelStorei(GLctx.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
});
// Keeps the context's WEBGL_lose_context (it cannot be had once the context is lost).
EM_JS(void, gloop_web_keep_lose_context, (), {
    Module["gloopGL"] = GLctx;
    Module["gloopLoseContext"] = GLctx.getExtension("WEBGL_lose_context");
});

// Asks for the lost context back, just after the lost event: a browser given the context back
// at once (before the page could say it wants it) keeps it lost for good otherwise.
EM_JS(void, gloop_web_ask_restore, (), {
    setTimeout(function() {
        const ext = Module["gloopLoseContext"];
        const gl = Module["gloopGL"];
        if (ext && gl && gl.isContextLost()) {
            try {
                ext.restoreContext();
            } catch (e) {
            }
        }
    }, 0);
});
// clang-format on

namespace gloop {

namespace {

// Empty pixels kept between the pictures of a page, and the ring of each picture's own edge
// pixels around it: smooth sampling at a picture's edge reads half a pixel beyond it, which must
// be the picture's own colour (a tiled belt or road would show a light seam where its tiles meet)
// and never its neighbour.
constexpr int kGap = 1;
constexpr int kBorder = 1;

constexpr const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
})";

// Pages hold premultiplied colour; the tint comes premultiplied too, so that "over" is
// ONE, ONE_MINUS_SRC_ALPHA exactly as the desktop blends its ready pictures.
constexpr const char* kFragmentShader = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_page;
out vec4 o_color;
void main() {
    o_color = texture(u_page, v_uv) * v_color;
})";

// Screen pixels per picture pixel at full size; pictures are never made above their full size.
double picture_scale(float pixels_per_unit) {
    return std::min(1.0, pixels_per_unit / static_cast<double>(kPicturePixelsPerUnit));
}

int align_code(TextAlign a) {
    switch (a) {
    case TextAlign::Left:
        return 0;
    case TextAlign::Right:
        return 2;
    case TextAlign::Center:
        break;
    }
    return 1;
}

float unit(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// FNV-1a over bytes, from `seed`.
std::uint64_t digest(const void* data, std::size_t size, std::uint64_t seed) {
    std::uint64_t h = 14695981039346656037ull ^ seed;
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

// A screen coordinate's pixel, kept far from int's ends (a quad thrown far off screen).
int pixel_floor(float v) {
    return static_cast<int>(std::floor(std::clamp(v, -1.0e6f, 1.0e6f)));
}

// A screen rectangle as the scissor takes it, its edges rounded to the nearest pixel.
CanvasBox box_of(const ScreenRect& r) {
    const auto at = [](float v) {
        return static_cast<int>(std::lround(std::clamp(v, -1.0e6f, 1.0e6f)));
    };
    return {at(r.x), at(r.y), at(r.x + r.w), at(r.y + r.h)};
}

// Boxes drawn again at most, and the pixels a box more must save to be worth its pass over the
// frame's draw calls.
constexpr std::size_t kMaxBoxes = 6;
constexpr long long kBoxSlack = 64 * 64;

} // namespace

WebPainter::WebPainter(Log log) : log_(std::move(log)) {}

WebPainter::~WebPainter() {
    if (context_ > 0) {
        emscripten_webgl_destroy_context(context_);
    }
}

bool WebPainter::open() {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.alpha = false;
    attrs.depth = false;
    attrs.stencil = false;
    attrs.antialias = false;
    attrs.premultipliedAlpha = true;
    // The canvas keeps what it showed, so a frame draws only where something changed. That costs
    // the browser a copy of the canvas per frame drawn (on a phone's tiled GPU, one read of the
    // frame); drawing the whole menu again is several blended layers of it. A texture of our own
    // drawn onto the canvas each frame would cost the same copy as a draw, slower still on a
    // machine without a GPU (SwiftShader).
    attrs.preserveDrawingBuffer = true;
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    context_ = emscripten_webgl_create_context("#canvas", &attrs);
    if (context_ <= 0) {
        log_("the browser gives no WebGL 2 context on the canvas: nothing is drawn");
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    // A phone's browser may take the context away (the tab in the background, the GPU reset): the
    // frames go on undrawn until it is given back, then everything is made again.
    emscripten_set_webglcontextlost_callback("#canvas", this, EM_TRUE, on_context_lost);
    emscripten_set_webglcontextrestored_callback("#canvas", this, EM_TRUE, on_context_restored);
    gloop_web_keep_lose_context();
    open_ = make_resources();
    return open_;
}

EM_BOOL WebPainter::on_context_lost(int, const void*, void* painter) {
    auto* self = static_cast<WebPainter*>(painter);
    self->open_ = false;
    self->last_drawn_ = 0;
    self->lost_at_ms_ = emscripten_get_now();
    self->gone_said_ = false;
    self->log_("the WebGL context was lost: nothing is drawn until the browser gives it back");
    gloop_web_ask_restore();
    return EM_TRUE; // prevents the default, which would never give it back
}

EM_BOOL WebPainter::on_context_restored(int, const void*, void* painter) {
    auto* self = static_cast<WebPainter*>(painter);
    self->restored_ = true;
    self->lost_at_ms_ = -1;
    return EM_TRUE;
}

bool WebPainter::context_gone(double now_ms) {
    if (lost_at_ms_ < 0 || gone_said_ || now_ms - lost_at_ms_ < kContextGoneSeconds * 1000) {
        return false;
    }
    gone_said_ = true;
    return true;
}

void WebPainter::restore() {
    restored_ = false;
    // Every object of the lost context is gone: forget them, and what was placed in its pages.
    page_textures_.clear();
    packers_.clear();
    pictures_.clear();
    texts_.clear();
    full_ = false;
    invalidate(); // the new context's canvas is empty
    emscripten_webgl_make_context_current(context_);
    open_ = make_resources();
    log_(open_ ? "the WebGL context is back: drawing again"
               : "the WebGL context came back unusable: nothing is drawn");
}

bool WebPainter::make_resources() {
    auto compile = [this](GLenum kind, const char* source) -> GLuint {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char info[512] = {};
            glGetShaderInfoLog(shader, sizeof info, nullptr, info);
            log_(std::string("a shader does not compile: ") + info);
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) {
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (!linked) {
        log_("the drawing program does not link: nothing is drawn");
        return false;
    }
    screen_uniform_ = glGetUniformLocation(program_, "u_screen");
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "u_page"), 0);

    glGenVertexArrays(1, &vertex_array_);
    glBindVertexArray(vertex_array_);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, r)));
    return true;
}

bool WebPainter::place(int w, int h, Entry& into) {
    for (std::size_t i = 0; i < packers_.size(); ++i) {
        if (auto r = packers_[i].place(w, h)) {
            into.page = static_cast<int>(i);
            into.rect = *r;
            return true;
        }
    }
    if (packers_.size() < static_cast<std::size_t>(kMaxPages)) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kPageSize, kPageSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        page_textures_.push_back(texture);
        packers_.emplace_back(kPageSize, kPageSize, kGap, kBorder);
        if (auto r = packers_.back().place(w, h)) {
            into.page = static_cast<int>(packers_.size() - 1);
            into.rect = *r;
            return true;
        }
        return false; // larger than a page: it never fits
    }
    full_ = true;
    if (!full_logged_) {
        full_logged_ = true;
        log_("the texture pages are full (" + std::to_string(pictures_.size()) + " pictures, " +
             std::to_string(texts_.size()) + " texts, " + std::to_string(used_pixels() / 1000) +
             " thousand pixels; " + std::to_string(w) + "x" + std::to_string(h) +
             " found no room): they start afresh (said once)");
    }
    return false;
}

void WebPainter::upload(const Entry& e) {
    glBindTexture(GL_TEXTURE_2D, page_textures_[static_cast<std::size_t>(e.page)]);
    gloop_web_upload_scratch(e.rect.x, e.rect.y, kBorder);
}

long long WebPainter::used_pixels() const {
    long long used = 0;
    for (const ShelfPacker& p : packers_) {
        used += p.used_pixels();
    }
    return used;
}

void WebPainter::start_afresh() {
    for (ShelfPacker& p : packers_) {
        p.clear();
    }
    // The pages' pixels go too (WebGL fills a page given no data with zeros): the gaps between
    // the new rectangles must be empty, or smooth sampling at a picture's edge would show a thin
    // line of whatever the pages held before.
    for (GLuint texture : page_textures_) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kPageSize, kPageSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    }
    pictures_.clear();
    texts_.clear();
    full_ = false;
    // Pictures take new places in the pages, maybe the places of others drawn last.
    invalidate();
}

const WebPainter::Entry* WebPainter::picture(const std::string& name, const AssetCatalog& catalog) {
    auto it = pictures_.find(name);
    if (it != pictures_.end() && it->second.page >= 0 && it->second.scale != picture_scale_) {
        pictures_.erase(it); // the screen changed size: made again at the size it needs now
        it = pictures_.end();
    }
    if (it == pictures_.end() && full_) {
        incomplete_ = true;
        return nullptr; // tried again once the pages start afresh
    }
    if (it == pictures_.end()) {
        Entry e;
        e.scale = picture_scale_;
        const auto px = catalog.picture_pixels.find(name);
        if (px != catalog.picture_pixels.end() && px->second.x > 0 && px->second.y > 0) {
            // Never larger than a page (with its border): a picture that big is drawn a little
            // softer.
            constexpr double kRoom = kPageSize - 2 * kBorder;
            const double fit = std::min({picture_scale_, kRoom / static_cast<double>(px->second.x),
                                         kRoom / static_cast<double>(px->second.y)});
            const int w = std::max(1, static_cast<int>(std::lround(px->second.x * fit)));
            const int h = std::max(1, static_cast<int>(std::lround(px->second.y * fit)));
            const int rastered = gloop_web_raster_picture(name.c_str(), w, h);
            if (rastered == 2) {
                incomplete_ = true;
                return nullptr; // still decoding: asked again next frame
            }
            if (rastered == 0) {
                if (missing_.insert(name).second) {
                    log_("picture \"" + name +
                         "\" is not among the page's pictures; it is not drawn");
                }
            } else if (place(w, h, e)) {
                upload(e);
            } else if (full_) {
                incomplete_ = true;
                return nullptr;
            }
        }
        it = pictures_.emplace(name, e).first;
    }
    return it->second.page >= 0 ? &it->second : nullptr;
}

void WebPainter::forget_fallback_texts() {
    // Made again at their next use, in their own font if it is one that came. Their old places
    // stay taken until the pages start afresh: a few texts, once per font.
    bool forgot = false;
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (it->second.fallback) {
            it = texts_.erase(it);
            forgot = true;
        } else {
            ++it;
        }
    }
    if (forgot) {
        last_drawn_ = 0; // the same list shows differently now
    }
}

int WebPainter::fallback_texts() const {
    return static_cast<int>(std::count_if(texts_.begin(), texts_.end(),
                                          [](const auto& t) { return t.second.fallback; }));
}

const WebPainter::Entry* WebPainter::text(const DrawItem& item) {
    key_.clear();
    key_ += std::to_string(item.font_pixels);
    key_ += item.bold ? 'b' : 'r';
    key_ += static_cast<char>('0' + align_code(item.align));
    key_ += item.right_to_left ? '<' : '>';
    key_ += item.font;
    key_ += '|';
    key_ += item.source;
    auto it = texts_.find(key_);
    if (it == texts_.end() && (full_ || !open_)) {
        incomplete_ = true;
        return nullptr; // no room, or no context: made when there is
    }
    if (it == texts_.end()) {
        Entry e;
        int size[3] = {0, 0, 0};
        if (open_ && gloop_web_raster_text(item.source.c_str(), item.font.c_str(),
                                           item.right_to_left ? 1 : 0, item.font_pixels,
                                           item.bold ? 1 : 0, align_code(item.align), size)) {
            e.fallback = size[2] != 0;
            if (place(size[0], size[1], e)) {
                upload(e);
            } else if (full_) {
                incomplete_ = true;
                return nullptr;
            }
        }
        it = texts_.emplace(key_, e).first;
    }
    return it->second.page >= 0 ? &it->second : nullptr;
}

Vec2 WebPainter::measure_text(const DrawItem& item) {
    const Entry* e = text(item);
    return e ? Vec2{static_cast<float>(e->rect.w), static_cast<float>(e->rect.h)} : Vec2{};
}

void WebPainter::add_quad(const DrawItem& item, const Entry& e, bool clipped) {
    const float a = unit(item.color.a);
    const float r = unit(item.color.r) * a, g = unit(item.color.g) * a, b = unit(item.color.b) * a;
    const float k = 1.0f / static_cast<float>(kPageSize);
    Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        const auto at = static_cast<std::size_t>(i);
        v[i] = {item.corners[at].x,
                item.corners[at].y,
                (static_cast<float>(e.rect.x) + item.uv[at].x * static_cast<float>(e.rect.w)) * k,
                (static_cast<float>(e.rect.y) + item.uv[at].y * static_cast<float>(e.rect.h)) * k,
                r,
                g,
                b,
                a};
    }
    // The quad's pixels are decided by its vertices, its page and its clip; it covers only pixels
    // whose centres lie inside its corners, so their box with a pixel to spare holds them all.
    DrawnQuad q;
    q.key = digest(v, sizeof v, static_cast<std::uint64_t>(e.page) * 2 + (clipped ? 1 : 0));
    const ScreenRect at = item.bounds();
    q.box = intersected(clipped ? viewport_box_ : screen_box_,
                        {pixel_floor(at.x) - 1, pixel_floor(at.y) - 1, pixel_floor(at.x + at.w) + 2,
                         pixel_floor(at.y + at.h) + 2});
    quads_.push_back(q);
    if (runs_.empty() || runs_.back().page != e.page || runs_.back().clipped != clipped) {
        runs_.push_back({e.page, static_cast<int>(vertices_.size()), 0, clipped});
    }
    for (int i : {0, 1, 2, 0, 2, 3}) {
        vertices_.push_back(v[i]);
    }
    runs_.back().count += 6;
}

void WebPainter::add_items(const std::vector<DrawItem>& items, const AssetCatalog& catalog,
                           bool clipped) {
    for (const DrawItem& item : items) {
        if (const Entry* e =
                item.kind == DrawKind::Picture ? picture(item.source, catalog) : text(item)) {
            add_quad(item, *e, clipped);
        }
    }
}

void WebPainter::begin_frame(Vec2 screen, bool scene_changed) {
    // A new scene starts afresh on pages that ran full or hold more than half of what they can,
    // mostly pictures of the scenes before. Within a scene, pages that run full start afresh once
    // (what the scene shows is made again at once); a scene that fills them a second time waits
    // for the next scene change, so that no scene makes every frame again.
    if (restored_) {
        restore();
    }
    incomplete_ = false;
    if (const int fonts = gloop_web_font_generation(); fonts != font_generation_) {
        font_generation_ = fonts;
        forget_fallback_texts();
    }
    const bool resized = screen.x != last_screen_.x || screen.y != last_screen_.y;
    if (resized) {
        // Every picture is made again at the new size, beside the old ones, which may fill the
        // pages in the next frames: they may start afresh once more (a phone turned to and fro
        // in one scene would otherwise lose its pictures until the next scene).
        afresh_in_scene_ = false;
    }
    if (scene_changed) {
        afresh_in_scene_ = false;
        if (full_ ||
            used_pixels() * 2 > static_cast<long long>(kMaxPages) * kPageSize * kPageSize) {
            start_afresh();
        }
    } else if (full_ && !afresh_in_scene_) {
        start_afresh();
        afresh_in_scene_ = true;
    }
    last_screen_ = screen;
}

std::uint64_t WebPainter::fingerprint(const DrawList& list) {
    // FNV-1a over the bytes of what shows: the frame's look, its scale and its items.
    std::uint64_t h = frame_look(list);
    auto bytes = [&h](const void* data, std::size_t size) { h = digest(data, size, h); };
    auto value = [&bytes](const auto& v) { bytes(&v, sizeof v); };
    auto items = [&](const std::vector<DrawItem>& list_items) {
        value(list_items.size());
        for (const DrawItem& item : list_items) {
            value(item.kind);
            value(item.source.size());
            bytes(item.source.data(), item.source.size());
            value(item.font_pixels);
            value(item.bold);
            value(item.align);
            for (std::size_t i = 0; i < 4; ++i) {
                value(item.corners[i].x);
                value(item.corners[i].y);
                value(item.uv[i].x);
                value(item.uv[i].y);
            }
            value(item.color.r);
            value(item.color.g);
            value(item.color.b);
            value(item.color.a);
        }
    };
    value(list.pixels_per_unit);
    items(list.items);
    items(list.overlay);
    return h == 0 ? 1 : h; // 0 stands for "nothing drawn"
}

std::uint64_t WebPainter::frame_look(const DrawList& list) {
    std::uint64_t h = 0;
    auto value = [&h](const auto& v) { h = digest(&v, sizeof v, h); };
    auto rect = [&value](const ScreenRect& r) {
        value(r.x);
        value(r.y);
        value(r.w);
        value(r.h);
    };
    value(list.screen.x);
    value(list.screen.y);
    value(list.has_camera);
    rect(list.viewport);
    value(list.background.r);
    value(list.background.g);
    value(list.background.b);
    value(list.bars.size());
    for (const ScreenRect& bar : list.bars) {
        rect(bar);
    }
    return h;
}

bool WebPainter::draw(const DrawList& list, const AssetCatalog& catalog) {
    if (!open_) {
        return false;
    }
    const std::uint64_t print = fingerprint(list);
    if (print == last_drawn_) {
        return false;
    }
    if (list.pixels_per_unit > 0) {
        picture_scale_ = picture_scale(list.pixels_per_unit);
    }

    const int w = static_cast<int>(std::lround(list.screen.x));
    const int h = static_cast<int>(std::lround(list.screen.y));
    screen_box_ = {0, 0, w, h};
    viewport_box_ = intersected(screen_box_, box_of(list.viewport));
    vertices_.clear();
    runs_.clear();
    quads_.clear();
    if (list.has_camera) {
        add_items(list.items, catalog, true);
    }
    add_items(list.overlay, catalog, false);

    // Where this frame differs from what the canvas shows: all of it when what lies under every
    // quad changed (or the canvas was cleared), else the boxes of the quads that came, went or
    // changed. Once they cover most of the canvas, one pass over all of it costs less.
    const std::uint64_t look = frame_look(list);
    boxes_.clear();
    if (whole_ || look != drawn_look_) {
        boxes_.push_back(screen_box_);
    } else {
        changed_boxes(drawn_quads_, quads_, boxes_);
        for (CanvasBox& box : boxes_) {
            box = intersected(box, screen_box_);
        }
        join_boxes(boxes_, kMaxBoxes, kBoxSlack);
        long long area = 0;
        for (const CanvasBox& box : boxes_) {
            area += box.area();
        }
        if (area * 2 > screen_box_.area()) {
            boxes_.assign(1, screen_box_);
        }
    }
    drawn_quads_.swap(quads_);
    drawn_look_ = look;
    whole_ = false;
    // A picture still decoding (or that found no room) is drawn by a later frame.
    last_drawn_ = incomplete_ ? 0 : print;
    if (boxes_.empty()) {
        return false; // what changed does not show (off the canvas)
    }

    const Color& bg = list.background;
    glViewport(0, 0, w, h);
    glClearColor(unit(bg.r), unit(bg.g), unit(bg.b), 1);
    glUseProgram(program_);
    glBindVertexArray(vertex_array_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    glUniform2f(screen_uniform_, list.screen.x, list.screen.y);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    auto scissor = [](const CanvasBox& b) { glScissor(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0); };

    for (const CanvasBox& box : boxes_) {
        // The box is drawn as the whole canvas would be: cleared, the scene's quads clipped to
        // the viewport, the camera's bars in the background colour over them, the overlay on top.
        scissor(box);
        glClear(GL_COLOR_BUFFER_BIT);
        filled_pixels_ += box.area();
        const CanvasBox clip = intersected(box, viewport_box_);
        bool bars_drawn = !list.has_camera;
        auto draw_bars = [&] {
            for (const ScreenRect& bar : list.bars) {
                const CanvasBox part = intersected(box, box_of(bar));
                if (!part.empty()) {
                    scissor(part);
                    glClear(GL_COLOR_BUFFER_BIT);
                    filled_pixels_ += part.area();
                }
            }
            bars_drawn = true;
        };
        for (const Run& run : runs_) {
            if (run.clipped) {
                if (clip.empty()) {
                    continue;
                }
                scissor(clip);
            } else {
                if (!bars_drawn) {
                    draw_bars();
                }
                scissor(box);
            }
            glBindTexture(GL_TEXTURE_2D, page_textures_[static_cast<std::size_t>(run.page)]);
            glDrawArrays(GL_TRIANGLES, run.first, run.count);
        }
        if (!bars_drawn) {
            draw_bars();
        }
        for (const DrawnQuad& q : drawn_quads_) {
            filled_pixels_ += intersected(q.box, box).area();
        }
    }
    glDisable(GL_SCISSOR_TEST);
    return true;
}

} // namespace gloop
