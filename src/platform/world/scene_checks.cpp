// The checks of a scene that need all of it at once: names a component binds to or computes at
// run time, and each type's own scene checks (a button's message against its receiver).
#include "platform/world/scene_checks.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <utility>

namespace gloop {

// A power of two is needed because probing wraps with a mask of size minus one. For 6 names the
// sum is 6 + 2 + 1 = 9, which rounds up to 16 slots; 5 names give 7 and take the minimum of 8. A
// smaller request than the present size does nothing, so the table never shrinks.
void ObjectNames::reserve(std::size_t names) {
    // At most three quarters full, so that a probe ends soon.
    const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(8, names + names / 3 + 1));
    if (wanted > slots_.size()) {
        rehash(wanted);
    }
}

// Needs a power of two larger than the number of used slots, or the probe for a free one would not
// end. The old slots hold distinct names, so each is placed in the first free slot without
// comparing names, keeping its count and tag. The hash is computed again because the tag need not
// contain the bits that pick the slot.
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

// A repeated name only raises the count: `first` stays the index given when the name was first
// added. Growth is checked before the name is looked up, so at least one slot is free and the loop
// ends. With 16 slots, 12 used pass the limit (13 * 4 > 16 * 3), and reserve(24) makes 64.
void ObjectNames::add(std::string_view name, int index) {
    if ((used_ + 1) * 4 > slots_.size() * 3) {
        reserve(std::max<std::size_t>(8, used_ * 2));
    }
    const std::size_t hash = std::hash<std::string_view>{}(name);
    const std::uint32_t tag = hash_tag(hash);
    // Taken after the possible growth above, since that changes the number of slots.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& s = slots_[at];
        if (s.entry.count == 0) {
            s = {name, {index, 1}, tag};
            ++used_;
            return;
        }
        // The tag is compared first, so that most slots of other names are passed over without
        // reading their characters.
        if (s.tag == tag && s.name == name) {
            ++s.entry.count;
            return;
        }
    }
}

// A name that was not added gives the default entry, first -1 and count 0. Callers test the count,
// which also tells a unique name from a shared one.
ObjectNames::Entry ObjectNames::find(std::string_view name) const {
    // Without slots the mask would wrap round to the largest value and the first probe would read
    // outside the table.
    if (slots_.empty()) {
        return {};
    }
    const std::size_t hash = std::hash<std::string_view>{}(name);
    const std::uint32_t tag = hash_tag(hash);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& s = slots_[at];
        // A free slot proves the name absent: add would have used it, and no slot is ever freed
        // again.
        if (s.entry.count == 0) {
            return {};
        }
        if (s.tag == tag && s.name == name) {
            return s.entry;
        }
    }
}

// Null means that the component holds no value for the field, and the caller then applies a
// default or binds it. The pointer leads into the component's own list, so don't keep it while
// fields are being added.
const FieldValue* field_value(const ComponentDesc& component, std::string_view field) {
    for (const auto& [info, value] : component.fields) {
        if (info->name == field) {
            return &value;
        }
    }
    return nullptr;
}

// Gives the first component whose type has exactly this name, or null; further ones of the same
// type are not seen.
const ComponentDesc* component_of(const ObjectDesc& object, std::string_view type) {
    for (const ComponentDesc& c : object.components) {
        if (c.type->name == type) {
            return &c;
        }
    }
    return nullptr;
}

