/*
 * Links the scene's image to the ad manager found among the loaded components, setting RawImg
 * before the request so that an arriving ad already has its image.
 */
#include "ads/native_ad.hpp"

#include "ads/ad_calls.hpp"
#include "platform/world/engine.hpp"

namespace gloop {

void NativeAd::describe(TypeBuilder<NativeAd>& t) {
    t.ref("AdsText", &NativeAd::AdsText);
}

void NativeAd::start() {
    AdCalls* ads = engine().find_component<AdCalls>();
    if (!ads) {
        log("NativeAd on \"" + object().name() + "\": no ad manager in the loaded scenes");
        return;
    }
    _ads = ads->id();
    ads->RawImg = object().ref();
    ads->RequestNativeAd();
}

GLOOP_REGISTER_COMPONENT(NativeAd)

} // namespace gloop
