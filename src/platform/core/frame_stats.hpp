// Figures of a run as a player meets it: how long frames take (percentiles and the slowest
// frame with its scene), how long each scene takes to load and how much memory the process
// holds. The program records every frame; `--stats` prints the summary at the end and a window
// shows the same figures live on F3. Needs no backend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gloop {

class FrameStats {
public:
    // One frame: `interval` real seconds from the end of the previous frame to the end of this
    // one (what the player sees), of which `busy` were work rather than waiting for the display;
    // `scene` is what it showed ("a, then b" when it changed the scene). `scene_change`: the
    // frame changed the scene or was the first to show the new one. `over`: its work did not fit
    // its slot of the display's pace, so it was shown late.
    void add_frame(double interval, double busy, const std::string& scene,
                   bool scene_change = false, bool over = false);
    // A scene load: real seconds from its request to its first frame shown. The last
    // kKeptLoads are kept; a long run counts the rest.
    void add_load(const std::string& scene, double seconds);

    // Per scene shown, a line for its slowest frame and what that frame did: a new scene is
    // shown from the frame that changes to it on. The visit before ends then and its line goes
    // to the sink set here (none: nothing is kept), so a run of any length holds no list.
    using LineSink = std::function<void(const std::string&)>;
    void set_scene_line_sink(LineSink sink) { sink_ = std::move(sink); }
    void begin_scene(const std::string& scene);
    // Ends the visit being counted (the end of a run), writing its line.
    void end_scene();
    // The slowest frame of the visit so far, seconds; what a frame did is only worth telling
    // (note_slowest) when it is slower.
    double scene_slowest() const { return visit_.slowest; }
    // What the visit's slowest frame, the one added last, did ("read 3 pictures", ...).
    void note_slowest(std::string what);

    struct Load {
        std::string scene;
        double seconds = 0;
    };
    struct Percentiles {
        double p50 = 0, p95 = 0, max = 0; // seconds
    };

    std::uint64_t frames() const { return frames_; }
    // Frames whose work did not fit their slot.
    std::uint64_t frames_over() const { return over_; }
    double total_seconds() const { return total_; }
    // Frame intervals and busy times; a percentile may lie up to one bin (kBinSeconds) above
    // the true figure but never above the maximum, which is exact. All zero before any frame.
    Percentiles intervals() const { return percentiles(interval_bins_, max_interval_); }
    Percentiles busy() const { return percentiles(busy_bins_, max_busy_); }
    // The frame with the longest interval: its number (1 = first) and scene.
    std::uint64_t slowest_frame() const { return slowest_frame_; }
    const std::string& slowest_scene() const { return slowest_scene_; }
    // The last kKeptLoads loads, oldest first, and how many there were in all.
    const std::vector<Load>& loads() const { return loads_; }
    std::uint64_t load_count() const { return load_count_; }
    static constexpr std::size_t kKeptLoads = 32;
    // The longest interval of the frames of scene changes, seconds, and that frame's scene.
    double slowest_change() const { return slowest_change_; }
    const std::string& slowest_change_scene() const { return slowest_change_scene_; }

    // The end-of-run summary, several lines, each ending in a newline.
    std::string summary() const;
    // The live figures, a few short lines.
    std::vector<std::string> overlay_lines() const;

    // Width of a histogram bin.
    static constexpr double kBinSeconds = 50e-6;

private:
    static constexpr std::size_t kBins = 20000; // up to one second; longer frames share the last
    static Percentiles percentiles(const std::vector<std::uint32_t>& bins, double max);
    static void count(std::vector<std::uint32_t>& bins, double seconds);

    std::uint64_t frames_ = 0;
    std::uint64_t over_ = 0;
    double total_ = 0;
    std::vector<std::uint32_t> interval_bins_ = std::vector<std::uint32_t>(kBins);
    std::vector<std::uint32_t> busy_bins_ = std::vector<std::uint32_t>(kBins);
    double max_interval_ = 0;
    double max_busy_ = 0;
    std::uint64_t slowest_frame_ = 0;
    std::string slowest_scene_;
    std::vector<Load> loads_;
    std::uint64_t load_count_ = 0;
    struct Visit {
        std::string scene; // empty: none begun
        std::uint64_t frames = 0;
        double slowest = 0, slowest_busy = 0;
        std::uint64_t slowest_frame = 0; // of the run
        std::string what;
    };
    Visit visit_;
    LineSink sink_;
    double slowest_change_ = 0;
    std::string slowest_change_scene_;
};

// Bytes of memory the process holds now (resident set), and the most it has held; 0 where the
// system does not say.
std::size_t resident_memory_bytes();
std::size_t peak_resident_memory_bytes();

} // namespace gloop
