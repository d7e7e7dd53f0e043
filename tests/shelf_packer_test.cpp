// The web backend's texture pages: rectangles never overlap (gaps kept), never leave the page,
// and a full page says so instead of placing anything.
#include "platform/core/shelf_packer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace gloop {
namespace {

bool apart(const PackedRect& a, const PackedRect& b, int gap) {
    return a.x + a.w + gap <= b.x || b.x + b.w + gap <= a.x || a.y + a.h + gap <= b.y ||
           b.y + b.h + gap <= a.y;
}

TEST(ShelfPacker, RandomRectanglesStayApartAndInsideUntilThePageIsFull) {
    constexpr int kGap = 2;
    ShelfPacker page(512, 512, kGap);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> side(1, 120);
    std::vector<PackedRect> placed;
    int refused = 0;
    for (int i = 0; i < 400; ++i) {
        const int w = side(rng), h = side(rng);
        const auto r = page.place(w, h);
        if (!r) {
            ++refused;
            continue;
        }
        EXPECT_EQ(r->w, w);
        EXPECT_EQ(r->h, h);
        EXPECT_GE(r->x, 0);
        EXPECT_GE(r->y, 0);
        EXPECT_LE(r->x + r->w, 512);
        EXPECT_LE(r->y + r->h, 512);
        for (const PackedRect& other : placed) {
            ASSERT_TRUE(apart(*r, other, kGap)) << i;
        }
        placed.push_back(*r);
    }
    EXPECT_GT(refused, 0); // 400 of them cannot all fit
    // Shelves leave some height unused, but most of the page carries pictures.
    EXPECT_GT(page.used_pixels(), 512LL * 512 / 2);
}

TEST(ShelfPacker, RefusesWhatCannotFitAndIsFreeAgainWhenCleared) {
    ShelfPacker page(256, 128, 2);
    EXPECT_FALSE(page.place(0, 10));
    EXPECT_FALSE(page.place(10, -1));
    EXPECT_FALSE(page.place(257, 10));
    EXPECT_FALSE(page.place(10, 129));
    // The whole page in one, to its edges: the gap may fall off them.
    const auto whole = page.place(256, 128);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->x, 0);
    EXPECT_EQ(whole->y, 0);
    EXPECT_FALSE(page.place(1, 1));
    page.clear();
    EXPECT_EQ(page.used_pixels(), 0);
    EXPECT_TRUE(page.place(256, 128));
}

TEST(ShelfPacker, LowRectanglesShareAShelfInsteadOfOpeningNewOnes) {
    ShelfPacker page(300, 100, 0);
    ASSERT_TRUE(page.place(100, 60)); // opens a shelf 60 high
    const auto beside = page.place(100, 40);
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->y, 0); // 40 of 60: not worth a shelf of its own
    const auto low = page.place(50, 20);
    ASSERT_TRUE(low);
    EXPECT_EQ(low->y, 60); // a third of the shelf: a new, lower shelf
    const auto next = page.place(50, 20);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->y, 60);
    EXPECT_EQ(next->x, 50);
}

// With a border, each rectangle keeps `border` free pixels on all four sides inside the page (the
// painter copies the picture's edge pixels there), and those rings never overlap each other or
// leave the page, whatever the gap.
TEST(ShelfPacker, BordersStayInsideThePageAndApartFromOtherRectangles) {
    struct Case {
        int border, gap;
    };
    for (const Case c : {Case{1, 0}, Case{1, 2}, Case{2, 1}}) {
        SCOPED_TRACE(testing::Message() << "border " << c.border << " gap " << c.gap);
        ShelfPacker page(256, 256, c.gap, c.border);
        const auto grown = [&](PackedRect r) {
            return PackedRect{r.x - c.border, r.y - c.border, r.w + 2 * c.border,
                              r.h + 2 * c.border};
        };
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> side(1, 60);
        std::vector<PackedRect> rings;
        for (int i = 0; i < 200; ++i) {
            const int w = side(rng), h = side(rng);
            const auto r = page.place(w, h);
            if (!r) {
                continue;
            }
            EXPECT_EQ(r->w, w);
            EXPECT_EQ(r->h, h);
            const PackedRect ring = grown(*r);
            EXPECT_GE(ring.x, 0);
            EXPECT_GE(ring.y, 0);
            EXPECT_LE(ring.x + ring.w, 256);
            EXPECT_LE(ring.y + ring.h, 256);
            for (const PackedRect& other : rings) {
                ASSERT_TRUE(apart(ring, other, c.gap)) << i;
            }
            rings.push_back(ring);
        }
        EXPECT_GT(rings.size(), 10u);
        // A rectangle as large as the page leaves no room for its border.
        page.clear();
        EXPECT_FALSE(page.place(256, 10));
        EXPECT_TRUE(page.place(256 - 2 * c.border, 256 - 2 * c.border));
    }
}

} // namespace
} // namespace gloop
