// The reflection table of component types: the type name scene files use, the fields they may
// set, and the operations that messages, timed calls and tween completions call by name.
//
// A component declares its table once, next to the class:
//
//     class scene1 : public Component {
//     public:
//         static constexpr std::string_view kTypeName = "scene1";
//         static void describe(TypeBuilder<scene1>& t) {
//             t.field("PopUp", &scene1::PopUp);
//             t.op<&scene1::OKButton>("OKButton");
//         }
//         ...
//     };
//     GLOOP_REGISTER_COMPONENT(scene1)   // in scene1.cpp
#pragma once

#include "platform/core/handle.hpp"
#include "platform/core/math.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace gloop {

class Component;
class Signal;
struct AssetCatalog;

// A sound clip named in a scene file ("click" is assets/sounds/click.wav). Empty = none.
struct SoundRef {
    std::string name;
    bool is_null() const { return name.empty(); }
    friend bool operator==(const SoundRef&, const SoundRef&) = default;
};

// A picture named in a scene file ("scene1/belt_1" is assets/art/scene1/belt_1.svg). Empty = none.
struct PictureRef {
    std::string name;
    bool is_null() const { return name.empty(); }
    friend bool operator==(const PictureRef&, const PictureRef&) = default;
};

enum class FieldKind {
    Int,
    Float,
    Bool,
    Text,
    Vec2,
    Vec3,
    Color,
    Rect,
    Enum,
    Object,
    ObjectArray,
    Sound,
    Picture,
    PictureArray,
    FloatArrays, // rows of numbers, e.g. keyframes [[t, x, y], ...]
    Json,        // a structured value the component reads itself (checked by its FieldCheck)
};

std::string_view field_kind_name(FieldKind kind);

// A structured field value, as written in the scene file. Shared so that a scene cached once can
// be instantiated many times without copying it.
struct JsonValue {
    std::shared_ptr<const nlohmann::json> json;
};

// A field value after validation. Object references are still scene-local here: the index of the
// referenced object in the scene being built; the loader turns them into handles.
struct SceneObjectIndex {
    int index = -1;
};
using FieldValue =
    std::variant<int, float, bool, std::string, Vec2, Vec3, Color, Rect, SceneObjectIndex,
                 std::vector<SceneObjectIndex>, SoundRef, PictureRef, std::vector<PictureRef>,
                 std::vector<std::vector<float>>, JsonValue>;

// What a setter receives: the value, with object references already turned into handles.
struct ResolvedValue {
    const FieldValue& value;
    ObjectRef object;                      // for FieldKind::Object
    const std::vector<ObjectRef>* objects; // for FieldKind::ObjectArray
};

// A problem a field's own check found in a value of the right kind but the wrong shape. `at` is
// appended to the field in the error: "[2]" for a row, "[0] \"Run\", key 'fps'" for a part of a
// structure.
struct FieldProblem {
    std::string at;
    std::string message;
    // A picture or sound the build does not have: an error when the assets are checked, but a
    // game that is running loads the scene without it (see MissingFiles).
    bool missing_file = false;
};
// Runs when a scene file is read, after the value parsed as its kind; no problems = accepted.
using FieldCheck = std::function<std::vector<FieldProblem>(const FieldValue&, const AssetCatalog&)>;

// The values an int or float field accepts, both ends included.
struct NumberRange {
    double min;
    double max;
};

// Sorting orders a scene file may give (the renderer sorts by them as ints).
inline constexpr NumberRange kSortingOrderRange{-32768, 32767};

struct FieldInfo {
    std::string name;
    FieldKind kind;
    std::vector<std::pair<std::string, int>> enum_values; // FieldKind::Enum only
    std::function<void(Component&, const ResolvedValue&)> set;
    FieldCheck check;                 // optional
    std::optional<NumberRange> range; // optional; int and float fields only
    // FieldKind::Object declared with TypeBuilder::ref: the object it binds to by name when the
    // scene file does not set it. Either way the scene must have it.
    std::string binds_to;
    // FieldKind::Object: operations the code sends by name to the object it refers to (a zone to
    // its controller); the scene must have a component there answering each (TypeBuilder::calls).
    std::vector<std::string> calls;
};

struct SceneDesc;
struct ComponentDesc;
// A problem a type's scene check found; `field` is the field it concerns ("" = the component).
struct SceneProblem {
    std::string field;
    std::string message;
};
// Runs once a whole scene has been read, for every component of the type in it, with the index
// of the component's object in `scene.objects`: checks what needs the rest of the scene.
using SceneCheck = std::function<std::vector<SceneProblem>(const SceneDesc& scene, int object,
                                                           const ComponentDesc&)>;

// Objects a component looks up at run time by a computed name, base + number, first..last.
struct NumberedNames {
    std::string base;
    int first = 1;
    int last = 0;
};

// An operation callable by name. It takes nothing or one int.
struct OpInfo {
    std::string name;
    bool takes_int = false;
    void (*call)(Component&, int) = nullptr;
    // Declared on a Signal member (an entry point with no body of its own): calling the operation
    // fires that signal. Null for operations that are methods.
    Signal& (*signal)(Component&) = nullptr;
};

