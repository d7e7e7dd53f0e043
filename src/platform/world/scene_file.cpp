// The scene builder: expands a scene's objects and prefab instances into one list in hierarchy
// order, reads their keys and components, and hands each field to the FieldReader
// (scene_values.cpp); the asset catalogue and the scene list are asset_catalog.cpp's.
#include "platform/world/scene_file.hpp"

#include "platform/core/json_view.hpp"
#include "platform/world/scene_checks.hpp"
#include "platform/world/scene_values.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace gloop {

namespace fs = std::filesystem;

namespace {

using scene_read::FieldPlace;
using scene_read::FieldReader;
using scene_read::json_type_name;
using scene_read::number;
using scene_read::parse_vec;
using scene_read::SceneReport;

// The path "Parent/Child" of objects[index], from the names and the parent indexes.
template <class Objects> std::string spell_path(const Objects& objects, int index) {
    // The names are collected leaf first and joined in reverse: for "C" under "B" under "A" the
    // walk gathers C, B, A and the result is "A/B/C". A negative index gives an empty path.
    std::vector<std::string_view> names;
    // In the lists built here a parent has a lower index than its child, so this walk ends at a
    // root, whose parent is -1. A list with a parent cycle would loop here without end.
    for (int at = index; at >= 0; at = objects[static_cast<std::size_t>(at)].parent) {
        names.push_back(objects[static_cast<std::size_t>(at)].name);
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty()) {
            path += '/';
        }
        path += *it;
    }
    return path;
}

