// What the frame needs from whatever serves the ads: the two networks the game calls, and the
// few steps of the frame an ad takes part in (see "The frame order" in docs/architecture.md).
// The app wires in its provider (the stand-in networks, src/ads/stand_in) through
// EngineDesc::ads; an engine given none runs with networks that never fill. A provider that
// draws over the frame (banners, a full-screen card) is also a ScreenOverlay
// (platform/media/render.hpp).
#pragma once

#include "platform/core/input.hpp"
#include "platform/core/math.hpp"
#include "platform/world/ad_network.hpp"

#include <functional>
#include <memory>

namespace gloop {

class Engine;
class Inbox;

// Screen bands, in pixels, that the camera's picture must leave free for banners.
struct ScreenBands {
    float top = 0;
    float bottom = 0;
};

class AdProvider {
public:
    virtual ~AdProvider() = default;

    virtual PrimaryAdNetwork& primary() = 0;
    virtual VideoAdNetwork& video() = 0;

    // Start of the frame's inbox step: hands to the engine's inbox what has come due.
    virtual void pump() = 0;
    // After the inbox ran: a full-screen ad takes the frame's pointer (the game sees none of
    // it) and a press on a banner is dropped. `screen` in pixels.
    virtual void take_input(PointerState& pointer, Vec2 screen) = 0;
    // A full-screen ad is showing: game time, tweens and sound pause.
    virtual bool covering() const = 0;
    // The bands of a screen of `screen` pixels that banners take.
    virtual ScreenBands bands(Vec2 screen) const = 0;
    // While a grown-ups' gate is open over the game, banners are drawn shaded and a press on
    // one is dropped without reaching the network, so nothing beneath the gate reacts. A provider
    // that draws no banners has nothing to shade.
    virtual void shade_banners(bool /*shaded*/) {}
};

// Makes an engine's ad provider, as the engine is made; the provider may keep the engine.
using AdProviderMaker = std::function<std::unique_ptr<AdProvider>(Engine& engine)>;

// Networks that never fill: every load fails with "no fill" at the next inbox step, no video is
// ever ready, nothing covers the screen and no band is taken. Their events go through `inbox`,
// which must outlive them.
std::unique_ptr<AdProvider> make_unfilled_ads(Inbox& inbox);

} // namespace gloop
