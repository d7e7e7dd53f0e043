// Pictures in the renderers' ready form: levels made and read back exactly, the level a scale
// picks, every kind of broken file named, the loader's worker handing pictures over, and the
// pictures a scene names.
#include "platform/backend/sdl/picture_loader.hpp"
#include "platform/backend/sdl/ready_picture.hpp"
#include "platform/world/scene_pictures.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace gloop {
namespace {

namespace fs = std::filesystem;

// 10 x 6 pixels: opaque, see-through and empty ones, with empty margins on some rows.
PremultipliedImage sample() {
    // Pixels left at 0 are wholly transparent. Columns 0 and 9 are empty in every row and odd rows
    // start at column 2, so the rows differ in where their visible part begins.
    std::vector<std::uint32_t> straight(60, 0);
    for (int y = 0; y < 6; ++y) {
        for (int x = 1 + y % 2; x < 9; ++x) {
            // Columns 3 and 6 are half see-through, so premultiplying changes their colour bytes,
            // while opaque pixels keep theirs.
            const std::uint32_t alpha = x % 3 == 0 ? 0x80u : 0xffu;
            straight[static_cast<std::size_t>(y * 10 + x)] =
                alpha << 24 | static_cast<std::uint32_t>(x * 20) << 16 | 0x4080u;
        }
    }
    return premultiply(straight.data(), 10, 6, 10, 7);
}

// Returns the writer's error text, empty on success, so callers compare it with "". The four
// levels are 10, 5, 3 and 2 pixels wide.
std::string write_sample(const fs::path& file, ReadyPacking packing = ReadyPacking::Zstd) {
    return write_ready_picture(file.string(), make_levels(sample(), 4), packing);
}

TEST(ReadyPicture, LevelsHalveRoundingUpAndReadBackExactly) {
    // Eight levels are asked for but five come out: the widths go 10, 5, (5 + 1) / 2 = 3, (3 + 1)
    // / 2 = 2, 1.
    const std::vector<PremultipliedImage> levels = make_levels(sample(), 8);
    std::vector<std::pair<int, int>> sizes;
    for (const auto& l : levels) {
        sizes.emplace_back(l.width, l.height);
    }
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{10, 6}, {5, 3}, {3, 2}, {2, 1}, {1, 1}}))
        << "halving stops at a single pixel";

    const test::TempDir dir{"ready"};
    for (const ReadyPacking packing : {ReadyPacking::Zstd, ReadyPacking::None})
        for (std::size_t i = 0; i < levels.size(); ++i) {
            // Both packings must give back the same pixels. The file holds all five levels in each
            // round; the scale passed to the read decides which one comes back.
            ASSERT_EQ(write_ready_picture((dir / "p.pic").string(), levels, packing), "");
            SCOPED_TRACE(packing == ReadyPacking::Zstd ? "packed" : "unpacked");
            // Exactly level i's own scale.
            const double scale = static_cast<double>(levels[i].width) / 10;
            auto read = read_ready_picture((dir / "p.pic").string(), scale);
            // gtest evaluates the streamed message just when the assertion fails, and then the
            // variant holds the error string. On success this std::get would throw.
            ASSERT_TRUE(std::holds_alternative<ReadyPicture>(read)) << std::get<std::string>(read);
            const ReadyPicture& r = std::get<ReadyPicture>(read);
            EXPECT_EQ(r.level, static_cast<int>(i));
            // The size reported is the full picture's, whichever level was read.
            EXPECT_EQ(r.width, 10);
            EXPECT_EQ(r.height, 6);
            EXPECT_EQ(r.image.pixels, levels[i].pixels) << "level " << i;
            EXPECT_EQ(r.image.spans, levels[i].spans) << "level " << i;
        }
}

// A scale, and the level that a read at this scale must return.
struct LevelChoice {
    double scale;
    int level;
};

