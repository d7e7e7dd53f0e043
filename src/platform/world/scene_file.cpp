#include "platform/world/scene_file.hpp"

#include "platform/core/json_view.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

namespace gloop {

namespace fs = std::filesystem;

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
    unsigned char h[24] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' ||
        h[3] != 'G') {
        return std::nullopt;
    }
    auto be32 = [&](int at) {
        return (std::uint32_t{h[at]} << 24) | (std::uint32_t{h[at + 1]} << 16) |
               (std::uint32_t{h[at + 2]} << 8) | std::uint32_t{h[at + 3]};
    };
    return Vec2{static_cast<float>(be32(16)), static_cast<float>(be32(20))};
}
} // namespace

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
                catalog.pictures.insert(rel.generic_string());
                if (auto size = png_size(entry.path())) {
                    catalog.picture_pixels[rel.generic_string()] = *size;
                }
            }
        }
    }
    const fs::path sounds = assets_root / "sounds";
    if (fs::is_directory(sounds, ec)) {
        for (const auto& entry : fs::directory_iterator(sounds, ec)) {
            if (entry.is_regular_file() && entry.path().extension() == ".wav") {
                catalog.sounds.insert(entry.path().stem().string());
            }
        }
    }
    return catalog;
}

std::string AssetCatalog::to_list() const {
    std::string out;
    for (const std::string& name : pictures) {
        const auto it = picture_pixels.find(name);
        const Vec2 size = it == picture_pixels.end() ? Vec2{} : it->second;
        out += "picture " + name + " " + std::to_string(static_cast<long>(size.x)) + " " +
               std::to_string(static_cast<long>(size.y)) + "\n";
    }
    for (const std::string& name : sounds) {
        out += "sound " + name + "\n";
    }
    return out;
}

std::variant<AssetCatalog, std::vector<AssetError>>
AssetCatalog::from_list(const fs::path& assets_root, std::string_view file, std::string_view list) {
    AssetCatalog catalog;
    catalog.root = assets_root;
    std::vector<AssetError> errors;
    std::istringstream in{std::string(list)};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        std::istringstream words(line);
        std::string kind, name, rest;
        long w = -1, h = -1;
        words >> kind >> name;
        bool good = !name.empty();
        if (kind == "picture") {
            good = good && (words >> w >> h) && w >= 0 && h >= 0;
        } else if (kind != "sound") {
            good = false;
        }
        if (!good || (words >> rest)) {
            errors.push_back({std::string(file), "", "line " + std::to_string(number),
                              "is neither \"picture NAME WIDTH HEIGHT\" nor \"sound NAME\""});
            continue;
        }
        if (kind == "sound") {
            catalog.sounds.insert(name);
        } else {
            catalog.pictures.insert(name);
            if (w > 0 && h > 0) {
                catalog.picture_pixels[name] = {static_cast<float>(w), static_cast<float>(h)};
            }
        }
    }
    if (!errors.empty()) {
        return errors;
    }
    return catalog;
}

bool Manifest::listed(std::string_view name) const {
    return position_of(name) >= 0 || std::find(extras.begin(), extras.end(), name) != extras.end();
}

int Manifest::position_of(std::string_view name) const {
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        if (scenes[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

namespace {

// Whether a JSON number survives the trip to a float (larger ones would become infinity).
bool fits_float(const JsonView& v) {
    return std::fabs(v.number()) <= static_cast<double>(std::numeric_limits<float>::max());
}

std::string json_type_name(const JsonView& v) {
    if (v.is_number() && !fits_float(v)) {
        return "the number " + v.dump() + ", too large for a float";
    }
    if (v.is_number_integer()) {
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
        std::string beyond;
        v.for_each_element([&](std::size_t, const JsonView& e) {
            if (beyond.empty() && e.is_number() && !fits_float(e)) {
                beyond = e.dump();
            }
        });
        return beyond.empty() ? "an array"
                              : "an array holding the number " + beyond + ", too large for a float";
    }
    if (v.is_object()) {
        return "an object";
    }
    return "null";
}

// A file's text, or why it cannot be used. Only regular files under the size cap are read: a
// FIFO would block the loader and a link to a device would never end.
struct FileText {
    std::optional<std::string> text;
    std::string problem; // when there is no text
};

FileText read_text_file(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) {
        return {std::nullopt, "no such file"};
    }
    if (ec) {
        return {std::nullopt, "cannot be read (" + ec.message() + ")"};
    }
    if (status.type() != fs::file_type::regular) {
        return {std::nullopt, "is not a regular file"};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {std::nullopt, "cannot be opened"};
    }
    std::string text;
    char buffer[64 * 1024];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxAssetFileBytes) {
            return {std::nullopt,
                    "is larger than " + std::to_string(kMaxAssetFileBytes >> 20) + " MB"};
        }
    }
    if (in.bad()) {
        return {std::nullopt, "cannot be read (read error)"};
    }
    return {std::move(text), {}};
}

// 0.5, 20, 1e+06: short and exact enough for a range in a message.
std::string format_number(double n) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", n);
    return text;
}

