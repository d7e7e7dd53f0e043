/*
 * Turns the asset folder's files into checked descriptions: a catalog of pictures and sounds, the
 * ordered scene list, and one scene at a time. Scene text is parsed to JSON and given to
 * SceneBuilder, which first flattens objects and prefab instances into raw_, then indexes their
 * names, then converts each object's keys and component fields. That order matters because a
 * reference may point at an object written later. Problems are gathered as AssetError entries
 * where work can go on, and a single one means the caller gets the errors instead of a scene.
 */
#include "platform/scene_file.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <unordered_map>

namespace gloop {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Empty parts are left out. File "scenes/a.json", object "Hud/Score", field "key 'tag'" and
// message "unknown key" give "scenes/a.json: object 'Hud/Score', key 'tag': unknown key".
std::string AssetError::to_string() const {
    std::string out = file;
    if (!object.empty()) {
        out += ": object '" + object + "'";
    }
    if (!field.empty()) {
        out += ", " + field;
    }
    out += ": " + message;
    return out;
}

namespace {
// Width and height from a PNG's header (the IHDR chunk is always first).
std::optional<Vec2> png_size(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Twenty-four bytes reach just to the end of the height: 8 of signature, 4 of chunk length, 4
    // of chunk type, then the width at 16 and the height at 20. A shorter file fails the read and
    // yields no size.
    unsigned char h[24] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') {
        return std::nullopt;
    }
    // PNG stores numbers with the high byte first. Each byte is widened before its shift, so the
    // bytes 0, 0, 1, 44 become 256 + 44 = 300 whatever the machine's own byte order.
    auto be32 = [&](int at) {
        return (std::uint32_t{h[at]} << 24) | (std::uint32_t{h[at + 1]} << 16) |
               (std::uint32_t{h[at + 2]} << 8) | std::uint32_t{h[at + 3]};
    };
    return Vec2{static_cast<float>(be32(16)), static_cast<float>(be32(20))};
}
} // namespace

// A missing art or sounds directory leaves its part of the catalog empty and is not an error here;
// scenes that name such assets fail later, when parse_value looks them up.
AssetCatalog AssetCatalog::scan(const fs::path& assets_root) {
    AssetCatalog catalog;
    catalog.root = assets_root;
    std::error_code ec;
    const fs::path art = assets_root / "art";
    if (fs::is_directory(art, ec)) {
        for (const auto& entry : fs::recursive_directory_iterator(art, ec)) {
            if (entry.is_regular_file() && entry.path().extension() == ".png") {
                fs::path rel = fs::relative(entry.path(), art, ec);
                rel.replace_extension();
                // The key is the path below art with forward slashes and no extension, so
                // art/ui/button.png is listed as "ui/button". Scene files must use this same form.
                catalog.pictures.insert(rel.generic_string());
                // A picture whose header cannot be read is still listed by name; it just has no
                // entry in picture_pixels, so users of that map must allow for a gap.
                if (auto size = png_size(entry.path())) {
                    catalog.picture_pixels[rel.generic_string()] = *size;
                }
            }
        }
    }
    const fs::path sounds = assets_root / "sounds";
    if (fs::is_directory(sounds, ec)) {
        // Unlike pictures, sounds are taken from the top directory only and are known by stem:
        // sounds/hit.wav becomes "hit".
        for (const auto& entry : fs::directory_iterator(sounds, ec)) {
            if (entry.is_regular_file() && entry.path().extension() == ".wav") {
                catalog.sounds.insert(entry.path().stem().string());
            }
        }
    }
    return catalog;
}

