// The checks of a scene that need all of it at once: names a component binds to or computes at
// run time, and each type's own scene checks (a button's message against its receiver).
#include "platform/world/scene_checks.hpp"

#include <algorithm>
#include <bit>
#include <functional>
#include <utility>

namespace gloop {

void ObjectNames::reserve(std::size_t names) {
    // At most three quarters full, so that a probe ends soon.
    const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(8, names + names / 3 + 1));
    if (wanted > slots_.size()) {
        rehash(wanted);
    }
}

void ObjectNames::rehash(std::size_t capacity) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
    const std::size_t mask = capacity - 1;
    for (const Slot& s : old) {
        if (s.entry.count > 0) {
            std::size_t at = std::hash<std::string_view>{}(s.name) & mask;
            while (slots_[at].entry.count > 0) {
                at = (at + 1) & mask;
            }
            slots_[at] = s;
        }
    }
}

namespace {
// The slot's check value: the high half of a 64-bit hash (the low bits pick the slot), the whole
// of a 32-bit one (the web build's).
std::uint32_t hash_tag(std::size_t hash) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >>
                                      (sizeof(std::size_t) > 4 ? 32 : 0));
}
} // namespace

void ObjectNames::add(std::string_view name, int index) {
    if ((used_ + 1) * 4 > slots_.size() * 3) {
        reserve(std::max<std::size_t>(8, used_ * 2));
    }
    const std::size_t hash = std::hash<std::string_view>{}(name);
    const std::uint32_t tag = hash_tag(hash);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& s = slots_[at];
        if (s.entry.count == 0) {
            s = {name, {index, 1}, tag};
            ++used_;
            return;
        }
        if (s.tag == tag && s.name == name) {
            ++s.entry.count;
            return;
        }
    }
}

ObjectNames::Entry ObjectNames::find(std::string_view name) const {
    if (slots_.empty()) {
        return {};
    }
    const std::size_t hash = std::hash<std::string_view>{}(name);
    const std::uint32_t tag = hash_tag(hash);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& s = slots_[at];
        if (s.entry.count == 0) {
            return {};
        }
        if (s.tag == tag && s.name == name) {
            return s.entry;
        }
    }
}

namespace {
// FNV-1a, which can go on from where a shorter text stopped: the hash of "Parent/Child" is the
// parent's path hash continued by "/" and the child's name.
constexpr std::uint64_t kPathHashStart = 14695981039346656037ull;
std::uint64_t continue_hash(std::uint64_t h, std::string_view text) {
    for (const char c : text) {
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return h;
}
} // namespace

void ObjectPaths::reserve(std::size_t objects) {
    names_.reserve(objects);
    parents_.reserve(objects);
    hashes_.reserve(objects);
    const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(8, objects + objects / 3 + 1));
    if (wanted > slots_.size()) {
        rehash(wanted);
    }
}

void ObjectPaths::rehash(std::size_t capacity) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
    const std::size_t mask = capacity - 1;
    for (const Slot& s : old) {
        if (s.entry.count > 0) {
            std::size_t at = static_cast<std::size_t>(s.hash) & mask;
            while (slots_[at].entry.count > 0) {
                at = (at + 1) & mask;
            }
            slots_[at] = s;
        }
    }
}

int ObjectPaths::add(std::string_view name, int parent) {
    const int index = static_cast<int>(names_.size());
    std::uint64_t hash = kPathHashStart;
    if (parent >= 0) {
        hash = continue_hash(hashes_[static_cast<std::size_t>(parent)], "/");
    }
    hash = continue_hash(hash, name);
    names_.push_back(name);
    parents_.push_back(parent);
    hashes_.push_back(hash);
    if ((used_ + 1) * 4 > slots_.size() * 3) {
        rehash(std::bit_ceil(std::max<std::size_t>(8, used_ * 2 + 2)));
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
        Slot& s = slots_[at];
        if (s.entry.count == 0) {
            s = {hash, {index, 1}};
            ++used_;
            return index;
        }
        if (s.hash == hash && same_path(s.entry.first, index)) {
            ++s.entry.count;
            return index;
        }
    }
}

bool ObjectPaths::same_path(int a, int b) const {
    const auto ua = static_cast<std::size_t>(a);
    const auto ub = static_cast<std::size_t>(b);
    if (parents_[ua] == parents_[ub] && names_[ua] == names_[ub]) {
        return true; // siblings of one name: the common case, and no path to spell out
    }
    return path_is(b, path_of(a));
}

bool ObjectPaths::path_is(int index, std::string_view path) const {
    // From the end: the object's name, then "/" and its parent's path, up to the root.
    for (int at = index; at >= 0; at = parents_[static_cast<std::size_t>(at)]) {
        const std::string_view name = names_[static_cast<std::size_t>(at)];
        if (!path.ends_with(name)) {
            return false;
        }
        path.remove_suffix(name.size());
        if (parents_[static_cast<std::size_t>(at)] >= 0) {
            if (!path.ends_with('/')) {
                return false;
            }
            path.remove_suffix(1);
        }
    }
    return path.empty();
}