// A prefab's name is a path below prefabs/ and nothing else: no "..", no absolute path.
bool valid_prefab_name(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/' ||
        name.find("//") != std::string::npos) {
        return false;
    }
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '/';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Where a value sits in its object, for messages: "component 'Sprite', field 'frames'" and,
// inside an array value, "[2]" after it. Spelled out only when a message needs it, which is
// seldom: most values are fine.
struct FieldPlace {
    std::string_view type;
    std::string_view field;
    std::string at; // "[2]", "[1][0]"

    std::string text() const {
        return "component '" + std::string(type) + "', field '" + std::string(field) + "'" + at;
    }
    FieldPlace operator[](std::size_t k) const {
        return {type, field, at + "[" + std::to_string(k) + "]"};
    }
};

// A component entry and the file it is written in.
struct RawComponent {
    JsonView node;
    const std::string* file;
};

// One object of the scene after prefab expansion, before validation of its components.
struct RawObject {
    std::string name;
    std::string path;
    int parent = -1;
    JsonView node;                        // the object's own JSON (the prefab instance's, for one)
    std::optional<JsonView> base;         // the prefab's root, for a prefab instance
    const std::string* file;              // the file `node` is written in
    const std::string* base_file;         // the prefab's file, for a prefab instance
    std::vector<RawComponent> components; // in order
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, JsonView>>>> overrides;
};

class SceneBuilder {
public:
    SceneBuilder(std::string file, const fs::path& assets_root, const AssetCatalog& catalog,
                 MissingFiles missing)
        : file_(std::move(file)), assets_root_(assets_root), catalog_(catalog), missing_(missing) {}

    SceneLoadResult build(const JsonView& doc, const std::string& name) {
        SceneDesc desc;
        desc.name = name;
        desc.file = file_;
        if (!doc.is_object()) {
            error("", "", "a scene file must hold a JSON object");
            return errors_;
        }
        doc.for_each_member([&](std::string_view key, const JsonView&) {
            if (key != "objects") {
                error("", "key '" + std::string(key) + "'", "unknown key (expected \"objects\")");
            }
        });
        const auto objects = doc.find("objects");
        if (!objects || !objects->is_array()) {
            error("", "key 'objects'", "expected an array of objects");
            return errors_;
        }
        objects->for_each_element([&](std::size_t i, const JsonView& node) {
            expand(node, -1, file_, 0, "objects[" + std::to_string(i) + "]");
        });
        index_names();
        desc.objects.reserve(raw_.size());
        for (const RawObject& raw : raw_) {
            desc.objects.push_back(describe(raw));
        }
        bind_and_check_scene(desc, errors_);
        if (!errors_.empty()) {
            return errors_;
        }
        desc.missing_files = std::move(missing_files_);
        return desc;
    }

private:
    void error(const std::string& object, const std::string& field, const std::string& message,
               const std::string& file = {}) {
        errors_.push_back({file.empty() ? file_ : file, object, field, message});
    }

    // A picture or sound the build lacks. Returns whether the value may stand anyway.
    bool missing_file(const std::string& object, const std::string& field,
                      const std::string& message, const std::string& file) {
        if (missing_ == MissingFiles::Error) {
            error(object, field, message, file);
            return false;
        }
        missing_files_.push_back({file.empty() ? file_ : file, object, field, message});
        return true;
    }

