// The run's figures: frame-time percentiles by nearest rank, the slowest frame with its scene,
// loads in order, and the summary that --stats prints; and the pacing of a window's presents
// that those figures measure.
#include "platform/core/frame_pacer.hpp"
#include "platform/core/frame_stats.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace gloop {
namespace {

// One case: frame intervals in milliseconds with the figures expected from them. FrameStats works
// in seconds, so the test divides by 1000 on the way in and multiplies on the way out.
struct Spread {
    const char* name;
    std::vector<double> intervals_ms;
    double p50_ms, p95_ms, max_ms;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const Spread& c, std::ostream* os) {
    *os << c.name;
}

class FrameStatsPercentiles : public ::testing::TestWithParam<Spread> {};

TEST_P(FrameStatsPercentiles, AreNearestRankWithinOneBin) {
    FrameStats stats;
    for (const double ms : GetParam().intervals_ms) {
        // Busy time is half the interval, so the busy maximum checked at the end must be half of
        // max_ms.
        stats.add_frame(ms / 1000, ms / 2000, "scene");
    }
    const FrameStats::Percentiles p = stats.intervals();
    // Percentiles may be off by one histogram bin, here in milliseconds with a sliver for
    // rounding; the maximum gets no such allowance.
    const double bin = FrameStats::kBinSeconds * 1000 + 1e-9;
    EXPECT_NEAR(p.p50 * 1000, GetParam().p50_ms, bin);
    EXPECT_NEAR(p.p95 * 1000, GetParam().p95_ms, bin);
    EXPECT_DOUBLE_EQ(p.max * 1000, GetParam().max_ms);
    EXPECT_LE(p.p50, p.p95);
    // Guards the bin error: with a single 20 ms frame, a percentile rounded up to its bin's edge
    // would exceed the maximum.
    EXPECT_LE(p.p95, p.max);
    EXPECT_NEAR(stats.busy().max * 1000, GetParam().max_ms / 2, 1e-9);
}

// Of 100 frames, sorted ranks 1 to 99 are 16.7, so rank 95 misses the hitch and only the maximum
// shows it.
std::vector<double> steady_with_one_hitch() {
    std::vector<double> v(99, 16.7);
    v.insert(v.begin() + 40, 250.0);
    return v;
}

// Descending, so a percentile that relied on arrival order would fail.
std::vector<double> one_to_hundred() {
    std::vector<double> v;
    for (int i = 100; i >= 1; --i) {
        v.push_back(i);
    }
    return v;
}

// In the last case p50 is rank ceil(0.5 * 4) = 2, giving 16, and p95 is rank ceil(0.95 * 4) = 4,
// giving 3000.
INSTANTIATE_TEST_SUITE_P(
    Stats, FrameStatsPercentiles,
    ::testing::Values(Spread{"OneFrame", {20}, 20, 20, 20},
                      Spread{"SteadyWithOneHitch", steady_with_one_hitch(), 16.7, 16.7, 250},
                      Spread{"OneToHundredInAnyOrder", one_to_hundred(), 50, 95, 100},
                      Spread{"LongerThanTheHistogram", {16, 16, 16, 3000}, 16, 3000, 3000}),
    [](const ::testing::TestParamInfo<Spread>& info) { return std::string(info.param.name); });

TEST(FrameStats, NamesTheSlowestFrameItsSceneAndEveryLoadInOrder) {
    FrameStats stats;
    EXPECT_EQ(stats.intervals().max, 0);
    stats.add_frame(0.016, 0.004, "mainmenu");
    stats.add_frame(0.180, 0.180, "mainmenu, then loading", true);
    stats.add_frame(0.040, 0.040, "loading", true);
    stats.add_frame(0.016, 0.010, "loading");
    // Slowest overall but not flagged as a scene change, so the slowest change stays the second
    // frame's 0.180.
    stats.add_frame(0.190, 0.110, "loading");
    stats.add_load("mainmenu", 0.030);
    stats.add_load("loading", 0.185);
    EXPECT_EQ(stats.frames(), 5u);
    EXPECT_EQ(stats.slowest_frame(), 5u);
    EXPECT_EQ(stats.slowest_scene(), "loading");
    EXPECT_DOUBLE_EQ(stats.slowest_change(), 0.180) << "the slowest frame was no scene change";
    EXPECT_EQ(stats.slowest_change_scene(), "mainmenu, then loading");
    ASSERT_EQ(stats.loads().size(), 2u);
    EXPECT_EQ(stats.loads()[1].scene, "loading");

    const std::string summary = stats.summary();
    for (const char* part : {"5 frames", "max 190.0 ms", "slowest frame: #5",
                             "scene change: 180.0 ms, scene \"mainmenu, then loading\"",
                             "\"loading\"", "185.0 ms", "peak memory"}) {
        EXPECT_NE(summary.find(part), std::string::npos) << part << " in\n" << summary;
    }
    // The two trailing spaces after the closing quote pick out the load rows rather than other
    // mentions of a scene.
    EXPECT_LT(summary.find("\"mainmenu\"  "), summary.find("\"loading\"  "))
        << "loads are listed in the order they happened";
}

TEST(FrameStats, MemoryFiguresComeFromTheSystem) {
    // Read before the peak, so growth between the two calls cannot break the comparison.
    const std::size_t now = resident_memory_bytes();
    EXPECT_GT(now, 0u);
    EXPECT_GE(peak_resident_memory_bytes(), now) << "the peak is never below what is held now";
}

// A soak loads scenes thousands of times: the figures keep only the last loads and count the
// rest, and each scene shown gets its line (its slowest frame and what that frame did) as soon
// as the next one begins, so nothing grows with the run.
TEST(FrameStats, ScenesGetALineEachAndLoadsStayBounded) {
    FrameStats stats;
    std::vector<std::string> lines;
    stats.set_scene_line_sink([&](const std::string& line) { lines.push_back(line); });
    stats.begin_scene("mainmenu");
    stats.add_frame(0.016, 0.004, "mainmenu");
    stats.add_frame(0.030, 0.020, "mainmenu");
    stats.note_slowest("read 3 pictures");
    stats.add_frame(0.017, 0.004, "mainmenu");
    stats.note_slowest("not the slowest: not kept");
    EXPECT_TRUE(lines.empty()) << "a scene's line waits for its end";
    stats.begin_scene("loading");
    stats.add_frame(0.019, 0.019, "mainmenu, then loading", true);
    stats.note_slowest("changed the scene");
    stats.add_frame(0.025, 0.010, "loading"); // slower, and nothing said of it
    stats.end_scene();
    stats.end_scene();
    ASSERT_EQ(lines.size(), 2u) << "one line a scene, however often it is ended";
    for (const char* part :
         {"\"mainmenu\"", "3 frames", "slowest #2 30.0 ms", "busy 20.0 ms", ": read 3 pictures"}) {
        EXPECT_NE(lines[0].find(part), std::string::npos) << part << " in " << lines[0];
    }
    EXPECT_NE(lines[1].find("slowest #5 25.0 ms"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[1].find("changed the scene"), std::string::npos)
        << "what a frame did goes with that frame only: " << lines[1];

    for (int i = 0; i < 1000; ++i) {
        stats.add_load("scene" + std::to_string(i), 0.001 * i);
    }
    EXPECT_EQ(stats.load_count(), 1000u);
    ASSERT_EQ(stats.loads().size(), FrameStats::kKeptLoads);
    EXPECT_EQ(stats.loads().back().scene, "scene999");
    EXPECT_EQ(stats.loads().front().scene, "scene" + std::to_string(1000 - FrameStats::kKeptLoads));
    EXPECT_NE(stats.summary().find("loads: 1000, the last 32"), std::string::npos);
}

// A window's frames driven as the SDL backend drives them, on a made-up clock in microseconds:
// a frame begins, works, waits for its slot's end, is shown, then does its end-of-frame work (a
// scene change) before the next begins. The pictures must follow each other one slot apart
// whenever the work fits, and a frame that does not fit must be shown at once and counted.
struct PacedFrame {
    std::uint64_t work = 0;      // µs from the frame's begin to its composed picture
    std::uint64_t after = 0;     // µs of work after its present (a scene change applied)
    std::uint64_t oversleep = 0; // µs the sleep before its present overshoots
    std::uint64_t gap = 0;       // µs between the end of the frame before and this one's begin
};

struct PacingCase {
    const char* name;
    std::vector<PacedFrame> frames;
    std::vector<std::uint64_t> intervals; // µs from the picture before (the first: from 0)
    std::vector<bool> over;
};

void PrintTo(const PacingCase& c, std::ostream* os) {
    *os << c.name;
}

class FramePacing : public ::testing::TestWithParam<PacingCase> {};

constexpr std::uint64_t kSlot = 16667; // µs, 60 Hz

TEST_P(FramePacing, ShowsPicturesOnTheSlotsEndsAndLateOnesAtOnce) {
    const PacingCase& c = GetParam();
    FramePacer pacer(kSlot);
    FrameStats stats;
    std::uint64_t now = 0, last_shown = 0;
    std::vector<std::uint64_t> intervals;
    std::vector<bool> over;
    for (const PacedFrame& f : c.frames) {
        now += f.gap;
        pacer.begin();
        now += f.work;
        const std::uint64_t wait = pacer.wait_before_showing(now);
        now += wait > 0 ? wait + f.oversleep : 0;
        pacer.shown(now);
        intervals.push_back(now - last_shown);
        over.push_back(pacer.over());
        stats.add_frame(static_cast<double>(now - last_shown) * 1e-6,
                        static_cast<double>(now - last_shown - wait) * 1e-6, "scene", false,
                        pacer.over());
        last_shown = now;
        now += f.after;
    }
    EXPECT_EQ(intervals, c.intervals);
    EXPECT_EQ(over, c.over);
    const auto late = static_cast<std::uint64_t>(std::count(c.over.begin(), c.over.end(), true));
    EXPECT_EQ(stats.frames_over(), late);
    EXPECT_NE(stats.summary().find("over their slot: " + std::to_string(late) + " frames"),
              std::string::npos)
        << stats.summary();
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FramePacing,
    ::testing::Values(
        // Shown as soon as composed, 1 ms then 12 ms of work would hold the pictures 27 ms and
        // 5 ms; paced, every picture is held one slot.
        // The first picture has none before it to keep even with: it is shown at once.
        PacingCase{"cheap_then_dear",
                   {{1000}, {12000}, {1000}, {12000}, {1000}},
                   {1000, kSlot, kSlot, kSlot, kSlot},
                   {false, false, false, false, false}},
        // A scene change's 10 ms after a present and the new scene's 5 ms share one slot.
        PacingCase{"scene_change_within_a_slot",
                   {{2000, 10000}, {5000}, {1000}},
                   {2000, kSlot, kSlot},
                   {false, false, false}},
        // 25 ms of work: shown the moment it is composed and counted; the next frame has a
        // whole slot from that picture, so the pictures after it are even at once.
        PacingCase{"over_its_slot",
                   {{1000}, {25000}, {1000}, {3000}},
                   {1000, 25000, kSlot, kSlot},
                   {false, true, false, false}},
        // Waking 300 µs late does not lower the rate: the next picture is due a slot after the
        // one before was due, not after it was shown.
        PacingCase{"oversleeping_keeps_the_rate",
                   {{1000, 0, 300}, {1000, 0, 300}, {1000, 0, 300}, {1000, 0, 300}},
                   {1000, kSlot + 300, kSlot, kSlot},
                   {false, false, false, false}},
        // A frame that begins after its picture was due (a stall between frames) is over its
        // slot: shown as soon as composed, and the next a whole slot after it, not in a burst.
        PacingCase{"after_a_stall",
                   {{1000}, {1000, 0, 0, 40000}, {1000}, {1000}},
                   {1000, 41000, kSlot, kSlot},
                   {false, true, false, false}}),
    [](const ::testing::TestParamInfo<PacingCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace gloop
