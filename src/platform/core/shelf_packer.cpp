#include "platform/core/shelf_packer.hpp"

#include <algorithm>

namespace gloop {

ShelfPacker::ShelfPacker(int width, int height, int gap, int border)
    : width_(std::max(0, width)), height_(std::max(0, height)), gap_(std::max(0, gap)),
      border_(std::max(0, border)) {}

std::optional<PackedRect> ShelfPacker::place(int inner_w, int inner_h) {
    if (inner_w <= 0 || inner_h <= 0 || inner_w > width_ - 2 * border_ ||
        inner_h > height_ - 2 * border_) {
        return std::nullopt;
    }
    // The shelves hold the rectangles with their borders.
    const int w = inner_w + 2 * border_;
    const int h = inner_h + 2 * border_;
    Shelf* best = nullptr;
    for (Shelf& shelf : shelves_) {
        if (h <= shelf.height && shelf.used + w <= width_ &&
            (!best || shelf.height < best->height)) {
            best = &shelf;
        }
    }
    // A rectangle much lower than the best shelf would waste most of its height: a new shelf
    // suits it better while the page has room for one.
    if ((!best || best->height > 2 * h) && next_y_ + h <= height_) {
        shelves_.push_back({next_y_, h, 0});
        next_y_ += h + gap_;
        best = &shelves_.back();
    }
    if (!best) {
        return std::nullopt;
    }
    const PackedRect placed{best->used + border_, best->y + border_, inner_w, inner_h};
    best->used += w + gap_;
    used_pixels_ += static_cast<long long>(inner_w) * inner_h;
    return placed;
}

void ShelfPacker::clear() {
    shelves_.clear();
    next_y_ = 0;
    used_pixels_ = 0;
}

} // namespace gloop
