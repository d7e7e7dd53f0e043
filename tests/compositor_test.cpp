// The software renderer's compositor: tiny draw items composed into a frame in memory, checked
// pixel by pixel against what premultiplied "over" blending must give. Needs no display.
#include "platform/backend/sdl/sdl_compositor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace gloop {
namespace {

constexpr std::uint32_t kRed = 0xffff0000u, kGreen = 0xff00ff00u, kBlue = 0xff0000ffu,
                        kWhite = 0xffffffffu;
constexpr Color kBackground{0, 0, 1, 1}; // blue

// Straight-alpha pixels in, the image the painter would hand over.
PremultipliedImage image(int w, int h, const std::vector<std::uint32_t>& straight) {
    return premultiply(straight.data(), w, h, w, 0);
}

// An upright quad at (x, y) screen pixels (origin bottom left) showing the whole picture.
DrawItem quad(float x, float y, float w, float h, Color tint = {1, 1, 1, 1}) {
    DrawItem item;
    item.corners = {Vec2{x, y}, Vec2{x + w, y}, Vec2{x + w, y + h}, Vec2{x, y + h}};
    item.uv = {Vec2{0, 1}, Vec2{1, 1}, Vec2{1, 0}, Vec2{0, 0}};
    item.color = tint;
    return item;
}

// The frame pixel at (x, y), screen pixels with the origin bottom left.
std::uint32_t at(const Compositor& c, int x, int y) {
    return c.pixels()[static_cast<std::size_t>(c.height() - 1 - y) *
                          static_cast<std::size_t>(c.width()) +
                      static_cast<std::size_t>(x)];
}

int channel(std::uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xff);
}

void expect_pixel(std::uint32_t got, std::uint32_t want, int tolerance = 1) {
    for (const int shift : {0, 8, 16, 24}) {
        EXPECT_NEAR(channel(got, shift), channel(want, shift), tolerance)
            << std::hex << "got 0x" << got << ", want 0x" << want;
    }
}

