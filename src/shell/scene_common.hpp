// What every scene controller shares: the screen set-up at start, the orientation lock every
// frame, the random cheer sound and particle burst, the Next button's entrance and the enabling
// and disabling of controls. Each controller (scene1 … scene8, mainmenu, loading) calls these; they
// hold no state of their own.
#pragma once

#include "platform/handle.hpp"
#include "platform/math.hpp"

#include <string>

namespace gloop {

class Component;
class GameObject;

// Turns full-screen off and forces the main camera's aspect to 1.6.
void screen_setup(Component& controller);
// Requests landscape-left orientation (every frame).
void orientation_lock(Component& controller);
// Plays "TaskSound" + a random 1..13.
void sound_play(Component& controller);
// Plays the particle effect of "Hit" + a random 1..4.
void particle_play(Component& controller);

// The per-scene values of the end-of-scene sequence.
struct NextComeDesc {
    bool feedback_first = true; // form A: sound, particles and banner at once; form B: on landing
    Vec2 land{5.4f, -2.45f};    // world point the Next button jumps to
    float delay = 1;            // seconds before the jump starts
    std::string end_sound;      // e.g. "TaskSound6"
    std::string end_particles;  // e.g. "EndP1"
    std::string banner;         // e.g. "GoodText": its Animation component is enabled
};
// The values of production scene 1..7 (form, landing point, delay, end sound, particles, banner);
// other numbers give the defaults above.
NextComeDesc next_come_desc(int scene);
// The Next button jumps in (power 2, 3 jumps, 2 s, after the delay); on landing its box collider
// and then its touch button are enabled. Feedback before or after, as the desc says.
void next_come(Component& controller, ObjectRef next_button, const NextComeDesc& desc);

// A control is a sprite object with a TouchButton and a BoxCollider: enabling it enables both
// (collider first), disabling disables both (collider first). Null objects are ignored.
void enable_control(GameObject* control);
void disable_control(GameObject* control);

// Shows or hides a sprite by its colour's alpha (1 or 0), keeping red, green and blue.
void set_alpha(GameObject* sprite_object, float alpha);
// Sets the whole sprite colour.
void set_color(GameObject* sprite_object, Color color);
// Plays the AudioSource / ParticleEffect of the named object (a missing one is logged).
void play_sound(Component& from, const std::string& object_name);
void play_particles(Component& from, const std::string& object_name);

} // namespace gloop