    struct Prefab {
        std::string file;
        std::unique_ptr<JsonDocument> doc;
    };

    const Prefab* load_prefab(const std::string& name, const std::string& object_path) {
        if (auto it = prefabs_.find(name); it != prefabs_.end()) {
            return it->second.doc && it->second.doc->root() ? &it->second : nullptr;
        }
        Prefab& prefab = prefabs_[name];
        prefab.file = "prefabs/" + name + ".json";
        const FileText file = read_text_file(assets_root_ / prefab.file);
        if (!file.text) {
            error(object_path, "key 'prefab'",
                  file.problem == "no such file"
                      ? "missing prefab '" + name + "' (no file " + prefab.file + ")"
                      : "prefab '" + name + "': " + prefab.file + " " + file.problem);
            return nullptr;
        }
        prefab.doc = std::make_unique<JsonDocument>(*file.text);
        if (!prefab.doc->root()) {
            error("", "", prefab.doc->error(), prefab.file);
            return nullptr;
        }
        if (!prefab.doc->root()->is_object()) {
            error("", "", "a prefab file must hold one object", prefab.file);
            prefab.doc.reset();
            return nullptr;
        }
        return &prefab;
    }

    // Appends the object (and its children) to raw_, expanding prefab instances.
    // `slot` names the entry while it has no name of its own: "objects[2]", "children[0]".
    void expand(const JsonView& node, int parent, const std::string& file, int depth,
                const std::string& slot) {
        const std::string parent_path = parent >= 0 ? raw_[parent].path + "/" : "";
        if (too_many_objects_) {
            return;
        }
        if (raw_.size() >= kMaxSceneObjects) {
            too_many_objects_ = true;
            error("", "",
                  "the scene expands to more than " + std::to_string(kMaxSceneObjects) +
                      " objects (prefab instances included)");
            return;
        }
        if (!node.is_object()) {
            error(parent_path + slot, "", "an object entry must be a JSON object", file);
            return;
        }
        if (depth > kMaxNesting) {
            error(parent_path + slot, "",
                  "objects nest more than " + std::to_string(kMaxNesting) + " levels deep", file);
            return;
        }
        RawObject obj;
        std::string prefab_name;
        obj.node = node;
        obj.file = &file;
        obj.base_file = &file;
        obj.parent = parent;
        if (const auto p = node.find("prefab")) {
            const auto own_name = node.find("name");
            const std::string where =
                parent_path +
                (own_name && own_name->is_string() ? std::string(own_name->str()) : slot);
            if (!p->is_string()) {
                error(where, "key 'prefab'", "expected the prefab's name as text", file);
                return;
            }
            prefab_name = std::string(p->str());
            if (!valid_prefab_name(prefab_name)) {
                error(where, "key 'prefab'",
                      "the prefab name \"" + prefab_name +
                          "\" must be a file name under prefabs/ (letters, digits, '_', '-', '/')",
                      file);
                return;
            }
            if (std::find(prefab_chain_.begin(), prefab_chain_.end(), prefab_name) !=
                prefab_chain_.end()) {
                std::string chain;
                for (const std::string& n : prefab_chain_) {
                    chain += n + " -> ";
                }
                error(where, "key 'prefab'",
                      "prefab '" + prefab_name + "' includes itself (" + chain + prefab_name + ")",
                      file);
                return;
            }
            const Prefab* prefab = load_prefab(prefab_name, where);
            if (!prefab) {
                return;
            }
            obj.base = *prefab->doc->root();
            obj.base_file = &prefab->file;
            if (obj.base->contains("prefab")) {
                error(where, "key 'prefab'", "a prefab's root cannot itself be a prefab instance",
                      prefab->file);
                return;
            }
        }
        std::optional<JsonView> name_node = node.find("name");
        if (!name_node && obj.base) {
            name_node = obj.base->find("name");
        }
        if (!name_node || !name_node->is_string() || name_node->str().empty()) {
            error(parent_path + slot, "key 'name'", "every object needs a non-empty name",
                  obj.base && !node.contains("name") ? *obj.base_file : file);
            return;
        }
        obj.name = std::string(name_node->str());
        obj.path = parent_path + obj.name;
        auto add_components = [&](const JsonView& owner, const std::string& owner_file) {
            if (const auto c = owner.find("components")) {
                if (!c->is_array()) {
                    error(obj.path, "key 'components'", "expected an array", owner_file);
                    return;
                }
                c->for_each_element([&](std::size_t, const JsonView& comp) {
                    obj.components.push_back({comp, &owner_file});
                });
            }
        };
        if (obj.base) {
            add_components(*obj.base, *obj.base_file);
        }
        add_components(node, file);
        if (obj.base) {
            if (const auto set = node.find("set")) {
                if (!set->is_object()) {
                    error(obj.path, "key 'set'", "expected { \"Type\": { \"field\": value } }",
                          file);
                } else {
                    set->for_each_member([&](std::string_view type, const JsonView& fields) {
                        if (!fields.is_object()) {
                            error(obj.path, "key 'set', component '" + std::string(type) + "'",
                                  "expected an object of fields", file);
                            return;
                        }
                        auto& list = obj.overrides.emplace_back(
                            std::string(type), std::vector<std::pair<std::string, JsonView>>{});
                        fields.for_each_member([&](std::string_view fname, const JsonView& fvalue) {
                            list.second.emplace_back(std::string(fname), fvalue);
                        });
                    });
                }
            }
        }
        const int index = static_cast<int>(raw_.size());
        const std::optional<JsonView> base = obj.base;
        const std::string* base_file = obj.base_file;
        raw_.push_back(std::move(obj));
        auto add_children = [&](const JsonView& owner, const std::string& owner_file) {
            if (const auto c = owner.find("children")) {
                if (!c->is_array()) {
                    error(raw_[static_cast<std::size_t>(index)].path, "key 'children'",
                          "expected an array", owner_file);
                    return;
                }
                c->for_each_element([&](std::size_t i, const JsonView& child) {
                    expand(child, index, owner_file, depth + 1,
                           "children[" + std::to_string(i) + "]");
                });
            }
        };
        if (base) {
            // While the prefab's own children expand, it may not appear among them again.
            prefab_chain_.push_back(prefab_name);
            add_children(*base, *base_file);
            prefab_chain_.pop_back();
        }
        add_children(node, file);
    }

