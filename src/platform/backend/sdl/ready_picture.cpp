/*
 * Stores a picture at several halved sizes in one file and reads back the single size that a
 * drawing scale needs. make_levels() builds the chain, and write_ready_picture() puts a table of
 * sizes and offsets in front of the data. read_ready_picture() checks that table in full, picks a
 * level, loads only that one and checks its pixels and spans before handing it over. Errors travel
 * as text: a non-empty string from the writer, the string alternative of the variant from the
 * reader.
 */
#include "platform/backend/sdl/ready_picture.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include <zstd.h>

namespace gloop {

namespace {

// Headers, pixels and spans are copied between memory and file as they are, with no byte swapping,
// so the machine's byte order has to be the file's.
static_assert(std::endian::native == std::endian::little, "pictures are stored little-endian");

constexpr std::uint32_t kMagic = 0x43495047; // "GPIC"
constexpr std::uint32_t kUnpacked = 1;       // format versions
constexpr std::uint32_t kPacked = 2;
// Bounds the sizes the reader accepts: 16384 x 16384 pixels of 4 bytes are 1 GiB, so a damaged
// size cannot ask for more pixel memory than that.
constexpr int kMaxSide = 16384;
// Fast to pack at build time; unpacking speed hardly depends on it.
constexpr int kZstdLevel = 3;

struct LevelEntry {
    // Version 2: `a` is the byte offset of the level's zstd frame, `b` its bytes.
    // Version 1: `a` is the byte offset of its pixels, `b` of its spans.
    std::uint32_t width, height, a, b;
};

// Made of 32-bit fields only, so it has no padding and can be written and read as raw bytes. The
// file holds just the entries in use, not the whole array.
struct Header {
    std::uint32_t magic, version, levels;
    std::array<LevelEntry, kMaxReadyLevels> level;
};

// One level takes 12 + 16 = 28 bytes, three take 60. Level data may begin only after this point.
std::size_t header_bytes(std::uint32_t levels) {
    return 3 * sizeof(std::uint32_t) + levels * sizeof(LevelEntry);
}

// A file descriptor closed when it goes out of scope.
struct File {
    int fd = -1;
    ~File() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Reads exactly `bytes` at `offset`; false on a short read or an error.
bool read_at(int fd, void* into, std::size_t bytes, std::uint64_t offset) {
    auto* p = static_cast<char*>(into);
    while (bytes > 0) {
        // pread may deliver fewer bytes than asked, so the loop moves on by what came. A signal
        // before any data is retried; a result of 0 means the file ended too early.
        const ssize_t n = ::pread(fd, p, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        bytes -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

} // namespace

// A 5x3 picture gives 5x3, 3x2, 2x1 and 1x1, then stops however many levels were asked for; a
// count below 1 still gives the full picture. Only the halvings get their spans measured here, so
// `full` must come with its own.
std::vector<PremultipliedImage> make_levels(const PremultipliedImage& full, int levels) {
    std::vector<PremultipliedImage> out{full};
    out.front().id = 0;
    while (static_cast<int>(out.size()) < std::clamp(levels, 1, kMaxReadyLevels)) {
        // This reference must not be used after the push_back below, which may move the elements;
        // the new size is worked out from it before that.
        const PremultipliedImage& last = out.back();
        if (last.width <= 1 && last.height <= 1) {
            break;
        }
        // From the full picture each time: halving a halving would blur twice.
        const int w = (last.width + 1) / 2, h = (last.height + 1) / 2;
        PremultipliedImage next = resample(full, {0, 0, full.width, full.height}, w, h);
        next.id = 0;
        measure_spans(next);
        out.push_back(std::move(next));
    }
    return out;
}

std::string write_ready_picture(const std::string& file,
                                const std::vector<PremultipliedImage>& levels,
                                ReadyPacking packing) {
    if (levels.empty() || levels.size() > static_cast<std::size_t>(kMaxReadyLevels)) {
        return "a picture has 1 to " + std::to_string(kMaxReadyLevels) + " levels";
    }
    const bool packed = packing == ReadyPacking::Zstd;
    Header h{kMagic, packed ? kPacked : kUnpacked, static_cast<std::uint32_t>(levels.size()), {}};
    // Running offset of the next piece of data. Unpacked levels of 4x2 and 2x1 have a 44-byte
    // header, then pixels at 44, spans at 76, pixels at 92 and spans at 100, ending at 108.
    std::uint64_t at = header_bytes(h.levels);
    std::vector<std::vector<char>> frames; // packed: each level's zstd frame
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const PremultipliedImage& l = levels[i];
        // The offsets and the reader's sizes are derived from width and height alone, so the
        // arrays must match them: one pixel per position and two span numbers per row.
        if (l.width <= 0 || l.height <= 0 ||
            l.pixels.size() != static_cast<std::size_t>(l.width) * l.height ||
            l.spans.size() != static_cast<std::size_t>(l.height) * 2) {
            return "level " + std::to_string(i) + " has no pixels or no spans";
        }
        h.level[i].width = static_cast<std::uint32_t>(l.width);
        h.level[i].height = static_cast<std::uint32_t>(l.height);
        if (!packed) {
            h.level[i].a = static_cast<std::uint32_t>(at);
            at += l.pixels.size() * 4;
            h.level[i].b = static_cast<std::uint32_t>(at);
            at += l.spans.size() * 4;
            continue;
        }
        std::vector<char> raw(l.pixels.size() * 4 + l.spans.size() * 4);
        std::memcpy(raw.data(), l.pixels.data(), l.pixels.size() * 4);
        std::memcpy(raw.data() + l.pixels.size() * 4, l.spans.data(), l.spans.size() * 4);
        // With a buffer of the bound's size, packing cannot fail for lack of room; the frame is
        // cut to its real length afterwards.
        std::vector<char> frame(ZSTD_compressBound(raw.size()));
        const std::size_t bytes =
            ZSTD_compress(frame.data(), frame.size(), raw.data(), raw.size(), kZstdLevel);
        if (ZSTD_isError(bytes)) {
            return "level " + std::to_string(i) + " cannot be packed: " + ZSTD_getErrorName(bytes);
        }
        frame.resize(bytes);
        h.level[i].a = static_cast<std::uint32_t>(at);
        h.level[i].b = static_cast<std::uint32_t>(bytes);
        at += bytes;
        frames.push_back(std::move(frame));
    }
    // The offsets above were cut to 32 bits while `at` kept counting in 64. Checking the end
    // covers them all, as offsets only grow, and it happens before a file is opened.
    if (at > UINT32_MAX) {
        return "the picture is too big for its file format";
    }
    const std::string temporary = file + ".part";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(temporary.c_str(), "wb"),
                                                        &std::fclose);
    if (!out) {
        return "cannot write " + temporary + ": " + std::strerror(errno);
    }
    bool ok = std::fwrite(&h, header_bytes(h.levels), 1, out.get()) == 1;
    for (const std::vector<char>& frame : frames) {
        ok = ok && std::fwrite(frame.data(), 1, frame.size(), out.get()) == frame.size();
    }
    // Runs only for unpacked pictures, for which `frames` is empty. Pixels then spans, level by
    // level, is the order in which the offsets were counted.
    for (std::size_t i = 0; i < levels.size() && !packed; ++i) {
        const PremultipliedImage& l = levels[i];
        ok = ok && std::fwrite(l.pixels.data(), 4, l.pixels.size(), out.get()) == l.pixels.size();
        ok = ok && std::fwrite(l.spans.data(), 4, l.spans.size(), out.get()) == l.spans.size();
    }
    // Closing flushes buffered bytes, so a full disk may show only here. fclose stands first so
    // that it runs even after a failed write, and release() keeps the pointer from closing the
    // file again.
    ok = std::fclose(out.release()) == 0 && ok;
    // Renamed into place whole, so a build stopped halfway leaves no short file behind.
    if (!ok || std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::remove(temporary.c_str());
        return "cannot write " + file + ": " + std::strerror(errno);
    }
    return "";
}

std::variant<ReadyPicture, std::string> read_ready_picture(const std::string& file, double scale) {
    File f{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) {
        return std::string(std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) {
        return std::string(std::strerror(errno));
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    Header h{};
    // A file with few levels can be shorter than the full Header, so no more than the file's size
    // is read; the entries beyond it stay zero.
    if (size < header_bytes(1) || !read_at(f.fd, &h, std::min<std::uint64_t>(size, sizeof h), 0)) {
        return std::string("too short for a picture");
    }
    if (h.magic != kMagic) {
        return std::string("not a ready picture");
    }
    if (h.version != kUnpacked && h.version != kPacked) {
        return "format version " + std::to_string(h.version) + ", expected " +
               std::to_string(kUnpacked) + " or " + std::to_string(kPacked);
    }
    const bool packed = h.version == kPacked;
    // Must come before the loop, which uses the count to index the fixed array.
    if (h.levels < 1 || h.levels > kMaxReadyLevels || header_bytes(h.levels) > size) {
        return "bad level count " + std::to_string(h.levels);
    }
    for (std::uint32_t i = 0; i < h.levels; ++i) {
        const LevelEntry& l = h.level[i];
        const std::string which = "level " + std::to_string(i) + ": ";
        if (l.width < 1 || l.height < 1 || l.width > kMaxSide || l.height > kMaxSide) {
            return which + "bad size " + std::to_string(l.width) + "x" + std::to_string(l.height);
        }
        // Halving rounds up, so a 5x3 level must be followed by 3x2.
        if (i > 0 && (l.width != (h.level[i - 1].width + 1) / 2 ||
                      l.height != (h.level[i - 1].height + 1) / 2)) {
            return which + "is not half the level before";
        }
        const std::uint64_t pixels = std::uint64_t{l.width} * l.height * 4;
        const std::uint64_t spans = std::uint64_t{l.height} * 2 * 4;
        // The sums are made in 64 bits, so a large offset plus a length cannot wrap round and seem
        // to fit. In packed files `b` is a length, in unpacked ones a second offset.
        const bool outside = packed
                                 ? l.a < header_bytes(h.levels) || std::uint64_t{l.a} + l.b > size
                                 : l.a < header_bytes(h.levels) || l.a + pixels > size ||
                                       l.b < header_bytes(h.levels) || l.b + spans > size;
        if (outside) {
            return which + "lies outside the file";
        }
    }
    std::uint32_t level = 0;
    // Steps down while the next smaller level, enlarged by the allowed 1.1, is still wide enough.
    // With widths 1000, 500 and 250, scale 0.5 needs 500: level 1 reaches 550, level 2 only 275,
    // so level 1 is read. Scale 0.6 needs 600 and stays at level 0.
    while (level + 1 < h.levels &&
           static_cast<double>(h.level[level + 1].width) * kMaxLevelEnlargement >=
               scale * h.level[0].width) {
        ++level;
    }
    const LevelEntry& l = h.level[level];
    ReadyPicture out;
    out.level = static_cast<int>(level);
    // The same test solved for scale. For level 1 of widths 1000, 500 and 250 the range runs from
    // 0.275 to 0.55. The smallest level starts at 0, and the full one has no upper end because
    // nothing bigger exists.
    const double full = static_cast<double>(h.level[0].width);
    out.scale_from =
        level + 1 < h.levels ? h.level[level + 1].width * kMaxLevelEnlargement / full : 0.0;
    out.scale_to =
        level > 0 ? l.width * kMaxLevelEnlargement / full : std::numeric_limits<double>::infinity();
    out.width = static_cast<int>(h.level[0].width);
    out.height = static_cast<int>(h.level[0].height);
    PremultipliedImage& image = out.image;
    image.width = static_cast<int>(l.width);
    image.height = static_cast<int>(l.height);
    const std::size_t pixel_count = std::size_t{l.width} * l.height;
    image.spans.resize(std::size_t{l.height} * 2);
    if (packed) {
        std::vector<char> frame(l.b);
        if (!read_at(f.fd, frame.data(), frame.size(), l.a)) {
            return std::string("cannot be read whole");
        }
        // Pixels and spans unpack in one go, the spans after the pixels' end.
        const std::size_t expected = (pixel_count + image.spans.size()) * 4;
        const unsigned long long content = ZSTD_getFrameContentSize(frame.data(), frame.size());
        if (content == ZSTD_CONTENTSIZE_ERROR || content == ZSTD_CONTENTSIZE_UNKNOWN) {
            return "level " + std::to_string(level) + ": its packed data is not a zstd frame";
        }
        // The frame's stated size must match before the buffer is made and filled.
        if (content != expected) {
            return "level " + std::to_string(level) + ": its packed data unpacks to " +
                   std::to_string(content) + " bytes, not " + std::to_string(expected);
        }
        // Made longer than the picture for a moment, so that one call can unpack everything; the
        // spans are then copied out and the tail is cut off.
        image.pixels.resize(pixel_count + image.spans.size());
        const std::size_t got =
            ZSTD_decompress(image.pixels.data(), expected, frame.data(), frame.size());
        if (ZSTD_isError(got) || got != expected) {
            return "level " + std::to_string(level) + " cannot be unpacked: " +
                   (ZSTD_isError(got) ? ZSTD_getErrorName(got) : "it is short");
        }
        std::memcpy(image.spans.data(), image.pixels.data() + pixel_count, image.spans.size() * 4);
        image.pixels.resize(pixel_count);
    } else {
        image.pixels.resize(pixel_count);
        if (!read_at(f.fd, image.pixels.data(), image.pixels.size() * 4, l.a) ||
            !read_at(f.fd, image.spans.data(), image.spans.size() * 4, l.b)) {
            return std::string("cannot be read whole");
        }
    }
    // Premultiplied means no channel above alpha; blending trusts it.
    bool above_alpha = false;
    // Alpha is the top byte: 0x80402010 passes, while 0x40ff0000 fails because 0xff is above 0x40.
    for (const std::uint32_t p : image.pixels) {
        const std::uint32_t a = p >> 24;
        above_alpha |= ((p >> 16) & 0xff) > a || ((p >> 8) & 0xff) > a || (p & 0xff) > a;
    }
    if (above_alpha) {
        return "level " + std::to_string(level) + " is not premultiplied";
    }
    for (int y = 0; y < image.height; ++y) {
        const int first = image.spans[static_cast<std::size_t>(y) * 2];
        const int last = image.spans[static_cast<std::size_t>(y) * 2 + 1];
        // `last` is one past the end, so it may equal the width; equal numbers make an empty row.
        // Together the three tests keep both ends between 0 and the width.
        if (first < 0 || last > image.width || first > last) {
            return "level " + std::to_string(level) + ": row " + std::to_string(y) +
                   " has a bad span";
        }
    }
    return out;
}

} // namespace gloop