ObjectNames::Entry ObjectPaths::find(std::string_view path) const {
    if (slots_.empty()) {
        return {};
    }
    const std::uint64_t hash = continue_hash(kPathHashStart, path);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
        const Slot& s = slots_[at];
        if (s.entry.count == 0) {
            return {};
        }
        if (s.hash == hash && path_is(s.entry.first, path)) {
            return s.entry;
        }
    }
}

std::string ObjectPaths::path_of(int index) const {
    std::size_t length = 0;
    int levels = 0;
    for (int at = index; at >= 0; at = parents_[static_cast<std::size_t>(at)]) {
        length += names_[static_cast<std::size_t>(at)].size();
        ++levels;
    }
    std::string path(length + static_cast<std::size_t>(levels - 1), '/');
    std::size_t end = path.size();
    for (int at = index; at >= 0; at = parents_[static_cast<std::size_t>(at)]) {
        const std::string_view name = names_[static_cast<std::size_t>(at)];
        end -= name.size();
        path.replace(end, name.size(), name);
        if (end > 0) {
            --end; // the '/' already there
        }
    }
    return path;
}

const FieldValue* field_value(const ComponentDesc& component, std::string_view field) {
    for (const auto& [info, value] : component.fields) {
        if (info->name == field) {
            return &value;
        }
    }
    return nullptr;
}

const ComponentDesc* component_of(const ObjectDesc& object, std::string_view type) {
    for (const ComponentDesc& c : object.components) {
        if (c.type->name == type) {
            return &c;
        }
    }
    return nullptr;
}

void bind_and_check_scene(SceneDesc& scene, std::vector<AssetError>& errors) {
    ObjectNames names;
    names.reserve(scene.objects.size());
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        names.add(scene.objects[i].name, static_cast<int>(i));
    }
    for (std::size_t oi = 0; oi < scene.objects.size(); ++oi) {
        ObjectDesc& object = scene.objects[oi];
        for (ComponentDesc& component : object.components) {
            const TypeInfo& type = *component.type;
            auto where = [&](std::string_view field) {
                return "component '" + type.name + "'" +
                       (field.empty() ? "" : ", field '" + std::string(field) + "'");
            };
            for (const FieldInfo& f : type.fields) {
                if (f.binds_to.empty() || field_value(component, f.name)) {
                    continue;
                }
                const ObjectNames::Entry named = names.find(f.binds_to);
                const int n = named.count;
                if (n == 1) {
                    component.fields.emplace_back(&f, SceneObjectIndex{named.first});
                } else {
                    errors.push_back(
                        {scene.file, scene.path_of(static_cast<int>(oi)), where(f.name),
                         n == 0 ? "no object named '" + f.binds_to +
                                      "' in the scene (the field binds to it by name)"
                                : "the scene has " + std::to_string(n) + " objects named '" +
                                      f.binds_to + "': set the field to one of their paths"});
                }
            }
            for (const NumberedNames& numbered : type.numbered) {
                for (int k = numbered.first; k <= numbered.last; ++k) {
                    const std::string name = numbered.base + std::to_string(k);
                    if (names.find(name).count == 0) {
                        errors.push_back(
                            {scene.file, scene.path_of(static_cast<int>(oi)), where(""),
                             "no object named '" + name + "' in the scene (it uses '" +
                                 numbered.base + "' " + std::to_string(numbered.first) + " to " +
                                 std::to_string(numbered.last) + ")"});
                    }
                }
            }
            // Operations the type's code runs later by name must be declared by the type...
            for (std::string_view op : TypeRegistry::global().code_ops(type.name)) {
                if (!type.find_op(op, false)) {
                    errors.push_back({scene.file, scene.path_of(static_cast<int>(oi)), where(""),
                                      "its code calls operation '" + std::string(op) +
                                          "', which the type does not declare"});
                }
            }
            // ...and those it sends to a referenced object must be answered there.
            for (const FieldInfo& f : type.fields) {
                const FieldValue* v = f.calls.empty() ? nullptr : field_value(component, f.name);
                const auto* index = v ? std::get_if<SceneObjectIndex>(v) : nullptr;
                if (!index || index->index < 0) {
                    continue;
                }
                const ObjectDesc& receiver = scene.objects[static_cast<std::size_t>(index->index)];
                for (const std::string& op : f.calls) {
                    bool answered = false;
                    for (const ComponentDesc& c : receiver.components) {
                        answered = answered || c.type->find_op(op, true) != nullptr;
                    }
                    if (!answered) {
                        errors.push_back({scene.file, scene.path_of(static_cast<int>(oi)),
                                          where(f.name),
                                          "no component on '" + scene.path_of(index->index) +
                                              "' has the operation '" + op + "' it calls"});
                    }
                }
            }
            for (const SceneCheck& check : type.scene_checks) {
                for (SceneProblem& p : check(scene, static_cast<int>(oi), component)) {
                    errors.push_back({scene.file, scene.path_of(static_cast<int>(oi)),
                                      where(p.field), std::move(p.message)});
                }
            }
        }
    }
}

} // namespace gloop
