// The session state: the few counters and choices that scene controllers, draggable items and
// trigger zones share, and that outlive a scene change. One per run of the app, made on first use
// and never cleared or saved; each scene that depends on a field resets it itself at its start.
// It lives with the engine (Engine::session), so every engine — each test — has its own, and code
// reaches it through the engine its component belongs to: GameManager::Instance(engine()).
#pragma once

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

} // namespace gloop