TEST(CompositorTest, TintAndAlphaBlendOverTheBackground) {
    struct Case {
        const char* what;
        std::uint32_t texel; // straight alpha
        Color tint;
        std::uint32_t expected; // over blue
    };
    const Case cases[] = {
        {"opaque texel, no tint", kRed, {1, 1, 1, 1}, kRed},
        {"white tinted green", kWhite, {0, 1, 0, 1}, kGreen},
        {"half see-through tint", kRed, {1, 1, 1, 0.5f}, 0xff800080u},
        {"half see-through texel", 0x80ff0000u, {1, 1, 1, 1}, 0xff80007fu},
        {"both halve: a quarter", 0x80ffffffu, {1, 1, 1, 0.5f}, 0xff4040ffu},
        {"transparent texel", 0x00ff0000u, {1, 1, 1, 1}, kBlue},
        {"tint alpha 0", kRed, {1, 1, 1, 0}, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Compositor comp;
        comp.begin(4, 4, kBackground);
        const PremultipliedImage picture = image(1, 1, {c.texel});
        comp.draw(picture, quad(1, 1, 1, 1, c.tint));
        comp.finish();
        expect_pixel(at(comp, 1, 1), c.expected);
        expect_pixel(at(comp, 2, 1), kBlue);
        expect_pixel(at(comp, 0, 1), kBlue);
    }
}

// Rows long enough for the vector loop and its leftovers, every kind of texel in them: each
// pixel must match the blend worked out here in floating point.
TEST(CompositorTest, EveryPixelOfALongRowBlendsLikeTheFormula) {
    const int w = 23;
    std::vector<std::uint32_t> texels;
    for (int i = 0; i < w; ++i) {
        const std::uint32_t a = i % 5 == 0   ? 0
                                : i % 5 == 1 ? 255
                                             : static_cast<std::uint32_t>(i * 11);
        texels.push_back(a << 24 | static_cast<std::uint32_t>(i * 10) << 16 | 0xc000u |
                         static_cast<std::uint32_t>(255 - i * 7));
    }
    for (const Color tint : {Color{1, 1, 1, 1}, Color{0.3f, 0.8f, 1, 0.7f}}) {
        SCOPED_TRACE(testing::Message() << "tint alpha " << tint.a);
        Compositor comp;
        const Color bg{0.2f, 0.6f, 0.4f, 1};
        comp.begin(w + 2, 1, bg);
        const PremultipliedImage picture = image(w, 1, texels);
        comp.draw(picture, quad(1, 0, static_cast<float>(w), 1, tint));
        comp.finish();
        for (int i = 0; i < w; ++i) {
            const std::uint32_t t = texels[static_cast<std::size_t>(i)];
            const float a = static_cast<float>(channel(t, 24)) / 255 * tint.a;
            const float src[3] = {static_cast<float>(channel(t, 16)) * tint.r,
                                  static_cast<float>(channel(t, 8)) * tint.g,
                                  static_cast<float>(channel(t, 0)) * tint.b};
            const float dst[3] = {bg.r * 255, bg.g * 255, bg.b * 255};
            std::uint32_t want = 0xff000000u;
            for (int c = 0; c < 3; ++c) {
                const float v = src[c] * a + dst[c] * (1 - a);
                want |= static_cast<std::uint32_t>(std::lround(v)) << (16 - 8 * c);
            }
            SCOPED_TRACE(i);
            expect_pixel(at(comp, i + 1, 0), want, 2);
        }
        expect_pixel(at(comp, 0, 0), 0xff339966u);
        expect_pixel(at(comp, w + 1, 0), 0xff339966u);
    }
}

// Red green / blue white, turned a quarter anticlockwise about the centre of (2..4, 2..4): the
// picture's top left lands bottom left, its top right top left.
TEST(CompositorTest, AQuarterTurnMovesEveryTexelWithTheCorners) {
    const PremultipliedImage picture = image(2, 2, {kRed, kGreen, kBlue, kWhite});
    DrawItem item = quad(2, 2, 2, 2);
    item.corners = {Vec2{4, 2}, Vec2{4, 4}, Vec2{2, 4}, Vec2{2, 2}};
    Compositor comp;
    comp.begin(6, 6, {0, 0, 0, 1});
    comp.draw(picture, item);
    comp.finish();
    expect_pixel(at(comp, 2, 2), kRed);
    expect_pixel(at(comp, 2, 3), kGreen);
    expect_pixel(at(comp, 3, 2), kBlue);
    expect_pixel(at(comp, 3, 3), kWhite);
    for (const auto& [x, y] : {std::pair{1, 2}, {4, 3}, {2, 1}, {3, 4}}) {
        expect_pixel(at(comp, x, y), 0xff000000u);
    }
}

// The left half of a picture (u 0..0.5), upright and turned: the right half's colours must never
// show, and the quad is filled from the red end to the green end.
TEST(CompositorTest, AClipDrawsOnlyItsPartOfThePicture) {
    const PremultipliedImage picture = image(4, 1, {kRed, kGreen, kBlue, kWhite});
    struct Case {
        const char* what;
        std::array<Vec2, 4> corners;
        std::pair<int, int> red_end, green_end;
    };
    const Case cases[] = {
        {"upright", {Vec2{2, 2}, Vec2{6, 2}, Vec2{6, 6}, Vec2{2, 6}}, {2, 3}, {5, 3}},
        {"turned", {Vec2{6, 2}, Vec2{6, 6}, Vec2{2, 6}, Vec2{2, 2}}, {3, 2}, {3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawItem item = quad(2, 2, 4, 4);
        item.corners = c.corners;
        item.uv = {Vec2{0, 1}, Vec2{0.5f, 1}, Vec2{0.5f, 0}, Vec2{0, 0}};
        Compositor comp;
        comp.begin(8, 8, {0, 0, 0, 1});
        comp.draw(picture, item);
        comp.finish();
        for (int y = 2; y < 6; ++y) {
            for (int x = 2; x < 6; ++x) {
                SCOPED_TRACE(testing::Message() << x << ", " << y);
                const std::uint32_t p = at(comp, x, y);
                EXPECT_EQ(channel(p, 0), 0) << "no blue or white";
                EXPECT_NEAR(channel(p, 16) + channel(p, 8), 255, 2) << "red to green";
            }
        }
        expect_pixel(at(comp, c.red_end.first, c.red_end.second), kRed);
        expect_pixel(at(comp, c.green_end.first, c.green_end.second), kGreen);
        expect_pixel(at(comp, 6, 3), 0xff000000u);
        expect_pixel(at(comp, 3, 6), 0xff000000u);
    }
}

TEST(CompositorTest, NothingLandsOutsideTheClipAndBarsCoverIt) {
    PremultipliedImage picture = image(1, 1, {kRed});
    picture.id = 1; // scaled copies allowed
    Compositor comp;
    for (int frame = 0; frame < 2; ++frame) { // the second frame reuses buffer and copies
        comp.begin(10, 4, kBackground);
        comp.set_clip({2, 0, 6, 4});
        comp.draw(picture, quad(0, 0, 10, 4)); // scaled up to the whole frame
        DrawItem turned = quad(0, 0, 10, 4);
        turned.corners = {Vec2{10, 0}, Vec2{10, 4}, Vec2{0, 4}, Vec2{0, 0}}; // a quarter turn
        comp.draw(picture, turned);
        comp.fill({7, 0, 3, 4}, {0, 1, 0, 1});
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(at(comp, 0, y), kBlue);
            EXPECT_EQ(at(comp, 1, y), kBlue);
            EXPECT_EQ(at(comp, 2, y), kRed);
            EXPECT_EQ(at(comp, 6, y), kRed);
            EXPECT_EQ(at(comp, 7, y), kGreen);
            EXPECT_EQ(at(comp, 9, y), kGreen);
        }
        comp.end_frame();
    }
}

// One frame of a sequence: a red and a green picture at places, a tint, a background and a clip.
struct Scene {
    float red_x, green_x;
    Color tint;
    Color background;
    float clip_w;
};

// A frame kept from the last one where nothing changed, and drawn again wherever something did,
// is exactly the frame a compositor that never drew before makes of the same scene.
TEST(CompositorTest, AFrameReusingUnchangedTilesEqualsOneDrawnAfresh) {
    PremultipliedImage red = image(3, 3, std::vector<std::uint32_t>(9, kRed));
    PremultipliedImage green = image(2, 2, std::vector<std::uint32_t>(4, 0x8000ff00u));
    red.id = 1;
    green.id = 2;
    const Color half{1, 1, 1, 0.5f};
    const Scene scenes[] = {
        {10, 300, {1, 1, 1, 1}, kBackground, 600},
        {10, 300, {1, 1, 1, 1}, kBackground, 600}, // the same again
        {12, 300, {1, 1, 1, 1}, kBackground, 600}, // red moved within its tile
        {12, 300, half, kBackground, 600},         // red tinted
        {12, 300, half, kBackground, 600},
        {12, 520, half, kBackground, 600},  // green moved to another tile
        {12, 520, half, {1, 0, 0, 1}, 600}, // another background
        {12, 520, half, {1, 0, 0, 1}, 400}, // a narrower clip
        {12, 520, half, {1, 0, 0, 1}, 400},
        {390, 520, half, {1, 0, 0, 1}, 400}, // red moved into the tile the bar shares
        {392, 520, half, {1, 0, 0, 1}, 400}, // and within it, the bar as it was
    };
    const auto draw = [&](Compositor& comp, const Scene& sc) {
        comp.begin(600, 200, sc.background);
        comp.set_clip({0, 0, sc.clip_w, 200});
        comp.draw(red, quad(sc.red_x, 20, 3, 3, sc.tint));
        comp.draw(green, quad(sc.green_x, 150, 2, 2));
        comp.fill({sc.clip_w, 0, 600 - sc.clip_w, 200}, {0, 1, 0, 1});
        comp.finish();
        return std::vector<std::uint32_t>(comp.pixels(), comp.pixels() + 600 * 200);
    };
    Compositor reused;
    for (std::size_t i = 0; i < std::size(scenes); ++i) {
        Compositor fresh;
        EXPECT_EQ(draw(reused, scenes[i]), draw(fresh, scenes[i])) << "frame " << i;
        reused.end_frame();
    }
}

TEST(CompositorTest, AScaledCopyIsMadeWhenAskedForAndDrawnFromThen) {
    // Opaque red left half, transparent right half, drawn at a quarter of its width.
    std::vector<std::uint32_t> texels(16 * 2, 0);
    for (int y = 0; y < 2; ++y) {
        std::fill_n(texels.begin() + y * 16, 8, kRed);
    }
    PremultipliedImage picture = image(16, 2, texels);
    picture.id = 1;
    const auto frame = [&](Compositor& comp, const PremultipliedImage& what, float w) {
        comp.begin(8, 2, kBackground);
        comp.draw(what, quad(0, 0, w, 2));
        comp.finish();
        return std::vector<std::uint32_t>(comp.pixels(), comp.pixels() + 16);
    };
    Compositor comp;
    const std::vector<std::uint32_t> first = frame(comp, picture, 4);
    EXPECT_EQ(comp.scaled_waiting(), 1u) << "the first frame does not wait for the copy";
    EXPECT_EQ(first[0], kRed) << "meanwhile the picture itself is sampled";
    comp.end_frame();
    comp.make_scaled(0);
    EXPECT_EQ(comp.scaled_waiting(), 1u) << "no time, no copy";
    comp.make_scaled(1e-9); // at least one copy, however short the time
    EXPECT_EQ(comp.scaled_waiting(), 0u);

    Compositor plain;
    PremultipliedImage copy = resample(picture, {0, 0, 16, 2}, 4, 2);
    EXPECT_EQ(frame(comp, picture, 4), frame(plain, copy, 4))
        << "from now on the copy is drawn as it stands";

    comp.end_frame();
    frame(comp, picture, 6);
    comp.forget(picture.id);
    EXPECT_EQ(comp.scaled_waiting(), 0u) << "a forgotten picture's copies are not made";
}

TEST(CompositorTest, ABigScaledCopyIsMadeOverSeveralFramesAndComesOutWhole) {
    // A tall picture of stripes, drawn at half its size: its copy takes more than one band of
    // rows, so no single frame pays for all of it.
    std::vector<std::uint32_t> texels(8 * 200);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        texels[i] = (i / 8) % 3 == 0 ? kRed : 0x80000080u;
    }
    PremultipliedImage picture = image(8, 200, texels);
    picture.id = 7;
    const auto frame = [](Compositor& comp, const PremultipliedImage& what) {
        comp.begin(4, 100, kBackground);
        comp.draw(what, quad(0, 0, 4, 100));
        comp.finish();
        return std::vector<std::uint32_t>(comp.pixels(), comp.pixels() + 4 * 100);
    };
    Compositor comp;
    frame(comp, picture);
    int calls = 0;
    while (comp.scaled_waiting() > 0 && calls < 100) {
        comp.make_scaled(1e-9);
        ++calls;
    }
    EXPECT_GT(calls, 1) << "made in bands, not in one go";
    Compositor plain;
    const PremultipliedImage whole = resample(picture, {0, 0, 8, 200}, 4, 100);
    EXPECT_EQ(frame(comp, picture), frame(plain, whole)) << "the banded copy is the whole one";

    // A picture forgotten halfway through its copy: the copy stops and never reads it again.
    Compositor other;
    {
        PremultipliedImage doomed = picture;
        doomed.id = 8;
        frame(other, doomed);
        other.make_scaled(1e-9);
        ASSERT_EQ(other.scaled_waiting(), 1u);
        other.forget(doomed.id);
    }
    EXPECT_EQ(other.scaled_waiting(), 0u);
    other.make_scaled(1.0); // would read the freed picture if the copy went on
}

TEST(CompositorTest, ScaledCopiesKeepEdgesAndPremultipliedColour) {
    // Opaque red left half, transparent right half, shrunk 8:1 and grown 1:4.
    std::vector<std::uint32_t> texels(16 * 2, 0);
    for (int y = 0; y < 2; ++y) {
        std::fill_n(texels.begin() + y * 16, 8, kRed);
    }
    const PremultipliedImage picture = image(16, 2, texels);
    const PremultipliedImage small = resample(picture, {0, 0, 16, 2}, 2, 1);
    ASSERT_EQ(small.pixels.size(), 2u);
    // Shrinking blurs a little across the edge, never more.
    EXPECT_GT(channel(small.pixels[0], 24), 200);
    EXPECT_EQ(channel(small.pixels[0], 16), channel(small.pixels[0], 24));
    EXPECT_LT(channel(small.pixels[1], 24), 55);
    EXPECT_EQ(channel(small.pixels[1], 16), channel(small.pixels[1], 24));
    const PremultipliedImage big = resample(picture, {0, 0, 16, 2}, 64, 8);
    for (const std::uint32_t p : big.pixels) {
        const int a = channel(p, 24);
        EXPECT_LE(channel(p, 16), a) << "a premultiplied colour never exceeds its alpha";
        EXPECT_EQ(channel(p, 8), 0);
        EXPECT_EQ(channel(p, 0), 0);
    }
    expect_pixel(big.pixels[0], kRed);
    expect_pixel(big.pixels[63], 0);
}

// What goes to the window after a frame: only what was drawn again, where a quad was and where
// it is now, joined where it runs on across tiles (128 x 64); the whole frame when its size or
// its fills change; nothing when the frame is the one before.
TEST(CompositorTest, ChangedRectanglesAreWhatWasDrawnAgain) {
    PremultipliedImage red = image(3, 3, std::vector<std::uint32_t>(9, kRed));
    red.id = 1;
    struct Frame {
        const char* what;
        int width;
        float red_x, red_y, bar_x, fill_w;
        std::vector<std::array<int, 4>> changed; // x, y, w, h, frame pixels from the top left
    };
    // Each quad's pixels, a pixel of slack around: red's 6 x 6, the bar's (300 x 3) 303 x 6.
    const Frame frames[] = {
        {"the first frame", 600, 10, 20, 100, 50, {{0, 0, 600, 300}}},
        {"the same again", 600, 10, 20, 100, 50, {}},
        {"red moved in its tile", 600, 12, 20, 100, 50, {{9, 276, 8, 6}}},
        {"red moved across tiles", 600, 254, 20, 100, 50, {{11, 276, 6, 6}, {253, 276, 6, 6}}},
        {"red up two tile rows", 600, 254, 150, 100, 50, {{253, 146, 6, 6}, {253, 276, 6, 6}}},
        {"the bar over three tiles moved: one rectangle",
         600,
         254,
         150,
         101,
         50,
         {{99, 236, 304, 6}}},
        {"a wider fill", 600, 254, 190, 101, 60, {{0, 0, 600, 300}}},
        {"another size", 500, 254, 190, 101, 60, {{0, 0, 500, 300}}},
        {"the same again", 500, 254, 190, 101, 60, {}},
    };
    Compositor comp;
    std::vector<PixelRect> got;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        comp.begin(f.width, 300, kBackground);
        comp.draw(red, quad(f.red_x, f.red_y, 3, 3));
        comp.draw(red, quad(f.bar_x, 60, 300, 3));
        comp.fill({0, 0, f.fill_w, 10}, {0, 1, 0, 1});
        comp.finish();
        comp.changed_rects(got);
        std::vector<std::array<int, 4>> rects;
        for (const PixelRect& r : got) {
            rects.push_back({r.x, r.y, r.w, r.h});
        }
        EXPECT_EQ(rects, f.changed);
        comp.end_frame();
    }
}

