// The session state: the few counters and choices that scene controllers, draggable items and
// trigger zones share, and that outlive a scene change. One per run of the app, made on first use
// and never cleared; each scene that depends on a field resets it itself at its start. The
// progress (the production scene a child is in and the chosen colour) is stored in the
// preferences as each such scene starts, so a later run can offer to go on there.
// It lives with the engine (Engine::session), so every engine — each test — has its own, and code
// reaches it through the engine its component belongs to: GameManager::Instance(engine()).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gloop {

class Engine;

class GameManager {
public:
    // The one instance of this engine's run, made with the initial values on the first call.
    static GameManager& Instance(Engine& engine);

    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    int PickCounter = 0;   // items landed on the belt in scene 1
    int ColorSelect = 0;   // slime colour chosen in scene 3, 1-based
    int BottleDrag = 0;    // times the chosen bottle was brought in for dragging in scene 3
    int Counter = 0;       // the scene-7 bottle in play (1..6), 0 when none
    int DragSortOrder = 0; // resting sorting order of the scene-7 bottle grabbed last
    bool exit = false;     // whether the main menu may open its exit dialog on the back key
    // The scene the loading screen leads to when a child goes on with stored progress; empty for
    // a round from scene 1. The loading screen clears it as it leaves.
    std::string GoOnScene;
    // The menu has looked for stored progress in this run: the offer is for a reload or a
    // relaunch, and a child back at the menu later in the same run has chosen to be there.
    bool ProgressChecked = false;

    // The slime colours a child can choose in scene 3, numbered from 1.
    static constexpr int kSlimeColours = 6;
    // The picture of the chosen colour in a family of pictures named by colour number
    // ("SlimeColor/Cup" and ColorSelect 3 give "SlimeColor/Cup3"), so later scenes show the slime
    // the child made; empty while no colour has been chosen (or ColorSelect holds no colour).
    std::string chosen_picture(std::string_view base) const;

private:
    friend class Engine;
    GameManager() = default;
};

// The preferences keys of the stored progress. Files without them (older builds) hold none.
inline constexpr std::string_view kProgressSceneKey = "ProgressScene";
inline constexpr std::string_view kProgressColourKey = "ProgressColour";

// What a run stored of a round in play.
struct Progress {
    std::string scene; // a production scene of the build's scene list, "scene1" .. "scene8"
    int colour = 0;    // ColorSelect at that scene's start, 0 .. kSlimeColours
};

// Stores the current scene and the session values that outlive it, when the scene is a
// production scene of the build's scene list (writes only what changed).
void keep_progress(Engine& engine);
// The stored progress, if there is a usable one. A stored scene that is not a production scene of
// the build's scene list, or a colour out of range, is ignored with a log line.
std::optional<Progress> stored_progress(Engine& engine);
// Forgets the stored progress: starting again, or the end of the round reached.
void forget_progress(Engine& engine);
// Restores the session values and goes through the loading screen to the stored scene.
void go_on(Engine& engine, const Progress& progress);
// Whether `scene` is one of the production scenes ("scene" and a number) of the build's list.
bool is_production_scene(const Engine& engine, std::string_view scene);

} // namespace gloop
