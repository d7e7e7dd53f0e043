#include "platform/physics/box_collider.hpp"

#include "platform/media/sprite.hpp"
#include "platform/physics/physics.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/object.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace gloop {

namespace {

// Below this a box is a line or a point (world units squared): it cannot be hit or entered.
constexpr float kMinArea = 1e-12f;
// Tolerance in half-edge coordinates, so that a point exactly on the outline stays inside despite
// rounding.
constexpr float kOutlineSlack = 1e-5f;

float cross2(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
float dot2(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
Vec2 xy(Vec3 v) {
    return {v.x, v.y};
}

} // namespace

WorldBox WorldBox::from(const Affine& world, Vec3 center, Vec3 size) {
    const Vec3 c = world.apply(center);
    const Vec3 ax = world.cx * (size.x * 0.5f);
    const Vec3 ay = world.cy * (size.y * 0.5f);
    const Vec3 az = world.cz * (size.z * 0.5f);
    WorldBox b;
    b.center = xy(c);
    b.half_x = xy(ax);
    b.half_y = xy(ay);
    const float depth = std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z);
    b.z_near = c.z - depth;
    b.z_far = c.z + depth;
    const Vec2 reach{std::fabs(ax.x) + std::fabs(ay.x), std::fabs(ax.y) + std::fabs(ay.y)};
    b.min = b.center - reach;
    b.max = b.center + reach;
    const bool finite = std::isfinite(b.min.x) && std::isfinite(b.min.y) &&
                        std::isfinite(b.max.x) && std::isfinite(b.max.y) &&
                        std::isfinite(b.z_near) && std::isfinite(b.z_far);
    if (!finite) {
        // A box with a non-finite place or size is nowhere: it can neither be hit nor entered.
        return WorldBox{};
    }
    return b;
}

bool WorldBox::has_area() const {
    return std::fabs(cross2(half_x, half_y)) > kMinArea;
}

bool WorldBox::contains(Vec2 p) const {
    if (p.x < min.x || p.x > max.x || p.y < min.y || p.y > max.y) {
        return false;
    }
    const float det = cross2(half_x, half_y);
    if (std::fabs(det) <= kMinArea) {
        return false;
    }
    // p - centre in the box's own half-edge coordinates; inside when both lie in [-1, 1].
    const Vec2 d = p - center;
    const float u = cross2(d, half_y) / det;
    const float v = cross2(half_x, d) / det;
    return std::fabs(u) <= 1 + kOutlineSlack && std::fabs(v) <= 1 + kOutlineSlack;
}

bool WorldBox::overlaps(const WorldBox& o) const {
    if (o.min.x > max.x || o.max.x < min.x || o.min.y > max.y || o.max.y < min.y) {
        return false;
    }
    if (!has_area() || !o.has_area()) {
        return false;
    }
    // Separating axes: the normals of both boxes' sides.
    const Vec2 d = o.center - center;
    const Vec2 axes[4] = {{-half_x.y, half_x.x},
                          {-half_y.y, half_y.x},
                          {-o.half_x.y, o.half_x.x},
                          {-o.half_y.y, o.half_y.x}};
    for (const Vec2 n : axes) {
        const float reach = std::fabs(dot2(half_x, n)) + std::fabs(dot2(half_y, n)) +
                            std::fabs(dot2(o.half_x, n)) + std::fabs(dot2(o.half_y, n));
        if (std::fabs(dot2(d, n)) > reach) {
            return false;
        }
    }
    return true;
}

std::optional<float> WorldBox::entry_distance(Vec3 origin, Vec3 direction) const {
    const float length = direction.length();
    const float det = cross2(half_x, half_y);
    if (length <= 0 || std::fabs(det) <= kMinArea) {
        return std::nullopt;
    }
    const Vec3 dir = direction * (1 / length);
    const Vec2 o = xy(origin);
    const bool along_z = dir.x == 0 && dir.y == 0;
    if (along_z && (o.x < min.x || o.x > max.x || o.y < min.y || o.y > max.y)) {
        return std::nullopt;
    }
    // The box is the set where the half-edge coordinates u, v lie in [-1, 1] and z lies between
    // its faces; along the ray each of the three is linear in the distance t, so each gives an
    // interval of t, and the ray is inside the box where the three intervals meet.
    float t_in = 0;
    float t_out = std::numeric_limits<float>::infinity();
    constexpr float kLo = -1 - kOutlineSlack;
    constexpr float kHi = 1 + kOutlineSlack;
    auto clip = [&](float at0, float rate, float lo, float hi) {
        if (std::fabs(rate) < 1e-12f) {
            return at0 >= lo && at0 <= hi;
        }
        float a = (lo - at0) / rate;
        float b = (hi - at0) / rate;
        if (a > b) {
            std::swap(a, b);
        }
        t_in = std::max(t_in, a);
        t_out = std::min(t_out, b);
        return t_in <= t_out;
    };
    const Vec2 d0 = o - center;
    const Vec2 dxy{dir.x, dir.y};
    if (!clip(origin.z, dir.z, z_near, z_far) ||
        !clip(cross2(d0, half_y) / det, cross2(dxy, half_y) / det, kLo, kHi) ||
        !clip(cross2(half_x, d0) / det, cross2(half_x, dxy) / det, kLo, kHi)) {
        return std::nullopt;
    }
    return t_in;
}

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
    t.field("center", &BoxCollider::center);
    t.field("size", &BoxCollider::size);
    t.field("isTrigger", &BoxCollider::is_trigger);
}

void BoxCollider::awake() {
    engine().physics();
}

void BoxCollider::fit_to_sprite() {
    if (const Sprite* s = get<Sprite>()) {
        const Vec2 sz = s->size();
        if (sz.x > 0 && sz.y > 0) {
            size.x = sz.x;
            size.y = sz.y;
            // The picture is drawn about its pivot; the box follows it.
            center.x = (0.5f - s->pivot.x) * sz.x;
            center.y = (0.5f - s->pivot.y) * sz.y;
        }
    }
}

namespace {

// The same transform as GameObject::local_matrix(), with the rotation turned into a matrix once
// instead of rotating three axes: this runs for every collider in every frame.
Affine local_transform(const GameObject& o) {
    const Quat q = o.local_rotation();
    const Vec3 s = o.local_scale();
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return {Vec3{1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy)} * s.x,
            Vec3{2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx)} * s.y,
            Vec3{2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy)} * s.z, o.local_position()};
}

} // namespace

WorldBox BoxCollider::world_box() const {
    Affine m = local_transform(object());
    for (const GameObject* p = object().parent(); p; p = p->parent()) {
        m = local_transform(*p) * m;
    }
    return WorldBox::from(m, center, size);
}

GLOOP_REGISTER_COMPONENT(BoxCollider)

} // namespace gloop
