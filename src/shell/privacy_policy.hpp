// The consent screen, the first scene of the build. On the first run it waits for the player (or a
// parent) to accept the privacy policy; once accepted, every later run passes straight on to the
// main menu. Its three buttons send OnClickContinueButton, OnClickQuitButton and
// OnClickPrivayButton.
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

    // Accepts: shows the overlay, tells the video network, stores "PolicyAgreed" = 1 and loads the
    // second scene of the build (the main menu).
    void OnClickContinueButton();
    // Leaves the app; nothing is stored, so the next run asks again.
    void OnClickQuitButton();
    // Asks a grown-up first; the policy document opens in the browser once the gate is passed.
    // The screen stays.
    void OnClickPrivayButton();
    void OpenPrivacyPolicy();
    // The parental gate before the document (the object "ParentalGate").
    ObjectRef Gate;
};

// Withdraws the consent: "PolicyAgreed" is cleared and the video network is told, so the consent
// screen asks again at the next start (the parents' corner offers this).
void withdraw_consent(Engine& engine);

} // namespace gloop