// The tag of a family of component types that code looks up as one, without a cast: a base
// declares `using Family = Base;`, and every registered type derived from it carries the tag.
template <class Base> struct FamilyTag { static constexpr char tag = 0; };
template <class Base> constexpr const void* family_tag() {
    return &FamilyTag<Base>::tag;
}

struct TypeInfo {
    std::string name;
    const void* family = nullptr; // family_tag of the type's family, null when it has none
    std::unique_ptr<Component> (*create)() = nullptr;
    // Makes the component in `size` bytes at `memory` (aligned to `align`): a scene's load makes
    // its components in the scene's arena.
    Component* (*create_at)(void* memory) = nullptr;
    std::size_t size = 0;
    std::size_t align = 0;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::vector<NumberedNames> numbered; // must all exist in a scene that has the component
    std::vector<SceneCheck> scene_checks;
    // True when the type overrides the frame update; only those are visited each frame.
    bool has_update = false;

    const FieldInfo* find_field(std::string_view field) const;
    // The operation a message reaches: with an argument, one taking an int or nothing; without
    // one, only an operation taking nothing.
    const OpInfo* find_op(std::string_view op, bool with_arg) const;
};

namespace detail {
template <class M> constexpr FieldKind kind_of() {
    if constexpr (std::is_same_v<M, int>) {
        return FieldKind::Int;
    } else if constexpr (std::is_same_v<M, float>) {
        return FieldKind::Float;
    } else if constexpr (std::is_same_v<M, bool>) {
        return FieldKind::Bool;
    } else if constexpr (std::is_same_v<M, std::string>) {
        return FieldKind::Text;
    } else if constexpr (std::is_same_v<M, Vec2>) {
        return FieldKind::Vec2;
    } else if constexpr (std::is_same_v<M, Vec3>) {
        return FieldKind::Vec3;
    } else if constexpr (std::is_same_v<M, Color>) {
        return FieldKind::Color;
    } else if constexpr (std::is_same_v<M, Rect>) {
        return FieldKind::Rect;
    } else if constexpr (std::is_same_v<M, ObjectRef>) {
        return FieldKind::Object;
    } else if constexpr (std::is_same_v<M, std::vector<ObjectRef>>) {
        return FieldKind::ObjectArray;
    } else if constexpr (std::is_same_v<M, SoundRef>) {
        return FieldKind::Sound;
    } else if constexpr (std::is_same_v<M, PictureRef>) {
        return FieldKind::Picture;
    } else if constexpr (std::is_same_v<M, std::vector<PictureRef>>) {
        return FieldKind::PictureArray;
    } else if constexpr (std::is_same_v<M, std::vector<std::vector<float>>>) {
        return FieldKind::FloatArrays;
    } else if constexpr (std::is_same_v<M, JsonValue>) {
        return FieldKind::Json;
    } else {
        static_assert(sizeof(M) == 0, "no scene-file field kind for this member type");
    }
}

template <class M> void assign(M& member, const ResolvedValue& v) {
    if constexpr (std::is_same_v<M, ObjectRef>) {
        member = v.object;
    } else if constexpr (std::is_same_v<M, std::vector<ObjectRef>>) {
        member = *v.objects;
    } else {
        member = std::get<M>(v.value);
    }
}

template <class T> struct method_traits;
template <class C> struct method_traits<void (C::*)()> {
    using cls = C;
    static constexpr bool takes_int = false;
};
template <class C> struct method_traits<void (C::*)(int)> {
    using cls = C;
    static constexpr bool takes_int = true;
};

// The class a member pointer belongs to.
template <class T> struct member_class;
template <class M, class C> struct member_class<M C::*> { using type = C; };

// The bare name of a member given as a template argument: "LidShow" for &gloop::scene6::LidShow.
// Read from the compiler's own spelling of this function's signature, so it cannot drift from
// the member (GCC: "[with auto M = &gloop::scene6::LidShow; ...]", Clang: "[M = &...]").
template <auto M> constexpr std::string_view member_name() {
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::size_t from = signature.find("M = &") + 5;
    constexpr std::string_view qualified =
        signature.substr(from, signature.find_first_of(";]", from) - from);
    constexpr std::string_view name = qualified.substr(qualified.rfind("::") + 2);
    static_assert(!name.empty(), "could not read the member's name");
    return name;
}
} // namespace detail