    // Once every object is expanded: the indexes view the names and paths in raw_, which no
    // longer moves.
    void index_names() {
        by_path_.reserve(raw_.size());
        by_name_.reserve(raw_.size());
        for (std::size_t i = 0; i < raw_.size(); ++i) {
            by_path_.add(raw_[i].path, static_cast<int>(i));
            by_name_.add(raw_[i].name, static_cast<int>(i));
        }
    }

    // A reference value: the path from the scene root, or a name that only one object has.
    std::optional<int> resolve(const JsonView& v, const std::string& where_obj,
                               const FieldPlace& where_field, const std::string& file) {
        if (!v.is_string()) {
            error(where_obj, where_field.text(),
                  "expected an object's name or path, got " + json_type_name(v), file);
            return std::nullopt;
        }
        const std::string_view target = v.str();
        // Two siblings of one name share a path; such a path names nothing.
        if (const ObjectNames::Entry at = by_path_.find(target); at.count == 1) {
            return at.first;
        }
        if (const ObjectNames::Entry named = by_name_.find(target); named.count > 0) {
            if (named.count == 1) {
                return named.first;
            }
            error(where_obj, where_field.text(),
                  "the reference \"" + std::string(target) + "\" is ambiguous: " +
                      std::to_string(named.count) + " objects have that name; use a path",
                  file);
            return std::nullopt;
        }
        error(where_obj, where_field.text(),
              "dangling reference: no object \"" + std::string(target) + "\" in the scene", file);
        return std::nullopt;
    }

    static std::optional<float> number(const JsonView& v) {
        if (v.is_number() && fits_float(v)) {
            return static_cast<float>(v.number());
        }
        return std::nullopt;
    }

