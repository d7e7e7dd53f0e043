/*
 * Gathers frame times into fixed-size histograms and turns them into percentiles and text. Each
 * added frame updates the run's totals and maxima, and also the current scene visit when one has
 * begun. Beginning or ending a scene closes that visit and sends its line to the sink. The summary
 * and the overlay read the same figures, so neither changes what is recorded. Memory use is read
 * from the system when asked for.
 */
#include "platform/core/frame_stats.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace gloop {

namespace {

// Text beyond 255 characters is cut. The values go through C varargs, so strings are passed as
// c_str() and 64-bit counts are cast to match %llu.
std::string format(const char* pattern, auto... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    return buffer;
}

double ms(double seconds) {
    return seconds * 1000.0;
}

double mb(std::size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

} // namespace

// Clamps before the cast, since converting an out-of-range double to an integer is undefined. For
// example, 16.62 ms / 0.05 ms = 332.4 lands in bin 332; a two-second frame lands in the last bin.
void FrameStats::count(std::vector<std::uint32_t>& bins, double seconds) {
    const double at = std::clamp(seconds / kBinSeconds, 0.0, static_cast<double>(kBins - 1));
    ++bins[static_cast<std::size_t>(at)];
}

void FrameStats::add_frame(double interval, double busy, const std::string& scene,
                           bool scene_change, bool over) {
    // The interval is made non-negative first, because the clamp of busy needs an upper bound no
    // lower than 0.
    interval = std::max(0.0, interval);
    busy = std::clamp(busy, 0.0, interval);
    // Counted before the comparisons below, so frame numbers start at 1 and frames_ is the number
    // of the frame being added.
    ++frames_;
    over_ += over ? 1 : 0;
    total_ += interval;
    count(interval_bins_, interval);
    count(busy_bins_, busy);
    max_busy_ = std::max(max_busy_, busy);
    // An empty scene name means no change has been recorded yet, so the first one is taken even
    // with a zero interval.
    if (scene_change && (interval > slowest_change_ || slowest_change_scene_.empty())) {
        slowest_change_ = interval;
        slowest_change_scene_ = scene;
    }
    if (!visit_.scene.empty()) {
        ++visit_.frames;
        // Only a strictly longer frame replaces the slowest, so a tie keeps the earlier one. The
        // old description goes with the frame it described; note_slowest may then supply a new
        // one.
        if (interval > visit_.slowest || visit_.frames == 1) {
            visit_.slowest = interval;
            visit_.slowest_busy = busy;
            visit_.slowest_frame = frames_;
            visit_.what.clear();
        }
    }
    if (interval > max_interval_ || frames_ == 1) {
        max_interval_ = interval;
        slowest_frame_ = frames_;
        slowest_scene_ = scene;
    }
}

void FrameStats::add_load(const std::string& scene, double seconds) {
    ++load_count_;
    // Dropping the front keeps the list oldest first, while load_count_ goes on counting: after 40
    // loads the list holds the 9th to the 40th.
    if (loads_.size() == kKeptLoads) {
        loads_.erase(loads_.begin()); // a soak's thousands of loads must not pile up
    }
    loads_.push_back({scene, seconds});
}

// The old visit must end before the new name is set, because end_scene resets the whole visit.
void FrameStats::begin_scene(const std::string& scene) {
    end_scene();
    visit_.scene = scene;
}

void FrameStats::end_scene() {
    if (visit_.scene.empty()) {
        return;
    }
    if (sink_) {
        std::string line = format("scene %-12s %6llu frames, slowest #%llu %.1f ms (busy %.1f ms)",
                                  ("\"" + visit_.scene + "\"").c_str(),
                                  static_cast<unsigned long long>(visit_.frames),
                                  static_cast<unsigned long long>(visit_.slowest_frame),
                                  ms(visit_.slowest), ms(visit_.slowest_busy));
        if (!visit_.what.empty()) {
            line += ": " + visit_.what;
        }
        sink_(line);
    }
    // The reset empties the scene name, so a second end_scene writes nothing and later frames
    // count for no visit until the next begin_scene.
    visit_ = {};
}

// Takes effect only when the frame added last is the visit's slowest, so it has to be called after
// that frame's add_frame and before the next one. Otherwise the text is dropped.
void FrameStats::note_slowest(std::string what) {
    if (visit_.slowest_frame == frames_) {
        visit_.what = std::move(what);
    }
}

// Frames of 1.02, 1.03 and 16.62 ms fall in bins 20, 20 and 332. The p50 rank is ceil(1.5) = 2,
// reached in bin 20, giving 1.05 ms; the p95 rank is 3, whose bin edge of 16.65 ms is capped to
// the maximum, 16.62 ms.
FrameStats::Percentiles FrameStats::percentiles(const std::vector<std::uint32_t>& bins,
                                                double max) {
    std::uint64_t n = 0;
    for (const std::uint32_t c : bins) {
        n += c;
    }
    Percentiles p;
    if (n == 0) {
        return p;
    }
    // Nearest rank: the smallest time at or below which that share of the frames lies; a bin
    // stands for its upper edge, never above the largest time seen.
    const auto rank = [n](double share) {
        return std::max<std::uint64_t>(
            1, static_cast<std::uint64_t>(std::ceil(share * static_cast<double>(n))));
    };
    const auto at_rank = [&](std::uint64_t r) {
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < bins.size(); ++i) {
            seen += bins[i];
            if (seen >= r) {
                // The last bin holds every longer frame too: only the maximum bounds it.
                return i + 1 == bins.size()
                           ? max
                           : std::min(max, static_cast<double>(i + 1) * kBinSeconds);
            }
        }
        return max;
    };
    p.p50 = at_rank(rank(0.50));
    p.p95 = at_rank(rank(0.95));
    p.max = max;
    return p;
}

