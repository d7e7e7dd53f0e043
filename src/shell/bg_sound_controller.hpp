// The background-music keeper: the first keeper to wake keeps its object (and the music source
// it carries) alive across scene loads; a keeper that a later load brings in while one is kept
// destroys its own object at once, so the music never doubles and is never restarted by it.
// Put it before the object's AudioSource, so that a doomed copy's sound never wakes.
#pragma once

#include "platform/component.hpp"

namespace gloop {

class BgSoundController : public Component {
public:
    static constexpr std::string_view kTypeName = "BgSoundController";
    static void describe(TypeBuilder<BgSoundController>& t);

    BgSoundController() = default;
    ~BgSoundController() override;

    // The keeper kept alive, or null.
    static BgSoundController* Instance() { return instance; }

    void awake() override;
    void on_destroy() override;

private:
    // The kept keeper: set by its wake-up, cleared when it goes (destroyed in the run, or freed
    // with its engine), so that a later engine — the next test, a replay tool — starts with none.
    static BgSoundController* instance;
};

} // namespace gloop
