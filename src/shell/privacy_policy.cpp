/*
 * Settles whether ad consent is given, tells both ad networks and goes on to the main menu. The
 * stored "PolicyAgreed" carries the answer between runs: start reads it, AgreeToPolicy sets it to
 * 1 and withdraw_consent to 0. Continue and the policy button pass through ask_parent, which names
 * the operation to run as a string, so those strings must match the names registered in describe.
 */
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
// The kept ad manager's object, told of a withdrawal by message.
constexpr std::string_view kAdManagerObject = "AdCalls";
} // namespace

void PrivacyPolicy::describe(TypeBuilder<PrivacyPolicy>& t) {
    t.field("Loading", &PrivacyPolicy::Loading);
    t.op<&PrivacyPolicy::OnClickContinueButton>("OnClickContinueButton");
    t.op<&PrivacyPolicy::AgreeToPolicy>("AgreeToPolicy");
    t.op<&PrivacyPolicy::OnClickNotNowButton>("OnClickNotNowButton");
    t.op<&PrivacyPolicy::OnClickQuitButton>("OnClickQuitButton");
    t.op<&PrivacyPolicy::OnClickPrivayButton>("OnClickPrivayButton");
    t.ref("Gate", &PrivacyPolicy::Gate, "ParentalGate");
    t.op<&PrivacyPolicy::OpenPrivacyPolicy>("OpenPrivacyPolicy");
}

PrivacyPolicy::PrivacyPolicy() : PrivacyPolicyLink(device::privacy_policy_url()) {}

void PrivacyPolicy::start() {
    // A missing entry reads as 0 and leaves the screen waiting. A stored 1 runs the whole of
    // AgreeToPolicy, so the networks are told again in each run.
    if (engine().prefs().get_int(kPolicyAgreed, 0) == 1) {
        AgreeToPolicy();
    }
}

void PrivacyPolicy::OnClickContinueButton() {
    ask_parent(*this, Gate, "AgreeToPolicy", GateRule::Always);
}

void PrivacyPolicy::AgreeToPolicy() {
    engine().video_ads().set_metadata("gdpr", "consent", "true");
    engine().primary_ads().set_consent(true);
    engine().prefs().set_int(kPolicyAgreed, 1);
    go_to_menu();
}

// Leaves the preference unwritten, so start still finds no agreement in the next run.
void PrivacyPolicy::OnClickNotNowButton() {
    engine().video_ads().set_metadata("gdpr", "consent", "false");
    engine().primary_ads().set_consent(false);
    go_to_menu();
}

void PrivacyPolicy::go_to_menu() {
    if (GameObject* overlay = engine().get(Loading)) {
        overlay->set_active(true);
    } else {
        // A missing overlay is logged, and the menu loads all the same.
        log("PrivacyPolicy on \"" + object().name() + "\": the field 'Loading' names no object");
    }
    engine().load_scene(kMainMenuPosition);
}

void PrivacyPolicy::OnClickQuitButton() {
    device::quit(engine());
}

void PrivacyPolicy::OnClickPrivayButton() {
    // Uses the default rule, FollowsSetting: with the gate switched off the document opens at
    // once, unlike Continue.
    ask_parent(*this, Gate, "OpenPrivacyPolicy");
}

void PrivacyPolicy::OpenPrivacyPolicy() {
    device::open_url(engine(), PrivacyPolicyLink);
}

void withdraw_consent(Engine& engine) {
    engine.video_ads().set_metadata("gdpr", "consent", "false");
    engine.primary_ads().set_consent(false);
    engine.prefs().set_int(kPolicyAgreed, 0);
    // Where no such object exists the message is skipped; the networks and the preference have
    // been dealt with by then.
    if (GameObject* ads = engine.find(kAdManagerObject)) {
        engine.send_message(*ads, "ConsentWithdrawn");
    }
    engine.log("consent withdrawn: the consent screen asks again at the next start");
}

GLOOP_REGISTER_COMPONENT(PrivacyPolicy)

} // namespace gloop
