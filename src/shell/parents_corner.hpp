// The parents' corner, opened from the main menu behind the parental gate: the music and sound
// volumes (kept in the preferences), the children's settings, the privacy policy, withdrawing
// the consent given on the consent screen (which then asks again at the next start; the ads leave
// the screen at once) and the language of the game's words (kept in the preferences; the button
// shows the language's own name and moves to the next one). A panel in front of the menu; the
// menu beneath goes on as it was. The gate's switch here concerns only the links (store page,
// privacy policy): the corner itself, the consent and ad taps always ask a grown-up, as the
// corner's note says.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/world/component.hpp"

namespace gloop {

class ParentsCorner : public Component {
public:
    static constexpr std::string_view kTypeName = "ParentsCorner";
    static void describe(TypeBuilder<ParentsCorner>& t);

    // Percent per tap of a volume button.
    static constexpr int kVolumeStep = 10;

    ObjectRef MusicValue;    // the Text showing the music volume
    ObjectRef SoundValue;    // the Text showing the sound volume
    ObjectRef ConsentLabel;  // the Text on the withdraw button
    ObjectRef LanguageLabel; // the language button, with its Text

    void on_enable() override;

    // 1: music down, 2: music up, 3: sound down, 4: sound up.
    void Volume(int button);
    // Switches the setting shown on "Setting1".."Setting4" (in the order of kChildSettings).
    void Toggle(int button);
    void Privacy();
    void WithdrawConsent();
    // The next language of the build's catalogues (English first), for every word at once.
    void NextLanguage();
    void Close();

private:
    void show();
};

} // namespace gloop
