// The pointer state of event-driven backends (a window, a browser page): events of the machine
// come in between frames and are folded into one PointerState that each frame reads. The rules
// every backend must keep the same way live here once:
// - edge flags (went down, went up, back released) and touch phases Began / Ended / Cancelled
//   last one frame;
// - a touch that begins and ends between two frames is seen to begin in one frame and to end in
//   the next, so a quick tap is never lost;
// - losing focus ends what is held (the button and fingers may come up where we cannot see it).
#pragma once

#include "platform/core/input.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace gloop {

// Moves a frame's pointer state on to the next frame: clears the edge flags, drops the touches
// that ended and makes those that began or moved stationary.
void advance_pointer_frame(PointerState& state);

class PointerTracker {
public:
    // Starts a new frame: what the last frame saw as an edge is over.
    void begin_frame();

    void mouse_moved(Vec2 position);
    void mouse_pressed(Vec2 position);
    void mouse_released(Vec2 position);
    void back_released() { state_.back_released = true; }

    // `key` is the machine's own name for a finger; the game sees small ids of its own.
    void finger_down(std::uint64_t key, Vec2 position);
    void finger_moved(std::uint64_t key, Vec2 position);
    void finger_up(std::uint64_t key, Vec2 position);
    // The machine took this finger away (a browser's touchcancel): it ends without a tap.
    void finger_cancelled(std::uint64_t key, Vec2 position);
    // The machine took the fingers away (a system gesture, an incoming call).
    void fingers_cancelled();
    void focus_lost();

    const PointerState& state() const { return state_; }

private:
    Touch* find(std::uint64_t key);

    PointerState state_;
    std::unordered_map<std::uint64_t, int> finger_ids_;
    std::vector<int> end_next_frame_; // touches that began and ended within one frame
    int next_finger_ = 0;
};

} // namespace gloop
