// Rendering: the draw list built from the scene (what is drawn, in which order, where and with
// which part of its picture), and the pixels the SDL backend's software renderer makes of it.
// The pixel tests need a display: they start their own Xvfb when there is none, fall back to
// SDL's offscreen driver, and skip when neither works.
#include "platform/backend/headless/driver.hpp"
#include "platform/backend/sdl/sdl_backend.hpp"
#include "platform/media/particle_effect.hpp"
#include "platform/media/render.hpp"
#include "platform/media/sprite.hpp"
#include "platform/media/text.hpp"
#include "platform/world/engine.hpp"

#include <SDL.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that Xvfb starts
// with the tests' own environment.
extern char** environ;

// SDL's X11 video opens a D-Bus connection whose library keeps a buffer until exit; that is not
// ours to free, and without this every pixel test would fail the leak check.
extern "C" const char* __lsan_default_suppressions() {
    // The leak checker looks this function up by its exact name, hence the C linkage. Leaks whose
    // stack passes through a module matching the pattern are not reported.
    return "leak:libdbus-1.so\n";
}

namespace gloop {
namespace {

namespace fs = std::filesystem;

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kBlue{0, 0, 1, 1}; // the stage camera's background

// A throwaway assets directory: the fixture scenes, pictures made here, the game's fonts and
// sounds.
// "test/white" is a white 150 x 150 picture (one world unit square); "test/broken" has a PNG
// header (so the catalog knows its size) and nothing after it.
class RenderAssets {
public:
    RenderAssets() {
        // The process id keeps test processes running side by side apart, and the serial number
        // keeps apart several instances within one process.
        dir_ = fs::temp_directory_path() /
               ("gloop-render-" + std::to_string(::getpid()) + "-" + std::to_string(serial_++));
        fs::create_directories(dir_ / "art" / "test");
        fs::copy(fs::path(GLOOP_TEST_FIXTURES) / "render" / "scenes", dir_ / "scenes");
        // Fonts and sounds are linked, not copied, so nothing may write below these two
        // directories: it would change the built assets.
        fs::create_directory_symlink(fs::path(GLOOP_BUILD_ASSETS) / "fonts", dir_ / "fonts");
        fs::create_directory_symlink(fs::path(GLOOP_BUILD_ASSETS) / "sounds", dir_ / "sounds");
        const std::vector<std::uint8_t> white(150 * 150 * 4, 255);
        const std::string error =
            write_png((dir_ / "art/test/white.png").string(), 150, 150, white);
        // EXPECT and not ASSERT, because gtest's fatal assertions return from the function, which
        // a constructor does not allow.
        EXPECT_EQ(error, "");
        std::ofstream broken(dir_ / "art/test/broken.png", std::ios::binary);
        const unsigned char header[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                          0,    0,   0,   13,  'I',  'H',  'D',  'R',
                                          0,    0,   0,   150, 0,    0,    0,    150};
        // The stream is flushed and closed when the constructor ends, so the file is complete
        // before a Driver or Engine opens the directory.
        broken.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    ~RenderAssets() {
        std::error_code ec;
        // remove_all deletes symbolic links without following them, so the real fonts and sounds
        // stay. The error_code overload reports a failure through ec instead of throwing out of
        // the destructor.
        fs::remove_all(dir_, ec);
    }
    // A copy would share the directory, and the first of the two destroyed would delete it under
    // the other.
    RenderAssets(const RenderAssets&) = delete;
    RenderAssets& operator=(const RenderAssets&) = delete;

    const fs::path& dir() const { return dir_; }

private:
    static inline int serial_ = 0;
    fs::path dir_;
};

// What a test wants of a sprite; the defaults give an opaque white square of one unit at the
// origin. The tests fill it with designated initializers, which must follow the order of the
// fields here.
struct SpriteSpec {
    std::string name;
    Vec3 position{};
    int order = 0;
    Color color{1, 1, 1, 1};
    float scale = 1;
    GameObject* parent = nullptr;
    std::string picture = "test/white";
};

// Makes the object and its Sprite in one go. The reference returned points into the engine's
// scene, so it must not be used once that engine is gone.
Sprite& add_sprite(Engine& engine, const SpriteSpec& s) {
    GameObject& o = engine.create_object(s.name, s.parent);
    o.set_local_position(s.position);
    o.set_local_scale({s.scale, s.scale, 1});
    Sprite& sprite = *o.add<Sprite>();
    sprite.picture = {s.picture};
    sprite.color = s.color;
    sprite.order = s.order;
    return sprite;
}

// Turns a draw list back into object names, in drawing order, by looking for the sprite whose
// colour equals the item's. Sprites need distinct colours: an item would otherwise be listed under
// each object that matches.
std::vector<std::string> drawn_names(Engine& engine, const DrawList& list) {
    // Items carry no object; the tests tell sprites apart by their red channel (0.1 per name).
    std::vector<std::string> names;
    for (const DrawItem& item : list.items) {
        engine.for_each_object([&](GameObject& o) {
            if (const Sprite* s = o.get<Sprite>(); s && s->color == item.color) {
                names.push_back(o.name());
            }
        });
    }
    return names;
}

// Builds draw lists on the stage scene without a window or any pixels, and so needs no display.
class DrawListTest : public ::testing::Test {
protected:
    // start() returns the error text, and empty means that the scene is running.
    void SetUp() override { ASSERT_TRUE(driver_.start("stage").empty()); }
    Engine& engine() { return driver_.engine(); }
    // The stage camera shows 16 x 10 world units, so the default screen has 80 pixels to the unit
    // and its centre at (640, 400).
    DrawList build(Vec2 screen = {1280, 800}) { return build_draw_list(engine(), screen); }

