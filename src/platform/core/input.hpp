// The pointer model of one frame: touches, the primary mouse button and the back key. Screen
// positions are in pixels of the window, origin at the bottom left, y up. The backend (or the
// headless driver) fills it before the frame's callbacks run; it is valid for that frame.
#pragma once

#include "platform/core/math.hpp"

#include <vector>

namespace gloop {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int finger_id = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position; // screen pixels
};

struct PointerState {
    bool multi_touch = true;
    std::vector<Touch> touches;
    bool mouse_went_down = false; // the primary button went down during this frame
    bool mouse_went_up = false;   // the primary button was released during this frame
    bool mouse_held = false;      // the primary button is down now
    Vec2 mouse_position;          // screen pixels
    bool back_released = false;   // the back key (escape on desktop) was released this frame
};

// A finger or the mouse button went down during this frame.
inline bool press_began(const PointerState& p) {
    if (p.mouse_went_down) {
        return true;
    }
    for (const Touch& t : p.touches) {
        if (p.multi_touch && t.phase == TouchPhase::Began) {
            return true;
        }
    }
    return false;
}

// Anything touches the screen now, or touched it during this frame.
inline bool touching(const PointerState& p) {
    return p.mouse_held || p.mouse_went_down || p.mouse_went_up ||
           (p.multi_touch && !p.touches.empty());
}

} // namespace gloop
