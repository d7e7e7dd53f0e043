#include "platform/backend/sdl/sdl_painter.hpp"

#include "platform/world/scene_file.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>

namespace gloop {

namespace {

// A text or scaled copy not drawn for this many frames is dropped: counters make new strings
// and tweens new sizes every frame, and the caches must not keep them all.
constexpr std::uint64_t kKeepFrames = 120;

// Time each frame may spend making the compositor's scaled copies: a new scene's copies are
// made over its first few frames instead of stalling the first one.
constexpr double kScalingSecondsPerFrame = 0.004;

// The overlay: its text size in pixels, and how many frames its text is kept before it is
// rasterised again with fresh figures.
constexpr int kOverlayFontPixels = 16;
constexpr std::uint64_t kOverlayRefreshFrames = 15;

// Clamps before the cast, as a value outside 0..1 would wrap around in eight bits. 0.5 gives
// 127.5, which rounds to 128.
Uint8 channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// Screen pixels (origin bottom left) to SDL's render coordinates (origin top left).
SDL_Rect to_sdl(const ScreenRect& r, float screen_h) {
    // The edges are rounded, not the width, so rectangles that touch still touch afterwards. With
    // x 0.4 and w 10.2 the edges become 0 and 11, and a neighbour starting at 10.6 starts at 11
    // too; a rounded width of 10 would leave a gap.
    const int x0 = static_cast<int>(std::lround(r.x));
    const int x1 = static_cast<int>(std::lround(r.x + r.w));
    // The upper edge, y + h, becomes the smaller SDL coordinate: on a screen 100 high, y 10 and h
    // 20 give top 70 and bottom 90.
    const int top = static_cast<int>(std::lround(screen_h - (r.y + r.h)));
    const int bottom = static_cast<int>(std::lround(screen_h - r.y));
    return {x0, top, x1 - x0, bottom - top};
}

// Screen pixels per picture pixel at full size; pictures are never read above their full size.
double picture_scale(float pixels_per_unit) {
    return std::min(1.0, pixels_per_unit / static_cast<double>(kPicturePixelsPerUnit));
}

} // namespace

SdlPainter::SdlPainter(SDL_Renderer* renderer, std::filesystem::path assets, Log log)
    : renderer_(renderer), assets_(std::move(assets)), log_(std::move(log)),
      loader_([art = assets_ / "art"](const std::string& name) {
          return (art / (name + ".pic")).string();
      }),
      fonts_(assets_, log_) {
    SDL_RendererInfo info{};
    software_ =
        SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SdlPainter::~SdlPainter() {
    for (auto* cache : {&pictures_, &texts_}) {
        for (auto& [key, t] : *cache) {
            if (t.texture) {
                SDL_DestroyTexture(t.texture);
            }
        }
    }
    if (frame_texture_) {
        SDL_DestroyTexture(frame_texture_);
    }
    if (overlay_) {
        SDL_DestroyTexture(overlay_);
    }
}

// Owns `surface` from here on and frees it on each path. A null surface is accepted and leaves `t`
// unusable, so callers can pass a loader's result directly and test usable() afterwards.
void SdlPainter::adopt(Texture& t, SDL_Surface* surface) {
    // The compositor's branch reads the pixels as 32-bit ARGB words, so other layouts are
    // converted first. A failed conversion gives null, which the next check catches.
    if (surface && surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        surface = converted;
    }
    if (!surface) {
        return;
    }
    t.width = surface->w;
    t.height = surface->h;
    if (!software_) {
        t.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        if (t.texture) {
            SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        }
    } else if (t.width > 0 && t.height > 0 && SDL_LockSurface(surface) == 0) {
        // The pitch is in bytes and may include padding, so a quarter of it is the row length in
        // pixels. Ids start at 1, which leaves 0 to mean "no pixels" in release().
        t.image = premultiply(static_cast<const std::uint32_t*>(surface->pixels), t.width, t.height,
                              surface->pitch / 4, ++next_image_id_);
        SDL_UnlockSurface(surface);
    }
    SDL_FreeSurface(surface);
}

std::string SdlPainter::ready_path(const std::string& name) const {
    return (assets_ / "art" / (name + ".pic")).string();
}

void SdlPainter::adopt(Texture& t, ReadyPicture&& ready) {
    PremultipliedImage& image = ready.image;
    t.width = image.width;
    t.height = image.height;
    t.premultiplied = true;
    t.scale_from = ready.scale_from;
    t.scale_to = ready.scale_to;
    if (software_) {
        image.id = ++next_image_id_;
        t.image = std::move(image);
        return;
    }
    t.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                  t.width, t.height);
    if (!t.texture) {
        return;
    }
    SDL_UpdateTexture(t.texture, nullptr, image.pixels.data(), t.width * 4);
    // Premultiplied "over": the colour is already scaled by its alpha.
    const SDL_BlendMode premultiplied = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    if (SDL_SetTextureBlendMode(t.texture, premultiplied) != 0) {
        SDL_DestroyTexture(t.texture);
        t.texture = nullptr;
    }
}

// The scale is noted before anything is read, so a picture that fails also counts as read for this
// scale and is not tried again each frame.
void SdlPainter::load_picture(const std::string& name, Texture& t) {
    t.scale = picture_scale_;
    const std::string ready = ready_path(name);
    std::error_code ec;
    // With the error code this does not throw; a path that cannot be checked counts as absent and
    // the PNG is tried. A ready file that exists but cannot be read is reported, with no second
    // try from the PNG.
    if (std::filesystem::exists(ready, ec)) {
        auto result = loader_.take(name, picture_scale_);
        if (auto* picture = std::get_if<ReadyPicture>(&result)) {
            adopt(t, std::move(*picture));
            if (!t.usable()) {
                log_("picture \"" + name + "\" cannot be made a texture: " + SDL_GetError() +
                     "; it is not drawn");
            }
        } else {
            log_("picture \"" + name + "\" cannot be read from " + ready + ": " +
                 std::get<std::string>(result) + "; it is not drawn");
        }
        return;
    }
    // A build without the ready form (an older one, the tests' own folders): the PNG, decoded.
    const std::string path = (assets_ / "art" / (name + ".png")).string();
    adopt(t, IMG_Load(path.c_str()));
    if (!t.usable()) {
        log_("picture \"" + name + "\" cannot be loaded from " + path + ": " + SDL_GetError() +
             "; it is not drawn");
    }
}

// The compositor is told first, while the id is still known: clearing the image below loses it.
// Texture has no destructor that frees its SDL texture, so this has to come before an entry is
// erased.
void SdlPainter::release(Texture& t) {
    if (t.image.id != 0) {
        compositor_.forget(t.image.id);
    }
    if (t.texture) {
        SDL_DestroyTexture(t.texture);
        t.texture = nullptr;
    }
    t.image = {};
}

SdlPainter::Texture* SdlPainter::picture(const std::string& name) {
    auto it = pictures_.find(name);
    if (it != pictures_.end() && it->second.scale != picture_scale_ &&
        !(picture_scale_ > it->second.scale_from && picture_scale_ <= it->second.scale_to)) {
        release(it->second); // the window changed size: read the level it needs now
        pictures_.erase(it);
        it = pictures_.end();
    }
    if (it == pictures_.end()) {
        Texture t;
        load_picture(name, t);
        loaded_this_frame_ = true;
        if (!announced_.contains(name)) {
            unannounced_.insert(name);
        }
        it = pictures_.emplace(name, std::move(t)).first;
    }
    return it->second.usable() ? &it->second : nullptr;
}

// `keep` replaces the announced names instead of adding to them, so names from earlier prefetch()
// calls are forgotten unless it repeats them.
void SdlPainter::keep_only(const Names& keep) {
    announced_ = keep;
    std::erase_if(unannounced_, [&](const std::string& name) { return keep.contains(name); });
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (keep.contains(it->first)) {
            ++it;
        } else {
            release(it->second);
            it = pictures_.erase(it);
        }
    }
    loader_.keep_only(keep);
}