    // Declared before driver_, which takes its path on construction; the directory also outlives
    // the driver, as members are destroyed in reverse order.
    RenderAssets assets_;
    Driver driver_{{.assets = assets_.dir()}};
};

// Colours that name sprites for drawn_names().
Color tag(int i) {
    // Steps of 0.1 in red give each number its own colour, and none has alpha 0, which would keep
    // the sprite off the list.
    return {0.1f * static_cast<float>(i), 1, 1, 1};
}

TEST_F(DrawListTest, SortingOrderThenDepthFirstHierarchyDecideWhatIsOnTop) {
    struct Case {
        const char* what;
        int first, second, child; // orders of A, B and A's child
        std::vector<std::string> back_to_front;
    };
    const Case cases[] = {
        {"equal orders: hierarchy, a child right after its parent", 0, 0, 0, {"A", "Achild", "B"}},
        {"a higher order is drawn later", 2, 1, 0, {"Achild", "B", "A"}},
        {"the child outranks its parent", 0, 0, 5, {"A", "B", "Achild"}},
        {"negative orders go below", 0, -1, -2, {"Achild", "B", "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A driver of its own for each case, so that the sprites of the case before are not in the
        // list.
        Driver driver({.assets = assets_.dir()});
        ASSERT_TRUE(driver.start("stage").empty());
        Engine& e = driver.engine();
        GameObject& a = add_sprite(e, {.name = "A", .order = c.first, .color = tag(1)}).object();
        add_sprite(e, {.name = "B", .order = c.second, .color = tag(2)});
        // Made last, but it sits under A in the hierarchy.
        add_sprite(e, {.name = "Achild", .order = c.child, .color = tag(3), .parent = &a});
        // With orders 2, 1 and 0 for A, B and the child, the lowest comes first: Achild, B, A.
        // With equal orders the hierarchy decides, and the child comes before B although it was
        // made after it.
        EXPECT_EQ(drawn_names(e, build_draw_list(e, {1280, 800})), c.back_to_front);
    }
}

TEST_F(DrawListTest, HiddenDisabledInactiveAndEmptyAreNotDrawn) {
    struct Case {
        const char* what;
        // Makes one change to a sprite that would otherwise be drawn; that change alone must take
        // it off the list.
        std::function<void(Sprite&)> hide;
    };
    const Case cases[] = {
        {"alpha 0", [](Sprite& s) { s.color.a = 0; }},
        {"component disabled", [](Sprite& s) { s.set_enabled(false); }},
        {"object inactive", [](Sprite& s) { s.object().set_active(false); }},
        {"parent inactive", [](Sprite& s) { s.object().parent()->set_active(false); }},
        {"no picture", [](Sprite& s) { s.picture = {}; }},
        {"clip of width 0",
         [](Sprite& s) {
             s.clip = {0, 0, 0, 1};
         }},
        {"clip outside the picture",
         [](Sprite& s) {
             // The clip starts at 1.2 picture widths, beyond the right edge at 1, so no part of
             // the picture is left in it.
             s.clip = {1.2f, 0, 0.5f, 1};
         }},
        {"outside the camera",
         [](Sprite& s) {
             // The camera reaches 8 units to each side. A one-unit sprite centred at 9 spans 8.5
             // to 9.5 and is wholly outside.
             s.object().set_position({9, 0, 0});
         }},
        {"scaled to nothing",
         [](Sprite& s) {
             s.object().set_local_scale({0, 1, 1});
         }},
    };
    GameObject& parent = engine().create_object("Parent");
    Sprite& s = add_sprite(engine(), {.name = "S", .parent = &parent});
    // The control: without it, the cases below would also pass if sprites were missing for some
    // other reason.
    ASSERT_EQ(build().items.size(), 1u) << "the sprite as made is drawn";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A change such as switching off the parent would carry over into the next case, so each
        // one gets a new driver and a new sprite.
        Driver driver({.assets = assets_.dir()});
        ASSERT_TRUE(driver.start("stage").empty());
        GameObject& p = driver.engine().create_object("Parent");
        Sprite& hidden = add_sprite(driver.engine(), {.name = "S", .parent = &p});
        c.hide(hidden);
        EXPECT_TRUE(build_draw_list(driver.engine(), {1280, 800}).items.empty());
    }
    // This sprite belongs to the fixture's driver, which the loop did not touch, so its alpha is
    // the one thing changed.
    s.color.a = 0.01f;
    EXPECT_EQ(build().items.size(), 1u) << "a faint sprite is still drawn";
}

TEST_F(DrawListTest, ClipRectangleSelectsThePartOfThePictureAndWhereItLands) {
    // 1280 x 800: 80 pixels per world unit, the one-unit sprite spans x 600..680, y 360..440.
    struct Case {
        // In fractions of the picture, measured from its bottom-left corner.
        Rect clip;
        ScreenRect on_screen;
        Vec2 uv_bottom_left, uv_top_right; // texture space: v runs down the image
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, {600, 360, 80, 80}, {0, 1}, {1, 0}},
        {{0, 0, 0.5f, 1}, {600, 360, 40, 80}, {0, 1}, {0.5f, 0}},
        {{0.5f, 0, 0.5f, 1}, {640, 360, 40, 80}, {0.5f, 1}, {1, 0}},
        {{0, 0, 1, 0.25f}, {600, 360, 80, 20}, {0, 1}, {1, 0.75f}},
        {{0, 0, 1.01f, 1}, {600, 360, 80, 80}, {0, 1}, {1, 0}}, // a bar's overshoot
    };
    Sprite& s = add_sprite(engine(), {.name = "Bar"});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clip " << c.clip.x << " " << c.clip.y << " " << c.clip.w
                                        << " " << c.clip.h);
        s.clip = c.clip;
        const DrawList list = build();
        ASSERT_EQ(list.items.size(), 1u);
        const DrawItem& item = list.items[0];
        // A clip of {0, 0, 1, 0.25} keeps the bottom quarter: 0.25 x 80 = 20 pixels high from y
        // 360, with v going from 1 at the bottom to 0.75 at the top. A width of 1.01 gives the
        // same quad as a width of 1.
        const ScreenRect r = item.bounds();
        EXPECT_NEAR(r.x, c.on_screen.x, 0.01f);
        EXPECT_NEAR(r.y, c.on_screen.y, 0.01f);
        EXPECT_NEAR(r.w, c.on_screen.w, 0.01f);
        EXPECT_NEAR(r.h, c.on_screen.h, 0.01f);
        // Corner 0 is the bottom left and corner 2 the top right; between them they fix the whole
        // upright rectangle.
        EXPECT_NEAR(item.uv[0].x, c.uv_bottom_left.x, 1e-6f);
        EXPECT_NEAR(item.uv[0].y, c.uv_bottom_left.y, 1e-6f);
        EXPECT_NEAR(item.uv[2].x, c.uv_top_right.x, 1e-6f);
        EXPECT_NEAR(item.uv[2].y, c.uv_top_right.y, 1e-6f);
    }
}

TEST_F(DrawListTest, BarsKeepTheCameraPictureUndistortedOnAnyScreen) {
    struct Case {
        Vec2 screen;
        // The largest area of the camera's 16:10 shape that fits the screen. For 1920 x 1080 it is
        // 1080 x 1.6 = 1728 wide, which leaves (1920 - 1728) / 2 = 96 on each side.
        ScreenRect viewport;
        // The strips beside or below and above the viewport, in the order the list must hold them;
        // none when the screen has the camera's own shape.
        std::vector<ScreenRect> bars;
    };
    const Case cases[] = {
        {{1920, 1080}, {96, 0, 1728, 1080}, {{0, 0, 96, 1080}, {1824, 0, 96, 1080}}},
        {{1280, 1024}, {0, 112, 1280, 800}, {{0, 0, 1280, 112}, {0, 912, 1280, 112}}},
        {{1280, 800}, {0, 0, 1280, 800}, {}},
    };
    add_sprite(engine(), {.name = "Square", .position = {2, 1, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        const DrawList list = build(c.screen);
        EXPECT_NEAR(list.viewport.x, c.viewport.x, 0.01f);
        EXPECT_NEAR(list.viewport.y, c.viewport.y, 0.01f);
        EXPECT_NEAR(list.viewport.w, c.viewport.w, 0.01f);
        EXPECT_NEAR(list.viewport.h, c.viewport.h, 0.01f);
        // Fatal, because the loop below indexes list.bars by the expected count.
        ASSERT_EQ(list.bars.size(), c.bars.size());
        for (std::size_t i = 0; i < c.bars.size(); ++i) {
            EXPECT_NEAR(list.bars[i].x, c.bars[i].x, 0.01f);
            EXPECT_NEAR(list.bars[i].y, c.bars[i].y, 0.01f);
            EXPECT_NEAR(list.bars[i].w, c.bars[i].w, 0.01f);
            EXPECT_NEAR(list.bars[i].h, c.bars[i].h, 0.01f);
        }
        EXPECT_EQ(list.background, kBlue);
        ASSERT_EQ(list.items.size(), 1u);
        const ScreenRect r = list.items[0].bounds();
        // The camera is 10 units high, so 1080 pixels give 108 to the unit and 800 give 80.
        const float unit = c.viewport.h / 10; // pixels per world unit
        EXPECT_NEAR(r.w, r.h, 0.01f) << "a square stays square";
        EXPECT_NEAR(r.w, unit, 0.01f);
        // The sprite's centre is at (2, 1) and it is one unit wide, so its left edge lies 1.5
        // units right of the middle and its bottom edge 0.5 above it.
        EXPECT_NEAR(r.x, c.viewport.x + c.viewport.w / 2 + 1.5f * unit, 0.01f);
        EXPECT_NEAR(r.y, c.viewport.y + c.viewport.h / 2 + 0.5f * unit, 0.01f);
    }
}

TEST_F(DrawListTest, CornersFollowTheWorldMatrixAndThePivot) {
    // A parent turned a quarter anticlockwise and doubled; the child sprite pivots on its
    // bottom-left corner and sits one unit right of the parent (so, on screen, above it).
    GameObject& parent = engine().create_object("Parent");
    // A local point is doubled first and then turned: (x, y) ends up at (-2y, 2x) in the world.
    parent.set_local_euler({0, 0, 90});
    parent.set_local_scale({2, 2, 1});
    Sprite& s = add_sprite(engine(), {.name = "Child", .position = {1, 0, 0}, .parent = &parent});
    // With this pivot the object's position is the sprite's bottom-left corner instead of its
    // centre.
    s.pivot = {0, 0};
    const DrawList list = build();
    ASSERT_EQ(list.items.size(), 1u);
    // The corners run from the bottom left anticlockwise in the sprite's own space. The first, (1,
    // 0), goes to (0, 2) in the world, which is 400 + 160 = 560 on screen; the third, (2, 1), goes
    // to (-2, 4), which is (480, 720).
    const auto& k = list.items[0].corners;
    // The screen centre is (640, 400); one world unit is 80 pixels.
    const Vec2 expected[4] = {{640, 560}, {640, 720}, {480, 720}, {480, 560}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(k[i].x, expected[i].x, 0.01f);
        EXPECT_NEAR(k[i].y, expected[i].y, 0.01f);
    }
}

TEST_F(DrawListTest, TextSitsOnItsObjectByAlignmentAtTheScreenFontSize) {
    struct Case {
        TextAlign align;
        float left; // screen x of the text's left edge, given its width
        // The share of the text's width that lies left of the object: none when aligned left, half
        // when centred, all of it when aligned right.
        float width_share;
    };
    const Case cases[] = {
        {TextAlign::Left, 640, 0}, {TextAlign::Center, 640, 0.5f}, {TextAlign::Right, 640, 1}};
    GameObject& o = engine().create_object("Label");
    // The object's scale takes part in the font size, so the pixel size checked below differs from
    // what font_size alone would give.
    o.set_local_scale({2, 2, 1});
    Text& t = *o.add<Text>();
    t.text = "Gloop";
    t.font_size = 0.5f;
    t.color = kRed;
    t.order = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        t.alignment = c.align;
        const DrawList list = build();
        ASSERT_EQ(list.items.size(), 1u);
        const DrawItem& item = list.items[0];
        EXPECT_EQ(item.kind, DrawKind::Text);
        EXPECT_EQ(item.source, "Gloop");
        EXPECT_EQ(item.order, 7);
        EXPECT_EQ(item.font_pixels, 80) << "0.5 units x scale 2 x 80 pixels per unit";
        const ScreenRect r = item.bounds();
        // No font is loaded for the list, so the quad is compared with the same estimate, made
        // from the item itself.
        const Vec2 size = estimate_text_size(item);
        EXPECT_NEAR(r.w, size.x, 0.01f);
        EXPECT_NEAR(r.h, size.y, 0.01f);
        EXPECT_NEAR(r.x, c.left - c.width_share * r.w, 0.01f);
        // Alignment moves the text sideways; vertically it stays centred on the object in all
        // three cases.
        EXPECT_NEAR(r.y + r.h / 2, 400, 0.01f);
    }
    t.color.a = 0;
    EXPECT_TRUE(build().items.empty());
}

TEST_F(DrawListTest, LiveParticlesAreDrawnAtTheEffectsOrderAndPicture) {
    GameObject& o = engine().create_object("Burst");
    o.set_local_position({1, 1, 0});
    ParticleEffect& fx = *o.add<ParticleEffect>();
    fx.picture = {"test/white"};
    fx.burst = 6;
    // With no speed and equal start and end sizes the particles stay where they appear, so all six
    // can be expected at one point.
    fx.speed = 0;
    fx.lifetime = 2;
    fx.start_size = fx.end_size = 0.5f;
    fx.order = 60;
    add_sprite(engine(), {.name = "Above", .order = 61, .color = tag(1)});
    fx.play();
    // Playing is not enough by itself: a frame has to run before the particles are counted. Their
    // lifetime of 2 is far longer than that frame.
    driver_.frames(1);
    ASSERT_EQ(fx.particles().size(), 6u);
    const DrawList list = build();
    ASSERT_EQ(list.items.size(), 7u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(list.items[i].order, 60);
        EXPECT_EQ(list.items[i].source, "test/white");
        const ScreenRect r = list.items[i].bounds();
        // The effect is at (1, 1), so the centres are at 640 + 80 = 720 and 400 + 80 = 480.
        EXPECT_NEAR(r.x + r.w / 2, 720, 0.5f);
        EXPECT_NEAR(r.y + r.h / 2, 480, 0.5f);
    }
    EXPECT_EQ(list.items[6].order, 61) << "the sprite of the higher order comes last";
    o.set_active(false);
    EXPECT_EQ(build().items.size(), 1u) << "an inactive effect's particles are not drawn";
}

TEST_F(DrawListTest, AnUnknownPictureIsLoggedOnceAndNotDrawn) {
    add_sprite(engine(), {.name = "Ghost", .picture = "test/nowhere"});
    // One builder serves both builds, because it is the builder that must remember what has been
    // logged already.
    DrawListBuilder builder;
    EXPECT_TRUE(builder.build(engine(), {1280, 800}).items.empty());
    EXPECT_TRUE(builder.build(engine(), {1280, 800}).items.empty());
    int lines = 0;
    for (const std::string& line : driver_.logs()) {
        // Counts a line just when it names both the picture and the object, so the message must
        // help to find the sprite.
        lines += line.find("test/nowhere") != std::string::npos &&
                 line.find("Ghost") != std::string::npos;
    }
    EXPECT_EQ(lines, 1);
}

// --- Through the SDL backend
// ----------------------------------------------------------------------------------

// Starts an Xvfb of our own when the process has no display, and stops it at the end.
class SdlBackendTest : public ::testing::Test {
protected:
    // gtest calls this once before the first test of the suite. Each failure simply leaves DISPLAY
    // unset, and open() then falls back to the offscreen driver.
    static void SetUpTestSuite() {
        const char* display = std::getenv("DISPLAY");
        // An existing display is used as it is. xvfb_ stays 0, so the teardown neither stops a
        // server nor touches DISPLAY.
        if (display && *display) {
            return;
        }
        // Xvfb picks a free display number itself and writes it, followed by a newline, to the
        // descriptor named after -displayfd.
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen", "0",
                              "800x600x24", "-nolisten",  "tcp",      nullptr};
        pid_t pid = 0;
        // No file actions are passed, so the child inherits the pipe's write end under the same
        // number. The cast is needed because the call takes pointers to non-const characters.
        if (::posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) ==
            0) {
            xvfb_ = pid;
        }
        ::close(fds[1]);
        // This process has closed its own write end by now. If Xvfb exits early, read() therefore
        // reports the end of the pipe and the loop stops.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char ch = 0;
        // Waits up to ten seconds for each character, so a silent server cannot block the tests
        // for good. The newline marks the number as complete.
        while (xvfb_ != 0 && ::poll(&p, 1, 10000) == 1 && ::read(fds[0], &ch, 1) == 1 &&
               ch != '\n') {
            number += ch;
        }
        ::close(fds[0]);
        // A number of "99" becomes the display ":99".
        if (!number.empty()) {
            ::setenv("DISPLAY", (":" + number).c_str(), 1);
        }
    }
    static void TearDownTestSuite() {
        // Stops just a server started by the setup above, and waits for it so that no zombie
        // process remains.
        if (xvfb_ != 0) {
            ::kill(xvfb_, SIGTERM);
            ::waitpid(xvfb_, nullptr, 0);
            xvfb_ = 0;
            ::unsetenv("DISPLAY");
        }
    }

