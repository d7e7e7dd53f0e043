/*
 * Fits the camera's picture into a window and converts points both ways between that picture and
 * the world. Everything rests on viewport(): the conversions first ask it for the rectangle, then
 * work in fractions of it measured from the centre.
 */
#include "platform/media/camera.hpp"

#include "platform/world/engine.hpp"

namespace gloop {

void Camera::describe(TypeBuilder<Camera>& t) {
    t.field("size", &Camera::size, {0.01, 10000});
    t.field("aspect", &Camera::aspect, {0.1, 10});
    t.field("background", &Camera::background);
}

Camera* Camera::main(const Engine& engine) {
    for (Component* c : engine.components_of(type_of<Camera>())) {
        // Hidden or destroyed cameras are passed over, so the result can change as objects are
        // switched.
        if (!c->is_destroyed() && c->object().active_in_hierarchy()) {
            return static_cast<Camera*>(c);
        }
    }
    return nullptr;
}

namespace {

// A camera with no usable aspect shows the scenes' own 16:10.
float usable_aspect(float aspect) {
    return aspect > 0 ? aspect : 1.6f;
}

} // namespace

ScreenRect Camera::viewport(Vec2 screen) const {
    const float a = usable_aspect(aspect);
    // The picture fits between the bands that banners take at the top and the bottom.
    const ScreenBands bands = engine().screen_bands(screen);
    const float bottom = bands.bottom;
    const float height = screen.y - bands.top - bands.bottom;
    if (screen.x <= 0 || height <= 0) {
        return {};
    }
    // With no bands and aspect 1.6, 1920x1080 is too wide: w is 1728, with 96 pixels left on each
    // side.
    if (screen.x / height > a) {
        const float w = height * a; // pillarbox: bars left and right
        return {(screen.x - w) * 0.5f, bottom, w, height};
    }
    const float h = screen.x / a; // letterbox: bars above and below
    return {0, bottom + (height - h) * 0.5f, screen.x, h};
}

float Camera::units_per_pixel(Vec2 screen) const {
    const ScreenRect v = viewport(screen);
    // Size 5 on a picture 1000 pixels high gives 0.01; an empty picture gives 0, avoiding the
    // division.
    return v.h > 0 ? 2 * size / v.h : 0;
}

Vec3 Camera::screen_to_world(Vec2 p, Vec2 screen, float depth) const {
    const ScreenRect v = viewport(screen);
    const Vec3 c = object().position();
    if (v.w <= 0 || v.h <= 0) {
        return {c.x, c.y, c.z + depth};
    }
    // Runs from -0.5 to 0.5 across the picture and is not clamped, so a point on a bar maps
    // outside the view.
    const float nx = (p.x - v.x) / v.w - 0.5f;
    const float ny = (p.y - v.y) / v.h - 0.5f;
    return {c.x + nx * 2 * size * usable_aspect(aspect), c.y + ny * 2 * size, c.z + depth};
}

Vec3 Camera::world_to_screen(Vec3 w, Vec2 screen) const {
    const ScreenRect v = viewport(screen);
    const Vec3 c = object().position();
    // Undoes screen_to_world(), so it needs the same usable aspect, and a size other than 0.
    const float nx = (w.x - c.x) / (2 * size * usable_aspect(aspect)) + 0.5f;
    const float ny = (w.y - c.y) / (2 * size) + 0.5f;
    return {v.x + nx * v.w, v.y + ny * v.h, w.z - c.z};
}

GLOOP_REGISTER_COMPONENT(Camera)

} // namespace gloop
