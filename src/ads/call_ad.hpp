// The interstitial hook: when its scene starts, asks the registered ad manager for an
// interstitial (primary network first). It sits only at natural breaks between rounds (see
// docs/ads.md), and it holds back on the first start of a run, so a child who has just opened
// the game is never met by an ad.
#pragma once

#include "platform/world/component.hpp"

namespace gloop {

class CallAd : public Component {
public:
    static constexpr std::string_view kTypeName = "CallAd";
    static void describe(TypeBuilder<CallAd>&) {}

    void start() override;
};

} // namespace gloop
