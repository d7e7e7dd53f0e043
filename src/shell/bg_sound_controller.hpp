// The background-music keeper: the first keeper to wake keeps its object (and the music source
// it carries) alive across scene loads; a keeper that a later load brings in while one is kept
// destroys its own object at once, so the music never doubles and is never restarted by it.
// Put it before the object's AudioSource, so that a doomed copy's sound never wakes.
#pragma once

#include "platform/world/component.hpp"

namespace gloop {

class BgSoundController : public Component {
public:
    static constexpr std::string_view kTypeName = "BgSoundController";
    static void describe(TypeBuilder<BgSoundController>& t);

    // The keeper that engine keeps alive, or null.
    static BgSoundController* Instance(Engine& engine);
    void awake() override;

private:
    // The kept keeper, a handle in the engine's session state: it looks up as null once the
    // keeper is destroyed, and a later engine (the next test, a replay tool) starts with none.
    struct Kept {
        ComponentId instance;
    };
};

} // namespace gloop