// Problems are collected rather than ending the pass, so one load can report them all. For each
// component binding comes first, because the operation and scene checks after it read the fields
// just bound. The name table views the objects' names, so nothing in here may rename, add or
// remove objects.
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
                // Any value already present wins over the name, so binding fills only fields that
                // have none.
                if (f.binds_to.empty() || field_value(component, f.name)) {
                    continue;
                }
                const ObjectNames::Entry named = names.find(f.binds_to);
                const int n = named.count;
                if (n == 1) {
                    // Only a unique name binds; none or several is an error, never a silent choice
                    // of the first. The new entry points at the type's own field description,
                    // which must therefore outlive the scene's use of it.
                    component.fields.emplace_back(&f, SceneObjectIndex{named.first});
                } else {
                    errors.push_back({scene.file, object.path, where(f.name),
                                      n == 0 ? "no object named '" + f.binds_to +
                                                   "' in the scene (the field binds to it by name)"
                                             : "the scene has " + std::to_string(n) +
                                                   " objects named '" + f.binds_to +
                                                   "': set the field to one of their paths"});
                }
            }
            for (const NumberedNames& numbered : type.numbered) {
                // Both ends are included: base "Btn" with 1 to 3 looks up Btn1, Btn2 and Btn3.
                // Several objects of one such name are accepted, since only a count of zero is
                // reported.
                for (int k = numbered.first; k <= numbered.last; ++k) {
                    const std::string name = numbered.base + std::to_string(k);
                    if (names.find(name).count == 0) {
                        errors.push_back({scene.file, object.path, where(""),
                                          "no object named '" + name + "' in the scene (it uses '" +
                                              numbered.base + "' " +
                                              std::to_string(numbered.first) + " to " +
                                              std::to_string(numbered.last) + ")"});
                    }
                }
            }
            // Operations the type's code runs later by name must be declared by the type...
            for (std::string_view op : TypeRegistry::global().code_ops(type.name)) {
                if (!type.find_op(op, false)) {
                    errors.push_back({scene.file, object.path, where(""),
                                      "its code calls operation '" + std::string(op) +
                                          "', which the type does not declare"});
                }
            }
            // ...and those it sends to a referenced object must be answered there.
            for (const FieldInfo& f : type.fields) {
                const FieldValue* v = f.calls.empty() ? nullptr : field_value(component, f.name);
                const auto* index = v ? std::get_if<SceneObjectIndex>(v) : nullptr;
                // An unset or null reference has no receiver to check. A field whose binding
                // failed above also ends up here, so it is not reported twice.
                if (!index || index->index < 0) {
                    continue;
                }
                const ObjectDesc& receiver = scene.objects[static_cast<std::size_t>(index->index)];
                for (const std::string& op : f.calls) {
                    bool answered = false;
                    for (const ComponentDesc& c : receiver.components) {
                        // One answering component is enough; the others on the receiver need not
                        // know the operation.
                        answered = answered || c.type->find_op(op, true) != nullptr;
                    }
                    if (!answered) {
                        errors.push_back({scene.file, object.path, where(f.name),
                                          "no component on '" + receiver.path +
                                              "' has the operation '" + op + "' it calls"});
                    }
                }
            }
            // These run after this component's own fields are bound, while components later in the
            // scene have not been bound yet.
            for (const SceneCheck& check : type.scene_checks) {
                for (SceneProblem& p : check(scene, static_cast<int>(oi), component)) {
                    errors.push_back(
                        {scene.file, object.path, where(p.field), std::move(p.message)});
                }
            }
        }
    }
}

namespace {
// A point of the object's own space carried out to the world through the object and its parents,
// as the scene file places them (z rotation only: the scenes are flat).
Vec2 to_world(const SceneDesc& scene, int object, Vec2 p) {
    // Each step scales, then rotates, then moves, and the result is a point in the parent's space;
    // a negative parent ends the walk. For example (1, 0) with scale 2, a turn of 90 degrees and
    // position (3, 0) becomes (2, 0), then (0, 2), then (3, 2). The parent links must not form a
    // loop.
    for (int at = object; at >= 0; at = scene.objects[static_cast<std::size_t>(at)].parent) {
        const ObjectDesc& o = scene.objects[static_cast<std::size_t>(at)];
        const float a = o.euler.z * kDegToRad;
        const float x = p.x * o.scale.x, y = p.y * o.scale.y;
        p = {std::cos(a) * x - std::sin(a) * y + o.position.x,
             std::sin(a) * x + std::cos(a) * y + o.position.y};
    }
    return p;
}

// The fallback also applies when the field holds a value of another type.
Vec3 vec3_field(const ComponentDesc& c, std::string_view field, Vec3 otherwise) {
    const FieldValue* v = field_value(c, field);
    const Vec3* vec = v ? std::get_if<Vec3>(v) : nullptr;
    return vec ? *vec : otherwise;
}

std::string box_text(const PlacedBox& b) {
    auto n = [](float f) {
        std::string s = std::to_string(std::round(f * 100) / 100);
        // The decimal point stops the trimming, so 10.000000 becomes "10." and then "10", not "1".
        // A tiny negative such as -0.001 rounds to minus zero and would otherwise print as "-0".
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') {
            s.pop_back();
        }
        return s == "-0" ? std::string("0") : s;
    };
    return "(" + n(b.min.x) + ", " + n(b.min.y) + ")..(" + n(b.max.x) + ", " + n(b.max.y) + ")";
}
} // namespace

