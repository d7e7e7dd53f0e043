// Composes a frame's draw list on the CPU for SDL's software renderer, whose own per-pixel
// blending is several times too slow for a busy scene. Pictures are kept premultiplied, so that
// blending is one multiply-add per channel and fully transparent or opaque texels cost almost
// nothing. Needs no SDL: the painter hands it pixels and uploads the finished frame.
#pragma once

#include "platform/media/render.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace gloop {

// Pixels as 0xAARRGGBB words with the colour already multiplied by alpha, top row first.
struct PremultipliedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    // Tells the compositor's cache of scaled copies which picture this is; unique per image made
    // by one owner, 0 = never cached.
    std::uint64_t id = 0;
    // Per row, the first texel that is not fully transparent and one past the last (two numbers
    // a row): the margins around a sprite's shape are skipped without being looked at. Empty:
    // every row is used whole.
    std::vector<int> spans;
    // Every texel is opaque, as measure_spans() found; false: some are not, or it is not known.
    bool opaque = false;

    bool empty() const { return pixels.empty(); }
};

// Fills in the image's spans and whether it is opaque.
void measure_spans(PremultipliedImage& image);

// Premultiplies straight-alpha 0xAARRGGBB pixels. `pitch`: pixels from one row to the next.
PremultipliedImage premultiply(const std::uint32_t* straight, int width, int height, int pitch,
                               std::uint64_t id);

// A pixel rectangle, origin top left, y down.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// What a turned, mirrored or skewed quad's rows need, worked out once a frame for every tile the
// quad touches: the texels it samples, where each frame row enters and leaves it (and the box of
// its visible texels), and its texel position as planes over the frame.
struct MappedQuad {
    // Where a row's pixels start and end, as lines in y: a row starts at the ceiling of the
    // greatest `first0 + first_y * y` and ends at the ceiling of the least `end0 + end_y * y`.
    // The quad's own two sides come first, then the box of visible texels (across, down and
    // along both diagonals); sides that do not narrow rows start at minus "no bound" and end at
    // plus, so every row takes the same six steps.
    static constexpr int kQuadSides = 2, kSides = 6;
    double first0[kSides] = {}, first_y[kSides] = {}, end0[kSides] = {}, end_y[kSides] = {};
    // Where a side's plane does not change along rows: the range [lo, hi) a row's value
    // `value0 + value_y * y` must be in for the row to be drawn.
    struct Level {
        double value0 = 0, value_y = 0, lo = 0, hi = 0;
    };
    Level levels[kSides];
    int level_count = 0;
    std::uint64_t pass = 0; // the pass it was worked out in (passes count from 1)
    bool drawable = false;  // false: it shows nothing
    bool fused = false;     // its rows go through the eight-pixel loop
    const std::uint32_t* texels = nullptr;
    int pitch = 0;
    int tx0 = 0, tx1 = 0, ty0 = 0, ty1 = 0;        // the part sampled
    double minx = 0, maxx = 0, miny = 0, maxy = 0; // frame bounds
    double uc = 0, u_y = 0, vc = 0, v_y = 0, du = 0, dv = 0;
    std::int32_t step_u = 0, step_v = 0; // 16.16 texels a pixel along a row
};

// The `src` part of `image` resampled to w x h pixels (linear filter, widened when shrinking so
// no texel is skipped).
PremultipliedImage resample(const PremultipliedImage& image, const PixelRect& src, int w, int h);

// The same resample made a band of rows at a time, so that a big copy can be spread over several
// frames and none of them waits for all of it. `image` must live until the last row is made.
class Resampling {
public:
    Resampling(const PremultipliedImage& image, const PixelRect& src, int w, int h);
    // Makes up to `rows` more rows; true once every row is made.
    bool step(int rows);
    bool done() const { return next_row_ >= out_.height; }
    // The copy, pixel for pixel what resample() makes; call once, when done.
    PremultipliedImage take() { return std::move(out_); }

private:
    // Where each destination pixel's taps start, how many there are and their weights in fixed
    // point (12 fraction bits, summing to exactly 4096 per pixel).
    struct Axis {
        std::vector<int> first, count, offset;
        std::vector<std::uint32_t> weights;
    };
    const PremultipliedImage* image_;
    PixelRect src_;
    Axis across_, down_;
    std::vector<std::uint32_t> acc_; // one source row's channels, summed down
    std::vector<std::int16_t> mid_;  // the same, 7 fraction bits, with 8 spare values at its end
    PremultipliedImage out_;
    int next_row_ = 0;
    bool opaque_so_far_ = true; // every row made so far is wholly opaque
};

