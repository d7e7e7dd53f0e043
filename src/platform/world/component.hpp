// The base of every component: one role attached to one scene object.
//
// Lifecycle, driven by the engine:
//   awake       once, when the component's object is first active (with its scene, before any
//               start; or at once when added at run time to an active object)
//   on_enable   each time it becomes enabled on an active object (right after awake the first time)
//   start       once, before its first frame update: at the start of the first frame after the
//               scene started or the component was added, and only while enabled
//   update      every frame while enabled on an active object
//   on_disable  when it is disabled, its object deactivated, or it is destroyed while enabled
//   on_destroy  once, when it or its object is destroyed (only if it had woken)
#pragma once

#include "platform/core/arena.hpp"
#include "platform/core/handle.hpp"
#include "platform/world/reflect.hpp"
#include "platform/world/routine.hpp"

#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace gloop {

class Engine;
class GameObject;
class BoxCollider;

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    Engine& engine() const { return *engine_; }
    GameObject& object() const { return *object_; }
    const TypeInfo& type() const { return *type_; }
    ComponentId id() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and not destroyed.
    bool is_active_and_enabled() const;
    bool is_destroyed() const { return destroyed_; }

    // Runs this component's operation `Op` (a member: `invoke<&scene6::LidShow>(0.4)`) once,
    // `seconds` of game time from now. It runs by its declared name, as a timed call the trace
    // shows; a member the type does not declare with op() fails the scene's load check.
    template <auto Op> void invoke(double seconds);
    // The scene object of that name, or null (the miss is logged with the name).
    GameObject* find(std::string_view name) const;
    // The object named base + number ("Bottle", 3: "Bottle3"), for names declared with
    // TypeBuilder::numbered; null and logged when missing.
    GameObject* find(std::string_view base, int number) const;
    // The object behind a reference field, or null (a reference whose object is gone is logged).
    GameObject* get(ObjectRef ref) const;
    // Starts a routine that belongs to this component (see Engine::start_routine).
    RoutineId start_routine(Routine routine);
    void log(std::string_view text) const;

    template <class C> C* get() const;

    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}

    // The pointer went down on this object's collider (the one nearest the camera).
    virtual void on_pointer_down() {}
    // Every frame while the pointer that went down here stays down, moved or not.
    virtual void on_pointer_drag() {}
    // That pointer was released, wherever it is.
    virtual void on_pointer_up() {}
    // A collider entered this object's trigger volume.
    virtual void on_trigger_enter(BoxCollider& /*other*/) {}

private:
    friend class Engine;
    friend class GameObject;

    void invoke_named(std::string_view op, double seconds);

    Engine* engine_ = nullptr;
    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    std::uint64_t serial_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enable_notified_ = false; // on_enable ran and on_disable has not yet
    bool destroyed_ = false;
    bool in_update_list_ = false;
    std::size_t update_index_ = 0; // place in the engine's update list while in_update_list_
};

// How an object holds its components: those of a loaded scene live in the scene's arena, those
// added later on the heap (the deleter knows which).
using ComponentPtr = std::unique_ptr<Component, ArenaDelete<Component>>;
// An object's components, in its scene's arena when a load made it.
using ComponentList = std::vector<ComponentPtr, ArenaAllocator<ComponentPtr>>;

namespace detail {
// Instantiated with every op_name<Op> the program holds, so its notes are in before main and
// --check-assets sees them even for operations no frame has reached yet.
template <auto Op> struct CodeOpNote {
    static inline const bool noted = TypeRegistry::global().note_code_op(
        member_class<decltype(Op)>::type::kTypeName, member_name<Op>());
};
} // namespace detail

// The name of operation `Op`, a member of a component type, for code that runs it later by name
// (a timed call, a keyed tween's completion). Noted for the load check: a scene holding the type
// fails to load if the type does not declare the operation, so the name cannot drift from it.
template <auto Op> std::string_view op_name() {
    (void)detail::CodeOpNote<Op>::noted;
    return detail::member_name<Op>();
}

template <auto Op> void Component::invoke(double seconds) {
    invoke_named(op_name<Op>(), seconds);
}

template <class T> bool TypeRegistry::add() {
    static_assert(std::is_base_of_v<Component, T>);
    auto info = std::make_unique<TypeInfo>();
    info->name = std::string(T::kTypeName);
    info->create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
    info->create_at = [](void* memory) -> Component* { return new (memory) T(); };
    info->size = sizeof(T);
    info->align = alignof(T);
    info->has_update = !std::is_same_v<decltype(&T::update), void (Component::*)()>;
    if constexpr (requires { typename T::Family; }) {
        static_assert(std::is_base_of_v<typename T::Family, T>);
        info->family = family_tag<typename T::Family>();
    }
    TypeBuilder<T> builder(*info);
    T::describe(builder);
    insert(std::move(info));
    return true;
}

// The table entry of a registered type. Valid for the whole run.
template <class T> const TypeInfo& type_of() {
    static const TypeInfo* info = TypeRegistry::global().find(T::kTypeName);
    return *info;
}

} // namespace gloop

#define GLOOP_REGISTER_COMPONENT(Type)                                                             \
    [[maybe_unused]] static const bool gloop_registered_##Type =                                   \
        ::gloop::TypeRegistry::global().add<Type>();
