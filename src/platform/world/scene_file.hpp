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
#include <memory>
#include <optional>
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

// The types the landing check reads, by name: they live in the rooms above this one.
inline constexpr std::string_view kBoxColliderTypeName = "BoxCollider";
inline constexpr std::string_view kTouchButtonTypeName = "TouchButton";
inline constexpr std::string_view kCameraTypeName = "Camera";
// The width over height every scene is shown at, whatever the screen.
inline constexpr float kSceneViewAspect = 1.6f;

// An axis-aligned box in world units, where the scene file places things.
struct PlacedBox {
    Vec2 min, max;
    bool overlaps(const PlacedBox& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
    bool contains(const PlacedBox& o) const {
        return min.x <= o.min.x && o.max.x <= max.x && min.y <= o.min.y && o.max.y <= max.y;
    }
};
// The world box of the object's box collider where the scene file puts it (z rotations of the
// object and its parents turn it; the box is what it then covers), or nothing without a collider.
std::optional<PlacedBox> collider_box(const SceneDesc& scene, int object);
// What the scene's main camera (its first Camera) shows at the scene's 16:10 shape, standing
// where the file puts it or at `at`; the bands ad banners take lie outside it, as the picture
// shrinks to leave them free.
std::optional<PlacedBox> camera_view(const SceneDesc& scene, std::optional<Vec2> at = {});
// Where a Next button lands must be clear: its collider box moved to `land` must lie wholly in
// the camera's view (the camera standing at `camera_at` then, for a scene that moves it) and
// overlap no control of the scene (an object with a touch button and a box collider) but those
// in `gone`, which have left the screen by then.
std::vector<SceneProblem> landing_problems(const SceneDesc& scene, int button, Vec2 land,
                                           const std::vector<int>& gone,
                                           std::optional<Vec2> camera_at = {});
// Reads scene files one after another into memory it keeps: the file's text and the JSON
// parser's working memory, and the same for each prefab file a scene reads (the second prefab of
// a scene reuses what the second of the scene before used). They grow to the largest file read
// (the file cap bounds them) and are not given back, so a big scene read again touches no fresh
// memory. Belongs to whoever loads the scenes (each engine has its own); one thread at a time.
// It reads, accepts and refuses every file exactly as load_scene_file and parse_scene do.
class SceneReader {
public:
    SceneReader();
    ~SceneReader();
    SceneReader(const SceneReader&) = delete;
    SceneReader& operator=(const SceneReader&) = delete;

    // Reads and validates one scene. `assets_root` holds scenes/ and prefabs/.
    SceneLoadResult load(const std::filesystem::path& assets_root, const std::string& name,
                         const AssetCatalog& catalog, MissingFiles missing = MissingFiles::Error);
    // The same, from JSON text; `file` names it in errors.
    SceneLoadResult parse(std::string_view text, const std::string& file, const std::string& name,
                          const std::filesystem::path& assets_root, const AssetCatalog& catalog,
                          MissingFiles missing = MissingFiles::Error);

private:
    struct Buffers;
    SceneLoadResult build(const std::string& file, const std::string& name,
                          const std::filesystem::path& assets_root, const AssetCatalog& catalog,
                          MissingFiles missing);
    std::unique_ptr<Buffers> buffers_;
};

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
