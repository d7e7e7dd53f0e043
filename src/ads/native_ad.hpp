// The native-ad hook: its object is the image that shows a native ad's icon. When its scene
// starts it hands that object to the ad manager and asks for a native ad; once one arrives the
// manager shows the icon and activates `AdsText`, the label that marks it as an ad.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"

namespace gloop {

class NativeAd : public Component {
public:
    static constexpr std::string_view kTypeName = "NativeAd";
    static void describe(TypeBuilder<NativeAd>& t);

    ComponentId _ads;  // the ad manager, found at start
    ObjectRef AdsText; // activated next to the icon once an ad is shown

    void start() override;
};

} // namespace gloop
