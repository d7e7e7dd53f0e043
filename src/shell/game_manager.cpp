/*
 * Gives access to the engine's session state and builds picture names from the chosen colour.
 */
#include "shell/game_manager.hpp"

#include "platform/world/engine.hpp"

namespace gloop {

GameManager& GameManager::Instance(Engine& engine) {
    return engine.session<GameManager>();
}

std::string GameManager::chosen_picture(std::string_view base) const {
    // Both 0, the initial value, and 7 give an empty name.
    if (ColorSelect < 1 || ColorSelect > kSlimeColours) {
        return {};
    }
    return std::string(base) + std::to_string(ColorSelect);
}

} // namespace gloop