TEST(ReadyPicture, AScalePicksTheSmallestLevelEnlargedAtMostATenth) {
    const test::TempDir dir{"ready"};
    ASSERT_EQ(write_sample(dir / "p.pic"), ""); // widths 10, 5, 3, 2
    // The width needed is scale x 10, and a level serves up to 1.1 times its own width. At 0.54
    // that is 5.4 pixels, within level 1's 5.5; at 0.56 it is 5.6, so level 0 is read. For 0.01
    // even the last level is more than enough, and there is no smaller one.
    for (const LevelChoice c :
         {LevelChoice{1.0, 0}, LevelChoice{0.9, 0}, LevelChoice{0.54, 1}, LevelChoice{0.56, 0},
          LevelChoice{0.5, 1}, LevelChoice{0.3, 2}, LevelChoice{0.2, 3}, LevelChoice{0.01, 3}}) {
        auto read = read_ready_picture((dir / "p.pic").string(), c.scale);
        ASSERT_TRUE(std::holds_alternative<ReadyPicture>(read)) << std::get<std::string>(read);
        const ReadyPicture& r = std::get<ReadyPicture>(read);
        EXPECT_EQ(r.level, c.level) << "scale " << c.scale;
        // The scales it says read the same level do (a painter keeps it for them), and those
        // just outside do not.
        const auto level_at = [&](double scale) {
            // -1 is no level, so a failed read cannot pass the equality checks below.
            auto again = read_ready_picture((dir / "p.pic").string(), scale);
            return std::holds_alternative<ReadyPicture>(again) ? std::get<ReadyPicture>(again).level
                                                               : -1;
        };
        // The range excludes scale_from and includes scale_to, so the probes step 1e-9 past the
        // lower bound but use the upper one as it is. By the one-tenth rule level 1 covers about
        // 0.33 to 0.55.
        EXPECT_LT(r.scale_from, c.scale);
        EXPECT_GE(r.scale_to, c.scale);
        EXPECT_EQ(level_at(r.scale_from + 1e-9), c.level) << "scale " << c.scale;
        // A range may reach beyond full size, so the probe is held at 1.0.
        EXPECT_EQ(level_at(std::min(r.scale_to, 1.0)), c.level) << "scale " << c.scale;
        // A range that starts at 0 has no scale below it to try.
        if (r.scale_from > 0) {
            EXPECT_NE(level_at(r.scale_from), c.level) << "scale " << c.scale;
        }
        if (r.scale_to < 1) {
            EXPECT_NE(level_at(r.scale_to + 1e-9), c.level) << "scale " << c.scale;
        }
    }
}

// A broken file: a valid one with `bytes` written at `offset` (or cut to `cut` bytes).
struct Broken {
    // Also becomes the end of the test's name, so it must be unique and hold just letters, digits
    // or underscores.
    const char* name;
    // Counted from the start of the file. For SpanPastTheRow it is 76 + 240, because level 0's 60
    // pixels of 4 bytes come before its spans.
    std::size_t offset;
    // Overwrites in place and leaves the length as it was; empty changes nothing. Header numbers
    // are little-endian, so {0, 0, 1, 0} reads as 65536.
    std::vector<std::uint8_t> bytes;
    // A cut at 300 ends inside level 0, whose 240 bytes of pixels and 48 of spans run from 76 to
    // 364.
    std::size_t cut; // 0: keep the length
    // A part of the expected message, not the whole of it.
    const char* error;
    ReadyPacking packing = ReadyPacking::None; // the file broken
};

// gtest finds this overload through the argument's namespace and prints the case's name instead of
// the struct's raw bytes.
void PrintTo(const Broken& c, std::ostream* os) {
    *os << c.name;
}

class BrokenReadyPicture : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenReadyPicture, IsRefusedWithWhatIsWrong) {
    const test::TempDir dir{"ready"};
    const fs::path file = dir / "p.pic";
    const Broken& b = GetParam();
    // Each case starts from a file that was written successfully, so the damage done below is what
    // the reader has to notice.
    ASSERT_EQ(write_sample(file, b.packing), "");
    std::string data = test::read_file(file);
    if (!b.bytes.empty()) {
        // memcpy checks no bounds: offset plus the number of bytes has to stay inside the file.
        std::memcpy(data.data() + b.offset, b.bytes.data(), b.bytes.size());
    }
    if (b.cut > 0) {
        data.resize(b.cut);
    }
    // The temporary stream truncates the old file and is destroyed at the end of the statement, so
    // the data is flushed and closed before the read.
    std::ofstream(file, std::ios::binary) << data;
    auto read = read_ready_picture(file.string(), 1.0);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_NE(std::get<std::string>(read).find(b.error), std::string::npos)
        << std::get<std::string>(read);
}

