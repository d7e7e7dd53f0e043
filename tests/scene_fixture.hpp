// The fixture every scene test shares: the real scene asset of the build, loaded headless and
// started, with the pointer, time and the trace at hand. Times are game seconds; `started` is the
// time of the frame in which the scene's components started, which every scripted duration
// counts from.
#pragma once

#include "app/app.hpp"
#include "input/touch_button.hpp"
#include "platform/backend/headless/driver.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace gloop {

class SceneTest : public ::testing::Test {
protected:
    // One frame at the driver's 60 Hz: the resolution of every timing.
    static constexpr double kFrame = 1.0 / 60.0;

    // Loads the scene and runs its first frame (the starts). Any load problem fails the test.
    void load(const std::string& scene) {
        const auto errors = driver.start(scene);
        for (const auto& e : errors) {
            ADD_FAILURE() << e.to_string();
        }
        ASSERT_TRUE(errors.empty());
        driver.frames(1);
        started = driver.time();
    }

    GameObject& object(const std::string& name) {
        GameObject* o = driver.find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    bool live(const std::string& name) {
        GameObject& o = object(name);
        return o.get<TouchButton>()->enabled() && o.get<BoxCollider>()->enabled();
    }
    Color color(const std::string& name) { return object(name).get<Sprite>()->color; }
    float alpha(const std::string& name) { return color(name).a; }
    float alpha(GameObject* o) { return o->get<Sprite>()->color.a; }
    float camera_x() { return object("Main Camera").position().x; }

    int count(const std::string& ev, const std::string& key, const std::string& value) const {
        int n = 0;
        for (const auto& e : driver.events(ev)) {
            n += e.value(key, std::string()) == value;
        }
        return n;
    }
    // Game time of the last event of a kind whose `key` is `value`; -1 when there is none.
    double last_time(const std::string& ev, const std::string& key,
                     const std::string& value) const {
        double t = -1;
        for (const auto& e : driver.events(ev)) {
            if (e.value(key, std::string()) == value) {
                t = e["t"].get<double>();
            }
        }
        return t;
    }
    // Game time of the last message `name` sent with the argument `arg`.
    double message_time(const std::string& name, int arg) const {
        double t = -1;
        for (const auto& e : driver.events("message")) {
            if (e.value("name", std::string()) == name && e.value("arg", -1) == arg) {
                t = e["t"].get<double>();
            }
        }
        return t;
    }
    // Runs until `done`; the game time at which it first held.
    double when(const std::function<bool()>& done, double max_seconds) {
        EXPECT_TRUE(driver.run_until(done, max_seconds)) << "never happened";
        return driver.time();
    }
    // The world position of an object, flattened.
    Vec2 at(const std::string& name) {
        const Vec3 p = object(name).position();
        return {p.x, p.y};
    }
    // Drags an object to a world point through the pointer, in `steps` frames.
    void drag_to(const std::string& name, Vec2 to, int steps = 20) {
        driver.drag(at(name), to, steps);
    }
    // Taps a control and returns when its message went out.
    double tap(const std::string& control, const std::string& message, int arg) {
        EXPECT_TRUE(live(control)) << control;
        driver.tap(control);
        // The touch button sends its message once it has shrunk back (0.05 s) after the release.
        driver.advance(0.1);
        const double t = message_time(message, arg);
        EXPECT_GT(t, 0) << control << " sent no " << message;
        return t;
    }

    Driver driver{{.assets = GLOOP_BUILD_ASSETS}};
    double started = 0;
};

// A run of the program as a player starts it: headless, autoplay, the build's assets, fresh
// preferences and a trace, plus `flags`; its exit status and every trace event, in order.
struct ProgramRun {
    int status = -1;
    std::vector<nlohmann::json> events;
};
inline ProgramRun run_autoplay(const std::vector<std::string>& flags) {
    namespace fs = std::filesystem;
    static int runs = 0;
    const fs::path dir = fs::temp_directory_path() /
                         ("gloop-run-" + std::to_string(::getpid()) + "-" + std::to_string(++runs));
    fs::create_directories(dir);
    std::vector<std::string> args = {"--headless", "--autoplay",
                                     "--assets",   GLOOP_BUILD_ASSETS,
                                     "--prefs",    (dir / "prefs.json").string(),
                                     "--trace",    (dir / "trace.jsonl").string()};
    args.insert(args.end(), flags.begin(), flags.end());
    ProgramRun run;
    run.status = run_app(args);
    std::ifstream trace(dir / "trace.jsonl");
    for (std::string line; std::getline(trace, line);) {
        run.events.push_back(nlohmann::json::parse(line));
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return run;
}

} // namespace gloop