template <class T> class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class M> TypeBuilder& field(std::string name, M T::*member) {
        info_.fields.push_back({std::move(name),
                                detail::kind_of<M>(),
                                {},
                                [member](Component& c, const ResolvedValue& v) {
                                    detail::assign(static_cast<T&>(c).*member, v);
                                },
                                {}});
        return *this;
    }

    // A field whose values the scene file must also pass `check` for.
    template <class M> TypeBuilder& field(std::string name, M T::*member, FieldCheck check) {
        field(std::move(name), member);
        info_.fields.back().check = std::move(check);
        return *this;
    }

    // A number field that the scene file must keep within `range` (counts, rates, durations:
    // anything the engine allocates or loops by).
    template <class M>
    requires(std::is_same_v<M, int> ||
             std::is_same_v<M, float>) TypeBuilder& field(std::string name, M T::*member,
                                                          NumberRange range) {
        field(std::move(name), member);
        info_.fields.back().range = range;
        return *this;
    }

    // An enum field, written in scene files by name.
    template <class E>
    requires std::is_enum_v<E> TypeBuilder& field(std::string name, E T::*member,
                                                  std::vector<std::pair<std::string, E>> values) {
        FieldInfo f{std::move(name), FieldKind::Enum, {}, {}, {}};
        for (auto& [n, e] : values) {
            f.enum_values.emplace_back(n, static_cast<int>(e));
        }
        f.set = [member](Component& c, const ResolvedValue& v) {
            static_cast<T&>(c).*member = static_cast<E>(std::get<int>(v.value));
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A field with a custom setter (for members that need work when set).
    TypeBuilder& field(std::string name, FieldKind kind,
                       std::function<void(T&, const ResolvedValue&)> set, FieldCheck check = {}) {
        info_.fields.push_back({std::move(name),
                                kind,
                                {},
                                [set = std::move(set)](Component& c, const ResolvedValue& v) {
                                    set(static_cast<T&>(c), v);
                                },
                                std::move(check)});
        return *this;
    }

    // A reference to a scene object the component uses, checked when the scene loads. Unless the
    // scene file sets it, it binds to the one object named `object_name` (the field's own name
    // when empty), so a script names its objects once and a renamed object is a load error.
    TypeBuilder& ref(std::string name, ObjectRef T::*member, std::string object_name = {}) {
        field(name, member);
        info_.fields.back().binds_to =
            object_name.empty() ? std::move(name) : std::move(object_name);
        return *this;
    }

    // Names looked up at run time as base + number ("Bottle" and 3: "Bottle3"); a scene holding
    // this component must have every one from `first` to `last`.
    TypeBuilder& numbered(std::string base, int first, int last) {
        info_.numbered.push_back({std::move(base), first, last});
        return *this;
    }

    TypeBuilder& scene_check(SceneCheck check) {
        info_.scene_checks.push_back(std::move(check));
        return *this;
    }

    // An operation reached by name (messages, timed calls, completions). `Method` is a method
    // taking nothing or an int, or a Signal member: then the operation is a thin entry point whose
    // call fires that signal, letting the routine that awaits it go on.
    template <auto Method> TypeBuilder& op(std::string name) {
        if constexpr (std::is_same_v<decltype(Method), Signal T::*>) {
            info_.ops.push_back(
                {std::move(name), false,
                 [](Component& c, int) { (static_cast<T&>(c).*Method).fire(); },
                 [](Component& c) -> Signal& { return static_cast<T&>(c).*Method; }});
            return *this;
        } else {
            return method_op<Method>(std::move(name));
        }
    }

    // The code sends these operations by name to the object of reference field `field` (declared
    // before); a scene holding this component must have a component there answering each.
    TypeBuilder& calls(std::string_view field, std::vector<std::string> operations) {
        for (FieldInfo& f : info_.fields) {
            if (f.name == field) {
                f.calls = std::move(operations);
                return *this;
            }
        }
        std::fprintf(stderr, "%s: calls() names no field '%.*s'\n", info_.name.c_str(),
                     static_cast<int>(field.size()), field.data());
        std::abort();
    }

    // The table being filled, for helpers that declare a family of fields at once.
    TypeInfo& info() { return info_; }

private:
    template <auto Method> TypeBuilder& method_op(std::string name) {
        using traits = detail::method_traits<decltype(Method)>;
        if constexpr (traits::takes_int) {
            info_.ops.push_back({std::move(name), true,
                                 [](Component& c, int arg) { (static_cast<T&>(c).*Method)(arg); }});
        } else {
            info_.ops.push_back({std::move(name), false,
                                 [](Component& c, int) { (static_cast<T&>(c).*Method)(); }});
        }
        return *this;
    }

    TypeInfo& info_;
};

// Every component type of the program, by name. Filled once, before main, by the
// GLOOP_REGISTER_COMPONENT lines; read-only afterwards.
class TypeRegistry {
public:
    static TypeRegistry& global();

    template <class T> bool add();

    const TypeInfo* find(std::string_view name) const;
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

    // Code names an operation of `type` by member (op_name), to be run later by name: noted before
    // main, checked when a scene holding that type loads (the type must declare it with op()).
    bool note_code_op(std::string_view type, std::string_view op);
    // The operations code names by member for that type, each once.
    const std::vector<std::string_view>& code_ops(std::string_view type) const;

private:
    void insert(std::unique_ptr<TypeInfo> info);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::vector<std::pair<std::string_view, std::vector<std::string_view>>> code_ops_;
};

} // namespace gloop