    static std::optional<Vec3> parse_vec(const JsonView& v, int min_size, float default_z) {
        if (!v.is_array() || static_cast<int>(v.size()) < min_size || v.size() > 3) {
            return std::nullopt;
        }
        float c[3] = {0, 0, default_z};
        bool ok = true;
        v.for_each_element([&](std::size_t i, const JsonView& e) {
            if (auto n = number(e)) {
                c[i] = *n;
            } else {
                ok = false;
            }
        });
        if (!ok) {
            return std::nullopt;
        }
        return Vec3{c[0], c[1], c[2]};
    }

    static std::optional<Color> parse_color(const JsonView& v) {
        if (v.is_string()) {
            const std::string s(v.str());
            if ((s.size() != 7 && s.size() != 9) || s[0] != '#') {
                return std::nullopt;
            }
            float ch[4] = {1, 1, 1, 1};
            for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
                const std::string byte = s.substr(1 + i * 2, 2);
                char* end = nullptr;
                const long value = std::strtol(byte.c_str(), &end, 16);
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
        float ch[4] = {1, 1, 1, 1};
        bool ok = true;
        v.for_each_element([&](std::size_t i, const JsonView& e) {
            if (auto n = number(e)) {
                ch[i] = *n;
            } else {
                ok = false;
            }
        });
        if (!ok) {
            return std::nullopt;
        }
        return Color{ch[0], ch[1], ch[2], ch[3]};
    }

    // The value as its kind, then through the field's own check (if it has one).
    std::optional<FieldValue> parse_field(const FieldInfo& f, const JsonView& v,
                                          const std::string& obj, const FieldPlace& where,
                                          const std::string& file) {
        auto value = parse_value(f, v, obj, where, file);
        if (value && f.range) {
            const double n = std::holds_alternative<int>(*value)
                                 ? std::get<int>(*value)
                                 : static_cast<double>(std::get<float>(*value));
            if (!(n >= f.range->min && n <= f.range->max)) {
                error(obj, where.text(),
                      "expected a value from " + format_number(f.range->min) + " to " +
                          format_number(f.range->max) + ", got " + v.dump(),
                      file);
                return std::nullopt;
            }
        }
        if (!value || !f.check) {
            return value;
        }
        const std::vector<FieldProblem> problems = f.check(*value, catalog_);
        bool ok = true;
        for (const FieldProblem& p : problems) {
            if (p.missing_file) {
                ok = missing_file(obj, where.text() + p.at, p.message, file) && ok;
            } else {
                error(obj, where.text() + p.at, p.message, file);
                ok = false;
            }
        }
        if (!ok) {
            return std::nullopt;
        }
        return value;
    }

    std::optional<FieldValue> parse_value(const FieldInfo& f, const JsonView& v,
                                          const std::string& obj, const FieldPlace& where,
                                          const std::string& file) {
        auto fail = [&](const std::string& expected) -> std::optional<FieldValue> {
            error(obj, where.text(), "expected " + expected + ", got " + json_type_name(v), file);
            return std::nullopt;
        };
        switch (f.kind) {
        case FieldKind::Int:
            if (v.is_number_integer()) {
                const auto n = v.integer();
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
                return FieldValue{v.boolean()};
            }
            return fail("true or false");
        case FieldKind::Text:
            if (v.is_string()) {
                return FieldValue{std::string(v.str())};
            }
            return fail("a text");
        case FieldKind::Vec2:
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
        case FieldKind::Rect: {
            float r[4] = {};
            bool ok = v.is_array() && v.size() == 4;
            if (ok) {
                v.for_each_element([&](std::size_t i, const JsonView& e) {
                    if (auto n = number(e)) {
                        r[i] = *n;
                    } else {
                        ok = false;
                    }
                });
            }
            if (ok) {
                return FieldValue{Rect{r[0], r[1], r[2], r[3]}};
            }
            return fail("[x, y, width, height]");
        }
        case FieldKind::Enum: {
            std::string names;
            for (const auto& [n, value] : f.enum_values) {
                if (v.is_string() && v.str() == n) {
                    return FieldValue{value};
                }
                names += (names.empty() ? "" : ", ") + ("\"" + n + "\"");
            }
            return fail("one of " + names);
        }
        case FieldKind::Object:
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
            v.for_each_element([&](std::size_t k, const JsonView& e) {
                if (auto i = resolve(e, obj, where[k], file)) {
                    out.push_back({*i});
                } else {
                    ok = false;
                }
            });
            if (!ok) {
                return std::nullopt;
            }
            return FieldValue{std::move(out)};
        }
        case FieldKind::Sound: {
            if (v.is_null() || (v.is_string() && v.str().empty())) {
                return FieldValue{SoundRef{}};
            }
            if (!v.is_string()) {
                return fail("a sound's name");
            }
            const std::string clip(v.str());
            if (!catalog_.sounds.contains(clip) &&
                !missing_file(obj, where.text(),
                              "missing sound \"" + clip + "\" (no sounds/" + clip + ".wav)",
                              file)) {
                return std::nullopt;
            }
            return FieldValue{SoundRef{clip}};
        }
        case FieldKind::Picture: {
            if (v.is_null() || (v.is_string() && v.str().empty())) {
                return FieldValue{PictureRef{}};
            }
            if (!v.is_string()) {
                return fail("a picture's name");
            }
            const std::string picture(v.str());
            if (const std::string problem = picture_problem(picture);
                !problem.empty() && !missing_file(obj, where.text(), problem, file)) {
                return std::nullopt;
            }
            return FieldValue{PictureRef{picture}};
        }
        case FieldKind::PictureArray: {
            if (!v.is_array()) {
                return fail("an array of picture names");
            }
            std::vector<PictureRef> out;
            bool ok = true;
            v.for_each_element([&](std::size_t k, const JsonView& e) {
                if (!e.is_string()) {
                    error(obj, where[k].text(),
                          "expected a picture's name, got " + json_type_name(e), file);
                    ok = false;
                } else if (const std::string problem = picture_problem(e.str());
                           !problem.empty() && !missing_file(obj, where[k].text(), problem, file)) {
                    ok = false;
                } else {
                    out.push_back({std::string(e.str())});
                }
            });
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
            v.for_each_element([&](std::size_t k, const JsonView& row_node) {
                if (!row_node.is_array()) {
                    error(obj, where[k].text(),
                          "expected an array of numbers, got " + json_type_name(row_node), file);
                    ok = false;
                    return;
                }
                std::vector<float> row;
                row_node.for_each_element([&](std::size_t j, const JsonView& e) {
                    if (auto n = number(e)) {
                        row.push_back(*n);
                    } else {
                        error(obj, where[k][j].text(),
                              "expected a number, got " + json_type_name(e), file);
                        ok = false;
                    }
                });
                rows.push_back(std::move(row));
            });
            if (!ok) {
                return std::nullopt;
            }
            return FieldValue{std::move(rows)};
        }
        case FieldKind::Json:
            // Structured values are rare and small; the component reads them as a JSON tree.
            return FieldValue{JsonValue{std::make_shared<const nlohmann::json>(
                nlohmann::json::parse(v.dump(), nullptr, false))}};
        }
        return std::nullopt;
    }

