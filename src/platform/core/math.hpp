// Small value types for positions, rotations and colours. World units throughout; angles in
// degrees unless a name says radians. Rotations follow the scene editor's convention: Euler
// angles applied z first, then x, then y.
#pragma once

#include <cmath>

namespace gloop {

inline constexpr float kDegToRad = 0.017453292519943295f;
inline constexpr float kRadToDeg = 57.29577951308232f;

struct Vec2 {
    float x = 0, y = 0;
    friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr bool operator==(Vec2, Vec2) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr bool operator==(Vec3, Vec3) = default;
    constexpr Vec3 scaled(Vec3 b) const { return {x * b.x, y * b.y, z * b.z}; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
};

inline float distance(Vec3 a, Vec3 b) {
    return (a - b).length();
}
inline constexpr float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}

// Linear RGBA, each channel 0..1 (alpha 0 = invisible).
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend constexpr bool operator==(Color, Color) = default;
};

// An axis-aligned rectangle: corner (x, y) and size (w, h).
struct Rect {
    float x = 0, y = 0, w = 1, h = 1;
    friend constexpr bool operator==(Rect, Rect) = default;
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    friend Quat operator*(Quat a, Quat b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    Quat conjugate() const { return {-x, -y, -z, w}; }
    Vec3 rotate(Vec3 v) const {
        const Vec3 u{x, y, z};
        const Vec3 t = cross(u, v) * 2.0f;
        return v + t * w + cross(u, t);
    }
    static Quat axis_angle(Vec3 axis, float degrees) {
        const float half = degrees * kDegToRad * 0.5f;
        const float s = std::sin(half);
        return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
    }
    // Euler degrees, applied z, then x, then y.
    static Quat euler(Vec3 deg) {
        return axis_angle({0, 1, 0}, deg.y) * axis_angle({1, 0, 0}, deg.x) *
               axis_angle({0, 0, 1}, deg.z);
    }
    // Euler degrees, each in [0, 360).
    Vec3 to_euler() const;
};

// Angle wrapped into [0, 360).
inline float wrap_degrees(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) {
        r += 360.0f;
    }
    if (r >= 360.0f) {
        r -= 360.0f;
    }
    return r;
}

// The step from `from` to `to` the short way round, in (-180, 180] degrees.
inline float shortest_turn(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f) {
        d -= 360.0f;
    } else if (d <= -180.0f) {
        d += 360.0f;
    }
    return d;
}

inline Vec3 Quat::to_euler() const {
    // Rotation matrix entries needed for the ZXY decomposition.
    const float m21 = 2 * (y * z - w * x); // row 1 (y), column 2 (z) negated below
    float sx = -m21;
    sx = sx > 1 ? 1 : (sx < -1 ? -1 : sx);
    const float ex = std::asin(sx);
    float ey, ez;
    if (std::fabs(sx) < 0.9999f) {
        ey = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
        ez = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));
    } else {
        // Gimbal lock: fold the whole yaw into y.
        ey = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));
        ez = 0;
    }
    return {wrap_degrees(ex * kRadToDeg), wrap_degrees(ey * kRadToDeg),
            wrap_degrees(ez * kRadToDeg)};
}

// An affine transform: rotation-and-scale matrix (columns) plus translation.
struct Affine {
    Vec3 cx{1, 0, 0}, cy{0, 1, 0}, cz{0, 0, 1};
    Vec3 t{};

    static Affine trs(Vec3 pos, Quat rot, Vec3 scale) {
        return {rot.rotate({scale.x, 0, 0}), rot.rotate({0, scale.y, 0}),
                rot.rotate({0, 0, scale.z}), pos};
    }
    Vec3 apply(Vec3 p) const { return cx * p.x + cy * p.y + cz * p.z + t; }
    Vec3 apply_vector(Vec3 v) const { return cx * v.x + cy * v.y + cz * v.z; }
    friend Affine operator*(const Affine& a, const Affine& b) {
        return {a.apply_vector(b.cx), a.apply_vector(b.cy), a.apply_vector(b.cz), a.apply(b.t)};
    }
    Affine inverse() const;
};

inline Affine Affine::inverse() const {
    const float det = dot(cx, cross(cy, cz));
    if (std::fabs(det) < 1e-12f) {
        // A zero scale collapses the space; there is no inverse, so map everything to the
        // origin of this frame rather than producing NaNs.
        return {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, -t};
    }
    const float inv = 1.0f / det;
    const Vec3 r0 = cross(cy, cz) * inv;
    const Vec3 r1 = cross(cz, cx) * inv;
    const Vec3 r2 = cross(cx, cy) * inv;
    // Rows r0..r2 of the inverse matrix; build its columns.
    Affine out{{r0.x, r1.x, r2.x}, {r0.y, r1.y, r2.y}, {r0.z, r1.z, r2.z}, {}};
    out.t = -out.apply_vector(t);
    return out;
}

} // namespace gloop
