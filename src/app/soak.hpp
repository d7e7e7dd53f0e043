// The soak: whole play-throughs back to back in one process. As each scene starts it notes what
// is alive (objects, tweens, routines, timed calls) and the memory in use — 60 frames in, once
// the scene's own start has run and before autoplay first moves — and every play-through must
// start each scene with no more than the first one had, or something leaks from one round to
// the next.
#pragma once

#include "platform/core/handle.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace gloop {

class Engine;

class Soak {
public:
    struct Sample {
        int playthrough = 0; // 1 for the first
        std::string scene;
        std::size_t objects = 0;
        std::size_t tweens = 0;
        std::size_t routines = 0;
        std::size_t timed_calls = 0;
        long heap_kb = 0;     // heap allocated and not yet freed
        long resident_kb = 0; // memory in use now
        long peak_kb = 0;     // the most in use so far
    };

    // `playthroughs`: how many are to come, so that the record of samples is made once, up front,
    // and its own growth stays out of the heap it measures.
    Soak(Engine& engine, int playthroughs);
    // Call after each frame: a scene that started 60 frames ago is sampled.
    void after_frame();
    const std::vector<Sample>& samples() const { return samples_; }
    int playthroughs() const { return playthrough_; }
    // The scene starts of later play-throughs that have more alive than the first one had;
    // one line each, empty when the counts stay flat.
    std::vector<std::string> growth() const;
    // The samples of one play-through as a table, one line per scene.
    std::string table(int playthrough) const;

private:
    Engine& engine_;
    std::string scene_;
    ObjectId scene_token_;          // the main camera's object of the scene being sampled
    std::uint64_t scene_since_ = 0; // frame
    bool sampled_ = false;
    int playthrough_ = 0;
    std::vector<Sample> samples_;
};

} // namespace gloop