    // A software-rendered window of `size` pixels on the stage scene. False when no display can
    // be had; the test then skips.
    // `with_sound`: SDL's dummy audio device, which consumes sound in real time.
    // `shots`: screenshots the backend is asked to take.
    bool open(Vec2 size, bool with_sound = false, std::vector<SdlScreenshot> shots = {}) {
        // The software renderer makes the pixels, and they are kept after each frame so that
        // frame() can hand them out.
        SdlBackendDesc desc{.window = size,
                            .assets = assets_.dir().string(),
                            .software = true,
                            .vsync = false,
                            .audio = with_sound,
                            .audio_driver = "dummy",
                            .keep_frame_pixels = true};
        desc.screenshots = std::move(shots);
        backend_ = make_sdl_backend(desc);
        // The first attempt uses SDL's own choice of video driver. The second uses the same
        // description, screenshots included, with the driver that needs no display.
        if (!backend_) {
            desc.video_driver = "offscreen";
            backend_ = make_sdl_backend(desc);
        }
        if (!backend_) {
            return false;
        }
        // The engine gets a bare pointer while backend_ keeps the ownership. The trace is held in
        // memory so that tests can look for log lines in it.
        engine_ = std::make_unique<Engine>(EngineDesc{.backend = backend_.get(),
                                                      .assets = assets_.dir(),
                                                      .trace_in_memory = true,
                                                      .log_to_stderr = false});
        return engine_->load_scene_now("stage").empty();
    }

