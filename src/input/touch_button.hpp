// The component behind every tappable control: it notices a finger (or the mouse) going down on
// its object's box collider, follows that one finger until it lifts, gives press feedback (a short
// grow, sprite swaps, sounds) and tells the game by sending a named message, with ObjectNumber as
// its argument unless that is 0, to targetObject. Its enabled flag decides whether new presses are
// taken; the collider's enabled flag whether it can be hit at all.
#pragma once

#include "platform/core/math.hpp"
#include "platform/physics/physics.hpp"
#include "platform/world/component.hpp"
#include "platform/world/routine.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gloop {

class Camera;
class Sprite;
class TouchButton;

// A list of listeners called with the button that fired, in the order they subscribed.
class ButtonHandlerDelegate {
public:
    using Handler = std::function<void(TouchButton&)>;

    // Returns the token that unsubscribes this listener.
    std::uint64_t subscribe(Handler handler);
    void unsubscribe(std::uint64_t token);
    bool empty() const { return handlers_.empty(); }
    // A listener may subscribe or unsubscribe others while it runs; this call still reaches the
    // listeners that were there when it began.
    void operator()(TouchButton& button) const;

private:
    std::vector<std::pair<std::uint64_t, Handler>> handlers_;
    std::uint64_t next_token_ = 1;
};

class TouchButton : public Component {
public:
    static constexpr std::string_view kTypeName = "TouchButton";
    static void describe(TypeBuilder<TouchButton>& t);
    static std::vector<SceneProblem> check_messages(const SceneDesc& scene, int object,
                                                    const ComponentDesc& button);

    // Scene-editor settings.
    // The object whose Camera turns screen points into rays; found at start when unset.
    ObjectRef viewCamera;
    int ObjectNumber = 0;            // sent with both messages; 0 = messages without argument
    std::string buttonDownSprite;    // sprite shown while held; "" = no change
    std::string buttonUpSprite;      // sprite shown when not held
    std::string buttonPressedSprite; // sprite shown from a completed tap until its pause ends
    SoundRef buttonDownSound;        // on press, and when the finger slides back on
    SoundRef buttonUpSound;          // when the finger slides off while held
    SoundRef buttonPressedSound;     // when a tap completes
    ObjectRef targetObject;          // receiver of the messages
    std::string TouchDown;           // message sent when a press begins; "" = none
    std::string TouchUp;             // message sent when a tap completes; "" = none
    float targetScale = 1.1f;        // held scale relative to the scale at the press; 1 = no effect
    float scaleTime = 0.05f;         // seconds of real time each scale change lasts
    float pressedWaitTime = 0.3f;    // seconds of real time after a tap before the next press

    // Sprite ids of the three names, computed at start; -1 = leave the sprite alone.
    int buttonDownSpriteId = -1;
    int buttonUpSpriteId = -1;
    int buttonPressedSpriteId = -1;

    // Listeners for code; the game itself only uses the messages.
    ButtonHandlerDelegate ButtonPressedEvent;  // a tap completed
    ButtonHandlerDelegate ButtonAutoFireEvent; // every frame while held with the finger over it
    ButtonHandlerDelegate ButtonDownEvent;     // pressed, or the finger slid back on
    ButtonHandlerDelegate ButtonUpEvent;       // the finger slid off, or a tap completed

    ComponentId sprite;      // the Sprite on this object, found at start; null when there is none
    bool buttonDown = false; // a press is being handled; no new press is taken meanwhile

    void on_enable() override;
    void on_disable() override;
    void start() override;
    void update() override;

    // A tap this button caught while it was on its way and not live (TouchButtonMemory), given
    // now that it is: the completed tap's sound and messages, as a tap would send them.
    void answer_remembered_tap();

    void UpdateSpriteIds();
    void PlaySound(const SoundRef& clip);
    Routine coHandleButtonPress(int fingerId);
    Routine coScale(Vec3 defaultScale, float startScale, float endScale);
    Routine LocalWaitForSeconds(float seconds);

private:
    Camera* view_camera() const;
    Sprite* own_sprite() const;
    void show_sprite(int id);
    // The ray through a screen point against the button's own collider.
    std::optional<RayHit> own_hit(Vec2 screen_point, float max_distance, Ray& ray) const;
    // Whether a press starting at this screen point lands on this button with nothing in front.
    bool press_lands(Vec2 screen_point) const;
    // Whether the ray through this screen point hits the button's own collider at any distance.
    bool over_button(Vec2 screen_point) const;
    // Where the finger is while it is down; nullopt once it lifted. -1 is the mouse.
    std::optional<Vec2> pointer_position(int fingerId) const;
    void send(const std::string& message);
};

} // namespace gloop
