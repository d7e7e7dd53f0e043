// Autoplay: plays the game the way a child would, only through the pointer (a virtual mouse),
// never by calling game operations. It taps the control that is live, drags a draggable item to
// the active trigger zones until one takes it, and otherwise waits.
#pragma once

namespace gloop {

class Engine;
struct PointerState;

class Autoplay {
public:
    explicit Autoplay(Engine& engine);
    // Replaces this frame's pointer state with the virtual pointer's.
    void drive(PointerState& pointer);

private:
    Engine& engine_;
};

} // namespace gloop
