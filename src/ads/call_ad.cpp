#include "ads/call_ad.hpp"

#include "ads/ad_calls.hpp"
#include "platform/world/engine.hpp"

namespace gloop {

namespace {
// How often a CallAd has started in this run.
struct CallAdStarts {
    int count = 0;
};
} // namespace

void CallAd::start() {
    if (engine().session<CallAdStarts>().count++ == 0) {
        return; // the first start of the run: the child has not played a round yet
    }
    if (AdCalls* ads = AdCalls::instance(engine())) {
        ads->Primary_Video();
    } else {
        log("CallAd on \"" + object().name() + "\": no ad manager has started");
    }
}

GLOOP_REGISTER_COMPONENT(CallAd)

} // namespace gloop