void SdlPainter::prefetch(const Names& names, bool urgent) {
    std::error_code ec;
    for (const std::string& name : names) {
        announced_.insert(name);
        // A picture with only a PNG is not queued and is decoded when first drawn. Its name still
        // counts as announced, so drawing it does not report it.
        if (!pictures_.contains(name) && std::filesystem::exists(ready_path(name), ec)) {
            loader_.request(name, picture_scale_, urgent);
        }
    }
}

SdlPainter::Texture* SdlPainter::text(const DrawItem& item) {
    key_.clear();
    key_ += std::to_string(item.font_pixels);
    key_ += item.bold ? 'b' : 'r';
    key_ += static_cast<char>('0' + static_cast<int>(item.align));
    key_ += item.right_to_left ? '<' : '>';
    key_ += item.font;
    key_ += '|';
    key_ += item.source;
    auto it = texts_.find(key_);
    if (it == texts_.end()) {
        Texture t;
        // Rasterised white and tinted when drawn, so a colour change costs nothing.
        if (SDL_Surface* surface = fonts_.render(item)) {
            adopt(t, surface);
        }
        it = texts_.emplace(key_, std::move(t)).first;
    }
    it->second.last_used = frame_;
    return it->second.usable() ? &it->second : nullptr;
}

// Goes through the text cache, so measuring a text and then drawing it rasterises it once.
// Measuring also counts as use and keeps the text from being dropped.
Vec2 SdlPainter::measure_text(const DrawItem& item) {
    const Texture* t = text(item);
    return t ? Vec2{static_cast<float>(t->width), static_cast<float>(t->height)} : Vec2{};
}

