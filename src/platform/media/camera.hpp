// The orthographic scene camera. It looks along +z from its object's position; `size` is half the
// height it shows in world units, `aspect` its width over height. The picture keeps its aspect on
// any window: it is fitted inside with bars (letterbox or pillarbox), never stretched, and the
// screen<->world conversions account for the bars exactly.
#pragma once

#include "platform/core/math.hpp"
#include "platform/world/component.hpp"

namespace gloop {

// A rectangle in screen pixels (origin bottom left).
struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0;
};

class Camera : public Component {
public:
    static constexpr std::string_view kTypeName = "Camera";
    static void describe(TypeBuilder<Camera>& t);

    float size = 5;                          // half the visible height, world units
    float aspect = 1.6f;                     // visible width / height
    Color background{0.1f, 0.08f, 0.16f, 1}; // colour of the bars and of the clear

    // The scene's main camera: the first camera of the scene, or null.
    static Camera* main(const Engine& engine);

    // Where the picture lands on a screen of `screen` pixels; the bands that banners take at the
    // top and the bottom stay free.
    ScreenRect viewport(Vec2 screen) const;
    // The world point under a screen point, at `depth` world units in front of the camera.
    Vec3 screen_to_world(Vec2 screen_point, Vec2 screen, float depth = 0) const;
    // The screen point of a world point (z is the depth in front of the camera).
    Vec3 world_to_screen(Vec3 world, Vec2 screen) const;
    // World units per screen pixel on that screen.
    float units_per_pixel(Vec2 screen) const;
};

} // namespace gloop
