// The web painter's redraw boxes: drawing only inside them must leave the canvas as a whole
// redraw would. Checked on a small grid by painting both frames pixel by pixel.
#include "platform/backend/web/redraw_region.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace gloop {
namespace {

constexpr int kGrid = 48;

// Each pixel's colour as the quads over it decide it: a digest of their keys in drawing order.
std::vector<std::uint64_t> paint(const std::vector<DrawnQuad>& quads) {
    std::vector<std::uint64_t> pixels(kGrid * kGrid, 1);
    for (const DrawnQuad& q : quads) {
        for (int y = std::max(0, q.box.y0); y < std::min(kGrid, q.box.y1); ++y) {
            for (int x = std::max(0, q.box.x0); x < std::min(kGrid, q.box.x1); ++x) {
                auto& p = pixels[static_cast<std::size_t>(y * kGrid + x)];
                p = p * 1099511628211ull ^ q.key;
            }
        }
    }
    return pixels;
}

bool inside(const std::vector<CanvasBox>& boxes, int x, int y) {
    for (const CanvasBox& b : boxes) {
        if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1) {
            return true;
        }
    }
    return false;
}

DrawnQuad random_quad(std::mt19937& rng) {
    std::uniform_int_distribution<int> at(-4, kGrid), size(1, 16);
    const int x = at(rng), y = at(rng);
    return {rng() % 1000 + 1, {x, y, x + size(rng), y + size(rng)}};
}

TEST(WebRedraw, DrawingOnlyTheChangedBoxesGivesTheWholeFrame) {
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        std::vector<DrawnQuad> before;
        const int count = static_cast<int>(rng() % 12);
        for (int i = 0; i < count; ++i) {
            before.push_back(random_quad(rng));
        }
        // Some quads move, are tinted, come or go; the rest stay as they were.
        std::vector<DrawnQuad> now = before;
        const int edits = static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const auto place = now.empty() ? 0 : rng() % now.size();
            switch (rng() % 4) {
            case 0:
                if (!now.empty()) {
                    now[place].box = random_quad(rng).box;
                }
                break;
            case 1:
                if (!now.empty()) {
                    now[place].key += 1;
                }
                break;
            case 2:
                now.insert(now.begin() + static_cast<std::ptrdiff_t>(place), random_quad(rng));
                break;
            default:
                if (!now.empty()) {
                    now.erase(now.begin() + static_cast<std::ptrdiff_t>(place));
                }
                break;
            }
        }
        std::vector<CanvasBox> boxes;
        changed_boxes(before, now, boxes);
        join_boxes(boxes, 3, 16);
        ASSERT_LE(boxes.size(), 3u);
        const auto old_pixels = paint(before), new_pixels = paint(now);
        for (int y = 0; y < kGrid; ++y) {
            for (int x = 0; x < kGrid; ++x) {
                const auto i = static_cast<std::size_t>(y * kGrid + x);
                if (old_pixels[i] != new_pixels[i]) {
                    ASSERT_TRUE(inside(boxes, x, y))
                        << "round " << round << ": pixel " << x << "," << y
                        << " changed outside the boxes drawn again";
                }
            }
        }
    }
}

TEST(WebRedraw, OnlyWhatChangedIsDrawnAgain) {
    const DrawnQuad wall{1, {0, 0, 48, 48}}, button{2, {10, 10, 20, 20}}, star{3, {30, 30, 40, 40}},
        banner{4, {0, 40, 48, 48}};
    const DrawnQuad turned{5, {9, 9, 21, 21}}; // the button, a frame later
    std::vector<CanvasBox> boxes;

    changed_boxes({wall, button, star, banner}, {wall, button, star, banner}, boxes);
    EXPECT_TRUE(boxes.empty()) << "a frame like the last draws nothing";

    changed_boxes({wall, button, star, banner}, {wall, turned, star, banner}, boxes);
    join_boxes(boxes, 6, 0);
    EXPECT_EQ(boxes, (std::vector<CanvasBox>{{9, 9, 21, 21}}))
        << "the turning button's old and new boxes, joined; not the wall, star or banner";

    boxes.clear();
    changed_boxes({wall, button, star, banner}, {wall, star, banner}, boxes);
    EXPECT_EQ(boxes, (std::vector<CanvasBox>{button.box}));

    // Far apart changes stay apart while there are few, and are joined once there are too many.
    boxes = {{0, 0, 2, 2}, {40, 40, 42, 42}, {0, 40, 2, 42}};
    join_boxes(boxes, 6, 0);
    EXPECT_EQ(boxes.size(), 3u);
    join_boxes(boxes, 2, 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].area() + boxes[1].area(), 2 * 2 + 2 * 42);

    // A burst of particles: one box round all of them at once.
    boxes.clear();
    for (int i = 0; i < 70; ++i) {
        boxes.push_back({i % 10 * 4, i / 10 * 4, i % 10 * 4 + 2, i / 10 * 4 + 2});
    }
    join_boxes(boxes, 6, 0);
    EXPECT_EQ(boxes, (std::vector<CanvasBox>{{0, 0, 38, 26}}));
}

} // namespace
} // namespace gloop