    // Runs one engine frame and returns its pixels. Tests change the scene first and call this
    // again after each change.
    const FramePixels& frame() {
        engine_->run_frame();
        return frame_pixels(*backend_);
    }

    // Compares red, green and blue but not alpha. y counts from the bottom, as in the draw list,
    // and a tolerance of 0.02 is about 5 steps of 255.
    static void expect_colour(const FramePixels& f, int x, int y, Color c,
                              float tolerance = 0.02f) {
        const Color got = f.at(x, y);
        EXPECT_NEAR(got.r, c.r, tolerance) << "at " << x << ", " << y;
        EXPECT_NEAR(got.g, c.g, tolerance) << "at " << x << ", " << y;
        EXPECT_NEAR(got.b, c.b, tolerance) << "at " << x << ", " << y;
    }

    // Shared by the whole suite, since one server serves all its tests; 0 means that none was
    // started here.
    static inline pid_t xvfb_ = 0;
    // Destroyed last of the three, after the engine and the backend that were given its path.
    RenderAssets assets_;
    std::unique_ptr<Backend> backend_; // outlives the engine
    std::unique_ptr<Engine> engine_;
};

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave the helper and let the test run on.
#define OPEN_OR_SKIP(size)                                                                         \
    if (!open(size)) {                                                                             \
        GTEST_SKIP()                                                                               \
            << "no display for the SDL backend (no DISPLAY, no Xvfb, no offscreen driver)";        \
    }