class Compositor {
public:
    Compositor() = default;
    // `wide_loops` false keeps to the pixel loops every x86-64 processor has, whatever this one
    // has: both must compose the same frame.
    explicit Compositor(bool wide_loops) : wide_(wide_loops && has_wide_blend()) {}

    // Starts a frame of width x height pixels filled with `background` (opaque). The buffer is
    // reused while the size stays; drawing is clipped to the whole frame.
    void begin(int width, int height, Color background);
    // Drawing from now on stays inside `clip`, screen pixels (origin bottom left).
    void set_clip(const ScreenRect& clip);
    // Fills `rect` (screen pixels, origin bottom left) with an opaque colour; ignores the clip.
    void fill(const ScreenRect& rect, Color color);
    // Draws `image` over the frame as the item's quad, tinted by its colour, in the order of the
    // calls. Quads not drawn at the picture's own size use a copy scaled to their size, made
    // by make_scaled() and kept; upright ones then copy texels as they are, turned, mirrored or
    // skewed ones filter between the four texels around each pixel's centre. Until its copy is
    // made, a quad samples the picture itself.
    // Drawing waits until finish() (or the next set_clip or fill), which then works through
    // the frame one tile at a time so that each tile stays in the cache while all its quads are
    // blended into it; `image` must live until then.
    void draw(const PremultipliedImage& image, const DrawItem& item);
    // Draws everything still waiting. pixels() and read_rgba() show the frame as of the last
    // finish(). A tile whose background, clip and quads are the same as in the last frame keeps
    // its pixels instead of being drawn again: an idle screen costs almost nothing. Where only
    // some of a tile's quads changed (moved, turned, tinted, came or went), only the part they
    // cover, before and after, is drawn again.
    void finish();
    // Forgets scaled copies that were not used for a while.
    void end_frame();
    // Makes the scaled copies that drawing asked for, oldest first, until `budget_seconds` have
    // gone (at least a band of rows when the budget is above 0): a scene's first frame does not
    // wait for all its copies at once, nor a frame for the whole of a big one.
    // `image`s drawn since the copies were asked for must still live.
    void make_scaled(double budget_seconds);
    // Scaled copies asked for and not made yet.
    std::size_t scaled_waiting() const { return wanted_.size() + (making_ ? 1 : 0); }
    // Forgets every scaled copy at once (a scene change: the pictures they came from go).
    void forget_scaled();
    // Forgets the scaled copies of one picture (by its id), made or asked for: it goes.
    void forget(std::uint64_t image_id);

    // The parts of the frame whose pixels may differ from the frame composed before, as of the
    // last finish(): what was drawn again of each tile, neighbours joined into rectangles where
    // that adds little (frame pixels, origin top left). The whole frame after a change of size or
    // of what fill() covered. Empty: the frame is the one before, pixel for pixel.
    void changed_rects(std::vector<PixelRect>& into) const;

    int width() const { return width_; }
    int height() const { return height_; }
    // The frame, width x height words, top row first; opaque.
    const std::uint32_t* pixels() const { return frame_.data(); }
    // The frame as RGBA bytes, top row first.
    void read_rgba(std::vector<std::uint8_t>& into) const;

private:
    struct Queued {
        const PremultipliedImage* image;
        std::array<Vec2, 4> corners; // screen pixels, as in DrawItem
        std::array<Vec2, 4> uv;
        std::uint32_t tint[4]; // as blend_span takes it
        bool plain;            // no tint
        std::uint64_t key;     // picture, corners, uvs and tint hashed: the same quad as before
        PixelRect box;         // the frame pixels it may touch, inside the clip
    };
    // A quad as a tile last drew it.
    struct Mark {
        std::uint64_t key;
        PixelRect box;
        std::uint64_t image_id;
    };
    struct ScaledKey {
        std::uint64_t id;
        int sx, sy, sw, sh, w, h;
        friend bool operator==(const ScaledKey&, const ScaledKey&) = default;
    };
    struct ScaledHash {
        std::size_t operator()(const ScaledKey& k) const;
    };
    struct Scaled {
        PremultipliedImage image; // empty: refused (over the budget) or not made yet
        std::uint64_t last_used = 0;
        const PremultipliedImage* source = nullptr; // until made; null once made or refused
        PixelRect part;                             // of the source
    };