void SdlPainter::draw_quad(const DrawItem& item, const Texture& t, float screen_h) {
    // A premultiplied texture's colour is tinted by the alpha too.
    const float k = t.premultiplied ? std::clamp(item.color.a, 0.0f, 1.0f) : 1.0f;
    // For a premultiplied texture, white at alpha 0.5 sets both the colour and alpha factors to
    // 128, so the picture fades evenly. With the colour left at 255 it would add too much light.
    SDL_SetTextureColorMod(t.texture, channel(item.color.r * k), channel(item.color.g * k),
                           channel(item.color.b * k));
    SDL_SetTextureAlphaMod(t.texture, channel(item.color.a));
    const Vec2 o = item.corners[0];
    const Vec2 e1 = item.corners[1] - o; // along the picture's rows
    const Vec2 e2 = item.corners[3] - o; // up the picture's columns
    // How far corner 2 lies from where a parallelogram would have it; zero when opposite sides
    // match.
    const Vec2 far = item.corners[2] - o - e1 - e2;
    const float w = std::hypot(e1.x, e1.y), h = std::hypot(e2.x, e2.y);
    // The dot product equals w * h * cos(angle), so the test below allows about 0.06 degrees off a
    // right angle whatever the size. For a 100 by 50 quad the limit is 5.
    const float skew = std::fabs(e1.x * e2.x + e1.y * e2.y);
    if (w <= 0 || h <= 0 || skew > 1e-3f * w * h || std::fabs(far.x) + std::fabs(far.y) > 0.01f) {
        draw_geometry(item, t, screen_h); // a skewed quad: only triangles can draw it
        return;
    }
    // A rectangle, maybe turned and mirrored: the renderer's own copy draws it exactly (the
    // software renderer's triangles distort big pictures).
    const float tw = static_cast<float>(t.width), th = static_cast<float>(t.height);
    const float u0 = std::min(item.uv[0].x, item.uv[1].x),
                u1 = std::max(item.uv[0].x, item.uv[1].x);
    const float v0 = std::min(item.uv[0].y, item.uv[3].y),
                v1 = std::max(item.uv[0].y, item.uv[3].y);
    // The source rectangle is in whole texels: u from 0.25 to 0.5 of a texture 64 wide reads
    // columns 16 to 32. A part that rounds to nothing is not drawn.
    const int sx0 = static_cast<int>(std::lround(u0 * tw)),
              sx1 = static_cast<int>(std::lround(u1 * tw));
    const int sy0 = static_cast<int>(std::lround(v0 * th)),
              sy1 = static_cast<int>(std::lround(v1 * th));
    if (sx1 <= sx0 || sy1 <= sy0) {
        return;
    }
    const SDL_Rect src{sx0, sy0, sx1 - sx0, sy1 - sy0};
    const Vec2 centre = o + (e1 + e2) * 0.5f;
    // The unturned rectangle around the quad's centre, which is the point SDL turns it about. On a
    // screen 100 high, a centre at y 30 and h 20 give a top of 60.
    const SDL_FRect dst{centre.x - w * 0.5f, screen_h - centre.y - h * 0.5f, w, h};
    // A negative cross product means the picture's up side lies clockwise of its row direction.
    // Mirrored left to right, e1 is (-w, 0) and e2 is (0, h): the angle is -180 and the vertical
    // flip turns that half turn into a horizontal mirror.
    const bool mirrored = e1.x * e2.y - e1.y * e2.x < 0;
    // Screen y runs down in SDL, so a turn that is anticlockwise on screen is a negative angle.
    const double angle = -std::atan2(e1.y, e1.x) * kRadToDeg;
    if (!mirrored && std::fabs(angle) < 1e-3) {
        SDL_RenderCopyF(renderer_, t.texture, &src, &dst);
    } else {
        SDL_RenderCopyExF(renderer_, t.texture, &src, &dst, angle, nullptr,
                          mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    }
}

void SdlPainter::draw_geometry(const DrawItem& item, const Texture& t, float screen_h) {
    const float k = t.premultiplied ? std::clamp(item.color.a, 0.0f, 1.0f) : 1.0f;
    const SDL_Color c{channel(item.color.r * k), channel(item.color.g * k),
                      channel(item.color.b * k), channel(item.color.a)};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = {{item.corners[i].x, screen_h - item.corners[i].y}, c, {item.uv[i].x, item.uv[i].y}};
    }
    // draw_quad() has just set these factors on the texture. The vertices carry the tint here, so
    // leaving them would apply it twice.
    SDL_SetTextureColorMod(t.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(t.texture, 255);
    // Two triangles that share the diagonal from corner 0 to corner 2.
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, t.texture, v, 4, kIndices, 6);
}