    void read_transform(const JsonView& node, ObjectDesc& d, const std::string& path,
                        const std::string& file) {
        if (const auto p = node.find("position")) {
            if (auto v = parse_vec(*p, 2, 0)) {
                d.position = *v;
            } else {
                error(path, "key 'position'",
                      "expected [x, y] or [x, y, z], got " + json_type_name(*p), file);
            }
        }
        if (const auto r = node.find("rotation")) {
            if (const auto z = number(*r)) {
                d.euler = {0, 0, *z};
            } else if (auto v = parse_vec(*r, 3, 0)) {
                d.euler = *v;
            } else {
                error(path, "key 'rotation'",
                      "expected z degrees or [x, y, z], got " + json_type_name(*r), file);
            }
        }
        if (const auto s = node.find("scale")) {
            if (const auto k = number(*s)) {
                d.scale = {*k, *k, *k};
            } else if (auto v = parse_vec(*s, 2, 1)) {
                d.scale = *v;
            } else {
                error(path, "key 'scale'",
                      "expected s, [x, y] or [x, y, z], got " + json_type_name(*s), file);
            }
        }
    }

    void read_flags(const JsonView& n, ObjectDesc& d, const std::string& path,
                    const std::string& file) {
        if (const auto t = n.find("tag")) {
            if (t->is_string()) {
                d.tag = std::string(t->str());
            } else {
                error(path, "key 'tag'", "expected a text, got " + json_type_name(*t), file);
            }
        }
        if (const auto a = n.find("active")) {
            if (a->is_boolean()) {
                d.active = a->boolean();
            } else {
                error(path, "key 'active'", "expected true or false, got " + json_type_name(*a),
                      file);
            }
        }
    }

