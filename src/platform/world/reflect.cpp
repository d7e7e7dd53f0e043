/*
 * Holds the lookups by name behind scene loading and messages: fields and operations within a
 * type, and types within the one global registry. All are linear scans that return the first
 * match, with null or an empty list when nothing fits. The registry also gathers the operation
 * names that code refers to, kept per type.
 */
#include "platform/world/reflect.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace gloop {

std::string_view field_kind_name(FieldKind kind) {
    switch (kind) {
    case FieldKind::Int:
        return "int";
    case FieldKind::Float:
        return "float";
    case FieldKind::Bool:
        return "bool";
    case FieldKind::Text:
        return "text";
    case FieldKind::Vec2:
        return "vector2";
    case FieldKind::Vec3:
        return "vector3";
    case FieldKind::Color:
        return "colour";
    case FieldKind::Rect:
        return "rectangle";
    case FieldKind::Enum:
        return "enum";
    case FieldKind::Object:
        return "object reference";
    case FieldKind::ObjectArray:
        return "array of object references";
    case FieldKind::Sound:
        return "sound";
    case FieldKind::Picture:
        return "picture";
    case FieldKind::PictureArray:
        return "array of pictures";
    case FieldKind::FloatArrays:
        return "array of number arrays";
    case FieldKind::Json:
        return "structured value";
    }
    // Reached only by a value outside the enumerators, as the switch has no default.
    return "?";
}

const FieldInfo* TypeInfo::find_field(std::string_view field) const {
    for (const auto& f : fields) {
        if (f.name == field) {
            return &f;
        }
    }
    return nullptr;
}

const OpInfo* TypeInfo::find_op(std::string_view op, bool with_arg) const {
    for (const auto& o : ops) {
        // Without an argument, an operation taking an int is passed over and the search goes on,
        // so a later one of the same name taking nothing can still match.
        if (o.name == op && (with_arg || !o.takes_int)) {
            return &o;
        }
    }
    return nullptr;
}

TypeRegistry& TypeRegistry::global() {
    // Built on the first call, so static initialisers in different source files can register in
    // whatever order they run.
    static TypeRegistry registry;
    return registry;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    for (const auto& t : types_) {
        if (t->name == name) {
            return t.get();
        }
    }
    return nullptr;
}

// Keeps views, not copies, so the text behind both names must outlive the registry. The result is
// true whether or not the name was new.
bool TypeRegistry::note_code_op(std::string_view type, std::string_view op) {
    for (auto& [name, ops] : code_ops_) {
        if (name == type) {
            if (std::find(ops.begin(), ops.end(), op) == ops.end()) {
                ops.push_back(op);
            }
            return true;
        }
    }
    code_ops_.push_back({type, {op}});
    return true;
}

const std::vector<std::string_view>& TypeRegistry::code_ops(std::string_view type) const {
    // Static, so the reference returned for a type with no noted operations stays valid.
    static const std::vector<std::string_view> none;
    for (const auto& [name, ops] : code_ops_) {
        if (name == type) {
            return ops;
        }
    }
    return none;
}

void TypeRegistry::insert(std::unique_ptr<TypeInfo> info) {
    if (find(info->name)) {
        // Two classes claiming one scene-file name is a build mistake; stop before main.
        std::fprintf(stderr, "component type '%s' is registered twice\n", info->name.c_str());
        std::abort();
    }
    // The vector may grow, but each TypeInfo stays at its heap address, so pointers to it hold.
    types_.push_back(std::move(info));
}

} // namespace gloop
