/*
 * Turns the scene into a sorted list of textured quads in screen pixels. build() first collects
 * the ad provider's overlay; build_scene() then works out the viewport, the bars and the
 * world-to-screen scale and offset, which to_screen() needs before the first object is visited.
 * walk() goes depth first through the active objects and hands drawable components to the add_
 * methods, which cull against the viewport and take slots with push(). Slots are reused from frame
 * to frame and may hold old values, so used_ tells how many count until the final resize and sort.
 */
#include "platform/media/render.hpp"

#include "platform/media/particle_effect.hpp"
#include "platform/media/sprite.hpp"
#include "platform/world/engine.hpp"

#include <algorithm>
#include <cmath>

namespace gloop {

namespace {

// Beyond this a text is rasterised at this size and scaled up: the texture stays affordable.
constexpr int kMaxFontPixels = 400;

// Comfortaa's average advance and line height, in ems, for texts nobody rasterises.
constexpr float kEstimatedAdvance = 0.6f;
constexpr float kEstimatedLineHeight = 1.12f;

// Copies of the words round them that draw a Text's outline: enough that the round of a thick
// outline shows no gaps between them.
constexpr int kOutlineCopies = 16;

// The comparisons are strict, so rectangles that only share an edge do not overlap: one spanning x
// 0 to 10 misses one that starts at 10.
bool overlaps(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Takes the minimum and maximum over all four corners, because a rotated or mirrored quad may have
// its stored bottom left corner anywhere.
ScreenRect bounds_of(const std::array<Vec2, 4>& corners) {
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Vec2& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

ScreenRect DrawItem::bounds() const {
    return bounds_of(corners);
}

// Counts characters, not bytes, of the longest line. "ab" and "cde" on two lines at 24 pixels give
// 3 * 0.6 * 24 = 43.2, so 44 wide, and 2 * 1.12 * 24 = 53.76, so 54 high.
Vec2 estimate_text_size(const DrawItem& text) {
    std::size_t longest = 0, current = 0, lines = 1;
    for (const char ch : text.source) {
        if (ch == '\n') {
            longest = std::max(longest, current);
            current = 0;
            ++lines;
        } else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) { // not a UTF-8 continuation
            ++current;
        }
    }
    // The last line has no newline after it, so it is compared here.
    longest = std::max(longest, current);
    const auto pixels = static_cast<float>(text.font_pixels);
    return {std::ceil(static_cast<float>(longest) * kEstimatedAdvance * pixels),
            std::ceil(static_cast<float>(lines) * kEstimatedLineHeight * pixels)};
}

DrawListBuilder::DrawListBuilder(TextMeasure measure) : measure_(std::move(measure)) {
    // Calling an empty std::function throws, and add_text() calls measure_ without a check.
    if (!measure_) {
        measure_ = estimate_text_size;
    }
}

const DrawList& DrawListBuilder::build(Engine& engine, Vec2 screen) {
    // Cleared and filled apart from the scene, so the overlay is there even when build_scene()
    // returns early for want of a camera.
    list_.overlay.clear();
    if (const auto* overlay = dynamic_cast<const ScreenOverlay*>(&engine.ad_provider())) {
        overlay->draw(screen, measure_, list_.overlay);
    }
    return build_scene(engine, screen);
}

const DrawList& DrawListBuilder::build_scene(Engine& engine, Vec2 screen) {
    list_.screen = screen;
    list_.bars.clear();
    list_.pixels_per_unit = 0;
    // Only the count is reset: the old items stay in the vector so that their strings and slots
    // can be reused.
    used_ = 0;
    sequence_ = 0;

    const Camera* camera = Camera::main(engine);
    list_.has_camera = camera != nullptr;
    if (!camera) {
        list_.viewport = {0, 0, screen.x, screen.y};
        list_.background = Camera{}.background;
        list_.items.clear();
        return list_;
    }
    const ScreenRect v = camera->viewport(screen);
    list_.viewport = v;
    list_.background = camera->background;
    // Everything of the screen outside the viewport: the sides, then below and above it.
    const ScreenRect around[] = {{0, 0, v.x, screen.y},
                                 {v.x + v.w, 0, screen.x - v.x - v.w, screen.y},
                                 {v.x, 0, v.w, v.y},
                                 {v.x, v.y + v.h, v.w, screen.y - v.y - v.h}};
    for (const ScreenRect& bar : around) {
        // At most half a pixel of width or height is taken for rounding, not a bar. A viewport
        // {100, 0, 800, 600} on a 1000 by 600 screen keeps the two 100 pixel sides and drops the
        // two strips of height 0.
        if (bar.w > 0.5f && bar.h > 0.5f) {
            list_.bars.push_back(bar);
        }
    }
    // Guards the divisions below. The bars and background set so far stay in the list, and
    // pixels_per_unit stays 0.
    if (camera->size <= 0 || v.w <= 0 || v.h <= 0) {
        list_.items.clear();
        return list_;
    }
    const float aspect = camera->aspect > 0 ? camera->aspect : 1.6f;
    const Vec3 eye = camera->object().position();
    // The camera's size is half the visible height in world units. With size 5, aspect 1.6 and a
    // 1280 by 800 viewport at the origin, both scales are 80; an eye at x = 2 gives the offset 640
    // - 160 = 480, so world x 2 lands on 2 * 80 + 480 = 640, the middle.
    scale_ = {v.w / (2 * camera->size * aspect), v.h / (2 * camera->size)};
    offset_ = {v.x + v.w * 0.5f - eye.x * scale_.x, v.y + v.h * 0.5f - eye.y * scale_.y};
    pixels_per_unit_ = scale_.y;
    list_.pixels_per_unit = pixels_per_unit_;

    for (GameObject* root : engine.roots()) {
        walk(engine, *root);
    }
    // Drops what a longer earlier frame left behind; without this the sort would mix stale items
    // into the picture.
    list_.items.resize(used_);
    // std::sort is not stable, but each push() gives a new sequence, so no two items compare equal
    // and the order is fixed.
    std::sort(list_.items.begin(), list_.items.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
    });
    return list_;
}

void DrawListBuilder::walk(Engine& engine, GameObject& object) {
    // Returning here skips the children too: an inactive object hides its whole subtree.
    if (object.is_destroyed() || !object.active_self()) {
        return;
    }
    static const TypeInfo& sprite_type = type_of<Sprite>();
    static const TypeInfo& text_type = type_of<Text>();
    static const TypeInfo& particle_type = type_of<ParticleEffect>();
    for (const auto& c : object.components()) {
        if (c->is_destroyed() || !c->enabled()) {
            continue;
        }
        // Types are compared by address, so a component is drawn only when its type is exactly one
        // of these three, which is what makes the static_casts valid.
        const TypeInfo* type = &c->type();
        if (type == &sprite_type) {
            add_sprite(engine, static_cast<const Sprite&>(*c));
        } else if (type == &text_type) {
            add_text(engine, static_cast<const Text&>(*c));
        } else if (type == &particle_type) {
            add_particles(engine, static_cast<const ParticleEffect&>(*c));
        }
    }
    for (GameObject* child : object.children()) {
        walk(engine, *child);
    }
}

// The reference holds only until the next push(), which may grow the vector and move the items.
// The caller must set every field its kind relies on, since a reused slot keeps the old ones.
DrawItem& DrawListBuilder::push(DrawKind kind, int order) {
    if (used_ == list_.items.size()) {
        list_.items.emplace_back();
    }
    DrawItem& item = list_.items[used_++];
    item.kind = kind;
    item.order = order;
    item.sequence = sequence_++;
    return item;
}

Vec2 DrawListBuilder::to_screen(Vec3 world) const {
    return {world.x * scale_.x + offset_.x, world.y * scale_.y + offset_.y};
}

const Vec2* DrawListBuilder::picture_pixels(Engine& engine, const std::string& picture,
                                            const GameObject& owner) {
    const auto& pixels = engine.catalog().picture_pixels;
    const auto it = pixels.find(picture);
    // A picture with a side of 0 counts as unknown, which also keeps add_particles() from dividing
    // by 0.
    if (it != pixels.end() && it->second.x > 0 && it->second.y > 0) {
        return &it->second;
    }
    // insert() reports true only the first time a name goes in, so a missing picture is not logged
    // again each frame.
    if (unknown_pictures_.insert(picture).second) {
        engine.log("picture \"" + picture + "\" of \"" + owner.name() +
                   (engine.catalog().pictures.contains(picture)
                        ? "\" is not a readable PNG (art/" + picture + ".png); it is not drawn"
                        : "\" is not among the built pictures; it is not drawn"));
    }
    return nullptr;
}

void DrawListBuilder::add_sprite(Engine& engine, const Sprite& sprite) {
    if (sprite.picture.is_null() || sprite.color.a <= 0) {
        return;
    }
    const Vec2* px = picture_pixels(engine, sprite.picture.name, sprite.object());
    if (!px) {
        return;
    }
    // The clip rectangle may run past the picture (a growing bar overshoots by a frame); only
    // the part inside the picture exists.
    const Rect& clip = sprite.clip;
    // A clip from 0 with width 1.05 ends at 1 here; one wholly outside the picture collapses to
    // nothing and is dropped below.
    const float u0 = clamp01(clip.x), u1 = clamp01(clip.x + clip.w);
    const float c0 = clamp01(clip.y), c1 = clamp01(clip.y + clip.h);
    if (u1 <= u0 || c1 <= c0) {
        return;
    }
    const float w = px->x / kPicturePixelsPerUnit, h = px->y / kPicturePixelsPerUnit;
    // The pivot is a fraction of the whole picture, not of the clip, so the visible part stays put
    // as the clip changes: for w = 4 and pivot 0.5 the full clip spans -2 to 2, its left half -2
    // to 0.
    const float x0 = (u0 - sprite.pivot.x) * w, x1 = (u1 - sprite.pivot.x) * w;
    const float y0 = (c0 - sprite.pivot.y) * h, y1 = (c1 - sprite.pivot.y) * h;
    const Affine m = sprite.object().world_matrix();
    const std::array<Vec2, 4> corners{
        to_screen(m.apply({x0, y0, 0})), to_screen(m.apply({x1, y0, 0})),
        to_screen(m.apply({x1, y1, 0})), to_screen(m.apply({x0, y1, 0}))};

    const ScreenRect b = bounds_of(corners);
    if (b.w <= 0 || b.h <= 0 || !overlaps(b, list_.viewport)) {
        return;
    }
    DrawItem& item = push(DrawKind::Picture, sprite.order);
    item.source = sprite.picture.name;
    item.corners = corners;
    // Texture rows run top down; the clip's y runs bottom up.
    item.uv = {Vec2{u0, 1 - c0}, Vec2{u1, 1 - c0}, Vec2{u1, 1 - c1}, Vec2{u0, 1 - c1}};
    item.color = sprite.color;
}

void DrawListBuilder::add_text(Engine& engine, const Text& text) {
    if (text.text.empty() || text.color.a <= 0 || text.font_size <= 0) {
        return;
    }
    const Affine m = text.object().world_matrix();
    const float up = std::hypot(m.cy.x, m.cy.y); // the object's vertical scale on screen
    const Catalogue* language = text.message.empty() ? nullptr : &messages(engine).current();
    const float font_size = text.font_size * (language ? language->font_scale : 1.0f);
    const float exact = font_size * up * pixels_per_unit_;
    // Written as a negation so that NaN is turned away too, before it reaches lround().
    if (!(exact >= 1)) {
        return;
    }
    // The slot is taken before the culling because measure_ needs a filled item; a text that
    // proves invisible gives it back.
    DrawItem& item = push(DrawKind::Text, text.order);
    item.source = text.text;
    item.font_pixels = std::min(kMaxFontPixels, static_cast<int>(std::lround(exact)));
    item.bold = text.bold;
    item.align = text.alignment;
    item.color = text.color;
    item.font = kGameFont;
    item.script.clear();
    item.right_to_left = false;
    // Kept from before the alignment may be switched: a left-aligned block in a right-to-left
    // language still starts at the object's origin, while its lines meet at the right.
    const TextAlign anchor = text.alignment;
    if (language) {
        item.font = language->font;
        item.script = language->script;
        item.right_to_left = language->right_to_left;
        // Right to left, the lines of a block line up at their start, the right; where the
        // block sits stays as laid out, so the panels keep their places in every language.
        if (item.right_to_left && item.align == TextAlign::Left) {
            item.align = TextAlign::Right;
        }
    }
    const Vec2 measured = measure_(item);
    // Local units per rasterised pixel: the em comes out at font_size whatever the rounding.
    const float k = font_size / static_cast<float>(item.font_pixels);
    // For font_size 2 rasterised at 40 pixels k is 0.05, so a text measured 80 pixels wide is 4
    // units wide. Where the pixel size is capped, k grows to make up for it.
    const float w = measured.x * k, h = measured.y * k;
    const float x0 = anchor == TextAlign::Left ? 0 : anchor == TextAlign::Right ? -w : -w * 0.5f;
    const float x1 = x0 + w, y0 = -h * 0.5f, y1 = h * 0.5f;
    item.corners = {to_screen(m.apply({x0, y0, 0})), to_screen(m.apply({x1, y0, 0})),
                    to_screen(m.apply({x1, y1, 0})), to_screen(m.apply({x0, y1, 0}))};
    item.uv = {Vec2{0, 1}, Vec2{1, 1}, Vec2{1, 0}, Vec2{0, 0}};
    if (w <= 0 || h <= 0 || !overlaps(bounds_of(item.corners), list_.viewport)) {
        --used_; // unreadable font, or off screen
        return;
    }
    if (text.outline.a <= 0 || text.outline_width <= 0) {
        return;
    }
    // The outline: the words in its colour at kOutlineCopies places round them, beneath them
    // (before them in the list), the same raster each time.
    const DrawItem words = item;
    // Gives the slot back so that the outline comes first. The words were copied because item
    // refers to this very slot, which the next push() overwrites.
    --used_;
    // Subtracting the origin leaves only the shift of each copy. The width is in local units, so
    // the outline scales and turns with the object.
    const Vec2 origin = to_screen(m.apply({0, 0, 0}));
    for (int k = 0; k < kOutlineCopies; ++k) {
        const float a = 360.0f * kDegToRad * static_cast<float>(k) / kOutlineCopies;
        const Vec2 at = to_screen(
            m.apply({text.outline_width * std::cos(a), text.outline_width * std::sin(a), 0}));
        DrawItem& copy = push(DrawKind::Text, text.order);
        // The assignment copies the words' sequence as well, so the new one is saved and put back;
        // otherwise the copies would tie and the words could sort beneath their outline.
        const std::uint32_t sequence = copy.sequence;
        copy = words;
        copy.sequence = sequence;
        // Multiplying the alphas lets the outline fade with its text: 0.8 at a text alpha of 0.5
        // gives 0.4.
        copy.color = {text.outline.r, text.outline.g, text.outline.b,
                      text.outline.a * text.color.a};
        for (Vec2& c : copy.corners) {
            c = {c.x + at.x - origin.x, c.y + at.y - origin.y};
        }
    }
    DrawItem& last = push(DrawKind::Text, text.order);
    const std::uint32_t sequence = last.sequence;
    last = words;
    last.sequence = sequence;
}

// Particles already have world positions, so the object's matrix is left out here.
void DrawListBuilder::add_particles(Engine& engine, const ParticleEffect& effect) {
    const auto& particles = effect.particles();
    if (particles.empty() || effect.picture.is_null()) {
        return;
    }
    const Vec2* px = picture_pixels(engine, effect.picture.name, effect.object());
    if (!px) {
        return;
    }
    const float larger = std::max(px->x, px->y);
    // Half sides as shares of the larger side: a 200 by 100 picture gives 0.5 and 0.25, so a
    // particle of size 2 reaches 1 unit sideways and 0.5 up.
    const float fx = px->x / larger * 0.5f, fy = px->y / larger * 0.5f;
    for (const Particle& p : particles) {
        if (p.color.a <= 0 || p.size <= 0) {
            continue;
        }
        const float c = std::cos(p.rotation * kDegToRad), s = std::sin(p.rotation * kDegToRad);
        // The width narrows the picture along its own x axis, before the rotation is applied.
        const float hw = p.size * fx * p.width, hh = p.size * fy;
        const auto corner = [&](float x, float y) {
            return to_screen({p.position.x + c * x - s * y, p.position.y + s * x + c * y, 0});
        };
        const std::array<Vec2, 4> corners{corner(-hw, -hh), corner(hw, -hh), corner(hw, hh),
                                          corner(-hw, hh)};
        if (!overlaps(bounds_of(corners), list_.viewport)) {
            continue;
        }
        DrawItem& item = push(DrawKind::Picture, effect.order);
        item.source = effect.picture.name;
        item.corners = corners;
        item.uv = {Vec2{0, 1}, Vec2{1, 1}, Vec2{1, 0}, Vec2{0, 0}};
        item.color = p.color;
    }
}

// Returned by value, since the builder and the list it owns end with this call.
DrawList build_draw_list(Engine& engine, Vec2 screen) {
    DrawListBuilder builder;
    return builder.build(engine, screen);
}

} // namespace gloop
