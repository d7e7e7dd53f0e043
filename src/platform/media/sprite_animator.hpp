// The sprite toolkit's sprite animator: named clips of pictures that it shows one after another
// on its object's Sprite, on game time. The first clip is the default one; it starts on its own
// when `playOnStart` is set.
//
// Scene files list the clips in order:
//     { "type": "SpriteAnimator", "playOnStart": false,
//       "clips": [ { "name": "MixRod1", "frames": ["scene2/rod_1", "scene2/rod_2"], "fps": 12,
//                    "loop": true },
//                  { "name": "MixRod2", "frames": ["scene2/rod_3"], "fps": 8, "loop": false } ] }
// "fps" defaults to 12 and "loop" to true.
#pragma once

#include "platform/world/component.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gloop {

// The fastest clip a scene file may ask for; far beyond any display's frame rate.
inline constexpr double kMaxClipFps = 1000;

struct SpriteClip {
    std::string name;
    std::vector<PictureRef> frames;
    float fps = 12;   // frames per second of game time
    bool loop = true; // false: stays on the last frame once it has been shown for 1/fps
};

class SpriteAnimator : public Component {
public:
    static constexpr std::string_view kTypeName = "SpriteAnimator";
    static void describe(TypeBuilder<SpriteAnimator>& t);

    std::vector<SpriteClip> clips; // the first is the default clip
    bool play_on_start = true;

    // Plays the default clip from its first frame.
    void play();
    // Plays the named clip from its first frame, shown at once; an unknown name is logged and
    // changes nothing.
    void play(std::string_view clip);
    // Freezes on the frame now shown.
    void stop();
    bool playing() const { return playing_; }
    // The clip last played (null before any), and the index of its frame now shown.
    const SpriteClip* clip() const;
    int frame() const { return frame_; }

    // Moves the clip on by `dt` game seconds. Called by the animation phase for every enabled
    // animator on an active object.
    void advance(double dt);

    // Plugs the animation phase into the engine's frame (run_animations_in).
    void awake() override;
    void start() override;

private:
    void show(int frame);

    int clip_ = -1;
    int frame_ = 0;
    double time_ = 0; // seconds of game time into the clip
    bool playing_ = false;
    std::uint64_t started_frame_ = 0; // time starts with the frame after the one it played in
};

} // namespace gloop