// 320 x 200 pixels: 20 pixels per world unit, the centre at (160, 100).
TEST_F(SdlBackendTest, SpritesLandInTheirColourWhereTheCameraPutsThem) {
    // The extra parentheses keep the comma inside the braces from splitting the macro's argument
    // in two.
    OPEN_OR_SKIP((Vec2{320, 200}));
    add_sprite(*engine_, {.name = "Centre", .color = kRed});
    add_sprite(*engine_, {.name = "UpLeft", .position = {-5, 3, 0}, .color = kGreen});
    const FramePixels& f = frame();
    ASSERT_EQ(f.width, 320);
    ASSERT_EQ(f.height, 200);
    expect_colour(f, 160, 100, kRed);
    // The red sprite covers x 150 to 170 and y 90 to 110, so this point lies just inside its
    // bottom-left corner.
    expect_colour(f, 152, 92, kRed);
    expect_colour(f, 175, 100, kBlue); // just past the sprite's right edge (170)
    // (-5, 3) lands at 160 - 100 = 60 and 100 + 60 = 160. The mirrored point (60, 40) would be
    // green if the picture were upside down.
    expect_colour(f, 60, 160, kGreen); // up is up: y counts from the bottom
    expect_colour(f, 60, 40, kBlue);
    expect_colour(f, 5, 5, kBlue);
}

