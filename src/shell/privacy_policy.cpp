#include "shell/privacy_policy.hpp"

#include "platform/world/ad_network.hpp"
#include "platform/world/device.hpp"
#include "platform/world/engine.hpp"
#include "shell/parental_gate.hpp"

namespace gloop {

namespace {
constexpr std::string_view kPolicyAgreed = "PolicyAgreed";
// The main menu's position in the build's scene list: right after this screen.
constexpr int kMainMenuPosition = 1;
} // namespace

void PrivacyPolicy::describe(TypeBuilder<PrivacyPolicy>& t) {
    t.field("Loading", &PrivacyPolicy::Loading);
    t.op<&PrivacyPolicy::OnClickContinueButton>("OnClickContinueButton");
    t.op<&PrivacyPolicy::OnClickQuitButton>("OnClickQuitButton");
    t.op<&PrivacyPolicy::OnClickPrivayButton>("OnClickPrivayButton");
    t.ref("Gate", &PrivacyPolicy::Gate, "ParentalGate");
    t.op<&PrivacyPolicy::OpenPrivacyPolicy>("OpenPrivacyPolicy");
}

PrivacyPolicy::PrivacyPolicy() : PrivacyPolicyLink(device::privacy_policy_url()) {}

void PrivacyPolicy::start() {
    if (engine().prefs().get_int(kPolicyAgreed, 0) == 1) {
        OnClickContinueButton();
    }
}

void PrivacyPolicy::OnClickContinueButton() {
    if (GameObject* overlay = engine().get(Loading)) {
        overlay->set_active(true);
    } else {
        log("PrivacyPolicy on \"" + object().name() + "\": the field 'Loading' names no object");
    }
    engine().video_ads().set_metadata("gdpr", "consent", "true");
    engine().prefs().set_int(kPolicyAgreed, 1);
    engine().load_scene(kMainMenuPosition);
}

void PrivacyPolicy::OnClickQuitButton() {
    device::quit(engine());
}

void PrivacyPolicy::OnClickPrivayButton() {
    ask_parent(*this, Gate, "OpenPrivacyPolicy");
}

void PrivacyPolicy::OpenPrivacyPolicy() {
    device::open_url(engine(), PrivacyPolicyLink);
}

void withdraw_consent(Engine& engine) {
    engine.video_ads().set_metadata("gdpr", "consent", "false");
    engine.prefs().set_int(kPolicyAgreed, 0);
    engine.log("consent withdrawn: the consent screen asks again at the next start");
}

GLOOP_REGISTER_COMPONENT(PrivacyPolicy)

} // namespace gloop
