// The main menu: an intro in which the character, the title, Play and Rate arrive one after the
// other; then Play (to the loading screen), Rate (the store page) and, on the back key, an exit
// dialog ("pop") with yes and no. The back key is ignored until the buttons have been live for
// a second, so that a child mashing keys during the intro never sees the dialog. A tap anywhere
// during the intro brings it to its end at once: everything lands where the intro leaves it and
// the buttons are live (the tap itself presses nothing); a child who watches sees it all.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/tween/tween.hpp"
#include "platform/world/component.hpp"

namespace gloop {

class GameObject;

class mainmenu : public Component {
public:
    static constexpr std::string_view kTypeName = "mainmenu";
    static void describe(TypeBuilder<mainmenu>& t);

    ObjectRef Gate;          // the parental gate (the object "ParentalGate")
    ObjectRef ParentsCorner; // the parents' corner (the object "ParentsCorner")
    ObjectRef DialogShade;   // dims the menu while the exit dialog is up ("PopShade")

    void start() override;
    void update() override;

    // Starts the intro chain: man, title, Play, Rate, then ButtonTrue.
    void TextIn();
    // The intro is over: the buttons go live; the back key is allowed a second later (exit1).
    void ButtonTrue();
    void exit1();
    void play();
    // Rate asks a grown-up first; the store page opens once the gate is passed.
    void rate();
    void OpenStorePage();
    // The parents' corner, behind the same gate.
    void ParentsButton();
    void OpenParentsCorner();
    void yes();
    void no();

private:
    void title_in();
    void play_in();
    void rate_in();
    void rate_landed();
    // Enables or disables the touch buttons of "play", "rate" and "parents", then their box
    // colliders.
    void set_menu_buttons(bool on);
    bool grown_up_panel_open() const;
    // The tap that cuts the intro short: the step under way stops and everything is put where
    // the intro would leave it.
    void skip_intro();
    // The endless pulse and spin of a menu button once it has landed.
    static void pulse_and_spin(GameObject& button);

    // The exit dialog is shown or on its way in: only its own buttons are live.
    bool dialog_open_ = false;
    // The dialog's slide in or out, so that a new one can end the last.
    Tween pop_move_;
    // The intro's step under way, and whether the intro has ended (ButtonTrue ran).
    Tween intro_step_;
    bool intro_over_ = false;
};

} // namespace gloop
