/*
 * Turns taps in the parents' corner into changes of the stored volumes, child settings, consent
 * and language, and writes the results onto its Text labels. Volume and Toggle change a stored
 * value and then call show, which reads the values again instead of keeping copies here. The
 * consent label stands apart: on_enable and WithdrawConsent write it, and show leaves it alone.
 */
#include "shell/parents_corner.hpp"

#include "platform/media/audio_source.hpp"
#include "platform/media/text.hpp"
#include "platform/world/device.hpp"
#include "platform/world/engine.hpp"
#include "shell/child_settings.hpp"
#include "shell/privacy_policy.hpp"

#include <cstdint>
#include <string>

namespace gloop {

namespace {
// The message of each child setting, on and off.
std::pair<std::string_view, std::string_view> setting_messages(ChildSetting setting) {
    switch (setting) {
    case ChildSetting::ParentalGate:
        return {"corner.gate_on", "corner.gate_off"};
    case ChildSetting::TapToPlace:
        return {"corner.tap_on", "corner.tap_off"};
    case ChildSetting::IdleNudge:
        return {"corner.hints_on", "corner.hints_off"};
    case ChildSetting::PauseOnFocusLoss:
        return {"corner.pause_on", "corner.pause_off"};
    }
    return {"", ""};
}

// A null object or one without a Text is skipped, so a label absent from the scene does not stop
// the others from being filled.
void show_message(GameObject* o, std::string_view key, MessageArgs args = {}) {
    if (auto* t = o ? o->get<Text>() : nullptr) {
        t->show(key, std::move(args));
    }
}
} // namespace

void ParentsCorner::describe(TypeBuilder<ParentsCorner>& t) {
    t.ref("MusicValue", &ParentsCorner::MusicValue);
    t.ref("SoundValue", &ParentsCorner::SoundValue);
    t.ref("ConsentLabel", &ParentsCorner::ConsentLabel);
    t.ref("LanguageLabel", &ParentsCorner::LanguageLabel);
    // The numbers start at 1 and end at the size of kChildSettings; show and Toggle rely on the
    // same numbering.
    t.numbered("Setting", 1, static_cast<int>(kChildSettings.size()));
    t.op<&ParentsCorner::Volume>("Volume");
    t.op<&ParentsCorner::Toggle>("Toggle");
    t.op<&ParentsCorner::Privacy>("Privacy");
    t.op<&ParentsCorner::WithdrawConsent>("WithdrawConsent");
    t.op<&ParentsCorner::NextLanguage>("NextLanguage");
    t.op<&ParentsCorner::Close>("Close");
}

void ParentsCorner::on_enable() {
    // Set here and not in show, because show also runs after each volume or setting tap and would
    // wipe the "withdrawn" confirmation.
    show_message(get(ConsentLabel), "corner.withdraw");
    show();
}

void ParentsCorner::show() {
    show_message(get(MusicValue), "corner.percent",
                 {{"n", std::int64_t{volume_percent(engine(), kMusicVolumeKey)}}});
    show_message(get(SoundValue), "corner.percent",
                 {{"n", std::int64_t{volume_percent(engine(), kSoundVolumeKey)}}});
    for (std::size_t k = 0; k < kChildSettings.size(); ++k) {
        const ChildSetting s = kChildSettings[k];
        const auto [on, off] = setting_messages(s);
        // Positions in the array start at 0 and object names at 1, so k = 0 fills "Setting1".
        show_message(find("Setting", static_cast<int>(k) + 1), setting_on(engine(), s) ? on : off);
    }
    show_message(get(LanguageLabel), "language.name");
}

void ParentsCorner::Volume(int button) {
    if (button < 1 || button > 4) {
        return;
    }
    // Buttons 1 and 2 are music, 3 and 4 sound, and the even ones raise the volume. Button 3 gives
    // the sound key and, as 3 % 2 is 1, a step of -10: 50 percent is set to 40.
    const bool music = button <= 2;
    const std::string_view key = music ? kMusicVolumeKey : kSoundVolumeKey;
    const int step = button % 2 == 0 ? kVolumeStep : -kVolumeStep;
    set_volume_percent(engine(), key, volume_percent(engine(), key) + step);
    if (music) {
        // Music sources that already exist are told of the new volume; those marked destroyed may
        // still be listed and are passed over.
        for (Component* c : engine().components_of(type_of<AudioSource>())) {
            auto* source = static_cast<AudioSource*>(c);
            if (!source->is_destroyed() && source->music) {
                source->volume_changed();
            }
        }
    }
    show();
}

void ParentsCorner::Toggle(int button) {
    if (button < 1 || button > static_cast<int>(kChildSettings.size())) {
        return;
    }
    const ChildSetting s = kChildSettings[static_cast<std::size_t>(button - 1)];
    set_setting(engine(), s, !setting_on(engine(), s));
    show();
}

void ParentsCorner::Privacy() {
    device::open_url(engine(), device::privacy_policy_url());
}

void ParentsCorner::WithdrawConsent() {
    withdraw_consent(engine());
    show_message(get(ConsentLabel), "corner.withdrawn");
}

void ParentsCorner::NextLanguage() {
    const Messages& m = messages(engine());
    const auto& all = m.catalogues();
    // Without this return, all[next] below would read the first entry of an empty list.
    if (all.empty()) {
        return;
    }
    // Stays 0 when the current language is not in the list, which picks the first catalogue.
    // Otherwise the remainder wraps the end: with three catalogues, k = 2 gives 3 % 3 = 0.
    std::size_t next = 0;
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (all[k].language == m.current().language) {
            next = (k + 1) % all.size();
        }
    }
    change_language(engine(), all[next].language);
}

void ParentsCorner::Close() {
    object().set_active(false);
}

GLOOP_REGISTER_COMPONENT(ParentsCorner)

} // namespace gloop
