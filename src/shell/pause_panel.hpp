// The way out of a scene: a small pause control in the top-left corner of every production scene
// and of the loading screen, and the panel it opens (the back key opens it too). The panel holds
// the game still as losing the window's focus does (game time, tweens, timed calls, routines and
// sounds) and offers a big Resume and a smaller Home (to the main menu). Nothing on it quits the
// app or leads out of the game: it is a child's control, and a storm of taps on it can only
// resume or go home.
//
// screen_setup puts it on the controller's object; it builds its objects under the main camera at
// start, so they ride with the view (scene 8's camera travels) and no scene file names them. Its
// buttons answer the pointer in its own frame update, which runs while the game is held, and the
// panel's shade (a collider over the whole view, in front of everything) keeps every press away
// from the scene beneath.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/core/math.hpp"
#include "platform/world/component.hpp"

#include <optional>

namespace gloop {

class Camera;
class GameObject;

class PausePanel : public Component {
public:
    static constexpr std::string_view kTypeName = "PausePanel";
    static void describe(TypeBuilder<PausePanel>& t);

    // Where the pause control sits, relative to the camera (world units; the view is 16 x 10).
    static constexpr Vec3 kButtonAt{-7.35f, 4.35f, 1.0f};
    static constexpr float kButtonSize = 0.9f;
    // The panel's two buttons, relative to the camera: Resume big in the middle, Home beside it.
    static constexpr Vec3 kResumeAt{0.9f, -0.2f, 1.0f};
    static constexpr float kResumeSize = 2.6f;
    static constexpr Vec3 kHomeAt{-2.3f, -0.2f, 1.0f};
    static constexpr float kHomeSize = 1.5f;
    // A button held with the pointer over it shows itself this much bigger.
    static constexpr float kPressedScale = 1.12f;

    void start() override;
    void update() override;
    void on_destroy() override;

    bool is_open() const { return open_; }
    void open();
    void resume();
    void home();

    // The objects it made (null before start): the pause control and the panel's buttons.
    GameObject* pause_button() const { return get(button_); }
    GameObject* resume_button() const { return get(resume_); }
    GameObject* home_button() const { return get(home_); }

private:
    enum class Target { None, Pause, Resume, Home };

    void build(GameObject& camera);
    // Which of its buttons that is shown lies under a screen point.
    Target target_at(Vec2 screen_point) const;
    GameObject* object_of(Target target) const;
    void act(Target target);
    void show_pressed(Target target, bool pressed);
    // A grown-up's panel (the parental gate) is open in front of the scene: it has the pointer.
    bool grown_up_panel_open() const;

    ObjectRef button_, panel_, resume_, home_;
    bool open_ = false;
    // The press it follows: on which button it began, and which finger (nullopt: the mouse).
    Target pressed_ = Target::None;
    std::optional<int> finger_;
    Vec2 pointer_{};
};

} // namespace gloop
