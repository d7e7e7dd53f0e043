/*
 * Shows the stored progress as an offer and carries out the choice. The value start reads into
 * progress_ also serves as the guard: GoOn and StartAgain act while is_open holds, and both empty
 * it, so a second tap does nothing.
 */
#include "shell/progress_offer.hpp"

#include "platform/world/engine.hpp"

#include <string>
#include <utility>

namespace gloop {

namespace {
// The pictures of the scenes are "ScenePicture1" .. "ScenePicture8", by the scene's number.
constexpr std::string_view kScenePicture = "ScenePicture";
} // namespace

void ProgressOffer::describe(TypeBuilder<ProgressOffer>& t) {
    t.ref("Panel", &ProgressOffer::Panel, "OfferPanel");
    t.op<&ProgressOffer::GoOn>("GoOn");
    t.op<&ProgressOffer::StartAgain>("StartAgain");
}

void ProgressOffer::start() {
    GameManager& session = GameManager::Instance(engine());
    // Sets the flag and returns its old value: the first visit gets false and goes on, later ones
    // get true and stop, even if the first found nothing stored.
    if (std::exchange(session.ProgressChecked, true)) {
        return;
    }
    progress_ = stored_progress(engine());
    GameObject* panel = get(Panel);
    if (!progress_ || !panel) {
        return;
    }
    // is_production_scene has checked the name: "scene" and the number.
    const std::string picture =
        std::string(kScenePicture) + progress_->scene.substr(std::string_view("scene").size());
    // "scene3" without its first five letters leaves "3", hence "ScenePicture3". If no such object
    // is found, the panel still opens.
    if (GameObject* shown = find(picture)) {
        shown->set_active(true);
    }
    panel->set_active(true);
    log("offered to go on in \"" + progress_->scene + "\"");
}

void ProgressOffer::GoOn() {
    if (!is_open()) {
        return;
    }
    // Copied first, because the reset destroys the stored value.
    const Progress progress = *progress_;
    progress_.reset();
    go_on(engine(), progress);
}

void ProgressOffer::StartAgain() {
    if (!is_open()) {
        return;
    }
    progress_.reset();
    forget_progress(engine());
    if (GameObject* panel = get(Panel)) {
        panel->set_active(false);
    }
}

bool ProgressOffer::is_open() const {
    const GameObject* panel = get(Panel);
    return progress_ && panel && panel->active_self();
}

GLOOP_REGISTER_COMPONENT(ProgressOffer)

} // namespace gloop