// Gives the zero-based place in the list, or -1 when the name is absent. load_manifest also calls
// it on the half-built list to find duplicates.
int Manifest::position_of(std::string_view name) const {
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        if (scenes[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

namespace {

// Supplies the "got ..." half of error messages. Text is shown with its quotes, so a message can
// tell the text "12" from the integer 12.
std::string json_type_name(const json& v) {
    if (v.is_number_integer() || v.is_number_unsigned()) {
        return "an integer";
    }
    if (v.is_number_float()) {
        return "a number";
    }
    if (v.is_boolean()) {
        return "a boolean";
    }
    if (v.is_string()) {
        return "the text " + v.dump();
    }
    if (v.is_array()) {
        return "an array";
    }
    if (v.is_object()) {
        return "an object";
    }
    return "null";
}

std::optional<std::string> read_text_file(const fs::path& path) {
    // Binary mode keeps the bytes as stored. Only a file that cannot be opened gives nullopt; an
    // empty one gives an empty string, which the JSON parser then rejects.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One object of the scene after prefab expansion, before validation of its components.
struct RawObject {
    std::string name;
    // Names from the scene root down, joined by slashes, such as "Hud/Score".
    std::string path;
    // Index into raw_, or -1 at the root. A parent is appended before its children, so this is
    // smaller than the object's own index.
    int parent = -1;
    const json* node = nullptr;           // the object's own JSON (or the prefab instance's)
    // These pointers, like node and those in overrides, own nothing: they point into the scene
    // document or into prefabs_, and both must stay alive and unchanged until describe has run.
    std::vector<const json*> components;  // component JSON in order
    // Filled from an instance's "set" key: component type name to pairs of field name and new
    // value.
    std::map<std::string, std::vector<std::pair<std::string, const json*>>> overrides;
    // For a prefab instance this is the prefab's file; scene_file_of finds the file in which the
    // instance itself was written.
    std::string file;                     // file the object came from (scene or prefab)
};

// Holds the working state for one scene. raw_, errors_ and the name tables only grow and are not
// reset, so each scene needs a fresh builder.
class SceneBuilder {
public:
    SceneBuilder(std::string file, const fs::path& assets_root, const AssetCatalog& catalog)
        : file_(std::move(file)), assets_root_(assets_root), catalog_(catalog) {}

    SceneLoadResult build(const json& doc, const std::string& name) {
        SceneDesc desc;
        desc.name = name;
        desc.file = file_;
        // Without an object there are no keys to look at, so this ends the build. The key checks
        // below only record their errors and carry on, so that one run reports as much as it can.
        if (!doc.is_object()) {
            error("", "", "a scene file must hold a JSON object");
            return errors_;
        }
        for (const auto& [key, value] : doc.items()) {
            if (key != "objects" && key != "background") {
                error("", "key '" + key + "'", "unknown key (expected \"objects\" or \"background\")");
            }
        }
        if (doc.contains("background")) {
            if (auto c = parse_color(doc["background"])) {
                desc.background = *c;
            } else {
                error("", "key 'background'", "expected a colour [r, g, b] or \"#rrggbb\"");
            }
        }
        const auto objects = doc.find("objects");
        if (objects == doc.end() || !objects->is_array()) {
            error("", "key 'objects'", "expected an array of objects");
            return errors_;
        }
        // Every object is flattened before any is described. References need the complete name
        // tables, and describe works out an object's index from its address in raw_, which must
        // not grow any more by then.
        for (const auto& node : *objects) {
            expand(node, -1, file_, 0);
        }
        index_names();
        for (std::size_t i = 0; i < raw_.size(); ++i) {
            // One description is added for each raw object in the same order, so parent indices
            // and resolved references are valid positions in desc.objects too.
            desc.objects.push_back(describe(raw_[i]));
        }
        // Descriptions may be incomplete once anything has failed, so desc is returned only if no
        // error was recorded in any step.
        if (!errors_.empty()) {
            return errors_;
        }
        return desc;
    }

private:
    // An omitted file means the scene's own file; code that reads prefab content passes the
    // prefab's file so the message points to the right place.
    void error(const std::string& object, const std::string& field, const std::string& message,
               const std::string& file = {}) {
        errors_.push_back({file.empty() ? file_ : file, object, field, message});
    }

    const json* load_prefab(const std::string& name, const std::string& object_path) {
        // Each prefab is parsed once and shared by all its instances. Failures are not stored, so
        // another instance of a bad prefab tries again and reports again.
        if (auto it = prefabs_.find(name); it != prefabs_.end()) {
            return &it->second;
        }
        const fs::path path = assets_root_ / "prefabs" / (name + ".json");
        auto text = read_text_file(path);
        if (!text) {
            error(object_path, "key 'prefab'", "missing prefab '" + name + "' (no file " +
                                                   ("prefabs/" + name + ".json") + ")");
            return nullptr;
        }
        // The last argument turns off exceptions: broken text comes back as a discarded value,
        // which is tested next.
        json doc = json::parse(*text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            error("", "", "malformed JSON", "prefabs/" + name + ".json");
            return nullptr;
        }
        // The address handed out stays good when more prefabs are added, because std::map does not
        // move its elements. A container that relocates them would break the pointers kept in raw_
        // and base_node_.
        return &prefabs_.emplace(name, std::move(doc)).first->second;
    }

    // Appends the object (and its children) to raw_, expanding prefab instances.
    void expand(const json& node, int parent, const std::string& file, int depth) {
        // This is a copy, not a reference, since the recursion below appends to raw_ and may move
        // its elements.
        const std::string parent_path = parent >= 0 ? raw_[parent].path + "/" : "";
        if (!node.is_object()) {
            error(parent_path + "?", "", "an object entry must be a JSON object", file);
            return;
        }
        // Stops a prefab whose children lead back to itself from recursing without end. The depth
        // rises by one for each level of children, whether or not a prefab is involved, so 16 is
        // the deepest level accepted with roots at 0.
        if (depth > 16) {
            error(parent_path + "?", "key 'prefab'", "prefabs nest too deeply (a cycle?)", file);
            return;
        }
        // For a plain object, base stays equal to the node itself. Comparing the two is how this
        // method, describe and the file lookups recognise a prefab instance.
        const json* base = &node;
        std::string base_file = file;
        if (const auto p = node.find("prefab"); p != node.end()) {
            const std::string where = parent_path + node.value("name", std::string("?"));
            if (!p->is_string()) {
                error(where, "key 'prefab'", "expected the prefab's name as text", file);
                return;
            }
            base = load_prefab(p->get<std::string>(), where);
            if (!base) {
                return;
            }
            base_file = "prefabs/" + p->get<std::string>() + ".json";
            // Only one base is kept per object, so a root that is itself an instance has nowhere
            // to put its second layer. Children inside a prefab may still be instances, as they go
            // through expand on their own.
            if (base->contains("prefab")) {
                error(where, "key 'prefab'", "a prefab's root cannot itself be a prefab instance",
                      base_file);
                return;
            }
        }
        RawObject obj;
        obj.file = base_file;
        obj.node = &node;
        obj.parent = parent;
        // The instance's own name wins; the prefab's is used only when the instance gives none.
        const json* name_node = node.contains("name") ? &node["name"]
                                : base->contains("name") ? &(*base)["name"]
                                                         : nullptr;
        // Without a name there is no path for the object or anything below it, so the whole
        // subtree is skipped after one error.
        if (!name_node || !name_node->is_string() || name_node->get<std::string>().empty()) {
            error(parent_path + "?", "key 'name'", "every object needs a non-empty name", file);
            return;
        }
        obj.name = name_node->get<std::string>();
        obj.path = parent_path + obj.name;
        // base_node_ runs parallel to raw_. Nothing between here and the push to raw_ leaves
        // expand, which keeps both the same length; a new early return in between would shift
        // every later pairing.
        base_node_.push_back(base);
        auto add_components = [&](const json& owner, const std::string& owner_file) {
            if (const auto c = owner.find("components"); c != owner.end()) {
                if (!c->is_array()) {
                    error(obj.path, "key 'components'", "expected an array", owner_file);
                    return;
                }
                for (const auto& comp : *c) {
                    obj.components.push_back(&comp);
                }
            }
        };
        // Prefab components come before those the instance adds. describe applies "set" to the
        // first component of a type, so where both have one, the prefab's is changed.
        if (base != &node) {
            add_components(*base, base_file);
        }
        add_components(node, file);
        if (base != &node) {
            // "set" is read only on instances; on a plain object check_keys reports it as unknown.
            // The values are just stored here, since their kinds are known only once describe has
            // found the component types.
            if (const auto s = node.find("set"); s != node.end()) {
                if (!s->is_object()) {
                    error(obj.path, "key 'set'", "expected { \"Type\": { \"field\": value } }", file);
                } else {
                    for (const auto& [type, fields] : s->items()) {
                        if (!fields.is_object()) {
                            error(obj.path, "key 'set', component '" + type + "'",
                                  "expected an object of fields", file);
                            continue;
                        }
                        for (const auto& [fname, fvalue] : fields.items()) {
                            obj.overrides[type].push_back({fname, &fvalue});
                        }
                    }
                }
            }
        }
        // The index is kept instead of a reference because expanding children appends to raw_ and
        // can reallocate it.
        const int index = static_cast<int>(raw_.size());
        raw_.push_back(std::move(obj));
        auto add_children = [&](const json& owner, const std::string& owner_file) {
            if (const auto c = owner.find("children"); c != owner.end()) {
                if (!c->is_array()) {
                    error(raw_[index].path, "key 'children'", "expected an array", owner_file);
                    return;
                }
                for (const auto& child : *c) {
                    // The child gets the file its owner was read from, so errors inside a prefab's
                    // children name the prefab and errors in children added by the instance name
                    // the instance's file.
                    expand(child, index, owner_file, depth + 1);
                }
            }
        };
        if (base != &node) {
            add_children(*base, base_file);
        }
        add_children(node, file);
    }

    // Fills both lookup tables for resolve, and so must run after all expansion and before the
    // first describe. Two objects "Coin" under "Level" leave "Level/Coin" at -1, while the name
    // "Coin" lists both indices.
    void index_names() {
        for (std::size_t i = 0; i < raw_.size(); ++i) {
            // Two siblings of one name share a path; such a path names nothing.
            auto [it, fresh] = by_path_.emplace(raw_[i].path, static_cast<int>(i));
            if (!fresh) {
                it->second = -1;
            }
            by_name_[raw_[i].name].push_back(static_cast<int>(i));
        }
    }

    // A reference value: the path from the scene root, or a name that only one object has.
    std::optional<int> resolve(const json& v, const std::string& where_obj,
                               const std::string& where_field, const std::string& file) {
        if (!v.is_string()) {
            error(where_obj, where_field,
                  "expected an object's name or path, got " + json_type_name(v), file);
            return std::nullopt;
        }
        const std::string target = v.get<std::string>();
        // Paths are tried first. With a root object "Door" and another at "House/Door", the text
        // "Door" means the root one, although two objects carry that name. A path marked -1 falls
        // through to the name lookup.
        if (auto it = by_path_.find(target); it != by_path_.end() && it->second >= 0) {
            return it->second;
        }
        if (auto it = by_name_.find(target); it != by_name_.end()) {
            // A bare name is accepted only when it is unique in the whole scene, prefab children
            // included. Two instances of one prefab therefore make its child names ambiguous, and
            // such references need a path.
            if (it->second.size() == 1) {
                return it->second.front();
            }
            error(where_obj, where_field,
                  "the reference \"" + target + "\" is ambiguous: " +
                      std::to_string(it->second.size()) + " objects have that name; use a path",
                  file);
            return std::nullopt;
        }
        error(where_obj, where_field, "dangling reference: no object \"" + target + "\" in the scene",
              file);
        return std::nullopt;
    }

    // Takes integers and fractions alike, so 5 is read as 5.0; booleans and numeric text are not
    // numbers here.
    static std::optional<float> number(const json& v) {
        if (v.is_number()) {
            return v.get<float>();
        }
        return std::nullopt;
    }

    // Accepts from min_size to three numbers, and default_z fills a missing third. Position [3, 4]
    // becomes (3, 4, 0), while scale passes 1 as the default, so [2, 3] becomes (2, 3, 1) and
    // keeps its depth.
    static std::optional<Vec3> parse_vec(const json& v, int min_size, float default_z) {
        if (!v.is_array() || static_cast<int>(v.size()) < min_size || v.size() > 3) {
            return std::nullopt;
        }
        float c[3] = {0, 0, default_z};
        for (std::size_t i = 0; i < v.size(); ++i) {
            auto n = number(v[i]);
            if (!n) {
                return std::nullopt;
            }
            c[i] = *n;
        }
        return Vec3{c[0], c[1], c[2]};
    }

    static std::optional<Color> parse_color(const json& v) {
        if (v.is_string()) {
            const std::string s = v.get<std::string>();
            // Seven characters are "#rrggbb" and nine add an alpha pair; without one, alpha stays
            // at 1.
            if ((s.size() != 7 && s.size() != 9) || s[0] != '#') {
                return std::nullopt;
            }
            float ch[4] = {1, 1, 1, 1};
            // Pairs start at 1, 3, 5 and perhaps 7. For "#ff8000" the loop runs three times: 255,
            // 128 and 0 are divided by 255, giving 1, about 0.502 and 0.
            for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
                const std::string byte = s.substr(1 + i * 2, 2);
                char* end = nullptr;
                const long value = std::strtol(byte.c_str(), &end, 16);
                // strtol stops at the first character that is not a hex digit, so for "1g" end
                // lies one character in and the colour is refused instead of being read as 1.
                if (end != byte.c_str() + 2) {
                    return std::nullopt;
                }
                ch[i] = static_cast<float>(value) / 255.0f;
            }
            return Color{ch[0], ch[1], ch[2], ch[3]};
        }
        if (!v.is_array() || v.size() < 3 || v.size() > 4) {
            return std::nullopt;
        }
        // Array channels are taken as written, with no division by 255 and no clamping, so they
        // use the 0 to 1 scale that the text form yields.
        float ch[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < v.size(); ++i) {
            auto n = number(v[i]);
            if (!n) {
                return std::nullopt;
            }
            ch[i] = *n;
        }
        return Color{ch[0], ch[1], ch[2], ch[3]};
    }

    // The value as its kind, then through the field's own check (if it has one).
    std::optional<FieldValue> parse_field(const FieldInfo& f, const json& v, const std::string& obj,
                                          const std::string& where, const std::string& file) {
        auto value = parse_value(f, v, obj, where, file);
        // A value that failed to parse has already been reported, so the check runs only on values
        // of the right kind.
        if (!value || !f.check) {
            return value;
        }
        const std::vector<FieldProblem> problems = f.check(*value, catalog_);
        for (const FieldProblem& p : problems) {
            // p.at is appended to the field's description, so a check can point at a part of the
            // value. All its problems are reported, and any of them drops the field.
            error(obj, where + p.at, p.message, file);
        }
        if (!problems.empty()) {
            return std::nullopt;
        }
        return value;
    }

    // Converts JSON to the field's kind. An empty result means the error has been recorded
    // already, so callers just skip the field.
    std::optional<FieldValue> parse_value(const FieldInfo& f, const json& v, const std::string& obj,
                                          const std::string& where, const std::string& file) {
        auto fail = [&](const std::string& expected) -> std::optional<FieldValue> {
            error(obj, where, "expected " + expected + ", got " + json_type_name(v), file);
            return std::nullopt;
        };
        switch (f.kind) {
        case FieldKind::Int:
            // A number written with a fraction part, even 1.0, counts as a float in this library
            // and is refused for an integer field.
            if (v.is_number_integer()) {
                // Read in 64 bits so the range test sees the full number: 3000000000 is above
                // INT32_MAX and is refused, where a direct read as int would have narrowed it.
                const auto n = v.get<std::int64_t>();
                if (n < INT32_MIN || n > INT32_MAX) {
                    return fail("a 32-bit integer");
                }
                return FieldValue{static_cast<int>(n)};
            }
            return fail("an integer");
        case FieldKind::Float:
            if (auto n = number(v)) {
                return FieldValue{*n};
            }
            return fail("a number");
        case FieldKind::Bool:
            if (v.is_boolean()) {
                return FieldValue{v.get<bool>()};
            }
            return fail("true or false");
        case FieldKind::Text:
            if (v.is_string()) {
                return FieldValue{v.get<std::string>()};
            }
            return fail("a text");
        case FieldKind::Vec2:
            // parse_vec would also let three numbers through, so the size is tested again to
            // refuse a z that would be lost.
            if (auto p = parse_vec(v, 2, 0); p && v.size() == 2) {
                return FieldValue{Vec2{p->x, p->y}};
            }
            return fail("[x, y]");
        case FieldKind::Vec3:
            if (auto p = parse_vec(v, 2, 0)) {
                return FieldValue{*p};
            }
            return fail("[x, y] or [x, y, z]");
        case FieldKind::Color:
            if (auto c = parse_color(v)) {
                return FieldValue{*c};
            }
            return fail("a colour [r, g, b(, a)] or \"#rrggbb(aa)\"");
        case FieldKind::Rect:
            if (v.is_array() && v.size() == 4 && v[0].is_number() && v[1].is_number() &&
                v[2].is_number() && v[3].is_number()) {
                return FieldValue{Rect{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                                       v[3].get<float>()}};
            }
            return fail("[x, y, width, height]");
        case FieldKind::Enum: {
            std::string names;
            // The search collects the allowed names as it goes, so when nothing matches the list
            // for the message is complete. The comparison is exact, including case.
            for (const auto& [n, value] : f.enum_values) {
                if (v.is_string() && v.get<std::string>() == n) {
                    return FieldValue{value};
                }
                names += (names.empty() ? "" : ", ") + ("\"" + n + "\"");
            }
            return fail("one of " + names);
        }
        case FieldKind::Object:
            // null deliberately means no object and is stored as index -1; any other value must
            // resolve to an existing one.
            if (v.is_null()) {
                return FieldValue{SceneObjectIndex{-1}};
            }
            if (auto i = resolve(v, obj, where, file)) {
                return FieldValue{SceneObjectIndex{*i}};
            }
            return std::nullopt;
        case FieldKind::ObjectArray: {
            if (!v.is_array()) {
                return fail("an array of object names");
            }
            std::vector<SceneObjectIndex> out;
            bool ok = true;
            // The loop goes on after a bad element so that each gets its own error, marked with
            // its index such as "[2]". One failure still rejects the whole array, so no list with
            // silently dropped entries gets through. Unlike the single reference, null is not
            // allowed as an element.
            for (std::size_t k = 0; k < v.size(); ++k) {
                if (auto i = resolve(v[k], obj, where + "[" + std::to_string(k) + "]", file)) {
                    out.push_back({*i});
                } else {
                    ok = false;
                }
            }
            if (!ok) {
                return std::nullopt;
            }
            return FieldValue{std::move(out)};
        }
        case FieldKind::Sound:
            // null and empty text both mean no sound and skip the catalog lookup.
            if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) {
                return FieldValue{SoundRef{}};
            }
            if (!v.is_string()) {
                return fail("a sound's name");
            }
            // The name must match one collected by AssetCatalog::scan, so it is written without
            // directory or extension.
            if (!catalog_.sounds.contains(v.get<std::string>())) {
                error(obj, where, "missing sound \"" + v.get<std::string>() + "\" (no sounds/" +
                                      v.get<std::string>() + ".wav)", file);
                return std::nullopt;
            }
            return FieldValue{SoundRef{v.get<std::string>()}};
        case FieldKind::Picture:
            // As with sounds, null or empty text means no picture. Other names are looked up in
            // the form scan built, a path below art without its extension.
            if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) {
                return FieldValue{PictureRef{}};
            }
            if (!v.is_string()) {
                return fail("a picture's name");
            }
            if (!catalog_.pictures.contains(v.get<std::string>())) {
                error(obj, where, "missing picture \"" + v.get<std::string>() + "\" (no art/" +
                                      v.get<std::string>() + ".svg in the build)", file);
                return std::nullopt;
            }
            return FieldValue{PictureRef{v.get<std::string>()}};
        case FieldKind::PictureArray: {
            if (!v.is_array()) {
                return fail("an array of picture names");
            }
            std::vector<PictureRef> out;
            bool ok = true;
            for (std::size_t k = 0; k < v.size(); ++k) {
                const std::string w = where + "[" + std::to_string(k) + "]";
                // Elements have no "none" form here: null is reported as the wrong type, and empty
                // text is looked up like any other name.
                if (!v[k].is_string()) {
                    error(obj, w, "expected a picture's name, got " + json_type_name(v[k]), file);
                    ok = false;
                } else if (!catalog_.pictures.contains(v[k].get<std::string>())) {
                    error(obj, w, "missing picture \"" + v[k].get<std::string>() + "\"", file);
                    ok = false;
                } else {
                    out.push_back({v[k].get<std::string>()});
                }
            }
            if (!ok) {
                return std::nullopt;
            }
            return FieldValue{std::move(out)};
        }
        case FieldKind::FloatArrays: {
            if (!v.is_array()) {
                return fail("an array of number arrays");
            }
            std::vector<std::vector<float>> rows;
            bool ok = true;
            // Rows keep their own lengths, so [[1, 2], [3]] is valid and an empty row stays as an
            // empty row. A row with bad numbers is still pushed, but ok is false by then and the
            // whole value is discarded below.
            for (std::size_t k = 0; k < v.size(); ++k) {
                const std::string w = where + "[" + std::to_string(k) + "]";
                if (!v[k].is_array()) {
                    error(obj, w, "expected an array of numbers, got " + json_type_name(v[k]), file);
                    ok = false;
                    continue;
                }
                std::vector<float> row;
                for (std::size_t j = 0; j < v[k].size(); ++j) {
                    if (auto n = number(v[k][j])) {
                        row.push_back(*n);
                    } else {
                        error(obj, w + "[" + std::to_string(j) + "]",
                              "expected a number, got " + json_type_name(v[k][j]), file);
                        ok = false;
                    }
                }
                rows.push_back(std::move(row));
            }
            if (!ok) {
                return std::nullopt;
            }
            return FieldValue{std::move(rows)};
        }
        case FieldKind::Json:
            // The subtree is copied into shared storage because the parsed document is gone once
            // parse_scene returns. Its shape is not tested here; only the field's own check can do
            // that.
            return FieldValue{JsonValue{std::make_shared<const json>(v)}};
        }
        return std::nullopt;
    }

    // A key that is absent or malformed leaves d as it was. describe relies on this when it calls
    // the method twice, first for the prefab and then for the instance, so the instance replaces
    // only what it states.
    void read_transform(const json& node, ObjectDesc& d, const std::string& path,
                        const std::string& file) {
        if (const auto p = node.find("position"); p != node.end()) {
            if (auto v = parse_vec(*p, 2, 0)) {
                d.position = *v;
            } else {
                error(path, "key 'position'", "expected [x, y] or [x, y, z], got " + json_type_name(*p),
                      file);
            }
        }
        if (const auto r = node.find("rotation"); r != node.end()) {
            // A single number turns about z: 90 becomes (0, 0, 90). The array form needs all three
            // angles, as two would not say which axis is left out.
            if (r->is_number()) {
                d.euler = {0, 0, r->get<float>()};
            } else if (auto v = parse_vec(*r, 3, 0)) {
                d.euler = *v;
            } else {
                error(path, "key 'rotation'", "expected z degrees or [x, y, z], got " + json_type_name(*r),
                      file);
            }
        }
        if (const auto s = node.find("scale"); s != node.end()) {
            // A single number scales all three axes, z included, so 2 becomes (2, 2, 2).
            if (s->is_number()) {
                const float k = s->get<float>();
                d.scale = {k, k, k};
            } else if (auto v = parse_vec(*s, 2, 1)) {
                d.scale = *v;
            } else {
                error(path, "key 'scale'", "expected s, [x, y] or [x, y, z], got " + json_type_name(*s),
                      file);
            }
        }
    }

    void check_keys(const json& node, const std::string& path, const std::string& file, bool instance) {
        // Any key that expand, read_transform or describe reads from an object must be listed here
        // too; otherwise scenes using it fail with "unknown key". "prefab" and "set" are let
        // through only for an instance's own node.
        static const std::set<std::string, std::less<>> keys = {
            "name", "tag", "active", "position", "rotation", "scale", "components", "children"};
        for (const auto& [key, value] : node.items()) {
            if (keys.contains(key) || (instance && (key == "prefab" || key == "set"))) {
                continue;
            }
            error(path, "key '" + key + "'", "unknown key", file);
        }
    }

    ObjectDesc describe(const RawObject& raw) {
        ObjectDesc d;
        d.name = raw.name;
        d.path = raw.path;
        d.parent = raw.parent;
        // The index is taken from the object's address, so raw must be an element of raw_ itself;
        // a copy would give a meaningless index.
        const json* base = base_node_[&raw - raw_.data()];
        const json& node = *raw.node;
        const bool instance = base != &node;
        // An instance has two sources: raw.file is the prefab's file, and node_file is where the
        // instance's own keys were written. For a plain object both are the same.
        const std::string node_file = instance ? scene_file_of(raw) : raw.file;
        // The prefab is read first and the instance after it, so the instance's values win. The
        // flags below follow the same order.
        if (instance) {
            check_keys(*base, raw.path, raw.file, false);
            read_transform(*base, d, raw.path, raw.file);
        }
        check_keys(node, raw.path, node_file, instance);
        read_transform(node, d, raw.path, node_file);
        auto read_flags = [&](const json& n, const std::string& f) {
            if (const auto t = n.find("tag"); t != n.end()) {
                if (t->is_string()) {
                    d.tag = t->get<std::string>();
                } else {
                    error(raw.path, "key 'tag'", "expected a text, got " + json_type_name(*t), f);
                }
            }
            if (const auto a = n.find("active"); a != n.end()) {
                if (a->is_boolean()) {
                    d.active = a->get<bool>();
                } else {
                    error(raw.path, "key 'active'", "expected true or false, got " + json_type_name(*a), f);
                }
            }
        };
        if (instance) {
            read_flags(*base, raw.file);
        }
        read_flags(node, node_file);

        // A bad entry is reported and skipped while the others are still read. An entry with only
        // bad fields is kept, so a later "set" on it finds its target.
        for (const json* comp : raw.components) {
            const std::string& file = component_file(raw, comp);
            if (!comp->is_object()) {
                error(raw.path, "", "a component entry must be a JSON object", file);
                continue;
            }
            const auto t = comp->find("type");
            if (t == comp->end() || !t->is_string()) {
                error(raw.path, "key 'type'", "every component needs its type name", file);
                continue;
            }
            const std::string type_name = t->get<std::string>();
            // Types are looked up in the global registry, so they must be registered before a
            // scene is parsed.
            const TypeInfo* type = TypeRegistry::global().find(type_name);
            if (!type) {
                error(raw.path, "component '" + type_name + "'", "unknown component type", file);
                continue;
            }
            ComponentDesc cd;
            cd.type = type;
            for (const auto& [key, value] : comp->items()) {
                const std::string where = "component '" + type_name + "', field '" + key + "'";
                if (key == "type") {
                    continue;
                }
                // "enabled" is stored on the component description itself and is never looked up
                // as a field, so a component type's own field of that name could not be set from a
                // scene.
                if (key == "enabled") {
                    if (value.is_boolean()) {
                        cd.enabled = value.get<bool>();
                    } else {
                        error(raw.path, where, "expected true or false, got " + json_type_name(value), file);
                    }
                    continue;
                }
                const FieldInfo* f = type->find_field(key);
                if (!f) {
                    error(raw.path, where, "unknown field", file);
                    continue;
                }
                // Only fields written in the JSON are listed; the others are simply absent from
                // cd.fields.
                if (auto fv = parse_field(*f, value, raw.path, where, file)) {
                    cd.fields.emplace_back(f, std::move(*fv));
                }
            }
            d.components.push_back(std::move(cd));
        }
        for (const auto& [type_name, fields] : raw.overrides) {
            ComponentDesc* target = nullptr;
            // The first component of the type is taken, so with two of one type in a prefab "set"
            // cannot reach the second. The pointer stays valid because d.components no longer
            // grows.
            for (auto& cd : d.components) {
                if (cd.type->name == type_name) {
                    target = &cd;
                    break;
                }
            }
            if (!target) {
                error(raw.path, "key 'set', component '" + type_name + "'",
                      "the prefab has no such component", node_file);
                continue;
            }
            for (const auto& [fname, fvalue] : fields) {
                const std::string where = "component '" + type_name + "', field '" + fname + "'";
                if (fname == "enabled") {
                    if (fvalue->is_boolean()) {
                        target->enabled = fvalue->get<bool>();
                    } else {
                        error(raw.path, where, "expected true or false", node_file);
                    }
                    continue;
                }
                const FieldInfo* f = target->type->find_field(fname);
                if (!f) {
                    error(raw.path, where, "unknown field", node_file);
                    continue;
                }
                if (auto fv = parse_field(*f, *fvalue, raw.path, where, node_file)) {
                    // The prefab's value is removed so that each field appears once: with "speed"
                    // 3 in the prefab and 5 in "set", only 5 remains. This happens only after the
                    // new value has parsed.
                    std::erase_if(target->fields, [f](const auto& e) { return e.first == f; });
                    target->fields.emplace_back(f, std::move(*fv));
                }
            }
        }
        return d;
    }

    // The file a component entry of this object was written in.
    const std::string& component_file(const RawObject& raw, const json* comp) const {
        const json* base = base_node_[&raw - raw_.data()];
        if (base != raw.node) {
            if (const auto c = base->find("components"); c != base->end()) {
                for (const auto& e : *c) {
                    // Addresses are compared, not contents, since an instance may add a component
                    // that looks the same as one of the prefab's. This works because
                    // raw.components points into these very arrays.
                    if (&e == comp) {
                        return raw.file;
                    }
                }
            }
            return scene_file_of(raw);
        }
        return raw.file;
    }

    // For a prefab instance, the file holding the instance itself: the file of its parent.
    const std::string& scene_file_of(const RawObject& raw) const {
        // Root objects come straight from the scene document, so the climb through the parents
        // ends here at the latest.
        if (raw.parent < 0) {
            return file_;
        }
        const RawObject& p = raw_[raw.parent];
        const json* pbase = base_node_[raw.parent];
        // A child written in the parent's prefab lives in that prefab's file.
        if (pbase != p.node) {
            if (const auto c = pbase->find("children"); c != pbase->end()) {
                for (const auto& e : *c) {
                    if (&e == raw.node) {
                        return p.file;
                    }
                }
            }
            // The node was added under the instance's own "children", so it lies in the same file
            // as that instance, which is found the same way. If the scene places a "car" prefab
            // and adds a "flag" instance below it, "flag" is not among the prefab's children, so
            // the question passes to the car, which is a root and gives the scene file.
            return scene_file_of(p);
        }
        return p.file;
    }

    std::string file_;
    fs::path assets_root_;
    // Held by reference, so the catalog must outlive the builder.
    const AssetCatalog& catalog_;
    std::vector<AssetError> errors_;
    std::vector<RawObject> raw_;
    // Same indices as raw_: the prefab's root for an instance, the object's own node otherwise.
    std::vector<const json*> base_node_;
    // Owns the parsed prefabs that raw_ and base_node_ point into, so entries must not be erased
    // or replaced during a build.
    std::map<std::string, json> prefabs_;
    // Path to index in raw_, or -1 when several objects share the path.
    std::unordered_map<std::string, int> by_path_;
    std::unordered_map<std::string, std::vector<int>> by_name_;
};

} // namespace

SceneLoadResult parse_scene(const std::string& text, const std::string& file, const std::string& name,
                            const fs::path& assets_root, const AssetCatalog& catalog) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        // Parse again with exceptions only to learn where it broke.
        std::string detail = "malformed JSON";
        try {
            json again = json::parse(text);
            (void)again;
        } catch (const json::parse_error& e) {
            // The library's message carries the position of the break, which the first parse
            // without exceptions cannot give.
            detail = std::string("malformed JSON: ") + e.what();
        }
        return std::vector<AssetError>{{file, "", "", detail}};
    }
    // The builder keeps pointers into doc, so doc has to live until build returns.
    SceneBuilder builder(file, assets_root, catalog);
    return builder.build(doc, name);
}

