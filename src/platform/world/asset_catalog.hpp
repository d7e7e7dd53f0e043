// The build's assets as the loader knows them: the pictures and sounds it produced (the asset
// catalogue), the build's scene list (assets/scenes/manifest.json), how asset files are read, and
// the error every asset problem is reported as (file, object path, field).
#pragma once

#include "platform/core/math.hpp"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gloop {

// Pictures are rasterised at 150 pixels per world unit (SVG sources: 100 px per unit, zoom 1.5).
inline constexpr float kPicturePixelsPerUnit = 150.0f;

// The largest scene, prefab or manifest file the loader reads, so that no file can fill the
// memory. Far above what the game's files need.
inline constexpr std::size_t kMaxAssetFileBytes = std::size_t{4} << 20;

struct AssetError {
    std::string file;
    std::string object; // path of the object in the scene, "" when the problem is file-wide
    std::string field;  // "component 'Type', field 'Name'", or a key of the object, or ""
    std::string message;

    std::string to_string() const;
};

// The pictures and sounds the build produced, by asset name.
struct AssetCatalog {
    std::set<std::string, std::less<>> pictures; // "scene1/belt_1" for art/scene1/belt_1.png
    std::set<std::string, std::less<>> sounds;   // "click" for sounds/click.wav
    // Pixel size of each picture as rasterised (kPicturePixelsPerUnit pixels per world unit).
    std::map<std::string, Vec2, std::less<>> picture_pixels;
    // Directories that hold the asset files.
    std::filesystem::path root;

    static AssetCatalog scan(const std::filesystem::path& assets_root);

    // The catalog as a list made at build time, for a backend that cannot look into
    // directories (a browser): one line per asset, "picture NAME WIDTH HEIGHT" or "sound NAME".
    std::string to_list() const;
    // Reads such a list (`file` names it in errors); every line that is not one of the two
    // forms is an error.
    static std::variant<AssetCatalog, std::vector<AssetError>>
    from_list(const std::filesystem::path& assets_root, std::string_view file,
              std::string_view list);
};

// A file's text, or why it cannot be used. Only regular files under the size cap are read: a
// FIFO would block the loader and a link to a device would never end.
struct FileText {
    std::optional<std::string> text;
    std::string problem; // when there is no text
};
FileText read_text_file(const std::filesystem::path& path);
// The same into `text`, which it replaces (keeping the string's memory, so a reader that reads
// file after file into one string does not allocate again): what is wrong, or "" when read.
std::string read_text_file(const std::filesystem::path& path, std::string& text);

// The build's scene list, in order, and the extra scenes outside the game's flow (the engine's
// demo), loadable by name only.
struct Manifest {
    std::vector<std::string> scenes;
    std::vector<std::string> extras;
    int position_of(std::string_view name) const; // -1 when not in `scenes`
    bool listed(std::string_view name) const;     // in `scenes` or in `extras`
};
using ManifestResult = std::variant<Manifest, std::vector<AssetError>>;
ManifestResult load_manifest(const std::filesystem::path& assets_root);

} // namespace gloop