    void check_keys(const JsonView& node, const std::string& path, const std::string& file,
                    bool instance) {
        static constexpr std::string_view keys[] = {"name",     "tag",   "active",     "position",
                                                    "rotation", "scale", "components", "children"};
        node.for_each_member([&](std::string_view key, const JsonView&) {
            if (std::find(std::begin(keys), std::end(keys), key) != std::end(keys) ||
                (instance && (key == "prefab" || key == "set"))) {
                return;
            }
            error(path, "key '" + std::string(key) + "'", "unknown key", file);
        });
    }

    ObjectDesc describe(const RawObject& raw) {
        ObjectDesc d;
        d.name = raw.name;
        d.path = raw.path;
        d.parent = raw.parent;
        const bool instance = raw.base.has_value();
        if (instance) {
            check_keys(*raw.base, raw.path, *raw.base_file, false);
            read_transform(*raw.base, d, raw.path, *raw.base_file);
            read_flags(*raw.base, d, raw.path, *raw.base_file);
        }
        check_keys(raw.node, raw.path, *raw.file, instance);
        read_transform(raw.node, d, raw.path, *raw.file);
        read_flags(raw.node, d, raw.path, *raw.file);

        d.components.reserve(raw.components.size());
        for (const RawComponent& rc : raw.components) {
            const JsonView& comp = rc.node;
            const std::string& file = *rc.file;
            if (!comp.is_object()) {
                error(raw.path, "", "a component entry must be a JSON object", file);
                continue;
            }
            const auto t = comp.find("type");
            if (!t || !t->is_string()) {
                error(raw.path, "key 'type'", "every component needs its type name", file);
                continue;
            }
            const std::string type_name(t->str());
            const TypeInfo* type = TypeRegistry::global().find(type_name);
            if (!type) {
                error(raw.path, "component '" + type_name + "'", "unknown component type", file);
                continue;
            }
            ComponentDesc cd;
            cd.type = type;
            cd.fields.reserve(comp.size());
            comp.for_each_member([&](std::string_view key, const JsonView& value) {
                if (key == "type") {
                    return;
                }
                const FieldPlace where{type_name, key, {}};
                if (key == "enabled") {
                    if (value.is_boolean()) {
                        cd.enabled = value.boolean();
                    } else {
                        error(raw.path, where.text(),
                              "expected true or false, got " + json_type_name(value), file);
                    }
                    return;
                }
                const FieldInfo* f = type->find_field(key);
                if (!f) {
                    error(raw.path, where.text(), "unknown field", file);
                    return;
                }
                if (auto fv = parse_field(*f, value, raw.path, where, file)) {
                    cd.fields.emplace_back(f, std::move(*fv));
                }
            });
            d.components.push_back(std::move(cd));
        }
        for (const auto& [type_name, fields] : raw.overrides) {
            ComponentDesc* target = nullptr;
            for (auto& cd : d.components) {
                if (cd.type->name == type_name) {
                    target = &cd;
                    break;
                }
            }
            if (!target) {
                error(raw.path, "key 'set', component '" + type_name + "'",
                      "the prefab has no such component", *raw.file);
                continue;
            }
            for (const auto& [fname, fvalue] : fields) {
                const FieldPlace where{type_name, fname, {}};
                if (fname == "enabled") {
                    if (fvalue.is_boolean()) {
                        target->enabled = fvalue.boolean();
                    } else {
                        error(raw.path, where.text(), "expected true or false", *raw.file);
                    }
                    continue;
                }
                const FieldInfo* f = target->type->find_field(fname);
                if (!f) {
                    error(raw.path, where.text(), "unknown field", *raw.file);
                    continue;
                }
                if (auto fv = parse_field(*f, fvalue, raw.path, where, *raw.file)) {
                    std::erase_if(target->fields, [f](const auto& e) { return e.first == f; });
                    target->fields.emplace_back(f, std::move(*fv));
                }
            }
        }
        return d;
    }

