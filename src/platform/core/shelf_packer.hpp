// Places rectangles into one large texture page, row by row ("shelves"): each shelf is as tall
// as the first rectangle that opened it, and a rectangle goes on the lowest shelf it fits best.
// Nothing is ever taken out: a page that is full is cleared as a whole (the web backend starts
// its pages afresh at a scene change). Plain arithmetic, no graphics.
#pragma once

#include <optional>
#include <vector>

namespace gloop {

struct PackedRect {
    int x = 0, y = 0, w = 0, h = 0; // pixels of the page, origin top left
};

class ShelfPacker {
public:
    // A page of width x height pixels; `gap` empty pixels are kept to the right of and below
    // each rectangle, so that smooth sampling at one's edge never reads its neighbour. `border`
    // pixels all round each rectangle are kept for a copy of its own edge pixels: a picture drawn
    // edge to edge with itself (a tiled belt or road) then blends its edge with its own colour,
    // not with the empty page, at any scale.
    ShelfPacker(int width, int height, int gap, int border = 0);

    // Where a w x h rectangle goes (its border around it, inside the page); nullopt when the page
    // has no room for it (or it is empty or, with its border, larger than the page).
    std::optional<PackedRect> place(int w, int h);
    // Forgets every rectangle: the whole page is free again.
    void clear();

    int width() const { return width_; }
    int height() const { return height_; }
    int border() const { return border_; }
    // Pixels of the page in rectangles placed so far (gaps not counted).
    long long used_pixels() const { return used_pixels_; }

private:
    struct Shelf {
        int y = 0;      // top
        int height = 0; // of the rectangle that opened it
        int used = 0;   // width taken from the left, gaps included
    };

    int width_;
    int height_;
    int gap_;
    int border_;
    int next_y_ = 0; // top of the next shelf to open
    long long used_pixels_ = 0;
    std::vector<Shelf> shelves_;
};

} // namespace gloop