TEST_F(SdlBackendTest, AlphaBlendsAndAlphaZeroDrawsNothing) {
    OPEN_OR_SKIP((Vec2{320, 200}));
    Sprite& s = add_sprite(*engine_, {.name = "Glass", .color = kRed});
    const struct {
        float alpha;
        Color expected;
    } cases[] = {{1, kRed}, {0.5f, {0.5f, 0, 0.5f, 1}}, {0, kBlue}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        s.color.a = c.alpha;
        expect_colour(frame(), 160, 100, c.expected, 0.03f);
    }
}

TEST_F(SdlBackendTest, TheHigherSortingOrderCoversTheLower) {
    OPEN_OR_SKIP((Vec2{320, 200}));
    Sprite& red = add_sprite(*engine_, {.name = "Red", .color = kRed});
    Sprite& green = add_sprite(*engine_, {.name = "Green", .color = kGreen});
    const struct {
        int red, green;
        Color on_top;
    } cases[] = {{1, 0, kRed}, {0, 1, kGreen}, {0, 0, kGreen}, {5, -5, kRed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.red << " vs " << c.green);
        red.order = c.red;
        green.order = c.green;
        expect_colour(frame(), 160, 100, c.on_top);
    }
}

TEST_F(SdlBackendTest, AClipOfHalfTheWidthDrawsTheLeftHalf) {
    OPEN_OR_SKIP((Vec2{320, 200}));
    Sprite& s = add_sprite(*engine_, {.name = "Bar", .color = kRed, .scale = 4}); // x 120..200
    // Half of the 80 pixels remain, x 120 to 160. The points on either side of 160 show that the
    // picture is cut there and not squeezed.
    s.clip = {0, 0, 0.5f, 1};
    const FramePixels& f = frame();
    expect_colour(f, 125, 100, kRed);
    expect_colour(f, 155, 100, kRed);
    expect_colour(f, 165, 100, kBlue);
    expect_colour(f, 195, 100, kBlue);
}

