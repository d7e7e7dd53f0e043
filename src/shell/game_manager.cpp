#include "shell/game_manager.hpp"

#include "platform/world/engine.hpp"

namespace gloop {

GameManager& GameManager::Instance() {
    if (Engine* engine = Engine::current()) {
        return engine->session<GameManager>();
    }
    // Code that runs with no engine at all (a tool, a plain unit test) still gets one instance.
    static GameManager outside_any_engine;
    return outside_any_engine;
}

} // namespace gloop
