// The offer to go on: when a run stored the production scene a child was in, the main menu shows
// a big "go on" button (a play arrow over a small picture of that scene) and a small "start
// again" button in front of everything else, so a child who cannot read picks one. Going on
// restores the session values and goes through the loading screen to that scene; starting again
// forgets the stored progress and leaves the menu as it is. Without stored progress the offer
// never shows, and it shows only at the run's first visit to the menu.
//
// A prefab ("progress_offer") the menu adds; its panel ("OfferPanel") starts hidden.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"
#include "shell/game_manager.hpp"

#include <optional>
#include <string_view>

namespace gloop {

class ProgressOffer : public Component {
public:
    static constexpr std::string_view kTypeName = "ProgressOffer";
    static void describe(TypeBuilder<ProgressOffer>& t);

    ObjectRef Panel; // the shade and the two buttons (the object "OfferPanel")

    void start() override;

    // The "go on" button: on to the stored scene.
    void GoOn();
    // The "start again" button: the stored progress is forgotten and the offer closes.
    void StartAgain();

    // The offer is shown and waits for a choice.
    bool is_open() const;

private:
    std::optional<Progress> progress_;
};

} // namespace gloop