// The idle menu's case: a picture under the frame, small ones moving, turning, fading, coming
// and going over it. Drawing again only where they were and are (without a clear where an
// opaque picture covers it) must make exactly the frame a compositor that never drew before
// makes of the same list.
TEST(CompositorTest, PartsOfTilesDrawnAgainEqualTheFrameDrawnAfresh) {
    std::vector<std::uint32_t> texels(64 * 32);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        const auto x = static_cast<std::uint32_t>(i % 64), y = static_cast<std::uint32_t>(i / 64);
        texels[i] = (0x80u + (x + y) % 0x80u) << 24 | (x * 4) << 16 | (y * 8) << 8 | 0x40u;
    }
    PremultipliedImage backdrop = image(64, 32, texels); // stretched over the frame
    for (std::uint32_t& t : texels) {
        t |= 0xff000000u;
    }
    PremultipliedImage opaque = image(64, 32, texels); // the same, opaque, drawn at its size
    ASSERT_TRUE(opaque.opaque);
    ASSERT_FALSE(backdrop.opaque);
    opaque.id = 4;
    PremultipliedImage bubble = image(9, 7, std::vector<std::uint32_t>(63, 0x90ffffffu));
    PremultipliedImage gear = image(13, 13, texels);
    backdrop.id = 1;
    bubble.id = 2;
    gear.id = 3;
    const auto turned = [](float degrees, float cx, float cy) {
        DrawItem item = quad(0, 0, 26, 26);
        const float co = std::cos(degrees * 3.14159265f / 180),
                    si = std::sin(degrees * 3.14159265f / 180);
        for (Vec2& p : item.corners) {
            const Vec2 d{p.x - 13, p.y - 13};
            p = {cx + d.x * co - d.y * si, cy + d.x * si + d.y * co};
        }
        return item;
    };
    const auto draw = [&](Compositor& comp, int frame) {
        comp.begin(300, 150, kBackground);
        comp.set_clip({0, 0, 300, 150});
        if (frame < 6) {
            comp.draw(backdrop, quad(0, 0, 300, 150));
        } else {
            // Under part of the frame: the bubble rises past its edge, the gear half on it.
            comp.draw(opaque, quad(110, 40, 64, 32));
            comp.draw(opaque, quad(180, 40, 64, 32, {0.5f, 1, 1, 1}));
        }
        // Rising by a fraction of a pixel a frame, across a tile's edge.
        comp.draw(bubble, quad(120 + 0.4f * static_cast<float>(frame), 50 + 1.7f * frame, 9, 7));
        if (frame % 3 != 1) { // comes and goes
            comp.draw(bubble,
                      quad(40, 100, 9, 7, {1, 1, 1, 0.25f * static_cast<float>(frame % 4)}));
        }
        comp.draw(gear, turned(11.0f * static_cast<float>(frame), 200, 64)); // on four tiles
        comp.draw(bubble, quad(250, 20, 9, 7)); // still, drawn after the ones that move
        comp.finish();
        return std::vector<std::uint32_t>(comp.pixels(), comp.pixels() + 300 * 150);
    };
    Compositor reused;
    std::vector<PixelRect> changed;
    for (int frame = 0; frame < 14; ++frame) {
        Compositor fresh;
        ASSERT_EQ(draw(reused, frame), draw(fresh, frame)) << "frame " << frame;
        if (frame > 0 && frame != 6) { // frame 6 changes the picture under the frame
            reused.changed_rects(changed);
            long long redrawn = 0;
            for (const PixelRect& r : changed) {
                redrawn += static_cast<long long>(r.w) * r.h;
            }
            EXPECT_LT(redrawn, 300 * 150 / 4) << "frame " << frame << ": only the parts that moved";
        }
        reused.end_frame();
    }
}

