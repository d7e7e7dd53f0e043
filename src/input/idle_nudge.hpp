// The idle nudge of a production scene (on unless a parent switches it off): after 8 seconds of
// game time without a touch, the next thing to do bounces once with a soft sound — every live
// control, or where none is live, an item waiting to be carried, or else the Next button (never
// Rate Us, which leads out of the game) — and again every 8 seconds for the first few nudges;
// after those the gaps double (up to a longest gap) and the bounce goes on without its sound, so
// a screen left alone stops calling out. A touch starts the count again from the first nudge. A
// child who cannot read yet thus always finds out what to do next. Nothing bounces while a
// grown-up's panel or the pause panel covers the scene.
//
// Every production scene's controller adds it to its own object at start (screen_setup), so no
// scene file names it.
#pragma once

#include "platform/world/component.hpp"

#include <vector>

namespace gloop {

class IdleNudge : public Component {
public:
    static constexpr std::string_view kTypeName = "IdleNudge";
    static void describe(TypeBuilder<IdleNudge>& t);

    // Seconds of game time without a touch before each nudge.
    static constexpr double kIdleSeconds = 8.0;
    // The bounce: up to this factor of the object's scale and back, in seconds of game time.
    static constexpr float kBounceScale = 1.2f;
    static constexpr float kBounceUp = 0.12f;
    static constexpr float kBounceDown = 0.2f;
    static constexpr float kSoundVolume = 0.35f;
    // Nudges at the steady 8 s gap, with their sound; each later gap is twice the one before, up
    // to the longest, and silent.
    static constexpr int kSteadyNudges = 3;
    static constexpr double kLongestGap = 64.0;

    void update() override;

    // What the next nudge bounces: the live controls, else one item that can be carried, else the
    // Next button.
    std::vector<GameObject*> nudge_targets() const;
    // Game seconds since the last touch (or the last nudge).
    double idle() const { return idle_; }
    // Nudges since the last touch, and the gap before the next one (seconds of game time).
    int nudges() const { return nudges_; }
    double gap() const;

private:
    void nudge();
    void bounce(GameObject& object);

    double idle_ = 0;
    int nudges_ = 0;
};

} // namespace gloop
