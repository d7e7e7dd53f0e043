#include "shell/game_manager.hpp"

#include "platform/world/engine.hpp"
#include "shell/scene_common.hpp"

#include <algorithm>
#include <cctype>

namespace gloop {

GameManager& GameManager::Instance(Engine& engine) {
    return engine.session<GameManager>();
}

std::string GameManager::chosen_picture(std::string_view base) const {
    if (ColorSelect < 1 || ColorSelect > kSlimeColours) {
        return {};
    }
    return std::string(base) + std::to_string(ColorSelect);
}

bool is_production_scene(const Engine& engine, std::string_view scene) {
    constexpr std::string_view prefix = "scene";
    if (scene.size() <= prefix.size() || !scene.starts_with(prefix) ||
        !std::all_of(scene.begin() + prefix.size(), scene.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        return false;
    }
    return engine.manifest().position_of(scene) >= 0;
}

void keep_progress(Engine& engine) {
    const std::string& scene = engine.scene_name();
    if (!is_production_scene(engine, scene)) {
        return;
    }
    Prefs& prefs = engine.prefs();
    // Each write reaches the disk before it returns: skip what is already stored.
    if (prefs.get_string(kProgressSceneKey) != scene) {
        prefs.set_string(kProgressSceneKey, scene);
    }
    const int colour = GameManager::Instance(engine).ColorSelect;
    if (prefs.get_int(kProgressColourKey) != colour) {
        prefs.set_int(kProgressColourKey, colour);
    }
}

std::optional<Progress> stored_progress(Engine& engine) {
    const Prefs& prefs = engine.prefs();
    const std::optional<std::string> scene = prefs.get_string(kProgressSceneKey);
    if (!scene) {
        if (prefs.get_int(kProgressSceneKey)) {
            engine.log("stored progress ignored: " + std::string(kProgressSceneKey) +
                       " is not a scene name");
        }
        return std::nullopt;
    }
    if (!is_production_scene(engine, *scene)) {
        engine.log("stored progress ignored: \"" + *scene +
                   "\" is not a production scene of the build's scene list");
        return std::nullopt;
    }
    const std::optional<int> colour = prefs.get_int(kProgressColourKey);
    if (!colour || *colour < 0 || *colour > GameManager::kSlimeColours) {
        engine.log("stored progress ignored: " + std::string(kProgressColourKey) +
                   " is not a colour from 0 to " + std::to_string(GameManager::kSlimeColours));
        return std::nullopt;
    }
    return Progress{*scene, *colour};
}

void forget_progress(Engine& engine) {
    engine.prefs().erase({kProgressSceneKey, kProgressColourKey});
}

void go_on(Engine& engine, const Progress& progress) {
    GameManager& session = GameManager::Instance(engine);
    session.ColorSelect = progress.colour;
    session.GoOnScene = progress.scene;
    session.exit = false;              // as Play leaves the menu
    engine.load_after(kMainMenuScene); // the loading screen, as Play goes
}

} // namespace gloop