std::string FrameStats::summary() const {
    const Percentiles f = intervals(), b = busy();
    std::string out = format("stats: %llu frames in %.1f s (%.1f frames a second)\n",
                             static_cast<unsigned long long>(frames_), total_,
                             total_ > 0 ? static_cast<double>(frames_) / total_ : 0.0);
    out += format("  frame time   p50 %.1f ms  p95 %.1f ms  max %.1f ms\n", ms(f.p50), ms(f.p95),
                  ms(f.max));
    out += format("  busy time    p50 %.1f ms  p95 %.1f ms  max %.1f ms\n", ms(b.p50), ms(b.p95),
                  ms(b.max));
    out += format("  over their slot: %llu frames (shown late)\n",
                  static_cast<unsigned long long>(over_));
    if (frames_ > 0) {
        out += "  slowest frame: #" + std::to_string(slowest_frame_) + ", " +
               format("%.1f ms", ms(f.max)) + ", scene \"" + slowest_scene_ + "\"\n";
    }
    if (!slowest_change_scene_.empty()) {
        out += format("  slowest frame of a scene change: %.1f ms, scene \"%s\"\n",
                      ms(slowest_change_), slowest_change_scene_.c_str());
    }
    // Written only when older loads were dropped, so the list below is not taken for the whole
    // run.
    if (load_count_ > loads_.size()) {
        out += format("  loads: %llu, the last %zu:\n",
                      static_cast<unsigned long long>(load_count_), loads_.size());
    }
    for (const Load& load : loads_) {
        out +=
            format("  load %-12s %.1f ms\n", ("\"" + load.scene + "\"").c_str(), ms(load.seconds));
    }
    out += format("  peak memory  %.1f MB\n", mb(peak_resident_memory_bytes()));
    return out;
}

// Unlike the summary, shows only the latest load, and current memory beside the peak.
std::vector<std::string> FrameStats::overlay_lines() const {
    const Percentiles f = intervals(), b = busy();
    std::vector<std::string> lines;
    lines.push_back(
        format("frame p50 %.1f  p95 %.1f  max %.1f ms", ms(f.p50), ms(f.p95), ms(f.max)));
    lines.push_back(
        format("busy  p50 %.1f  p95 %.1f  max %.1f ms", ms(b.p50), ms(b.p95), ms(b.max)));
    lines.push_back("slowest #" + std::to_string(slowest_frame_) + " in \"" + slowest_scene_ +
                    "\"");
    if (!slowest_change_scene_.empty()) {
        lines.push_back(format("slowest change %.1f ms in \"%s\"", ms(slowest_change_),
                               slowest_change_scene_.c_str()));
    }
    if (!loads_.empty()) {
        lines.push_back(
            format("load %s %.1f ms", loads_.back().scene.c_str(), ms(loads_.back().seconds)));
    }
    lines.push_back(format("memory %.0f MB, peak %.0f MB", mb(resident_memory_bytes()),
                           mb(peak_resident_memory_bytes())));
    return lines;
}

// The second number in statm is the resident size in pages, hence the multiplication by the page
// size. Where the file cannot be read the result is 0.
std::size_t resident_memory_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) {
        return 0;
    }
    const long page = sysconf(_SC_PAGESIZE);
    return resident * static_cast<std::size_t>(page > 0 ? page : 4096);
}

std::size_t peak_resident_memory_bytes() {
    rusage usage{};
    const std::size_t now = resident_memory_bytes();
    // If the system gives no peak, the current size stands in for it.
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        return now;
    }
    // The system's high-water mark is brought up to date only now and then: what is held now
    // may be above it.
    return std::max(now, static_cast<std::size_t>(usage.ru_maxrss) * 1024); // kilobytes
}

} // namespace gloop
