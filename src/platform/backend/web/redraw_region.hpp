// Which parts of the canvas a frame must draw again. The canvas keeps its pixels from one frame to
// the next (the context preserves its drawing buffer), so a frame where only the menu's buttons
// move draws only around them: on a GPU every pixel drawn costs fill, and a whole frame of the
// menu is several layers of blended pictures. Plain C++, no browser: the native tests check it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gloop {

// Canvas pixels from (x0, y0) up to, not including, (x1, y1); origin bottom left, as WebGL's
// scissor takes them.
struct CanvasBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const {
        return empty() ? 0 : static_cast<long long>(x1 - x0) * static_cast<long long>(y1 - y0);
    }
    friend bool operator==(const CanvasBox&, const CanvasBox&) = default;
};

inline CanvasBox united(const CanvasBox& a, const CanvasBox& b) {
    if (a.empty()) {
        return b;
    }
    if (b.empty()) {
        return a;
    }
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

inline CanvasBox intersected(const CanvasBox& a, const CanvasBox& b) {
    const CanvasBox c{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                      std::min(a.y1, b.y1)};
    return c.empty() ? CanvasBox{} : c;
}

// A quad as a frame drew it: a digest of everything that decides its pixels (texture page and
// place, corners, tint, clip) and the pixels it may touch.
struct DrawnQuad {
    std::uint64_t key = 0;
    CanvasBox box;
    friend bool operator==(const DrawnQuad&, const DrawnQuad&) = default;
};

// Appends the boxes where drawing `now` over the same background may give other pixels than
// `before` gave. The quads both lists start with and end with are the same; between them, where
// both lists hold as many quads, only those that differ at the same place count (a pixel none of
// them touches is made by the same quads in the same order); otherwise every quad between.
inline void changed_boxes(const std::vector<DrawnQuad>& before, const std::vector<DrawnQuad>& now,
                          std::vector<CanvasBox>& out) {
    std::size_t first = 0;
    while (first < before.size() && first < now.size() && before[first] == now[first]) {
        ++first;
    }
    std::size_t end_before = before.size(), end_now = now.size();
    while (end_before > first && end_now > first && before[end_before - 1] == now[end_now - 1]) {
        --end_before;
        --end_now;
    }
    const bool paired = end_before - first == end_now - first;
    for (std::size_t i = first; i < end_before; ++i) {
        if (!paired || !(before[i] == now[i])) {
            out.push_back(before[i].box);
        }
    }
    for (std::size_t i = first; i < end_now; ++i) {
        if (!paired || !(before[i] == now[i])) {
            out.push_back(now[i].box);
        }
    }
}

// Joins the boxes to a few: any two whose joint box costs hardly more pixels than the two apart
// (overlapping ones, mostly), then the pair that wastes least until at most `max_boxes` are left.
// Each box left costs a pass over the frame's draw calls; `slack` pixels stand for that cost.
// Empty boxes go.
inline void join_boxes(std::vector<CanvasBox>& boxes, std::size_t max_boxes, long long slack) {
    boxes.erase(
        std::remove_if(boxes.begin(), boxes.end(), [](const CanvasBox& b) { return b.empty(); }),
        boxes.end());
    // Many small changes (a burst of particles): one box round all of them, at once.
    constexpr std::size_t kMany = 64;
    if (boxes.size() > kMany) {
        CanvasBox all;
        for (const CanvasBox& b : boxes) {
            all = united(all, b);
        }
        boxes.assign(1, all);
        return;
    }
    for (;;) {
        std::size_t best_a = 0, best_b = 0;
        long long best_waste = 0;
        bool found = false;
        for (std::size_t a = 0; a < boxes.size(); ++a) {
            for (std::size_t b = a + 1; b < boxes.size(); ++b) {
                const long long waste =
                    united(boxes[a], boxes[b]).area() - boxes[a].area() - boxes[b].area();
                if (!found || waste < best_waste) {
                    best_a = a;
                    best_b = b;
                    best_waste = waste;
                    found = true;
                }
            }
        }
        if (!found || (best_waste > slack && boxes.size() <= max_boxes)) {
            return;
        }
        boxes[best_a] = united(boxes[best_a], boxes[best_b]);
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(best_b));
    }
}

} // namespace gloop
