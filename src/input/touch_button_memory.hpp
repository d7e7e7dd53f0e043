// Taps on controls on their way. A control that is on the screen and still arriving (it moved
// since the last frame) but not live yet would lose a child's tap; this keeps it:
// - a Next button (its message is NextButton) remembers the press and gets its tap once, the
//   moment it becomes live, however many taps it caught: its arrival ends the scene, so acting
//   then breaks no step's order;
// - any other control on its way (a valve riding in with its container, a drive button sliding
//   away) answers with a small wiggle, so the child sees it heard; it acts only when tapped live,
//   since its step may wait for something else first.
// A press that something nearer the camera takes (a panel's shade, another control) is not
// theirs. Every production scene's controller gets one from screen_setup.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/core/math.hpp"
#include "platform/world/component.hpp"

#include <unordered_map>
#include <vector>

namespace gloop {

class TouchButton;

class TouchButtonMemory : public Component {
public:
    static constexpr std::string_view kTypeName = "TouchButtonMemory";
    static void describe(TypeBuilder<TouchButtonMemory>& t);

    // The wiggle: this many degrees each way and back, each swing in this many seconds of game
    // time.
    static constexpr float kWiggleDegrees = 9.0f;
    static constexpr float kWiggleSwing = 0.07f;

    void update() override;

    // The Next buttons that caught a tap on their way and have not had it yet.
    const std::vector<ObjectRef>& remembered() const { return remembered_; }

private:
    void deliver();
    void catch_presses();
    // The control on its way under a screen point, if no collider nearer the camera takes it.
    TouchButton* arriving_under(Vec2 screen_point) const;
    void wiggle(GameObject& control);

    std::vector<ObjectRef> remembered_;
    // Where each control stood in the last frame (by object), to tell the ones on their way.
    std::unordered_map<std::uint64_t, Vec3> last_at_;
    std::unordered_map<std::uint64_t, bool> moving_;
    // When each control last began a wiggle (game seconds).
    std::unordered_map<std::uint64_t, double> wiggled_at_;
};

} // namespace gloop