SceneLoadResult load_scene_file(const fs::path& assets_root, const std::string& name,
                                const AssetCatalog& catalog) {
    // The path is relative to the assets root, and it is also the file name shown in every error
    // about this scene.
    const std::string file = "scenes/" + name + ".json";
    auto text = read_text_file(assets_root / file);
    if (!text) {
        return std::vector<AssetError>{{file, "", "", "cannot read the scene file"}};
    }
    return parse_scene(*text, file, name, assets_root, catalog);
}

// Reads the list of scenes in the order given, which decides the indices position_of returns. All
// bad entries are reported together, and any of them means no manifest is returned.
ManifestResult load_manifest(const fs::path& assets_root) {
    const std::string file = "scenes/manifest.json";
    auto text = read_text_file(assets_root / file);
    if (!text) {
        return std::vector<AssetError>{{file, "", "", "cannot read the build's scene list"}};
    }
    json doc = json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        return std::vector<AssetError>{{file, "", "", "malformed JSON"}};
    }
    const auto scenes = doc.find("scenes");
    // An empty list is refused as well, so a returned manifest holds at least one scene.
    if (scenes == doc.end() || !scenes->is_array() || scenes->empty()) {
        return std::vector<AssetError>{{file, "", "key 'scenes'", "expected a non-empty array of scene names"}};
    }
    Manifest m;
    std::vector<AssetError> errors;
    for (std::size_t i = 0; i < scenes->size(); ++i) {
        const auto& s = (*scenes)[i];
        if (!s.is_string() || s.get<std::string>().empty()) {
            errors.push_back({file, "", "key 'scenes'[" + std::to_string(i) + "]", "expected a scene name"});
            continue;
        }
        // position_of finds only the first match, so a second entry of the same name could never
        // be told apart. The index in the message counts entries in the file, not those accepted
        // so far.
        if (m.position_of(s.get<std::string>()) >= 0) {
            errors.push_back({file, "", "key 'scenes'[" + std::to_string(i) + "]",
                              "scene \"" + s.get<std::string>() + "\" is listed twice"});
            continue;
        }
        m.scenes.push_back(s.get<std::string>());
    }
    if (!errors.empty()) {
        return errors;
    }
    return m;
}

} // namespace gloop
