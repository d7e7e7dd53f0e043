#include "shell/game_manager.hpp"

namespace gloop {

GameManager& GameManager::Instance() {
    // Lives until the process ends, so every scene of the run sees the same values.
    static GameManager instance;
    return instance;
}

} // namespace gloop
