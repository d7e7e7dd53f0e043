// Fuzz target: the scene-file loader, a scene and its prefabs from one input.
//
// The input is a scene file, optionally followed by prefab files, each introduced by a line
// "=== NAME" (NAME becomes prefabs/NAME.json). The first byte chooses whether pictures and sounds
// missing from the build are errors (even) or allowed (odd), so both loader modes are explored.
// Every outcome is fine except a crash, a hang, a sanitizer report, an error without a message,
// or a reader kept from input to input (as the engine keeps one) that reads an input otherwise
// than a fresh one does.
#include "platform/world/scene_file.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <variant>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A private assets root per process, so that parallel fuzzing jobs do not meet.
const fs::path& assets_root() {
    static const fs::path root = [] {
        fs::path p = fs::temp_directory_path() / ("gloop-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(p / "prefabs");
        fs::create_directories(p / "scenes");
        return p;
    }();
    return root;
}

// The pictures and sounds of the game as built, so that seeds taken from its scenes stay valid.
const gloop::AssetCatalog& catalog() {
    static const gloop::AssetCatalog c = gloop::AssetCatalog::scan(GLOOP_BUILD_ASSETS);
    return c;
}

// What a load gives, in short: its problems, or each object's place, name, tag and components.
std::string outcome(const gloop::SceneLoadResult& result) {
    std::string out;
    if (const auto* errors = std::get_if<std::vector<gloop::AssetError>>(&result)) {
        for (const gloop::AssetError& e : *errors) {
            out += e.to_string() + "\n";
        }
        return out;
    }
    for (const gloop::ObjectDesc& o : std::get<gloop::SceneDesc>(result).objects) {
        out += std::to_string(o.parent) + " " + o.name + " " + o.tag + " " +
               std::to_string(o.components.size()) + "\n";
    }
    return out;
}

bool plain_name(std::string_view name) {
    if (name.empty() || name.size() > 32) {
        return false;
    }
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto missing =
        (data[0] & 1) != 0 ? gloop::MissingFiles::Allow : gloop::MissingFiles::Error;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    const fs::path prefabs = assets_root() / "prefabs";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(prefabs, ec)) {
        fs::remove(e.path(), ec);
    }
    constexpr std::string_view kMark = "\n=== ";
    std::size_t end = input.find(kMark);
    const std::string scene(input.substr(0, end));
    while (end != std::string_view::npos) {
        const std::size_t name_at = end + kMark.size();
        const std::size_t line_end = input.find('\n', name_at);
        if (line_end == std::string_view::npos) {
            break;
        }
        const std::string_view name = input.substr(name_at, line_end - name_at);
        end = input.find(kMark, line_end);
        const std::string_view text =
            input.substr(line_end + 1, end == std::string_view::npos ? end : end - line_end - 1);
        if (plain_name(name)) {
            std::ofstream(prefabs / (std::string(name) + ".json"), std::ios::binary) << text;
        }
    }

    const auto result =
        gloop::parse_scene(scene, "scenes/fuzz.json", "fuzz", assets_root(), catalog(), missing);
    static gloop::SceneReader kept;
    if (outcome(kept.parse(scene, "scenes/fuzz.json", "fuzz", assets_root(), catalog(), missing)) !=
        outcome(result)) {
        std::abort(); // what the reader kept from the inputs before changed this one
    }
    if (const auto* errors = std::get_if<std::vector<gloop::AssetError>>(&result)) {
        if (errors->empty()) {
            std::abort(); // a failed load must say why
        }
        for (const gloop::AssetError& e : *errors) {
            if (e.message.empty()) {
                std::abort();
            }
        }
    }
    return 0;
}