    // What is wrong with a picture the scene names, or "" when the build has it.
    std::string picture_problem(std::string_view name) const {
        if (!catalog_.pictures.contains(name)) {
            const std::string picture(name);
            return "missing picture \"" + picture + "\" (no art/" + picture + ".svg in the build)";
        }
        if (!catalog_.picture_pixels.contains(name)) {
            const std::string picture(name);
            return "picture \"" + picture + "\": art/" + picture + ".png is not a readable PNG";
        }
        return {};
    }

    std::string file_;
    fs::path assets_root_;
    const AssetCatalog& catalog_;
    MissingFiles missing_;
    std::vector<AssetError> errors_;
    std::vector<AssetError> missing_files_;
    std::vector<RawObject> raw_;
    std::map<std::string, Prefab> prefabs_; // stable addresses: raw_ points at their file names
    std::vector<std::string> prefab_chain_; // prefabs whose children are being expanded
    bool too_many_objects_ = false;
    ObjectNames by_path_;
    ObjectNames by_name_;
};

} // namespace

SceneLoadResult parse_scene(const std::string& text, const std::string& file,
                            const std::string& name, const fs::path& assets_root,
                            const AssetCatalog& catalog, MissingFiles missing) {
    const JsonDocument doc(text);
    if (!doc.root()) {
        return std::vector<AssetError>{{file, "", "", doc.error()}};
    }
    SceneBuilder builder(file, assets_root, catalog, missing);
    return builder.build(*doc.root(), name);
}

SceneLoadResult load_scene_file(const fs::path& assets_root, const std::string& name,
                                const AssetCatalog& catalog, MissingFiles missing) {
    const std::string file = "scenes/" + name + ".json";
    const FileText text = read_text_file(assets_root / file);
    if (!text.text) {
        return std::vector<AssetError>{
            {file, "", "", "cannot read the scene file: " + text.problem}};
    }
    return parse_scene(*text.text, file, name, assets_root, catalog, missing);
}

ManifestResult load_manifest(const fs::path& assets_root) {
    const std::string file = "scenes/manifest.json";
    const FileText text = read_text_file(assets_root / file);
    if (!text.text) {
        return std::vector<AssetError>{
            {file, "", "", "cannot read the build's scene list: " + text.problem}};
    }
    const JsonDocument doc(*text.text);
    if (!doc.root() || !doc.root()->is_object()) {
        return std::vector<AssetError>{
            {file, "", "", doc.root() ? "expected a JSON object" : doc.error()}};
    }
    const auto scenes = doc.root()->find("scenes");
    if (!scenes || !scenes->is_array() || scenes->size() == 0) {
        return std::vector<AssetError>{
            {file, "", "key 'scenes'", "expected a non-empty array of scene names"}};
    }
    Manifest m;
    std::vector<AssetError> errors;
    scenes->for_each_element([&](std::size_t i, const JsonView& s) {
        const std::string where = "key 'scenes'[" + std::to_string(i) + "]";
        if (!s.is_string() || s.str().empty()) {
            errors.push_back({file, "", where, "expected a scene name"});
            return;
        }
        const std::string scene(s.str());
        if (m.position_of(scene) >= 0) {
            errors.push_back({file, "", where, "scene \"" + scene + "\" is listed twice"});
            return;
        }
        m.scenes.push_back(scene);
    });
    if (const auto extras = doc.root()->find("extras")) {
        if (!extras->is_array()) {
            errors.push_back({file, "", "key 'extras'", "expected an array of scene names"});
        } else {
            extras->for_each_element([&](std::size_t i, const JsonView& s) {
                const std::string where = "key 'extras'[" + std::to_string(i) + "]";
                if (!s.is_string() || s.str().empty()) {
                    errors.push_back({file, "", where, "expected a scene name"});
                } else if (m.listed(s.str())) {
                    errors.push_back({file, "", where,
                                      "scene \"" + std::string(s.str()) + "\" is listed twice"});
                } else {
                    m.extras.emplace_back(s.str());
                }
            });
        }
    }
    if (!errors.empty()) {
        return errors;
    }
    return m;
}

} // namespace gloop
