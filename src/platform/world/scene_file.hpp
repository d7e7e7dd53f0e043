// Scene files: JSON under assets/scenes, with reusable prefabs under assets/prefabs, and the
// build's scene list (assets/scenes/manifest.json). Everything is validated when it is read; a
// problem is reported with file, object path and field, and all problems of a file at once.
//
// A scene file:
//   { "objects": [ OBJECT, ... ] }
// (the colour of the letterbox bars is the main camera's "background")
// An OBJECT:
//   { "name": "PopUp", "tag": "PickItems", "active": true,
//     "position": [x, y] | [x, y, z], "rotation": z | [x, y, z], "scale": s | [x, y] | [x, y, z],
//     "components": [ { "type": "Sprite", "enabled": true, "picture": "scene1/popup", ... } ],
//     "children": [ OBJECT, ... ] }
// or a prefab instance, whose own keys override the prefab's root object:
//   { "prefab": "next_button", "name": "Next", "position": [...],
//     "set": { "TouchButton": { "targetObject": "scene1" } },   fields merged into the root's
//     "components": [...], "children": [...] }                 appended to the prefab's
//
// Field values: numbers, booleans and texts as JSON; vectors as arrays; colours as [r, g, b(, a)]
// or "#rrggbb(aa)"; enums by name; an object reference as the object's name or its path
// "Parent/Child" from the scene root; an array of references as an array of those; sounds and
// pictures by asset name ("click", "scene1/belt_1"); rows of numbers (keyframes) as an array of
// arrays [[0, 1], [0.5, 2]]; a structured value (sprite animator clips) as its component says.
#pragma once

#include "platform/core/math.hpp"
#include "platform/world/reflect.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gloop {

// Pictures are rasterised at 150 pixels per world unit (SVG sources: 100 px per unit, zoom 1.5).
inline constexpr float kPicturePixelsPerUnit = 150.0f;

// Limits on what a scene may ask of the loader, so that no file can make it run for minutes or
// fill the memory. Far above what the game's scenes need.
inline constexpr std::size_t kMaxAssetFileBytes = std::size_t{4} << 20; // scene, prefab, manifest
inline constexpr std::size_t kMaxSceneObjects = 20000;                  // after prefab expansion
inline constexpr int kMaxNesting = 32; // levels of children below a root object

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

struct ComponentDesc {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    std::vector<std::pair<const FieldInfo*, FieldValue>> fields;
};

struct ObjectDesc {
    std::string name;
    std::string path; // "Parent/Child", for messages
    std::string tag = "Untagged";
    bool active = true;
    Vec3 position{};
    Vec3 euler{};
    Vec3 scale{1, 1, 1};
    int parent = -1; // index into SceneDesc::objects; parents come before their children
    std::vector<ComponentDesc> components;
};

struct SceneDesc {
    std::string name;
    std::string file;
    std::vector<ObjectDesc> objects; // in hierarchy order
    // Pictures and sounds named by the scene that the build does not have (MissingFiles::Allow);
    // the scene still loads, they are neither drawn nor played.
    std::vector<AssetError> missing_files;
};

// What a picture or sound missing from the build means to the loader: an error when the assets
// are checked, while a game that runs loads the scene without it (a file lost after the build
// must not lock a child out of the game).
enum class MissingFiles { Error, Allow };

using SceneLoadResult = std::variant<SceneDesc, std::vector<AssetError>>;

// How many objects of a scene have each name (or path) and the first of them, for the loader's
// lookups. One flat table sized once from the object count: a scene of thousands of objects is
// looked up thousands of times, and a table of separately allocated entries spreads over memory.
// It views the names it is given: they must stay where they are while it is used.
class ObjectNames {
public:
    struct Entry {
        int first = -1;
        int count = 0;
    };
    // Makes room for `names` names without growing.
    void reserve(std::size_t names);
    void add(std::string_view name, int index);
    Entry find(std::string_view name) const;

private:
    struct Slot {
        std::string_view name;
        Entry entry; // count 0: a free slot
        std::uint32_t tag = 0;
    };
    void rehash(std::size_t capacity);
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// The checks that need the whole scene: binds the reference fields the file left unset to the
// objects of their names, and checks every component's declared names and scene checks. Adds
// what it finds to `errors`.
void bind_and_check_scene(SceneDesc& scene, std::vector<AssetError>& errors);
// The value a component's description sets for a field, or null.
const FieldValue* field_value(const ComponentDesc& component, std::string_view field);
// The component's description of that type on the object, or null.
const ComponentDesc* component_of(const ObjectDesc& object, std::string_view type);

// Reads and validates one scene. `assets_root` holds scenes/ and prefabs/.
SceneLoadResult load_scene_file(const std::filesystem::path& assets_root, const std::string& name,
                                const AssetCatalog& catalog,
                                MissingFiles missing = MissingFiles::Error);
// The same, from JSON text (for tests and tools); `file` names it in errors.
SceneLoadResult parse_scene(const std::string& text, const std::string& file,
                            const std::string& name, const std::filesystem::path& assets_root,
                            const AssetCatalog& catalog,
                            MissingFiles missing = MissingFiles::Error);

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
