#include "shell/game_manager.hpp"

#include "platform/world/engine.hpp"

namespace gloop {

GameManager& GameManager::Instance(Engine& engine) {
    return engine.session<GameManager>();
}

} // namespace gloop