// A prefab's name is a path below prefabs/ and nothing else: no "..", no absolute path.
bool valid_prefab_name(const std::string& name) {
    // An empty part is refused wherever it could stand: "/a", "a/" and "a//b" all fail, while
    // "ui/next_button" passes.
    if (name.empty() || name.front() == '/' || name.back() == '/' ||
        name.find("//") != std::string::npos) {
        return false;
    }
    for (const char c : name) {
        // The dot is not in this set, so ".." cannot be spelled and neither can an extension;
        // load_prefab adds ".json" itself. The backslash and the colon are left out as well.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '/';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// A component entry and the file it is written in.
struct RawComponent {
    JsonView node;
    // Points at the builder's own report_.file or at a file name in prefabs_. Both live as long as
    // the builder, which empties the object list before they go.
    const std::string* file;
};

// One object of the scene after prefab expansion, before validation of its components.
struct RawObject {
    std::string name;
    int parent = -1;
    std::size_t path_bytes = 0;           // of its path "Parent/Child"
    JsonView node;                        // the object's own JSON (the prefab instance's, for one)
    std::optional<JsonView> base;         // the prefab's root, for a prefab instance
    const std::string* file;              // the file `node` is written in
    const std::string* base_file;         // the prefab's file, for a prefab instance
    std::vector<RawComponent> components; // in order
    // Component type, then its fields and values, from the instance's "set". They are only
    // collected during expansion; describe() applies them once the components have been read.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, JsonView>>>> overrides;
};

// The readers a scene's prefab files are parsed into, the first prefab the scene reads in the
// first: kept by the SceneReader from one scene to the next, added to as a scene needs more.
using PrefabReaders = std::vector<std::unique_ptr<JsonReader>>;

// What a SceneReader keeps from one scene to the next.
struct KeptBuffers {
    JsonReader scene;
    PrefabReaders prefabs;
    std::vector<RawObject> objects; // empty between loads, with the room of the largest scene
};

// Builds one scene in two passes. expand() flattens the JSON tree into raw_, and describe() then
// turns each entry into an ObjectDesc. Between them index_names() records every object, so a field
// in the first object can refer to one much further down. Most problems are noted in report_ and
// the work goes on, so that one load lists many of them.
class SceneBuilder {
public:
    SceneBuilder(std::string file, const fs::path& assets_root, const AssetCatalog& catalog,
                 MissingFiles missing, KeptBuffers& kept)
        : report_{std::move(file), missing, {}, {}}, assets_root_(assets_root), raw_(kept.objects),
          prefab_readers_(kept.prefabs), fields_(report_, catalog, paths_, by_name_) {
        // clear() drops the entries but keeps the vector's room, which is what makes reuse across
        // scenes worthwhile.
        raw_.clear();
    }
    // The entries point at file names owned by report_ and prefabs_, which are destroyed right
    // after this body. Emptying the list here, on every way out, leaves no dangling entries in the
    // kept buffer.
    ~SceneBuilder() { raw_.clear(); }
    // raw_ is a reference to the shared list, so a copy's destructor would empty the list under
    // the original.
    SceneBuilder(const SceneBuilder&) = delete;
    SceneBuilder& operator=(const SceneBuilder&) = delete;

    SceneLoadResult build(const JsonView& doc, const std::string& name) {
        SceneDesc desc;
        desc.name = name;
        desc.file = report_.file;
        if (!doc.is_object()) {
            error("", "", "a scene file must hold a JSON object");
            return report_.finish_errors();
        }
        // An unknown key does not stop the load. A misspelt "objcts" gives two messages: the
        // unknown key here and the absent "objects" below.
        doc.for_each_member([&](std::string_view key, const JsonView&) {
            if (key != "objects") {
                error("", "key '" + std::string(key) + "'", "unknown key (expected \"objects\")");
            }
        });
        const auto objects = doc.find("objects");
        if (!objects || !objects->is_array()) {
            error("", "key 'objects'", "expected an array of objects");
            return report_.finish_errors();
        }
        // Root entries have parent -1 and depth 0. The slot text, such as "objects[2]", stands in
        // for a name in messages until the entry's real name is known.
        objects->for_each_element([&](std::size_t i, const JsonView& node) {
            expand(node, -1, report_.file, 0, "objects[" + std::to_string(i) + "]");
        });
        // This has to run after the last expand() and before the first describe(): the indexes
        // need the finished list, and fields are parsed against them.
        index_names();
        desc.objects.reserve(raw_.size());
        // One description per raw entry, in the same order, so the parent indexes stored in raw_
        // hold unchanged in desc.objects.
        for (std::size_t i = 0; i < raw_.size(); ++i) {
            desc.objects.push_back(describe(static_cast<int>(i)));
        }
        // Called even when earlier steps found problems, and handed the same error list, so the
        // test below covers the reading of the fields and these checks together.
        bind_and_check_scene(desc, report_.errors);
        if (!report_.errors.empty()) {
            return report_.finish_errors();
        }
        desc.missing_files = report_.finish_missing();
        return desc;
    }

private:
    void error(const std::string& object, const std::string& field, const std::string& message,
               const std::string& file = {}) {
        report_.error(object, field, message, file);
    }
    // A problem of the entry `slot` below raw_[parent]; the parent's path is spelled out only
    // while the report still lists problems (a file of a million bad entries only counts them).
    void error_below(int parent, const std::string& slot, const std::string& field,
                     const std::string& message, const std::string& file) {
        if (report_.full()) {
            report_.error({}, {}, {}, {});
            return;
        }
        // An entry without a usable name below "Menu" is reported as "Menu/children[0]"; at the
        // root the slot stands alone.
        error(parent >= 0 ? path_of(parent) + "/" + slot : slot, field, message, file);
    }
    std::string path_of(int index) const { return spell_path(raw_, index); }

    struct Prefab {
        std::string file;
        const JsonReader* json = nullptr; // null when the file cannot be used
    };

    // The reader for the next prefab file this scene reads.
    JsonReader& next_prefab_reader() {
        // Each prefab file gets a reader of its own, because raw_ holds views into every prefab
        // read so far and reusing a reader within the scene would pull the text from under them.
        // The readers are held by pointer, so growing the vector does not move them.
        if (prefabs_read_ == prefab_readers_.size()) {
            prefab_readers_.push_back(std::make_unique<JsonReader>());
        }
        return *prefab_readers_[prefabs_read_++];
    }

    // Reads and parses a prefab on its first use and answers later uses from prefabs_. A failure
    // is remembered too: it is reported once, and further instances of that prefab get null
    // without a second message.
    const Prefab* load_prefab(const std::string& name, const std::string& object_path) {
        if (auto it = prefabs_.find(name); it != prefabs_.end()) {
            return it->second.json ? &it->second : nullptr;
        }
        // The entry is created with a null json before anything is read, so each early return
        // below leaves a remembered failure behind.
        Prefab& prefab = prefabs_[name];
        prefab.file = "prefabs/" + name + ".json";
        JsonReader& json = next_prefab_reader();
        if (const std::string problem = read_text_file(assets_root_ / prefab.file, json.buffer());
            !problem.empty()) {
            error(object_path, "key 'prefab'",
                  problem == "no such file"
                      ? "missing prefab '" + name + "' (no file " + prefab.file + ")"
                      : "prefab '" + name + "': " + prefab.file + " " + problem);
            return nullptr;
        }
        json.read_buffer();
        if (!json.root()) {
            error("", "", json.error(), prefab.file);
            return nullptr;
        }
        if (!json.root()->is_object()) {
            error("", "", "a prefab file must hold one object", prefab.file);
            return nullptr;
        }
        // Set last, so a non-null json means that the file was read, parsed and has an object as
        // its root. expand() dereferences root() on the strength of this.
        prefab.json = &json;
        return &prefab;
    }

    // Appends the object (and its children) to raw_, expanding prefab instances.
    // `slot` names the entry while it has no name of its own: "objects[2]", "children[0]".
    void expand(const JsonView& node, int parent, const std::string& file, int depth,
                const std::string& slot) {
        // Once a limit is hit, every further call returns here. The remaining siblings and levels
        // unwind quickly and the limit is reported a single time.
        if (too_many_objects_ || too_many_path_bytes_) {
            return;
        }
        // Small files can multiply: if each prefab holds two instances of the next, 15 such levels
        // already make 32768 objects. The check comes before the entry is added, so 20000 objects
        // fit and the next entry trips it.
        if (raw_.size() >= kMaxSceneObjects) {
            too_many_objects_ = true;
            error("", "",
                  "the scene expands to more than " + std::to_string(kMaxSceneObjects) +
                      " objects (prefab instances included)");
            return;
        }
        if (!node.is_object()) {
            error_below(parent, slot, "", "an object entry must be a JSON object", file);
            return;
        }
        // Roots are at depth 0, so depth 32 is still accepted and 33 is refused. Children that
        // come from prefabs count as well, which also bounds this function's recursion.
        if (depth > kMaxNesting) {
            error_below(parent, slot, "",
                        "objects nest more than " + std::to_string(kMaxNesting) + " levels deep",
                        file);
            return;
        }
        RawObject obj;
        std::string prefab_name;
        obj.node = node;
        obj.file = &file;
        // For a plain object this stays its own file; a prefab instance replaces it below.
        obj.base_file = &file;
        obj.parent = parent;
        if (const auto p = node.find("prefab")) {
            const auto own_name = node.find("name");
            // The place for messages about the prefab itself, needed before the final name is
            // settled. It uses the instance's own name if that is a text, else the slot:
            // "Menu/Next" or "Menu/children[0]".
            const std::string where =
                (parent >= 0 ? path_of(parent) + "/" : std::string()) +
                (own_name && own_name->is_string() ? std::string(own_name->str()) : slot);
            if (!p->is_string()) {
                error(where, "key 'prefab'", "expected the prefab's name as text", file);
                return;
            }
            prefab_name = std::string(p->str());
            // Checked before load_prefab, which joins the name into a file path as it stands.
            if (!valid_prefab_name(prefab_name)) {
                error(where, "key 'prefab'",
                      "the prefab name \"" + prefab_name +
                          "\" must be a file name under prefabs/ (letters, digits, '_', '-', '/')",
                      file);
                return;
            }
            // If prefab a has a child b and b has a child a, the chain is a, b when a turns up
            // again, and the message shows "a -> b -> a". Using one prefab several times side by
            // side is fine, since it leaves the chain after each expansion.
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
            obj.base = *prefab->json->root();
            obj.base_file = &prefab->file;
            // With this refused, an instance has exactly two layers, the prefab's root and its own
            // node, and describe() merges just those two.
            if (obj.base->contains("prefab")) {
                error(where, "key 'prefab'", "a prefab's root cannot itself be a prefab instance",
                      prefab->file);
                return;
            }
        }
        // The instance's own name wins and the prefab root's is the fallback. An own name that is
        // present but empty or not a text is an error; it does not fall back.
        std::optional<JsonView> name_node = node.find("name");
        if (!name_node && obj.base) {
            name_node = obj.base->find("name");
        }
        if (!name_node || !name_node->is_string() || name_node->str().empty()) {
            // The file blamed is the one that holds the bad name: the prefab's when the instance
            // gives none, else the file of the entry itself.
            error_below(parent, slot, "key 'name'", "every object needs a non-empty name",
                        obj.base && !node.contains("name") ? *obj.base_file : file);
            return;
        }
        obj.name = std::string(name_node->str());
        // Computed from the parent's length without spelling the path: "Next" under "Menu" is 4 +
        // 1 + 4 = 9 bytes.
        obj.path_bytes =
            parent >= 0 ? raw_[static_cast<std::size_t>(parent)].path_bytes + 1 + obj.name.size()
                        : obj.name.size();
        // A long parent name is written once but counts again in every descendant: 5000 children
        // with one-byte names under a 1000-byte name add 5000 * 1002 = 5010000 bytes, over the cap
        // of 4194304. The test comes before own_path is spelled out below.
        path_bytes_ += obj.path_bytes;
        if (path_bytes_ > kMaxScenePathBytes) {
            too_many_path_bytes_ = true;
            error("", "",
                  "the objects' paths (\"Parent/Child\") add up to more than " +
                      std::to_string(kMaxScenePathBytes) +
                      " bytes (prefab instances included): use shorter names or fewer levels");
            return;
        }
        // A string of its own, because the lambdas below still use it after obj has been moved
        // into raw_.
        const std::string own_path = parent >= 0 ? path_of(parent) + "/" + obj.name : obj.name;
        auto add_components = [&](const JsonView& owner, const std::string& owner_file) {
            if (const auto c = owner.find("components")) {
                if (!c->is_array()) {
                    error(own_path, "key 'components'", "expected an array", owner_file);
                    return;
                }
                c->for_each_element([&](std::size_t, const JsonView& comp) {
                    // The address taken is that of the string the reference is bound to, in
                    // report_ or prefabs_, not of anything local to this call.
                    obj.components.push_back({comp, &owner_file});
                });
            }
        };
        // The prefab's components go in before the instance's own. describe() keeps this order,
        // and it decides which component a "set" entry reaches when a type occurs twice.
        if (obj.base) {
            add_components(*obj.base, *obj.base_file);
        }
        add_components(node, file);
        // "set" is read for prefab instances only; on a plain object check_keys() reports it as an
        // unknown key.
        if (obj.base) {
            if (const auto set = node.find("set")) {
                if (!set->is_object()) {
                    error(own_path, "key 'set'", "expected { \"Type\": { \"field\": value } }",
                          file);
                } else {
                    set->for_each_member([&](std::string_view type, const JsonView& fields) {
                        if (!fields.is_object()) {
                            error(own_path, "key 'set', component '" + std::string(type) + "'",
                                  "expected an object of fields", file);
                            return;
                        }
                        // The reference stays valid through the inner loop, which adds to this
                        // entry's field list and not to obj.overrides.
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
        // Copied out because obj is moved from in the next step, and a reference into raw_ could
        // dangle as soon as a child is appended.
        const std::optional<JsonView> base = obj.base;
        const std::string* base_file = obj.base_file;
        // The object is appended before its children, so a parent always has the lower index. Its
        // children look up its name and path length through that index.
        raw_.push_back(std::move(obj));
        auto add_children = [&](const JsonView& owner, const std::string& owner_file) {
            if (const auto c = owner.find("children")) {
                if (!c->is_array()) {
                    error(own_path, "key 'children'", "expected an array", owner_file);
                    return;
                }
                c->for_each_element([&](std::size_t i, const JsonView& child) {
                    // A child keeps the file its array is written in, so a mistake inside a
                    // prefab's children is reported against the prefab and not the scene.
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
        // Expanded after the chain is popped, so a next_button instance may have another
        // next_button among the children written on the instance itself. Prefabs further out are
        // still in the chain and still refused.
        add_children(node, file);
    }

    // Once every object is expanded: the indexes view the names and paths in raw_, which no
    // longer moves.
    void index_names() {
        paths_.reserve(raw_.size());
        by_name_.reserve(raw_.size());
        for (std::size_t i = 0; i < raw_.size(); ++i) {
            // Entries go in by list order, so a parent is added before its children and the
            // position in the index matches the one in raw_.
            paths_.add(raw_[i].name, raw_[i].parent);
            by_name_.add(raw_[i].name, static_cast<int>(i));
        }
    }

    void read_transform(const JsonView& node, ObjectDesc& d, const std::string& path,
                        const std::string& file) {
        // A key that is absent or malformed leaves d as it was. That lets describe() call this
        // twice: with a prefab position of [1, 2] and an instance that gives only "rotation", the
        // prefab's position stands.
        if (const auto p = node.find("position")) {
            if (auto v = parse_vec(*p, 2, 0)) {
                d.position = *v;
            } else {
                error(path, "key 'position'",
                      "expected [x, y] or [x, y, z], got " + json_type_name(*p), file);
            }
        }
        if (const auto r = node.find("rotation")) {
            // A single number turns the object about z only: 90 becomes {0, 0, 90}.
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
            // A single number scales all three axes alike: 2 becomes {2, 2, 2}.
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
        // Layered like the transform: a missing or wrong "tag" or "active" keeps the value from
        // the prefab, or the default of ObjectDesc.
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
            // "prefab" and "set" belong to the instance's own node. A prefab's root is checked
            // with `instance` false, so a "set" written there is reported.
            if (std::find(std::begin(keys), std::end(keys), key) != std::end(keys) ||
                (instance && (key == "prefab" || key == "set"))) {
                return;
            }
            error(path, "key '" + std::string(key) + "'", "unknown key", file);
        });
    }

    ObjectDesc describe(int index) {
        // This reference holds because raw_ no longer grows once expansion is over.
        const RawObject& raw = raw_[static_cast<std::size_t>(index)];
        // Spelled out once per object for its messages; the paths of a scene are capped.
        const std::string path = path_of(index);
        ObjectDesc d;
        d.name = raw.name;
        d.parent = raw.parent;
        const bool instance = raw.base.has_value();
        // The prefab's root is read first and the instance's node after it, so whatever the
        // instance gives overwrites the prefab's value. Swapping the two would let the prefab win.
        if (instance) {
            check_keys(*raw.base, path, *raw.base_file, false);
            read_transform(*raw.base, d, path, *raw.base_file);
            read_flags(*raw.base, d, path, *raw.base_file);
        }
        check_keys(raw.node, path, *raw.file, instance);
        read_transform(raw.node, d, path, *raw.file);
        read_flags(raw.node, d, path, *raw.file);

        d.components.reserve(raw.components.size());
        // A bad entry is reported and skipped, and the loop goes on to the next one. Without a
        // known type its fields cannot be checked, so they are not looked at.
        for (const RawComponent& rc : raw.components) {
            const JsonView& comp = rc.node;
            const std::string& file = *rc.file;
            if (!comp.is_object()) {
                error(path, "", "a component entry must be a JSON object", file);
                continue;
            }
            const auto t = comp.find("type");
            if (!t || !t->is_string()) {
                error(path, "key 'type'", "every component needs its type name", file);
                continue;
            }
            const std::string type_name(t->str());
            const TypeInfo* type = TypeRegistry::global().find(type_name);
            if (!type) {
                error(path, "component '" + type_name + "'", "unknown component type", file);
                continue;
            }
            ComponentDesc cd;
            cd.type = type;
            cd.fields.reserve(comp.size());
            comp.for_each_member([&](std::string_view key, const JsonView& value) {
                // "type" and "enabled" are taken before the field lookup. "enabled" is kept on the
                // component itself, not in its field list.
                if (key == "type") {
                    return;
                }
                const FieldPlace where{type_name, key, {}};
                if (key == "enabled") {
                    if (value.is_boolean()) {
                        cd.enabled = value.boolean();
                    } else {
                        error(path, where.text(),
                              "expected true or false, got " + json_type_name(value), file);
                    }
                    return;
                }
                const FieldInfo* f = type->find_field(key);
                if (!f) {
                    error(path, where.text(), "unknown field", file);
                    return;
                }
                // When no value comes back the field is left out, and the component's other fields
                // are still read.
                if (auto fv = fields_.parse_field(*f, value, path, where, file)) {
                    cd.fields.emplace_back(f, std::move(*fv));
                }
            });
            // The component is kept even if some of its fields were refused, so a "set" entry for
            // it still finds its target.
            d.components.push_back(std::move(cd));
        }
        for (const auto& [type_name, fields] : raw.overrides) {
            ComponentDesc* target = nullptr;
            // The first component of that type is the one changed, and the prefab's come first in
            // the list. With two Sprites on the object, "set" reaches only the first.
            for (auto& cd : d.components) {
                if (cd.type->name == type_name) {
                    target = &cd;
                    break;
                }
            }
            if (!target) {
                error(path, "key 'set', component '" + type_name + "'",
                      "the prefab has no such component", *raw.file);
                continue;
            }
            for (const auto& [fname, fvalue] : fields) {
                const FieldPlace where{type_name, fname, {}};
                if (fname == "enabled") {
                    if (fvalue.is_boolean()) {
                        target->enabled = fvalue.boolean();
                    } else {
                        error(path, where.text(), "expected true or false", *raw.file);
                    }
                    continue;
                }
                const FieldInfo* f = target->type->find_field(fname);
                if (!f) {
                    error(path, where.text(), "unknown field", *raw.file);
                    continue;
                }
                if (auto fv = fields_.parse_field(*f, fvalue, path, where, *raw.file)) {
                    // The old value is removed before the new one is appended, so an overridden
                    // field is listed once, at the end: picture, size with a new picture becomes
                    // size, picture. A refused value leaves the prefab's in place.
                    std::erase_if(target->fields, [f](const auto& e) { return e.first == f; });
                    target->fields.emplace_back(f, std::move(*fv));
                }
            }
        }
        return d;
    }

    SceneReport report_;
    fs::path assets_root_;
    std::vector<RawObject>& raw_; // the reader's, kept with its room from one scene to the next
    std::map<std::string, Prefab> prefabs_; // stable addresses: raw_ points at their file names
    PrefabReaders& prefab_readers_;
    // Counts files that failed to load as well, since each of them has taken a reader.
    std::size_t prefabs_read_ = 0;          // of prefab_readers_, by this scene
    std::vector<std::string> prefab_chain_; // prefabs whose children are being expanded
    bool too_many_objects_ = false;
    std::size_t path_bytes_ = 0;
    bool too_many_path_bytes_ = false;
    ObjectPaths paths_;
    ObjectNames by_name_;
    // Declared last because its constructor is given report_, paths_ and by_name_, and members are
    // initialised in the order of declaration. The two indexes are still empty then; index_names()
    // fills them before the first field is parsed.
    FieldReader fields_;
};

} // namespace

std::string SceneDesc::path_of(int index) const {
    // The index must be in range or negative; it is not checked, and -1 gives an empty path.
    return spell_path(objects, index);
}

// Buffers is a private type of SceneReader, which the builder above cannot name. The builder takes
// the base, KeptBuffers, and the header needs only the forward declaration.
struct SceneReader::Buffers : KeptBuffers {};

SceneReader::SceneReader() : buffers_(std::make_unique<Buffers>()) {}
// Defined here and not in the header, because destroying the unique_ptr needs the complete Buffers
// type.
SceneReader::~SceneReader() = default;

SceneLoadResult SceneReader::load(const fs::path& assets_root, const std::string& name,
                                  const AssetCatalog& catalog, MissingFiles missing) {
    const std::string file = "scenes/" + name + ".json";
    // The file is read straight into the kept reader's buffer and read_buffer() then parses it
    // there. A file that cannot be read ends the load with this one error.
    if (const std::string problem = read_text_file(assets_root / file, buffers_->scene.buffer());
        !problem.empty()) {
        return std::vector<AssetError>{{file, "", "", "cannot read the scene file: " + problem}};
    }
    buffers_->scene.read_buffer();
    return build(file, name, assets_root, catalog, missing);
}

SceneLoadResult SceneReader::parse(std::string_view text, const std::string& file,
                                   const std::string& name, const fs::path& assets_root,
                                   const AssetCatalog& catalog, MissingFiles missing) {
    buffers_->scene.read(text);
    return build(file, name, assets_root, catalog, missing);
}

SceneLoadResult SceneReader::build(const std::string& file, const std::string& name,
                                   const fs::path& assets_root, const AssetCatalog& catalog,
                                   MissingFiles missing) {
    const JsonReader& json = buffers_->scene;
    // A missing root means the text did not parse, so there is nothing to build from and the
    // parser's message is the whole result.
    if (!json.root()) {
        return std::vector<AssetError>{{file, "", "", json.error()}};
    }
    // The builder lives for this one scene. Its destructor empties the kept object list, while the
    // list's room and the prefab readers stay in buffers_ for the next load.
    SceneBuilder builder(file, assets_root, catalog, missing, *buffers_);
    return builder.build(*json.root(), name);
}

SceneLoadResult parse_scene(const std::string& text, const std::string& file,
                            const std::string& name, const fs::path& assets_root,
                            const AssetCatalog& catalog, MissingFiles missing) {
    // The reader is a temporary, so its buffers are freed when the call ends. Code that loads many
    // scenes gains from keeping one SceneReader instead.
    return SceneReader().parse(text, file, name, assets_root, catalog, missing);
}

SceneLoadResult load_scene_file(const fs::path& assets_root, const std::string& name,
                                const AssetCatalog& catalog, MissingFiles missing) {
    return SceneReader().load(assets_root, name, catalog, missing);
}

} // namespace gloop