    // Drops the scaled copies (made or asked for) that `doomed(key, copy)` picks.
    template <class Doomed> void drop_scaled_if(Doomed doomed);
    // What decides a tile's pixels in the frame's first pass besides its quads (the background
    // and the clip); `known` is false when an image without an id is drawn into it (it may
    // change unseen).
    std::uint64_t tile_signature(const std::vector<std::uint32_t>& bin, bool& known) const;
    // Where the quads `now` draw differently from `before`: the boxes of those that came, went
    // or changed, between the runs both lists start and end with. Empty: none.
    static PixelRect changed_between(const std::vector<Mark>& before, const std::vector<Mark>& now);
    // Draws `q` inside clip_.
    void draw_now(const Queued& q);
    // For a quad drawn upright (not turned, mirrored or skewed): the texels it shows and the
    // frame pixels they go to. False for any other quad, or one that shows nothing.
    bool upright_place(const Queued& q, PixelRect& src, PixelRect& dst) const;
    // Whether `q` paints every pixel of `r` opaquely, whatever was there: `r` needs no clear
    // before it. May ask for the quad's scaled copy, as drawing it would.
    bool covers(const Queued& q, const PixelRect& r);
    void draw_upright(const PremultipliedImage& image, const PixelRect& src, const PixelRect& dst,
                      const std::uint32_t* tint);
    void draw_mapped(const PremultipliedImage& image, const Queued& q, const std::uint32_t* tint);
    // Works out `into` for `q`: what does not depend on the tile.
    void plan_mapped(const PremultipliedImage& image, const Queued& q, MappedQuad& into);
    const PremultipliedImage* scaled(const PremultipliedImage& image, const PixelRect& src, int w,
                                     int h);
    // Blends `n` pixels of `src` over `dst`. `tint`: null, or the factors (0..255) of blue,
    // green, red and alpha, colour already multiplied by alpha.
    // `wide`: the processor has AVX2.
    static void blend_span(std::uint32_t* dst, const std::uint32_t* src, int n,
                           const std::uint32_t* tint, bool wide);
    static bool has_wide_blend();

    bool wide_ = has_wide_blend();
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> frame_;
    PixelRect clip_;                 // where drawing goes now: the frame's clip, or part of it
    PixelRect frame_clip_;           // as set_clip left it
    std::vector<Queued> queue_;      // drawn at finish(), reused
    std::vector<MappedQuad> mapped_; // per queue entry, its rows' set-up once worked out
    MappedQuad lone_;                // the set-up of a quad drawn outside the queue
    std::uint64_t pass_ = 1;         // counts passes: set-ups of earlier ones are stale
    std::vector<std::vector<std::uint32_t>> tiles_; // per tile, the queue entries touching it
    std::vector<std::uint64_t> tile_signatures_;    // per tile, as its pixels were last drawn
    std::vector<std::vector<Mark>> tile_marks_;     // per tile, its quads as last drawn
    std::vector<Mark> marks_;                       // scratch: a tile's quads this frame
    std::vector<bool> tile_known_;                  // per tile, whether its signature holds
    std::vector<PixelRect> tile_redrawn_;           // per tile, the part drawn again in this frame
    bool all_changed_ = true;      // this frame's size differs from the one before (or none was)
    std::uint64_t fills_ = 0;      // what this frame's fill() calls covered, hashed
    std::uint64_t last_fills_ = 0; // the same of the frame before
    std::vector<std::uint64_t> fill_hashes_;      // fills_ after each fill() of this frame
    std::vector<std::uint64_t> last_fill_hashes_; // the same of the frame before
    std::uint32_t background_ = 0xff000000u;      // this frame's clear colour
    bool fresh_ = false;                          // begun, and its first pass not run yet
    int tiles_across_ = 0;
    std::vector<std::uint32_t> row_; // one row of sampled texels, reused
    std::vector<int> columns_;       // texel column of each destination column, reused
    std::unordered_map<ScaledKey, Scaled, ScaledHash> scaled_;
    std::vector<ScaledKey> wanted_;    // copies to make, oldest first
    std::optional<Resampling> making_; // the copy being made, a band of rows at a time
    ScaledKey making_key_{};
    std::size_t scaled_bytes_ = 0;
    std::uint64_t frame_number_ = 0;
};

} // namespace gloop
