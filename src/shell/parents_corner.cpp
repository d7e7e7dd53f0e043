#include "shell/parents_corner.hpp"

#include "platform/media/audio_source.hpp"
#include "platform/media/text.hpp"
#include "platform/world/device.hpp"
#include "platform/world/engine.hpp"
#include "shell/child_settings.hpp"
#include "shell/privacy_policy.hpp"

#include <string>

namespace gloop {

namespace {
constexpr std::string_view kWithdraw = "Withdraw consent";
constexpr std::string_view kWithdrawn = "Consent withdrawn";

std::string_view setting_label(ChildSetting setting) {
    switch (setting) {
    case ChildSetting::ParentalGate:
        return "Check before links";
    case ChildSetting::TapToPlace:
        return "Tap to place";
    case ChildSetting::IdleNudge:
        return "Hints when idle";
    case ChildSetting::PauseOnFocusLoss:
        return "Pause when away";
    }
    return "";
}

void set_text(GameObject* o, const std::string& text) {
    if (auto* t = o ? o->get<Text>() : nullptr) {
        t->text = text;
    }
}
} // namespace

void ParentsCorner::describe(TypeBuilder<ParentsCorner>& t) {
    t.ref("MusicValue", &ParentsCorner::MusicValue);
    t.ref("SoundValue", &ParentsCorner::SoundValue);
    t.ref("ConsentLabel", &ParentsCorner::ConsentLabel);
    t.numbered("Setting", 1, static_cast<int>(kChildSettings.size()));
    t.op<&ParentsCorner::Volume>("Volume");
    t.op<&ParentsCorner::Toggle>("Toggle");
    t.op<&ParentsCorner::Privacy>("Privacy");
    t.op<&ParentsCorner::WithdrawConsent>("WithdrawConsent");
    t.op<&ParentsCorner::Close>("Close");
}

void ParentsCorner::on_enable() {
    set_text(get(ConsentLabel), std::string(kWithdraw));
    show();
}

void ParentsCorner::show() {
    set_text(get(MusicValue), std::to_string(volume_percent(engine(), kMusicVolumeKey)) + "%");
    set_text(get(SoundValue), std::to_string(volume_percent(engine(), kSoundVolumeKey)) + "%");
    for (std::size_t k = 0; k < kChildSettings.size(); ++k) {
        const ChildSetting s = kChildSettings[k];
        set_text(find("Setting", static_cast<int>(k) + 1),
                 std::string(setting_label(s)) + (setting_on(engine(), s) ? ": on" : ": off"));
    }
}

void ParentsCorner::Volume(int button) {
    if (button < 1 || button > 4) {
        return;
    }
    const bool music = button <= 2;
    const std::string_view key = music ? kMusicVolumeKey : kSoundVolumeKey;
    const int step = button % 2 == 0 ? kVolumeStep : -kVolumeStep;
    set_volume_percent(engine(), key, volume_percent(engine(), key) + step);
    if (music) {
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
    set_text(get(ConsentLabel), std::string(kWithdrawn));
}

void ParentsCorner::Close() {
    object().set_active(false);
}

GLOOP_REGISTER_COMPONENT(ParentsCorner)

} // namespace gloop
