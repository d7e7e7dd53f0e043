// The consent screen, the first scene of the build. Agreeing is a grown-up's act: Continue opens
// the parental gate, and passing it accepts the privacy policy; once accepted, every later run
// passes straight on to the main menu. A child alone is never stuck: the play button ("not now")
// goes on to the menu with consent not given (both networks are told so; every request is
// child-directed anyway), and the screen asks again at the next start. Its buttons send
// OnClickContinueButton, OnClickNotNowButton, OnClickQuitButton and OnClickPrivayButton; its
// words are the catalogues' consent.* messages.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"

#include <string>

namespace gloop {

class Engine;

class PrivacyPolicy : public Component {
public:
    static constexpr std::string_view kTypeName = "PrivacyPolicy";
    static void describe(TypeBuilder<PrivacyPolicy>& t);

    PrivacyPolicy();

    // The privacy policy document's address, a setting of the build.
    const std::string PrivacyPolicyLink;
    // The loading overlay: inactive until the screen continues.
    ObjectRef Loading;

    void start() override;

    // Asks a grown-up first (whatever the gate's setting); AgreeToPolicy once the gate is passed.
    void OnClickContinueButton();
    // Accepts: shows the overlay, tells both networks, stores "PolicyAgreed" = 1 and loads the
    // second scene of the build (the main menu).
    void AgreeToPolicy();
    // Plays on without consent: shows the overlay, tells both networks consent is not given,
    // stores nothing and loads the main menu.
    void OnClickNotNowButton();
    // Leaves the app; nothing is stored, so the next run asks again.
    void OnClickQuitButton();
    // Asks a grown-up first; the policy document opens in the browser once the gate is passed.
    // The screen stays.
    void OnClickPrivayButton();
    void OpenPrivacyPolicy();
    // The parental gate before the document (the object "ParentalGate").
    ObjectRef Gate;

private:
    void go_to_menu();
};

// Withdraws the consent: "PolicyAgreed" is cleared, both networks are told, and the ad manager
// (the object "AdCalls", kept across loads) takes its ads off the screen at once; the consent
// screen asks again at the next start (the parents' corner offers this).
void withdraw_consent(Engine& engine);

} // namespace gloop
