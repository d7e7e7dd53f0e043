/*
 * Keeps the transform relative to the parent and derives world values by walking the parent_ chain
 * on each call, with nothing cached, so a moved parent shows in its descendants at once. parent_
 * and the children_ lists (the engine's roots_ at the top) record one tree, so set_parent changes
 * both. Components are matched by TypeInfo address, and the engine is told when one is added.
 */
#include "platform/world/object.hpp"

#include "platform/world/engine.hpp"

#include <algorithm>
#include <cmath>

namespace gloop {

GameObject::GameObject(Engine& engine, ObjectId id, std::string name, Arena* arena)
    : engine_(&engine), id_(id), name_(std::move(name)),
      components_(ArenaAllocator<ComponentPtr>(arena)) {}

GameObject::~GameObject() = default;

bool GameObject::active_in_hierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (!o->active_self_) {
            return false;
        }
    }
    return true;
}

void GameObject::set_active(bool active) {
    if (active == active_self_ || destroyed_) {
        return;
    }
    const bool before = active_in_hierarchy();
    active_self_ = active;
    // Under an inactive parent the flag changes but the effective state stays false, so the engine
    // is not called.
    if (before != active_in_hierarchy()) {
        engine_->on_active_changed(*this);
    }
}

GameObject* GameObject::child(std::size_t index) const {
    return index < children_.size() ? children_[index] : nullptr;
}

void GameObject::set_parent(GameObject* parent, bool keep_world) {
    if (parent == parent_ || parent == this) {
        return;
    }
    for (const GameObject* p = parent; p; p = p->parent_) {
        if (p == this) {
            return; // would make a cycle
        }
    }
    // Taken before relinking, since these walk parent_ and would otherwise give values under the
    // new parent.
    const Affine world = world_matrix();
    const Quat world_rot = rotation();
    const Vec3 world_scale = lossy_scale();
    auto& old_list = parent_ ? parent_->children_ : engine_->roots_;
    std::erase(old_list, this);
    parent_ = parent;
    (parent_ ? parent_->children_ : engine_->roots_).push_back(this);
    if (keep_world) {
        // The world setters read parent_, so they must run after it points to the new parent.
        set_position(world.t);
        set_rotation(world_rot);
        const Vec3 ps = parent_ ? parent_->lossy_scale() : Vec3{1, 1, 1};
        // A parent axis scaled to zero gives local scale 0 instead of a division by zero;
        // otherwise world 6 under parent 2 gives 3.
        auto safe_div = [](float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; };
        local_scale_ = {safe_div(world_scale.x, ps.x), safe_div(world_scale.y, ps.y),
                        safe_div(world_scale.z, ps.z)};
    }
}

Affine GameObject::world_matrix() const {
    Affine m = local_matrix();
    for (const GameObject* p = parent_; p; p = p->parent_) {
        // Each ancestor multiplies on the left, so the object's own transform applies to a point
        // first and the root's last.
        m = p->local_matrix() * m;
    }
    return m;
}

Vec3 GameObject::position() const {
    return parent_ ? parent_->world_matrix().apply(local_position_) : local_position_;
}

void GameObject::set_position(Vec3 world) {
    local_position_ = parent_ ? parent_->world_matrix().inverse().apply(world) : world;
}

Quat GameObject::rotation() const {
    Quat q = local_rotation_;
    for (const GameObject* p = parent_; p; p = p->parent_) {
        q = p->local_rotation_ * q;
    }
    return q;
}

void GameObject::set_rotation(Quat world) {
    // The conjugate undoes the parent's rotation only for unit quaternions: parent 90 and world
    // 120 degrees about one axis give local 30.
    local_rotation_ = parent_ ? parent_->rotation().conjugate() * world : world;
}

Vec3 GameObject::lossy_scale() const {
    Vec3 s = local_scale_;
    for (const GameObject* p = parent_; p; p = p->parent_) {
        s = s.scaled(p->local_scale_);
    }
    return s;
}

Component* GameObject::get(const TypeInfo& type) const {
    for (const auto& c : components_) {
        if (&c->type() == &type && !c->is_destroyed()) {
            return c.get();
        }
    }
    return nullptr;
}

Component& GameObject::add(const TypeInfo& type) {
    components_.push_back(ComponentPtr(type.create().release()));
    Component& c = *components_.back();
    c.engine_ = engine_;
    c.object_ = this;
    c.type_ = &type;
    // The engine, object and type links are set first, so the component is wired up when the
    // engine receives it.
    engine_->on_component_added(c);
    return c;
}

void GameObject::remove(Component& component) {
    engine_->remove_component(component);
}

} // namespace gloop
