// The run's figures: frame-time percentiles by nearest rank, the slowest frame with its scene,
// loads in order, and the summary that --stats prints.
#include "platform/core/frame_stats.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace gloop {
namespace {

struct Spread {
    const char* name;
    std::vector<double> intervals_ms;
    double p50_ms, p95_ms, max_ms;
};

void PrintTo(const Spread& c, std::ostream* os) {
    *os << c.name;
}

class FrameStatsPercentiles : public ::testing::TestWithParam<Spread> {};

TEST_P(FrameStatsPercentiles, AreNearestRankWithinOneBin) {
    FrameStats stats;
    for (const double ms : GetParam().intervals_ms) {
        stats.add_frame(ms / 1000, ms / 2000, "scene");
    }
    const FrameStats::Percentiles p = stats.intervals();
    const double bin = FrameStats::kBinSeconds * 1000 + 1e-9;
    EXPECT_NEAR(p.p50 * 1000, GetParam().p50_ms, bin);
    EXPECT_NEAR(p.p95 * 1000, GetParam().p95_ms, bin);
    EXPECT_DOUBLE_EQ(p.max * 1000, GetParam().max_ms);
    EXPECT_LE(p.p50, p.p95);
    EXPECT_LE(p.p95, p.max);
    EXPECT_NEAR(stats.busy().max * 1000, GetParam().max_ms / 2, 1e-9);
}

std::vector<double> steady_with_one_hitch() {
    std::vector<double> v(99, 16.7);
    v.insert(v.begin() + 40, 250.0);
    return v;
}

std::vector<double> one_to_hundred() {
    std::vector<double> v;
    for (int i = 100; i >= 1; --i) {
        v.push_back(i);
    }
    return v;
}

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
    EXPECT_LT(summary.find("\"mainmenu\"  "), summary.find("\"loading\"  "))
        << "loads are listed in the order they happened";
}

TEST(FrameStats, MemoryFiguresComeFromTheSystem) {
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

} // namespace
} // namespace gloop
