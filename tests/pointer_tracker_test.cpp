// The pointer bookkeeping that event-driven backends share: what each frame sees of fingers and
// the mouse button when the machine's events come in between frames.
#include "platform/core/pointer_tracker.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace gloop {
namespace {

using Event = std::function<void(PointerTracker&)>;

// The four finger factories capture their arguments by value, so the case table can be built
// before a tracker exists and replayed on one later. The y coordinate stays 0 because seen()
// prints x alone.
Event down(std::uint64_t key, float x = 0) {
    return [=](PointerTracker& p) { p.finger_down(key, {x, 0}); };
}
Event move(std::uint64_t key, float x) {
    return [=](PointerTracker& p) { p.finger_moved(key, {x, 0}); };
}
Event up(std::uint64_t key, float x = 0) {
    return [=](PointerTracker& p) { p.finger_up(key, {x, 0}); };
}
Event cancel(std::uint64_t key, float x = 0) {
    return [=](PointerTracker& p) { p.finger_cancelled(key, {x, 0}); };
}
// Takes no key: the loss of focus concerns whatever is held at that moment, not one finger.
Event lose_focus() {
    return [](PointerTracker& p) { p.focus_lost(); };
}

// The words are the ones the expected strings use, so Stationary reads "held". The "?" after the
// switch is reached just for a value outside the listed phases.
const char* phase_name(TouchPhase phase) {
    switch (phase) {
    case TouchPhase::Began:
        return "began";
    case TouchPhase::Moved:
        return "moved";
    case TouchPhase::Stationary:
        return "held";
    case TouchPhase::Ended:
        return "ended";
    case TouchPhase::Cancelled:
        return "cancelled";
    }
    return "?";
}

// The touches a frame sees, as "id:phase@x" joined by spaces; "-" for none.
std::string seen(const PointerState& s) {
    // Touches are joined in the order the state lists them, so a comparison checks that order too.
    // The cast drops fractions, which is why the cases use whole positions: finger 0 dragged to x
    // = 5 gives "0:moved@5".
    std::string out;
    for (const Touch& t : s.touches) {
        out += (out.empty() ? "" : " ") + std::to_string(t.finger_id) + ":" + phase_name(t.phase) +
               "@" + std::to_string(static_cast<int>(t.position.x));
    }
    return out.empty() ? "-" : out;
}

// The two lists run in parallel: expected[f] describes the state after the events of frames[f]. An
// empty inner list is a frame in which nothing happened.
struct FingerCase {
    const char* what;
    std::vector<std::vector<Event>> frames; // the events that come in before each frame
    std::vector<std::string> expected;      // what each frame sees
};

TEST(PointerTracker, FingersAreSeenFrameByFrame) {
    // Events name fingers by key, while the expected text shows the tracker's own ids, counted
    // from 0: key 7 is seen as finger 0. In the tap case both events fall in frame 0, which shows
    // "0:began@4" with the latest position; the end waits for frame 1, although no event arrives
    // there.
    const std::vector<FingerCase> cases = {
        {"a press, a drag and a release",
         {{down(7, 1)}, {move(7, 5)}, {}, {up(7, 9)}, {}},
         {"0:began@1", "0:moved@5", "0:held@5", "0:ended@9", "-"}},
        {"a tap within one frame still begins before it ends",
         {{down(7, 3), up(7, 4)}, {}, {}},
         {"0:began@4", "0:ended@4", "-"}},
        {"a move in the frame it began keeps it beginning",
         {{down(7, 1), move(7, 2)}, {}},
         {"0:began@2", "0:held@2"}},
        {"two fingers get their own ids, and a new touch a new id",
         {{down(7), down(8)}, {up(7)}, {down(7)}},
         {"0:began@0 1:began@0", "0:ended@0 1:held@0", "1:held@0 2:began@0"}},
        {"moves and ends of fingers never seen down are ignored",
         {{move(5, 1), up(5, 2)}, {down(6, 3)}},
         {"-", "0:began@3"}},
        {"losing focus cancels what is held, once",
         {{down(7)}, {lose_focus()}, {move(7, 4), up(7)}},
         {"0:began@0", "0:cancelled@0", "-"}},
        {"a lost touch ends that finger alone, without a tap, and later news of it is ignored",
         {{down(7), down(8)}, {cancel(7, 5)}, {up(7, 6)}, {up(8)}},
         {"0:began@0 1:began@0", "0:cancelled@5 1:held@0", "1:held@0", "1:ended@0"}},
        {"a touch lost in the frame it began is never seen to begin",
         {{down(7), cancel(7)}, {}},
         {"0:cancelled@0", "-"}},
        {"a finger whose end was lost ends when its name comes down again",
         {{down(7)}, {}, {down(7, 2)}, {}},
         {"0:began@0", "0:held@0", "0:ended@2 1:began@2", "1:held@2"}},
    };
    for (const FingerCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Ids count up over a tracker's life, so each case needs a new one to start at 0 again.
        PointerTracker tracker;
        // This must stop the test on a mismatch, since the loop below indexes expected by the
        // frame number.
        ASSERT_EQ(c.frames.size(), c.expected.size());
        for (std::size_t f = 0; f < c.frames.size(); ++f) {
            // begin_frame() comes before the frame's events. It moves last frame's phases on, so
            // began or moved becomes held and an ended touch disappears, and the new events then
            // apply on top of that.
            tracker.begin_frame();
            for (const Event& e : c.frames[f]) {
                e(tracker);
            }
            EXPECT_EQ(seen(tracker.state()), c.expected[f]) << "frame " << f;
        }
    }
}

// One tracker serves the whole test, so each block starts from the state the block before it left;
// the order of the blocks matters.
TEST(PointerTracker, MouseEdgesLastOneFrame) {
    PointerTracker tracker;
    tracker.begin_frame();
    tracker.mouse_released({1, 1}); // a release of a press we never saw is no release
    EXPECT_FALSE(tracker.state().mouse_went_up);

    tracker.begin_frame();
    tracker.mouse_pressed({2, 3});
    tracker.back_released();
    EXPECT_TRUE(tracker.state().mouse_went_down);
    EXPECT_TRUE(tracker.state().mouse_held);
    EXPECT_TRUE(tracker.state().back_released);

    tracker.begin_frame();
    // A move changes the position and leaves the button held, while the press and back flags from
    // the last frame are already cleared by begin_frame().
    tracker.mouse_moved({4, 5});
    EXPECT_FALSE(tracker.state().mouse_went_down);
    EXPECT_FALSE(tracker.state().back_released);
    EXPECT_TRUE(tracker.state().mouse_held);
    // The parentheses around Vec2{4, 5} keep the macro from splitting it at the comma into two
    // arguments.
    EXPECT_EQ(tracker.state().mouse_position, (Vec2{4, 5}));

    tracker.begin_frame();
    tracker.focus_lost(); // the button may come up where the window cannot see it
    EXPECT_TRUE(tracker.state().mouse_went_up);
    EXPECT_FALSE(tracker.state().mouse_held);

    // No event comes in here, so the release flag must be cleared by begin_frame() alone.
    tracker.begin_frame();
    EXPECT_FALSE(tracker.state().mouse_went_up);
}

} // namespace
} // namespace gloop