// The composed frame's changed parts are copied straight into the window's surface: after
// every frame, moving or not, the window must hold the whole frame the compositor made.
TEST_F(SdlBackendTest, TheWindowHoldsEveryComposedFrame) {
    OPEN_OR_SKIP((Vec2{320, 200}));
    GameObject& red = add_sprite(*engine_, {.name = "Red", .color = kRed}).object();
    add_sprite(*engine_, {.name = "Still", .position = {-5, 3, 0}, .color = kGreen});
    // The backend's window: the newest one (those of earlier tests are gone).
    SDL_Window* window = nullptr;
    // The loop goes on after a hit: SDL numbers its windows upwards, so the last one found is the
    // newest.
    for (Uint32 id = 1; id < 4096; ++id) {
        if (SDL_Window* w = SDL_GetWindowFromID(id)) {
            window = w;
        }
    }
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        // Across tiles, turning, still for a frame now and then.
        const auto k = static_cast<float>(i / 2);
        // k is i / 2 in whole numbers, so frames come in pairs with the same pose. The second of
        // each pair has nothing new to draw, yet the window must still hold the full picture.
        red.set_local_position({1.4f * k, 0.6f * k, 0});
        red.set_local_euler({0, 0, 26.0f * k});
        const FramePixels& f = frame();
        // Fetched again after each frame, since SDL may replace a window's surface.
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->w, f.width);
        ASSERT_EQ(surface->h, f.height);
        // The rows are read as 32-bit pixels below, so another pixel size must end the test here.
        ASSERT_EQ(surface->format->BytesPerPixel, 4);
        int differing = 0;
        for (int y = 0; y < f.height; ++y) {
            // pitch counts bytes and may be more than width x 4, so the row's address is worked
            // out in bytes before the cast.
            const auto* row = reinterpret_cast<const Uint32*>(
                static_cast<const unsigned char*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < f.width; ++x) {
                Uint8 r = 0, g = 0, b = 0;
                SDL_GetRGB(row[x], surface->format, &r, &g, &b);
                // Both buffers are walked in the same row order here, unlike f.at(), which counts
                // y from the bottom. The kept frame has 4 bytes to a pixel; the fourth is not
                // compared.
                const std::size_t at = (static_cast<std::size_t>(y) * f.width + x) * 4;
                differing += r != f.rgba[at] || g != f.rgba[at + 1] || b != f.rgba[at + 2];
            }
        }
        EXPECT_EQ(differing, 0) << "pixels the window shows otherwise than the frame";
    }
}

TEST_F(SdlBackendTest, BarsFrameTheCameraPictureInTheBackgroundColour) {
    struct Case {
        Vec2 window;
        std::vector<std::pair<int, int>> bar, picture; // pixels, origin bottom left
    };
    // A 320 x 320 window leaves the 320 x 200 picture at y 60 to 260, and a 480 x 200 window
    // leaves it at x 80 to 400. The points lie a few pixels to either side of these edges.
    const Case cases[] = {
        {{320, 320}, {{160, 30}, {160, 290}, {5, 5}}, {{160, 65}, {160, 255}, {5, 160}}},
        {{480, 200}, {{40, 100}, {440, 100}, {2, 198}}, {{85, 100}, {395, 100}, {240, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.x << "x" << c.window.y);
        // The engine points to the backend, so it has to go first. Without these lines open()
        // would replace the backend while the old engine still existed.
        engine_.reset();
        backend_.reset();
        OPEN_OR_SKIP(c.window);
        // Much bigger than the camera's picture: only the viewport may show it.
        add_sprite(*engine_, {.name = "Wall", .color = kRed, .scale = 30});
        const FramePixels& f = frame();
        ASSERT_EQ(f.width, static_cast<int>(c.window.x));
        for (auto [x, y] : c.bar) {
            expect_colour(f, x, y, kBlue);
        }
        for (auto [x, y] : c.picture) {
            expect_colour(f, x, y, kRed);
        }
    }
}

TEST_F(SdlBackendTest, TextIsDrawnInItsColourInsideItsQuad) {
    OPEN_OR_SKIP((Vec2{320, 200}));
    GameObject& o = engine_->create_object("Label");
    Text& t = *o.add<Text>();
    t.text = "HH";
    // 2 units at 20 pixels to the unit make letters of 40 pixels.
    t.font_size = 2;
    t.color = kRed;
    const FramePixels& f = frame();
    // The list behind the frame just drawn, so the quad and the pixels belong together.
    const DrawList& list = last_draw_list(*backend_);
    ASSERT_EQ(list.items.size(), 1u);
    const ScreenRect r = list.items[0].bounds();
    int inside = 0, outside = 0;
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            const Color c = f.at(x, y);
            // Takes just strongly red pixels; the blended edges of the strokes are left out of
            // both counts.
            if (c.r > 0.9f && c.b < 0.1f) {
                // One pixel of slack on each side allows for rounding of the quad's edges.
                const bool in =
                    x >= r.x - 1 && x <= r.x + r.w + 1 && y >= r.y - 1 && y <= r.y + r.h + 1;
                (in ? inside : outside) += 1;
            }
        }
    }
    EXPECT_GT(inside, 200) << "two capital H strokes at 40 pixels";
    EXPECT_EQ(outside, 0);
}

