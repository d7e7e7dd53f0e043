// The scene camera on windows of other shapes than the scenes' 16:10: the picture is fitted with
// bars, never stretched, and screen points convert to world points and back exactly.
#include "platform/backend/headless/headless_backend.hpp"
#include "platform/media/camera.hpp"
#include "platform/world/engine.hpp"

#include <gtest/gtest.h>

#include <string>

namespace gloop {
namespace {

struct Window {
    const char* name;
    Vec2 screen;
    ScreenRect picture; // where the 16:10 picture must land
};

// Shown by name in test listings.
void PrintTo(const Window& c, std::ostream* os) {
    *os << c.name;
}

// A 1080 px tall 16:10 picture is 1728 px wide; a 1024 px wide one is 640 px tall.
const Window kWindows[] = {
    {"16x10", {1280, 800}, {0, 0, 1280, 800}},
    {"16x9", {1920, 1080}, {96, 0, 1728, 1080}},
    {"4x3", {1024, 768}, {0, 64, 1024, 640}},
    {"21x9", {2560, 1080}, {416, 0, 1728, 1080}},
};

class CameraFit : public ::testing::TestWithParam<Window> {
protected:
    HeadlessBackend backend;
    Engine engine{
        {.backend = &backend, .assets = GLOOP_TEST_FIXTURES "/core", .log_to_stderr = false}};
    Camera* camera = nullptr;

    void SetUp() override {
        GameObject& o = engine.create_object("Main Camera");
        o.set_position({0, 0, -10});
        camera = o.add<Camera>();
    }
};

TEST_P(CameraFit, PictureKeepsItsShapeBetweenBars) {
    const Window& w = GetParam();
    const ScreenRect v = camera->viewport(w.screen);
    EXPECT_FLOAT_EQ(v.x, w.picture.x);
    EXPECT_FLOAT_EQ(v.y, w.picture.y);
    EXPECT_FLOAT_EQ(v.w, w.picture.w);
    EXPECT_FLOAT_EQ(v.h, w.picture.h);
    // The bars are equal on both sides.
    EXPECT_FLOAT_EQ(v.x, w.screen.x - (v.x + v.w));
    EXPECT_FLOAT_EQ(v.y, w.screen.y - (v.y + v.h));
    EXPECT_FLOAT_EQ(camera->units_per_pixel(w.screen), 10.0f / w.picture.h);
}

TEST_P(CameraFit, VisibleCornersLandOnThePictureCorners) {
    const Window& w = GetParam();
    const ScreenRect v = w.picture;
    const Vec3 low = camera->world_to_screen({-8, -5, 0}, w.screen);
    const Vec3 high = camera->world_to_screen({8, 5, 0}, w.screen);
    EXPECT_NEAR(low.x, v.x, 1e-3);
    EXPECT_NEAR(low.y, v.y, 1e-3);
    EXPECT_NEAR(high.x, v.x + v.w, 1e-3);
    EXPECT_NEAR(high.y, v.y + v.h, 1e-3);
    EXPECT_FLOAT_EQ(low.z, 10) << "z is the depth in front of the camera";
    // A point in a bar is outside the visible world.
    if (v.x > 0) {
        EXPECT_LT(camera->screen_to_world({v.x * 0.5f, w.screen.y * 0.5f}, w.screen).x, -8);
    }
    if (v.y > 0) {
        EXPECT_GT(camera->screen_to_world({w.screen.x * 0.5f, w.screen.y - v.y * 0.5f}, w.screen).y,
                  5);
    }
}

TEST_P(CameraFit, ScreenAndWorldRoundTrip) {
    const Window& w = GetParam();
    camera->object().set_position({1.5f, -0.75f, -10}); // the conversions follow the camera
    for (const Vec3 world : {Vec3{1.5f, -0.75f, 0}, Vec3{-6.5f, 4.25f, 0}, Vec3{9.5f, -5.75f, 0},
                             Vec3{0.1f, 0.2f, 0}, Vec3{-20, 13, 0}}) {
        const Vec3 s = camera->world_to_screen(world, w.screen);
        const Vec3 back = camera->screen_to_world({s.x, s.y}, w.screen, s.z);
        EXPECT_NEAR(back.x, world.x, 1e-4) << w.name;
        EXPECT_NEAR(back.y, world.y, 1e-4) << w.name;
        EXPECT_NEAR(back.z, world.z, 1e-4) << w.name;
    }
    const Vec3 middle = camera->screen_to_world({w.screen.x * 0.5f, w.screen.y * 0.5f}, w.screen);
    EXPECT_NEAR(middle.x, 1.5f, 1e-4);
    EXPECT_NEAR(middle.y, -0.75f, 1e-4);
    EXPECT_FLOAT_EQ(middle.z, -10) << "depth 0 is the camera's own plane";
}

INSTANTIATE_TEST_SUITE_P(Windows, CameraFit, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Camera, MainIsTheFirstActiveCamera) {
    HeadlessBackend backend;
    Engine engine(
        {.backend = &backend, .assets = GLOOP_TEST_FIXTURES "/core", .log_to_stderr = false});
    EXPECT_EQ(Camera::main(engine), nullptr);
    GameObject& off = engine.create_object("Off");
    Camera* first = off.add<Camera>();
    Camera* second = engine.create_object("Second").add<Camera>();
    EXPECT_EQ(Camera::main(engine), first);
    off.set_active(false);
    EXPECT_EQ(Camera::main(engine), second);
}

} // namespace
} // namespace gloop