// A turned picture with see-through margins skips the pixels whose texels are all transparent:
// it must draw exactly what it draws when every texel is looked at (no spans), wherever it
// lands and however it is turned.
TEST(CompositorTest, ATurnedPictureSkipsOnlyWhatIsTransparent) {
    std::vector<std::uint32_t> texels(24 * 20, 0);
    for (int y = 4; y < 15; ++y) {
        for (int x = 5 + y % 3; x < 19; ++x) {
            texels[static_cast<std::size_t>(y * 24 + x)] =
                (x % 4 == 0 ? 0x80000000u : 0xff000000u) | static_cast<std::uint32_t>(x * 9) << 16 |
                static_cast<std::uint32_t>(y * 12) << 8 | 0x40u;
        }
    }
    PremultipliedImage with_spans = image(24, 20, texels);
    PremultipliedImage without = with_spans;
    without.spans.clear();
    for (const float degrees : {10.0f, 33.0f, 90.0f, 135.0f, 200.0f, 301.0f}) {
        for (const float at : {20.0f, 37.3f}) {
            SCOPED_TRACE(testing::Message() << degrees << " degrees at " << at);
            const float c = std::cos(degrees * 3.14159265f / 180),
                        s = std::sin(degrees * 3.14159265f / 180);
            DrawItem item = quad(0, 0, 24, 20);
            const Vec2 centre{at + 12, at + 10};
            for (Vec2& p : item.corners) {
                const Vec2 d{p.x - 12, p.y - 10};
                p = {centre.x + d.x * c - d.y * s, centre.y + d.x * s + d.y * c};
            }
            const auto draw = [&](const PremultipliedImage& picture) {
                Compositor comp;
                comp.begin(80, 80, kBackground);
                comp.draw(picture, item);
                comp.finish();
                return std::vector<std::uint32_t>(comp.pixels(), comp.pixels() + 80 * 80);
            };
            const std::vector<std::uint32_t> reference = draw(without);
            EXPECT_EQ(draw(with_spans), reference);
            EXPECT_NE(std::count(reference.begin(), reference.end(), 0xff0000ffu), 80 * 80)
                << "the picture lands in the frame";
        }
    }
}

