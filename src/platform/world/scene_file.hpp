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
#include "platform/world/asset_catalog.hpp"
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

// Limits on what a scene may ask of the loader (with kMaxAssetFileBytes), so that no file can
// make it run for minutes or fill the memory. Far above what the game's scenes need.
inline constexpr std::size_t kMaxSceneObjects = 20000; // after prefab expansion
inline constexpr int kMaxNesting = 32;                 // levels of children below a root object
// The objects' paths ("Parent/Child") added up, after prefab expansion: this bounds every name
// the scene keeps and every path a message spells out.
inline constexpr std::size_t kMaxScenePathBytes = std::size_t{4} << 20;
// Problems listed per scene load (its prefabs' included); the rest are counted in one more line.
inline constexpr std::size_t kMaxSceneErrors = 50;

struct ComponentDesc {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    std::vector<std::pair<const FieldInfo*, FieldValue>> fields;
};

struct ObjectDesc {
    std::string name;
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

    // The object's path "Parent/Child" from the scene root, for messages.
    std::string path_of(int index) const;
};

// What a picture or sound missing from the build means to the loader: an error when the assets
// are checked, while a game that runs loads the scene without it (a file lost after the build
// must not lock a child out of the game).
enum class MissingFiles { Error, Allow };

using SceneLoadResult = std::variant<SceneDesc, std::vector<AssetError>>;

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

} // namespace gloop
