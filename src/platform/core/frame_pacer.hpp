// Frame pacing as a vsynced display gives it, for a window whose presents do not wait for the
// display (SDL's software renderer): a frame's work happens inside its slot and its picture is
// shown at the slot's end, so the pictures follow each other evenly however the work within a
// slot varies. Presenting as soon as a frame is composed would hold a picture after a cheap
// frame for longer than one after a dear one (1 ms then 12 ms of work: 27 ms, then 5 ms).
// Pure arithmetic on a counter's ticks, so it runs on any clock, a made-up one in the tests.
#pragma once

#include <cstdint>

namespace gloop {

class FramePacer {
public:
    using Ticks = std::uint64_t;

    // `slot`: ticks from one picture to the next, the display's refresh; > 0.
    explicit FramePacer(Ticks slot) : slot_(slot > 0 ? slot : 1) {}

    // A frame begins; its slot ends one slot after the last picture was due. The first frame
    // has no picture before it to keep even with: it is shown as soon as it is composed.
    void begin() {
        first_ = !started_;
        started_ = true;
        over_ = false;
    }

    // The frame is composed at `now`: how many ticks to wait before showing it. None when its
    // slot has ended (its work, or what ran between it and the frame before, did not fit): it is
    // shown at once and counted as over.
    Ticks wait_before_showing(Ticks now) {
        over_ = !first_ && now > due_;
        return first_ || over_ ? 0 : due_ - now;
    }

    // The frame was shown at `now`. The next is due one slot after this one was: waking a little
    // late does not lower the rate. After a frame over its slot (or the first) the next has a
    // whole slot from its picture, so the pictures after it are even at once.
    void shown(Ticks now) {
        due_ = first_ || over_ || now >= due_ + slot_ ? now + slot_ : due_ + slot_;
        first_ = false;
    }

    // Whether the last frame's work did not fit its slot.
    bool over() const { return over_; }
    // When the current frame's picture is due.
    Ticks due() const { return due_; }
    Ticks slot() const { return slot_; }

private:
    Ticks slot_;
    Ticks due_ = 0;
    bool started_ = false;
    bool first_ = false; // the frame being run is the first: it is shown when composed
    bool over_ = false;
};

} // namespace gloop