TEST_F(SdlBackendTest, ScreenshotsThatAreNotWrittenCompletelyAreReportedAtTheEnd) {
    const std::string good = (std::filesystem::temp_directory_path() / "gloop_shot.png").string();
    // /dev/full accepts being opened but fails each write as a full disk would, the missing
    // directory fails on opening, and the last shot is due long after the test has ended.
    if (!open({320, 200}, false,
              {{0, good}, {0, "/dev/full"}, {0, "/no-such-dir/shot.png"}, {30, "late.png"}})) {
        GTEST_SKIP() << "no display for the SDL backend";
    }
    frame();
    frame();
    // The clock has run for two frames, far from 30 s, so the late shot counts as not taken. The
    // reports come in the order in which the shots were asked for.
    const std::vector<std::string> unwritten = backend_->unwritten_outputs(engine_->clock().time);
    ASSERT_EQ(unwritten.size(), 3u);
    EXPECT_NE(unwritten[0].find("/dev/full could not be written (No space left on device)"),
              std::string::npos)
        << unwritten[0];
    EXPECT_NE(unwritten[1].find("/no-such-dir/shot.png could not be written"), std::string::npos)
        << unwritten[1];
    EXPECT_NE(unwritten[2].find("late.png at 30.00 s was not taken"), std::string::npos)
        << unwritten[2];
    // The one that could be written is a whole PNG.
    const auto png = std::filesystem::file_size(good);
    EXPECT_GT(png, 100u);
    // The failed and late shots leave no file behind, so this is the one to clean up.
    std::filesystem::remove(good);
}

TEST_F(SdlBackendTest, AnUnreadablePictureIsLoggedOnceAndSkipped) {
    OPEN_OR_SKIP((Vec2{320, 200}));
    // The catalog accepts this picture on the strength of its header, so the sprite gets into the
    // draw list and the failure comes when the backend loads the pixels.
    add_sprite(*engine_, {.name = "Broken", .color = kRed, .picture = "test/broken"});
    add_sprite(*engine_, {.name = "Fine", .position = {3, 0, 0}, .color = kGreen});
    // Two frames, because a picture tried again in each frame would be logged twice.
    frame();
    const FramePixels& f = frame();
    expect_colour(f, 160, 100, kBlue);
    // Three units to the right is 160 + 60 = 220: the sprite after the broken one must still be
    // drawn.
    expect_colour(f, 220, 100, kGreen);
    int lines = 0;
    for (const auto& ev : engine_->trace().events()) {
        if (ev.value("ev", "") == "log") {
            lines += ev.value("text", "").find("test/broken") != std::string::npos;
        }
    }
    EXPECT_EQ(lines, 1);
}

TEST_F(SdlBackendTest, VoicesPlayTogetherAndStopOnlyByTheirOwnId) {
    // Calls open() directly because OPEN_OR_SKIP passes on just the window size, and sound has to
    // be asked for.
    if (!open({320, 200}, true)) {
        GTEST_SKIP() << "no display for the SDL backend";
    }
    Backend& b = *backend_;
    const std::uint64_t music = b.play_sound("music_menu", 0.5f, true);
    const std::uint64_t water = b.play_sound("water_loop", 1, true);
    // 0 is the id of no voice. For the first sound it is taken to mean that there is no audio
    // device, and the test is skipped; for the second it is a failure.
    if (music == 0) {
        GTEST_SKIP() << "SDL's dummy audio device does not open here";
    }
    ASSERT_NE(water, 0u);
    EXPECT_NE(music, water);
    EXPECT_EQ(playing_voices(b), 2u) << "a new voice never cuts another";
    b.stop_sound(music);
    EXPECT_EQ(playing_voices(b), 1u);
    // The id of a voice already stopped must not reach the one still playing, and neither must an
    // id that was not handed out.
    b.stop_sound(music);
    b.stop_sound(water + 100);
    EXPECT_EQ(playing_voices(b), 1u) << "stale and unknown voices stop nothing";
    EXPECT_EQ(b.play_sound("no_such_sound", 1, false), 0u) << "a missing file plays nothing";
    // Started with false, unlike the music and the water, so it ends when its sound is over.
    const std::uint64_t click = b.play_sound("click", 1, false);
    ASSERT_NE(click, 0u);
    EXPECT_EQ(playing_voices(b), 2u);
    // A one-shot voice ends by itself once the device has played it.
    for (int i = 0; i < 300 && playing_voices(b) > 1; ++i) {
        // Allows three seconds or a little more in all. The dummy device plays in real time, so
        // the click needs its actual length to finish.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The water is what remains, as it goes on until it is stopped by its own id.
    EXPECT_EQ(playing_voices(b), 1u);
    b.stop_sound(water);
    EXPECT_EQ(playing_voices(b), 0u);
}

} // namespace
} // namespace gloop
