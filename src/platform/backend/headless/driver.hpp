// The headless test driver: a whole engine on the headless backend, with a small API to start at
// a scene, advance frames or seconds, press / drag / release at a world point or on a named
// object, and read what was sent, logged, played and loaded. Tests and tools use it.
#pragma once

#include "platform/backend/headless/headless_backend.hpp"
#include "platform/world/engine.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gloop {

struct DriverDesc {
    std::filesystem::path assets; // required
    std::uint64_t seed = 1;
    double step = 1.0 / 60.0; // seconds per frame
    Vec2 screen{1280, 800};
    std::string trace_file;
    bool log_to_stderr = false;
    std::filesystem::path prefs_file; // "" = preferences in memory only
    AdProviderMaker ads;              // the ad networks; empty = networks that never fill
};

class Driver {
public:
    explicit Driver(const DriverDesc& desc);

    Engine& engine() { return *engine_; }
    HeadlessBackend& backend() { return backend_; }

    // Loads a scene at once; returns its problems (empty when it loaded).
    std::vector<AssetError> start(const std::string& scene);
    void frames(int n = 1);
    // Runs frames until `seconds` more of game time have passed. Game time stands still under a
    // full-screen ad, so this also ends once `seconds` + 30 s of real time have passed.
    void advance(double seconds);
    // Runs frames until `done` is true or `max_seconds` of game time (or that + 30 s of real
    // time) pass; returns `done()`.
    bool run_until(const std::function<bool()>& done, double max_seconds);
    double time() const;

    // The mouse, at world points (through the main camera) or screen pixels. One frame each.
    void press_at(Vec2 world);
    void move_to(Vec2 world);
    void release();
    void press_screen(Vec2 pixels);
    void move_screen(Vec2 pixels);
    // Press, hold for `hold` seconds, release; on the named object's world position.
    bool tap(const std::string& object, double hold = 0.1);
    void tap_at(Vec2 world, double hold = 0.1);
    // Press on `from`, move in `steps` frames to `to`, release.
    void drag(Vec2 from, Vec2 to, int steps = 20);
    void press_back();
    // Fingers, at world points (through the main camera). Each call then runs `frames` frames;
    // with 0 it only queues the change, so that several fingers can change in one frame. A
    // finger stays down, stationary, until it ends.
    void touch_begin(int finger, Vec2 world, int frames = 1);
    void touch_move(int finger, Vec2 world, int frames = 1);
    void touch_end(int finger, int frames = 1);
    void touch_cancel(int finger, int frames = 1);
    // Whether the pointer state reports multi-touch (on by default); off, touches are ignored.
    void set_multi_touch(bool on) { backend_.next_pointer().multi_touch = on; }
    Vec2 world_to_screen(Vec3 world) const;
    // The world point under a screen point through the main camera, on the camera's plane.
    Vec3 screen_to_world(Vec2 pixels) const;

    GameObject* find(const std::string& name) const;
    template <class C> C* component(const std::string& name) const {
        GameObject* o = find(name);
        return o ? o->get<C>() : nullptr;
    }

    // Trace events of one kind, in order.
    std::vector<nlohmann::json> events(const std::string& ev) const;
    // The first event of that kind matching `match`, if any.
    std::optional<nlohmann::json>
    first(const std::string& ev, const std::function<bool(const nlohmann::json&)>& match) const;
    std::vector<std::string> logs() const;
    bool logged(const std::string& text) const;
    // Names of the scenes requested so far.
    std::vector<std::string> loads() const;

private:
    HeadlessBackend backend_;
    std::unique_ptr<Engine> engine_;
};

} // namespace gloop
