/*
 * Folds mouse and finger events that arrive between frames into one pointer state for the next
 * frame to read. Events change the state at once, except that a finger lifted while its touch is
 * still Began has its id queued, and begin_frame ends that touch one frame later. finger_ids_
 * leads from the machine's key to a small id, and that id finds the touch in the list. Lifting or
 * cancelling a finger forgets its key, but its touch stays listed so that a frame can still see
 * how it ended.
 */
#include "platform/core/pointer_tracker.hpp"

#include <algorithm>

namespace gloop {

void advance_pointer_frame(PointerState& state) {
    state.mouse_went_down = false;
    state.mouse_went_up = false;
    state.back_released = false;
    std::erase_if(state.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
    });
    for (Touch& t : state.touches) {
        if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved) {
            t.phase = TouchPhase::Stationary;
        }
    }
}

void PointerTracker::begin_frame() {
    // This runs before the queued ends are applied: the other way round, a touch just set to Ended
    // would be dropped here before a frame had seen it.
    advance_pointer_frame(state_);
    for (Touch& t : state_.touches) {
        if (std::find(end_next_frame_.begin(), end_next_frame_.end(), t.finger_id) !=
            end_next_frame_.end()) {
            t.phase = TouchPhase::Ended;
        }
    }
    end_next_frame_.clear();
}

void PointerTracker::mouse_moved(Vec2 position) {
    state_.mouse_position = position;
}

void PointerTracker::mouse_pressed(Vec2 position) {
    state_.mouse_position = position;
    state_.mouse_went_down = true;
    state_.mouse_held = true;
}

void PointerTracker::mouse_released(Vec2 position) {
    state_.mouse_position = position;
    // After focus_lost has already let the button go, a late release adds no second edge.
    if (state_.mouse_held) {
        state_.mouse_went_up = true;
    }
    state_.mouse_held = false;
}

// The pointer leads into the touches vector, so it must not be kept across a push_back or an
// erase.
Touch* PointerTracker::find(std::uint64_t key) {
    const auto it = finger_ids_.find(key);
    if (it == finger_ids_.end()) {
        return nullptr;
    }
    const int id = it->second;
    const auto t = std::find_if(state_.touches.begin(), state_.touches.end(),
                                [id](const Touch& t) { return t.finger_id == id; });
    return t == state_.touches.end() ? nullptr : &*t;
}

void PointerTracker::finger_down(std::uint64_t key, Vec2 position) {
    if (find(key) != nullptr) {
        finger_up(key, position); // its end was lost; the machine reuses the name
    }
    const int id = next_finger_++;
    finger_ids_[key] = id;
    state_.touches.push_back({id, TouchPhase::Began, position});
}

void PointerTracker::finger_moved(std::uint64_t key, Vec2 position) {
    Touch* t = find(key);
    if (t == nullptr) {
        return; // went down before the window had focus
    }
    t->position = position;
    // A touch that moves in its first frame stays Began, or its start would go unseen.
    if (t->phase != TouchPhase::Began) {
        t->phase = TouchPhase::Moved;
    }
}

void PointerTracker::finger_up(std::uint64_t key, Vec2 position) {
    Touch* t = find(key);
    if (t == nullptr) {
        return;
    }
    t->position = position;
    // Forgetting the key now lets the machine reuse it at once: the next finger_down gets a fresh
    // id beside the ending touch.
    finger_ids_.erase(key);
    if (t->phase == TouchPhase::Began) {
        end_next_frame_.push_back(t->finger_id); // the game must see it begin first
    } else {
        t->phase = TouchPhase::Ended;
    }
}

void PointerTracker::finger_cancelled(std::uint64_t key, Vec2 position) {
    Touch* t = find(key);
    if (t == nullptr) {
        return;
    }
    t->position = position;
    t->phase = TouchPhase::Cancelled;
    finger_ids_.erase(key);
    std::erase(end_next_frame_, t->finger_id);
}

void PointerTracker::fingers_cancelled() {
    for (Touch& t : state_.touches) {
        t.phase = TouchPhase::Cancelled;
    }
    finger_ids_.clear();
    end_next_frame_.clear();
}

void PointerTracker::focus_lost() {
    if (state_.mouse_held) {
        state_.mouse_held = false;
        state_.mouse_went_up = true;
    }
    fingers_cancelled();
}

} // namespace gloop
