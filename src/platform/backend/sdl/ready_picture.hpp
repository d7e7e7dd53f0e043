// Pictures in the form the renderers draw from, written at build time (tools/picture) next to
// each PNG as NAME.pic: premultiplied 0xAARRGGBB pixels at full size and at each halving
// (levels), with every level's row spans. Each level is packed with zstd (flat art packs to a
// few per cent), so that a scene's pictures come off the disk quickly and the build's art stays
// small; unpacking one is the picture reader's work, on its worker.
//
// The file, all numbers 32-bit little-endian:
//   "GPIC", version (2), level count (1..kMaxReadyLevels),
//   per level: width, height, byte offset of its data, bytes of its data;
//   then each level's data: one zstd frame of its width x height pixels, top row first, and its
//   2 x height spans.
// Version 1 (still read) stored the same unpacked: per level width, height, the byte offset of
// its pixels and of its spans.
// Level n+1 is level n halved, rounding up. Needs no SDL.
#pragma once

#include "platform/backend/sdl/sdl_compositor.hpp"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace gloop {

inline constexpr int kMaxReadyLevels = 8;
// A level is drawn enlarged by up to this much before the next bigger one is read instead: the
// softening is too small to see, the memory saved is three quarters.
inline constexpr double kMaxLevelEnlargement = 1.1;

// `full` and its halvings down to `levels` levels in all (fewer where a side reaches 1 pixel).
std::vector<PremultipliedImage> make_levels(const PremultipliedImage& full, int levels);

// How the levels are stored: packed (what the build writes) or as they are (version 1).
enum class ReadyPacking { Zstd, None };

// Writes the levels (each half the one before, rounding up). Returns "" or the error.
std::string write_ready_picture(const std::string& file,
                                const std::vector<PremultipliedImage>& levels,
                                ReadyPacking packing = ReadyPacking::Zstd);

struct ReadyPicture {
    PremultipliedImage image;
    int level = 0; // which level was read: its size is the full size halved this often
    int width = 0; // full size, pixels
    int height = 0;
    // The scales above `scale_from` up to `scale_to` read this same level: a picture held for
    // one of them is not read again for another (a banner's band shrinking the view).
    double scale_from = 0, scale_to = 0;
};

// Reads the smallest level whose size, times kMaxLevelEnlargement, reaches `scale` times the
// full size (scale 1: full size). Checks the whole file's layout; an error names what is wrong.
// The image's id is left 0 for the caller to set.
std::variant<ReadyPicture, std::string> read_ready_picture(const std::string& file, double scale);

} // namespace gloop
