// A keyframed animation of its object: local position, local scale, z rotation and the colour of
// its Sprite (a Text on the object takes the colour's alpha: a banner's words). It plays from
// time 0 each time it becomes enabled (scenes keep banner animations disabled and enable them
// when the moment comes), once or looping, on game time.
//
// Each property is a track of keys, one row per key, time first (seconds from the start):
//     "positionKeys": [[0, -2, 0], [0.5, 0, 0]]          [t, x, y]        (z is left alone)
//     "scaleKeys":    [[0, 0], [0.35, 1.2], [0.6, 1]]    [t, s] or [t, x, y]
//     "rotationKeys": [[0, -10], [1, 10]]                [t, z degrees]
//     "colorKeys":    [[0, 1, 1, 1, 0], [0.3, 1, 1, 1, 1]] [t, r, g, b] or [t, r, g, b, a]
// Between two keys the value moves linearly, or along the track's ease ("scaleEase": "OutBack").
// Before its first key a track holds the first key's value, after its last key the last one's.
// An empty track leaves its property alone.
#pragma once

#include "platform/core/ease.hpp"
#include "platform/core/math.hpp"
#include "platform/world/component.hpp"

#include <cstdint>
#include <vector>

namespace gloop {

class Animation : public Component {
public:
    static constexpr std::string_view kTypeName = "Animation";
    static void describe(TypeBuilder<Animation>& t);

    using Keys = std::vector<std::vector<float>>;

    float duration = 0;   // seconds of game time of one play; 0 = up to the last key of any track
    bool loop = false;    // plays again and again until disabled
    float loop_start = 0; // seconds: where each repeat of a looping animation begins
    Keys position_keys;
    Keys scale_keys;
    Keys rotation_keys;
    Keys color_keys;
    Ease position_ease = Ease::Linear;
    Ease scale_ease = Ease::Linear;
    Ease rotation_ease = Ease::Linear;
    Ease color_ease = Ease::Linear;

    // Seconds of game time into the play; it stops moving once a non-looping play has ended.
    double time() const { return time_; }
    bool playing() const { return playing_; }
    // The length of one play in seconds: `duration`, or the last key's time without one.
    float length() const;
    // Back to time 0, showing the first keys at once.
    void restart();
    // Moves the play on by `dt` game seconds and shows the result. Called by the animation phase
    // for every enabled animation on an active object.
    void advance(double dt);

    // Plugs the animation phase into the engine's frame (run_animations_in).
    void awake() override;
    void on_enable() override;

private:
    void apply();

    double time_ = 0;
    bool playing_ = false;
    std::uint64_t started_frame_ = 0; // time starts with the frame after the one it started in
    Vec3 base_euler_{};               // the x and y rotation the object had when it started
};

} // namespace gloop
