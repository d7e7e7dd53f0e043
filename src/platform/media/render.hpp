// The frame's draw list: what the main camera sees, as textured quads in screen pixels, back to
// front. It is built from the scene alone, without any backend, so tests and tools can inspect
// exactly what a backend would draw; the SDL backend draws it as it stands.
//
// What is drawn: Sprite and Text components that are enabled on active objects, and the live
// particles of enabled ParticleEffects on active objects; a colour alpha of 0 hides. Items are
// drawn by sorting order (higher on top); equal orders keep the depth-first hierarchy order of
// their objects (and the component order within an object). The camera's picture is fitted into
// the screen with bars (letterbox or pillarbox) in the camera's background colour, which is also
// the colour the screen is cleared to; nothing of the scene is drawn outside the viewport. The ad
// networks' banners and full-screen ads come on top, as the list's overlay, when the engine's ad
// provider is a ScreenOverlay.
#pragma once

#include "platform/core/math.hpp"
#include "platform/media/camera.hpp"
#include "platform/media/text.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace gloop {

class Engine;
class GameObject;
class ParticleEffect;
class Sprite;

enum class DrawKind { Picture, Text };

struct DrawItem {
    DrawKind kind = DrawKind::Picture;
    // Picture: the asset name ("shared/next"); Text: the text itself.
    std::string source;
    int font_pixels = 0;                 // Text: the font size it is rasterised at, pixels
    bool bold = true;                    // Text
    TextAlign align = TextAlign::Center; // Text: how the lines of a multi-line text line up
    // Text: the font family (kGameFont, or the language's for a message), the script it is
    // shaped as (ISO 15924, "" = as the font guesses) and whether it runs right to left.
    std::string font{kGameFont};
    std::string script;
    bool right_to_left = false;
    // The corners of the quad in screen pixels (origin bottom left, y up), in the order bottom
    // left, bottom right, top right, top left of the picture as it is stored.
    std::array<Vec2, 4> corners{};
    // The texture coordinates of those corners, 0..1, origin at the top left of the image.
    std::array<Vec2, 4> uv{};
    Color color{1, 1, 1, 1};    // tint, multiplied with the texture
    int order = 0;              // sorting order
    std::uint32_t sequence = 0; // position in the hierarchy walk, breaks order ties

    // The axis-aligned bounds of the corners, screen pixels.
    ScreenRect bounds() const;
};

struct DrawList {
    Vec2 screen;                  // screen size, pixels
    bool has_camera = false;      // false: no main camera, nothing but the clear is drawn
    ScreenRect viewport;          // where the camera's picture lands, screen pixels
    float pixels_per_unit = 0;    // screen pixels per world unit (0 without a camera)
    Color background{0, 0, 0, 1}; // the clear colour and the colour of the bars
    std::vector<ScreenRect> bars; // letterbox or pillarbox bars: none or two
    std::vector<DrawItem> items;  // back to front
    // Drawn last, over the whole screen, not clipped to the viewport: banners in the bands the
    // viewport leaves free, a full-screen ad. Screen pixels, back to front.
    std::vector<DrawItem> overlay;
};

// The size in pixels of a text item (source, font_pixels, bold and align are set) as rasterised.
using TextMeasure = std::function<Vec2(const DrawItem& text)>;

// What an ad provider draws over the whole frame (banners, a full-screen card). The draw list asks
// the engine's AdProvider for it, so the engine's room needs no drawing types.
class ScreenOverlay {
public:
    virtual ~ScreenOverlay() = default;
    // Appends the items, in screen pixels, back to front, for a screen of `screen` pixels.
    virtual void draw(Vec2 screen, const TextMeasure& measure,
                      std::vector<DrawItem>& out) const = 0;
};

// A measure that needs no font: Comfortaa's average advance and line height. For backends that
// never draw text and for tests of the layout.
Vec2 estimate_text_size(const DrawItem& text);

// Builds draw lists frame after frame, reusing its storage. One per backend.
class DrawListBuilder {
public:
    // `measure`: how big texts come out when rasterised; empty = estimate_text_size.
    explicit DrawListBuilder(TextMeasure measure = {});

    // This frame's list for a screen of `screen` pixels. Valid until the next build.
    const DrawList& build(Engine& engine, Vec2 screen);

private:
    const DrawList& build_scene(Engine& engine, Vec2 screen);
    void walk(Engine& engine, GameObject& object);
    DrawItem& push(DrawKind kind, int order);
    void add_sprite(Engine& engine, const Sprite& sprite);
    void add_text(Engine& engine, const Text& text);
    void add_particles(Engine& engine, const ParticleEffect& effect);
    // The picture's size in pixels, or null (logged once per picture) when it is unknown.
    const Vec2* picture_pixels(Engine& engine, const std::string& picture, const GameObject& owner);
    Vec2 to_screen(Vec3 world) const;

    TextMeasure measure_;
    DrawList list_;
    std::size_t used_ = 0; // items of list_.items in use this frame
    std::uint32_t sequence_ = 0;
    // World to screen this frame: screen = world * scale_ + offset_ (x and y).
    Vec2 scale_;
    Vec2 offset_;
    float pixels_per_unit_ = 0;                           // screen pixels per world unit this frame
    std::set<std::string, std::less<>> unknown_pictures_; // already logged
};

// Builds one list with estimated text sizes (tests, tools).
DrawList build_draw_list(Engine& engine, Vec2 screen);

} // namespace gloop
