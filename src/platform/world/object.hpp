// A scene object: a name, a tag, an active flag, a place in the hierarchy, a transform and the
// components attached to it. Objects live in the engine's pool and are reached across frames by
// ObjectId; a GameObject& or * is valid until the end of the frame in which it is destroyed.
// Those a scene's load makes live in the scene's arena (platform/core/arena.hpp) with their
// components and component lists; those made later live on the heap.
#pragma once

#include "platform/core/handle.hpp"
#include "platform/core/math.hpp"
#include "platform/world/component.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gloop {

class Engine;

class GameObject {
public:
    // `arena` holds its component list (the scene's for an object a load makes; null: the heap).
    GameObject(Engine& engine, ObjectId id, std::string name, Arena* arena = nullptr);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    Engine& engine() const { return *engine_; }
    ObjectId id() const { return id_; }
    ObjectRef ref() const { return {id_}; }

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const;
    // Deactivating disables every component below (on_disable) and stops the object's routines.
    void set_active(bool active);
    // Marked for destruction at the end of this frame; no callbacks reach it from now on.
    bool is_destroyed() const { return destroyed_; }

    GameObject* parent() const { return parent_; }
    std::size_t child_count() const { return children_.size(); }
    // The child at `index` (0-based), or null when there is none.
    GameObject* child(std::size_t index) const;
    const std::vector<GameObject*>& children() const { return children_; }
    // Re-parents (null = the scene root). With keep_world the world position, rotation and
    // scale stay as they are; otherwise the local values are kept.
    void set_parent(GameObject* parent, bool keep_world = true);

    // Transform. Local values are relative to the parent; world values derived from the parents.
    Vec3 local_position() const { return local_position_; }
    void set_local_position(Vec3 p) { local_position_ = p; }
    Quat local_rotation() const { return local_rotation_; }
    void set_local_rotation(Quat q) { local_rotation_ = q; }
    // Euler degrees, each in [0, 360).
    Vec3 local_euler() const { return local_rotation_.to_euler(); }
    void set_local_euler(Vec3 deg) { local_rotation_ = Quat::euler(deg); }
    Vec3 local_scale() const { return local_scale_; }
    void set_local_scale(Vec3 s) { local_scale_ = s; }

    Vec3 position() const;
    void set_position(Vec3 world);
    Quat rotation() const;
    void set_rotation(Quat world);
    Vec3 euler() const { return rotation().to_euler(); }
    void set_euler(Vec3 world_deg) { set_rotation(Quat::euler(world_deg)); }
    // The world scale, ignoring any skew that rotated parents may add.
    Vec3 lossy_scale() const;
    Affine local_matrix() const {
        return Affine::trs(local_position_, local_rotation_, local_scale_);
    }
    Affine world_matrix() const;
    // The object's own x axis in world space.
    Vec3 right() const { return rotation().rotate({1, 0, 0}); }

    // Components, in the order they were attached.
    const ComponentList& components() const { return components_; }
    template <class C> C* get() const;
    Component* get(const TypeInfo& type) const;
    template <class C> C* add();
    Component& add(const TypeInfo& type);
    // Destroys the component at the end of the frame; it gets no callbacks from now on.
    void remove(Component& component);
    template <class C> void remove() {
        if (C* c = get<C>()) {
            remove(*c);
        }
    }

private:
    friend class Engine;

    Engine* engine_;
    ObjectId id_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_self_ = true;
    bool destroyed_ = false;
    bool keep_across_loads_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    Vec3 local_position_{};
    Quat local_rotation_{};
    Vec3 local_scale_{1, 1, 1};
    ComponentList components_;
};

template <class C> C* GameObject::get() const {
    const TypeInfo& t = type_of<C>();
    for (const auto& c : components_) {
        if (&c->type() == &t && !c->is_destroyed()) {
            return static_cast<C*>(c.get());
        }
    }
    return nullptr;
}

template <class C> C* GameObject::add() {
    return static_cast<C*>(&add(type_of<C>()));
}

template <class C> C* Component::get() const {
    return object_->get<C>();
}

} // namespace gloop