// The result is the upright box around the four transformed corners, so a turned collider gets a
// larger one: a unit square turned by 45 degrees measures about 1.41 each way. Empty if the object
// has no box collider.
std::optional<PlacedBox> collider_box(const SceneDesc& scene, int object) {
    const ComponentDesc* box =
        component_of(scene.objects[static_cast<std::size_t>(object)], kBoxColliderTypeName);
    if (!box) {
        return std::nullopt;
    }
    // The collider's own defaults: a unit box about the object's origin.
    const Vec3 size = vec3_field(*box, "size", {1, 1, 1});
    const Vec3 center = vec3_field(*box, "center", {0, 0, 0});
    // Starts inside out, so the first corner sets both ends.
    PlacedBox out{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
    for (const Vec2 corner :
         std::array<Vec2, 4>{{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}}) {
        const Vec2 w =
            to_world(scene, object, {center.x + corner.x * size.x, center.y + corner.y * size.y});
        out.min = {std::min(out.min.x, w.x), std::min(out.min.y, w.y)};
        out.max = {std::max(out.max.x, w.x), std::max(out.max.y, w.y)};
    }
    return out;
}

// Uses the first object with a camera and ignores its rotation and scale. `at` replaces only the
// position; the camera must still exist to give the size, which is half the view's height: 5 shows
// 10 units from bottom to top.
std::optional<PlacedBox> camera_view(const SceneDesc& scene, std::optional<Vec2> at) {
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const ComponentDesc* camera = component_of(scene.objects[i], kCameraTypeName);
        if (!camera) {
            continue;
        }
        const FieldValue* v = field_value(*camera, "size");
        const float* size = v ? std::get_if<float>(v) : nullptr;
        const float half_h = size ? *size : 5.0f; // the camera's own default
        const float half_w = half_h * kSceneViewAspect;
        const Vec2 c = at ? *at : to_world(scene, static_cast<int>(i), {0, 0});
        return PlacedBox{{c.x - half_w, c.y - half_h}, {c.x + half_w, c.y + half_h}};
    }
    return std::nullopt;
}

// `gone` lists the indexes of objects that are not counted as obstacles at the landing, and
// `camera_at` moves the view as in camera_view. An empty result means no problem was found.
std::vector<SceneProblem> landing_problems(const SceneDesc& scene, int button, Vec2 land,
                                           const std::vector<int>& gone,
                                           std::optional<Vec2> camera_at) {
    std::vector<SceneProblem> problems;
    const std::optional<PlacedBox> placed = collider_box(scene, button);
    const ObjectDesc& next = scene.objects[static_cast<std::size_t>(button)];
    if (!placed) {
        problems.push_back(
            {"NextBtn", "the Next button \"" + next.path + "\" has no box collider to land with"});
        return problems;
    }
    // The button keeps its shape and lands with its origin on the point.
    const Vec2 origin = to_world(scene, button, {0, 0});
    // With the origin at (1, 2) and the landing point (4, 0) the shift is (3, -2), so a box (0.5,
    // 1.5)..(1.5, 2.5) lands at (3.5, -0.5)..(4.5, 0.5).
    const Vec2 shift{land.x - origin.x, land.y - origin.y};
    const PlacedBox landed{{placed->min.x + shift.x, placed->min.y + shift.y},
                           {placed->max.x + shift.x, placed->max.y + shift.y}};
    // A scene without a camera skips this test, and the overlaps below are still looked for.
    if (const std::optional<PlacedBox> view = camera_view(scene, camera_at);
        view && !view->contains(landed)) {
        problems.push_back({"NextLand", "the Next button lands at " + box_text(landed) +
                                            ", not wholly inside the camera's view " +
                                            box_text(*view)});
    }
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const int index = static_cast<int>(i);
        const ObjectDesc& o = scene.objects[i];
        // The button's own box at its old place must not count against it, so it is left out along
        // with objects that are no touch buttons.
        if (index == button || !component_of(o, kTouchButtonTypeName) ||
            std::find(gone.begin(), gone.end(), index) != gone.end()) {
            continue;
        }
        const std::optional<PlacedBox> control = collider_box(scene, index);
        // A control without a box collider has no area to cover and is passed over. Every
        // overlapped control adds its own problem.
        if (control && control->overlaps(landed)) {
            problems.push_back({"NextLand", "the Next button lands at " + box_text(landed) +
                                                " over the control \"" + o.path + "\" at " +
                                                box_text(*control)});
        }
    }
    return problems;
}

} // namespace gloop