// Header words: magic 0, version 4, levels 8; level i at 12 + 16 i: width, height, pixels,
// spans. Level 0's pixels start right after the four levels' entries, at 76.
INSTANTIATE_TEST_SUITE_P(
    ReadyPicture, BrokenReadyPicture,
    ::testing::Values(
        Broken{"Empty", 0, {}, 1, "too short"},
        Broken{"NotAPicture", 0, {'P', 'N', 'G', '!'}, 0, "not a ready picture"},
        Broken{"NewerVersion", 4, {3, 0, 0, 0}, 0, "format version 3"},
        Broken{"NoLevels", 8, {0, 0, 0, 0}, 0, "bad level count 0"},
        Broken{"TooManyLevels", 8, {9, 0, 0, 0}, 0, "bad level count 9"},
        Broken{"ZeroWidth", 12, {0, 0, 0, 0}, 0, "level 0: bad size 0x6"},
        Broken{"HugeHeight", 16, {0, 0, 1, 0}, 0, "level 0: bad size 10x65536"},
        Broken{"LevelNotHalved", 28, {4, 0, 0, 0}, 0, "level 1: is not half"},
        Broken{"PixelsPastTheEnd", 20, {0, 0, 0, 1}, 0, "level 0: lies outside the file"},
        Broken{"Truncated", 0, {}, 300, "lies outside the file"},
        Broken{"SpanPastTheRow", 76 + 240, {11, 0, 0, 0}, 0, "row 0 has a bad span"},
        Broken{"ChannelAboveAlpha", 76 + 4, {0xff, 0xff, 0xff, 0x10}, 0, "not premultiplied"},
        // Packed: level 0's zstd frame starts at 76 (its magic, a descriptor byte, then the
        // content size less 256 in two bytes) and its length is word 6.
        Broken{"PackedFramePastTheEnd",
               24,
               {0, 0, 1, 0},
               0,
               "level 0: lies outside the file",
               ReadyPacking::Zstd},
        Broken{"PackedFrameCut",
               24,
               {12, 0, 0, 0},
               0,
               "level 0 cannot be unpacked",
               ReadyPacking::Zstd},
        Broken{"PackedSizeWrong",
               76 + 5,
               {7, 0},
               0,
               "unpacks to 263 bytes, not 288",
               ReadyPacking::Zstd},
        Broken{"NotAZstdFrame",
               76,
               {0, 0, 0, 0},
               0,
               "its packed data is not a zstd frame",
               ReadyPacking::Zstd}),
    [](const ::testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

TEST(ReadyPicture, AMissingFileIsNamedAsSuch) {
    const test::TempDir dir{"ready"};
    auto read = read_ready_picture((dir / "none.pic").string(), 1.0);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_NE(std::get<std::string>(read).find("No such file"), std::string::npos);
}

TEST(PictureLoader, HandsOverWhatTheWorkerReadAndReadsTheRestItself) {
    const test::TempDir dir{"ready"};
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_EQ(write_sample(dir / (std::string(name) + ".pic")), "");
    }
    // The loader turns names into paths through this function. It captures dir by reference, which
    // holds because loader is declared later and so destroyed first.
    PictureLoader loader([&](const std::string& name) { return (dir / (name + ".pic")).string(); });
    loader.request("a", 1.0, false);
    loader.request("b", 0.5, true);
    loader.request("b", 0.5, true); // again: nothing more to do
    // Waits about two seconds at the least before giving up, so a stuck worker fails the check
    // below instead of hanging the test.
    for (int i = 0; i < 2000 && loader.finished() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(loader.finished(), 2u) << "the worker reads requests without being asked twice";

    const auto level_of = [](const PictureLoader::Result& r) {
        return std::holds_alternative<ReadyPicture>(r) ? std::get<ReadyPicture>(r).level : -1;
    };
    // Taking a picture also removes it: two are finished here, and none are left once "b" and "a"
    // have been taken. At 0.5 the picture needs 5 pixels of width, which is level 1.
    EXPECT_EQ(level_of(loader.take("b", 0.5)), 1);
    EXPECT_EQ(level_of(loader.take("c", 1.0)), 0) << "never requested: read on the spot";
    EXPECT_EQ(level_of(loader.take("a", 0.5)), 1) << "read at another scale: read again";
    EXPECT_EQ(loader.finished(), 0u) << "the picture read at the old scale is not kept";
    EXPECT_EQ(level_of(loader.take("missing", 1.0)), -1);

    loader.request("a", 1.0, false);
    loader.request("c", 1.0, false);
    // "a" may be waiting, being read or already finished at this moment; in each case it must be
    // gone in the end.
    loader.keep_only({"c"});
    for (int i = 0; i < 2000 && loader.finished() < 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The loop stops at the first finished picture. This pause leaves the worker time to deliver a
    // wrongly kept "a" before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(loader.finished(), 1u) << "only the picture kept is held";
}

TEST(ScenePictures, AreThePicturesItsComponentsNameAndNothingElse) {
    AssetCatalog catalog;
    catalog.pictures = {"s/back", "s/rod_1", "s/rod_2", "s/unused", "s/text_named"};
    for (const auto& p : catalog.pictures) {
        catalog.picture_pixels[p] = {150, 150};
    }
    // The Rod's Sprite names no picture and adds nothing; s/rod_1 occurs twice in the clip but
    // once in the resulting set.
    const std::string scene = R"({"objects": [
        {"name": "Back", "components": [{"type": "Sprite", "picture": "s/back"}]},
        {"name": "Rod", "components": [
            {"type": "Sprite"},
            {"type": "SpriteAnimator", "clips": [
                {"name": "Mix", "frames": ["s/rod_1", "s/rod_2", "s/rod_1"], "fps": 12}]}]},
        {"name": "Label", "components": [{"type": "Text", "text": "s/text_named"}]}
    ]})";
    auto parsed = parse_scene(scene, "test.json", "test", ".", catalog);
    ASSERT_TRUE(std::holds_alternative<SceneDesc>(parsed));
    // The Label's text merely equals a picture's name, and that is enough to count. s/unused is in
    // the catalog, but no component names it.
    EXPECT_EQ(pictures_of(std::get<SceneDesc>(parsed), catalog),
              (std::set<std::string, std::less<>>{"s/back", "s/rod_1", "s/rod_2", "s/text_named"}));
}

} // namespace
} // namespace gloop