void SdlPainter::compose(const DrawList& list) {
    const int w = static_cast<int>(std::lround(list.screen.x));
    const int h = static_cast<int>(std::lround(list.screen.y));
    compositor_.begin(w, h, list.background);
    if (list.has_camera) {
        compositor_.set_clip(list.viewport);
        for (const DrawItem& item : list.items) {
            if (const Texture* t =
                    item.kind == DrawKind::Picture ? picture(item.source) : text(item)) {
                compositor_.draw(t->image, item);
            }
        }
        for (const ScreenRect& bar : list.bars) {
            compositor_.fill(bar, list.background);
        }
    }
    compositor_.set_clip({0, 0, list.screen.x, list.screen.y});
    for (const DrawItem& item : list.overlay) {
        if (const Texture* t = item.kind == DrawKind::Picture ? picture(item.source) : text(item)) {
            compositor_.draw(t->image, item);
        }
    }
    compositor_.finish();
    if (w <= 0 || h <= 0) {
        return;
    }
    // Only what the compositor drew again goes to the window: the renderer's target keeps the
    // rest of the frame before, unless something else drew over it since.
    compositor_.changed_rects(changed_);
    if (show_all_) {
        changed_.assign(1, PixelRect{0, 0, w, h});
        show_all_ = false;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    shown_.clear();
    if (copy_to_window(w, h)) {
        return;
    }
    if (frame_w_ != w || frame_h_ != h) {
        if (frame_texture_) {
            SDL_DestroyTexture(frame_texture_);
        }
        // In the window's own layout the upload is a plain copy; the frame's alpha is 255
        // throughout, so a window without alpha shows the same.
        Uint32 format = SDL_PIXELFORMAT_ARGB8888;
        if (SDL_Window* window = SDL_RenderGetWindow(renderer_);
            window && SDL_GetWindowPixelFormat(window) == SDL_PIXELFORMAT_RGB888) {
            format = SDL_PIXELFORMAT_RGB888;
        }
        frame_texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, w, h);
        frame_w_ = w;
        frame_h_ = h;
        if (!frame_texture_) {
            log_(std::string("the composed frame cannot be shown: ") + SDL_GetError());
            return;
        }
        SDL_SetTextureBlendMode(frame_texture_, SDL_BLENDMODE_NONE);
    }
    if (!frame_texture_) {
        return;
    }
    for (const PixelRect& r : changed_) {
        const SDL_Rect rect{r.x, r.y, r.w, r.h};
        const std::uint32_t* first =
            compositor_.pixels() + static_cast<std::ptrdiff_t>(r.y) * w + r.x;
        SDL_UpdateTexture(frame_texture_, &rect, first, w * 4);
        SDL_RenderCopy(renderer_, frame_texture_, &rect, &rect);
        shown_.push_back(rect);
    }
}

bool SdlPainter::copy_to_window(int w, int h) {
    // SDL's software renderer draws into the window's surface: rows copied straight into it
    // are one copy, where a streaming texture is two (the upload, then the renderer's blit).
    // Only a surface of the frame's size and layout (32-bit, blue in the low byte) will do.
    SDL_Window* window = SDL_RenderGetWindow(renderer_);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface || surface->w != w || surface->h != h || !surface->format ||
        (surface->format->format != SDL_PIXELFORMAT_RGB888 &&
         surface->format->format != SDL_PIXELFORMAT_ARGB8888)) {
        return false;
    }
    SDL_RenderFlush(renderer_); // nothing the renderer still holds lands over the rows later
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return false;
    }
    auto* pixels = static_cast<unsigned char*>(surface->pixels);
    for (const PixelRect& r : changed_) {
        for (int y = r.y; y < r.y + r.h; ++y) {
            std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * surface->pitch +
                            static_cast<std::ptrdiff_t>(r.x) * 4,
                        compositor_.pixels() + static_cast<std::ptrdiff_t>(y) * w + r.x,
                        static_cast<std::size_t>(r.w) * 4);
        }
        shown_.push_back({r.x, r.y, r.w, r.h});
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    return true;
}