// Turned pictures are sampled and blended eight pixels at a time where the processor can: the
// frame must be the one the baseline loops make, pixel for pixel, at the picture's opaque edges
// (texels clamped), in rows of every length (the last pixels of a row) and with a tint.
TEST(CompositorTest, TurnedPicturesComposeAlikeInEveryPixelLoop) {
    std::vector<std::uint32_t> texels(13 * 9);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        const auto x = static_cast<std::uint32_t>(i % 13), y = static_cast<std::uint32_t>(i / 13);
        const std::uint32_t alpha = (x + y) % 4 == 0 ? 0x90u : 0xffu;
        texels[i] = alpha << 24 | (x * 19) << 16 | (y * 28) << 8 | ((x * y * 7) & 0xff);
    }
    const PremultipliedImage picture = image(13, 9, texels);
    struct Case {
        float degrees, scale, at;
        Color tint;
    };
    const Case cases[] = {
        {17, 1, 20.25f, {1, 1, 1, 1}},    {63, 2.5f, 31.6f, {1, 1, 1, 1}},
        {90, 1.5f, 24, {1, 1, 1, 1}},     {148, 3, 40.1f, {0.4f, 1, 0.7f, 0.6f}},
        {211, 0.8f, 15.5f, {1, 1, 1, 1}}, {305, 4, 45.3f, {1, 0.5f, 1, 1}},
        {359.5f, 2, 30, {1, 1, 1, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees, " << c.scale << " times");
        const float co = std::cos(c.degrees * 3.14159265f / 180),
                    si = std::sin(c.degrees * 3.14159265f / 180);
        DrawItem item = quad(0, 0, 13 * c.scale, 9 * c.scale, c.tint);
        for (Vec2& p : item.corners) {
            const Vec2 d{p.x - 6.5f * c.scale, p.y - 4.5f * c.scale};
            p = {c.at + d.x * co - d.y * si, c.at * 0.9f + d.x * si + d.y * co};
        }
        const auto draw = [&](Compositor comp) {
            comp.begin(90, 80, kBackground);
            comp.draw(picture, item);
            comp.finish();
            return std::vector<std::uint32_t>(comp.pixels(), comp.pixels() + 90 * 80);
        };
        const std::vector<std::uint32_t> baseline = draw(Compositor(false));
        EXPECT_EQ(draw(Compositor(true)), baseline);
        EXPECT_GT(90 * 80 - std::count(baseline.begin(), baseline.end(), 0xff0000ffu), 50)
            << "the picture lands in the frame";
    }
}

// The eight-pixel loop works out four rows' ends at once and blends a row's last group as a whole
// group where the frame has room: at the frame's edges and corners (its last row ends where the
// frame's pixels do), turned a free angle or exactly a quarter (sides level along rows), it must
// draw what the baseline loops draw, and nothing outside the frame.
TEST(CompositorTest, TurnedPicturesAtTheFrameEdgesComposeAlike) {
    std::vector<std::uint32_t> texels(11 * 7);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        const auto x = static_cast<std::uint32_t>(i % 11), y = static_cast<std::uint32_t>(i / 11);
        texels[i] = (y == 0 ? 0x70u : 0xffu) << 24 | (x * 23) << 16 | (y * 36) << 8 | 0x80u;
    }
    const PremultipliedImage picture = image(11, 7, texels);
    struct Case {
        const char* what;
        std::array<Vec2, 4> corners; // screen pixels, origin bottom left, of a 37 x 29 frame
    };
    // Corners of a 22 x 14 box turned round its centre (cx, cy), or an exact quarter turn.
    const auto turned = [](float degrees, float cx, float cy) {
        const float c = std::cos(degrees * 3.14159265f / 180),
                    s = std::sin(degrees * 3.14159265f / 180);
        std::array<Vec2, 4> corners = quad(-11, -7, 22, 14).corners;
        for (Vec2& p : corners) {
            p = {cx + p.x * c - p.y * s, cy + p.x * s + p.y * c};
        }
        return corners;
    };
    const Case cases[] = {
        {"bottom right, turned", turned(23, 33, 3)},
        {"bottom right, a quarter turn", {Vec2{37, -3}, Vec2{37, 19}, Vec2{23, 19}, Vec2{23, -3}}},
        {"bottom right, three quarters, off the frame",
         {Vec2{25.5f, 12}, Vec2{25.5f, -10}, Vec2{39.5f, -10}, Vec2{39.5f, 12}}},
        {"top left, turned", turned(200, 2, 27)},
        {"right edge, every row a short last group", turned(97, 35, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawItem item = quad(0, 0, 22, 14, {1, 0.8f, 1, 0.9f});
        item.corners = c.corners;
        const auto draw = [&](Compositor comp) {
            comp.begin(37, 29, kBackground);
            comp.draw(picture, item);
            comp.finish();
            return std::vector<std::uint32_t>(comp.pixels(), comp.pixels() + 37 * 29);
        };
        const std::vector<std::uint32_t> baseline = draw(Compositor(false));
        EXPECT_EQ(draw(Compositor(true)), baseline);
        EXPECT_GT(37 * 29 - std::count(baseline.begin(), baseline.end(), 0xff0000ffu), 40)
            << "the picture lands in the frame";
    }
}

// A turned quad's set-up is worked out once a pass and kept for every tile it crosses: each pass
// (a frame, or the draws after a fill) must work out its own quads, which take the places of the
// last pass's in the queue. Quads across tile corners (128 x 64), moved and turned frame by frame
// with a fill between them, must give the frame a compositor that never drew before gives with
// the fill (which covers none of them) drawn after them in one pass.
TEST(CompositorTest, TurnedQuadsAreWorkedOutAfreshInEveryPass) {
    std::vector<std::uint32_t> texels(13 * 9);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        const auto x = static_cast<std::uint32_t>(i % 13), y = static_cast<std::uint32_t>(i / 13);
        texels[i] = (x % 3 == 0 ? 0xa0u : 0xffu) << 24 | (x * 19) << 16 | (y * 28) << 8 | 0x40u;
    }
    const PremultipliedImage picture = image(13, 9, texels);
    const auto turned = [](float degrees, float cx, float cy, float size) {
        DrawItem item = quad(0, 0, size * 13 / 9, size);
        const float c = std::cos(degrees * 3.14159265f / 180),
                    s = std::sin(degrees * 3.14159265f / 180);
        for (Vec2& p : item.corners) {
            const Vec2 d{p.x - size * 13 / 18, p.y - size / 2};
            p = {cx + d.x * c - d.y * s, cy + d.x * s + d.y * c};
        }
        return item;
    };
    struct Frame {
        float before_fill, after_fill; // angles of the quads drawn before and after a fill
        float x;
    };
    const Frame frames[] = {{20, 75, 128}, {33, 140, 131.5f}, {33, 140, 131.5f}, {250, 5, 120}};
    // The fill covers none of the quads, so drawing it last changes no pixel: only the passes.
    const auto draw = [&](Compositor& comp, const Frame& f, bool fill_between) {
        comp.begin(300, 150, kBackground);
        comp.draw(picture, turned(f.before_fill, f.x, 64, 40));
        if (fill_between) {
            comp.fill({0, 0, 10, 10}, {0, 1, 0, 1});
        }
        comp.draw(picture, turned(f.after_fill, 256 - f.x, 80, 30));
        comp.draw(picture, turned(f.before_fill + 90, f.x + 20, 40, 24));
        if (!fill_between) {
            comp.fill({0, 0, 10, 10}, {0, 1, 0, 1});
        }
        comp.finish();
        return std::vector<std::uint32_t>(comp.pixels(), comp.pixels() + 300 * 150);
    };
    Compositor reused;
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        Compositor fresh;
        const std::vector<std::uint32_t> want = draw(fresh, frames[i], false);
        EXPECT_EQ(draw(reused, frames[i], true), want) << "frame " << i;
        EXPECT_GT(300 * 150 - std::count(want.begin(), want.end(), 0xff0000ffu), 2000)
            << "the quads land in the frame";
        reused.end_frame();
    }
}

} // namespace
} // namespace gloop