void SdlPainter::draw(const DrawList& list) {
    if (list.pixels_per_unit > 0) {
        picture_scale_ = picture_scale(list.pixels_per_unit);
    }
    shown_.clear();
    if (software_) {
        compose(list);
        return;
    }
    const float h = list.screen.y;
    const Color& bg = list.background;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, channel(bg.r), channel(bg.g), channel(bg.b), 255);
    SDL_RenderClear(renderer_);
    if (list.has_camera) {
        draw_scene(list);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    for (const DrawItem& item : list.overlay) {
        if (const Texture* t = item.kind == DrawKind::Picture ? picture(item.source) : text(item)) {
            draw_quad(item, *t, h);
        }
    }
}

void SdlPainter::draw_scene(const DrawList& list) {
    const float h = list.screen.y;
    const Color& bg = list.background;
    const SDL_Rect viewport = to_sdl(list.viewport, h);
    SDL_RenderSetClipRect(renderer_, &viewport);
    for (const DrawItem& item : list.items) {
        if (const Texture* t = item.kind == DrawKind::Picture ? picture(item.source) : text(item)) {
            draw_quad(item, *t, h);
        }
    }
    // The clip is lifted so that the bars can reach outside the viewport; they come after the
    // items and cover whatever lies beneath them.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, channel(bg.r), channel(bg.g), channel(bg.b), 255);
    for (const ScreenRect& bar : list.bars) {
        const SDL_Rect r = to_sdl(bar, h);
        SDL_RenderFillRect(renderer_, &r);
    }
}

void SdlPainter::draw_overlay(const std::vector<std::string>& lines) {
    if (!overlay_ || frame_ - overlay_frame_ >= kOverlayRefreshFrames) {
        TTF_Font* f = fonts_.font(std::string(kGameFont), false);
        if (!f) {
            return;
        }
        std::string text;
        for (const std::string& line : lines) {
            text += (text.empty() ? "" : "\n") + line;
        }
        TTF_SetFontSize(f, kOverlayFontPixels);
        TTF_SetFontWrappedAlign(f, TTF_WRAPPED_ALIGN_LEFT);
        TTF_SetFontDirection(f, TTF_DIRECTION_LTR);
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), {255, 255, 255, 255}, 0);
        if (!surface) {
            return;
        }
        if (overlay_) {
            SDL_DestroyTexture(overlay_);
        }
        overlay_ = SDL_CreateTextureFromSurface(renderer_, surface);
        overlay_w_ = surface->w;
        overlay_h_ = surface->h;
        overlay_frame_ = frame_;
        SDL_FreeSurface(surface);
        if (!overlay_) {
            return;
        }
        SDL_SetTextureBlendMode(overlay_, SDL_BLENDMODE_BLEND);
    }
    constexpr int kMargin = 8;
    show_all_ = true; // the next frame covers the box again
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 170);
    const SDL_Rect box{0, 0, overlay_w_ + 2 * kMargin, overlay_h_ + 2 * kMargin};
    SDL_RenderFillRect(renderer_, &box);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    const SDL_Rect at{kMargin, kMargin, overlay_w_, overlay_h_};
    SDL_RenderCopy(renderer_, overlay_, nullptr, &at);
}

// Call once per frame, after drawing. The counter moves first, so a text drawn in the frame just
// ended has age 1 below.
void SdlPainter::end_frame() {
    ++frame_;
    // A frame that read pictures has had its share of work: copies wait for the next one.
    compositor_.make_scaled(loaded_this_frame_ ? 0.0 : kScalingSecondsPerFrame);
    loaded_this_frame_ = false;
    compositor_.end_frame();
    for (auto it = texts_.begin(); it != texts_.end();) {
        // A text last used in frame 10 is dropped when the counter reaches 131. Pictures do not
        // age here; keep_only() decides about them.
        if (frame_ - it->second.last_used > kKeepFrames) {
            release(it->second);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace gloop
