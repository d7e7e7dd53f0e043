/*
 * Drives an engine frame by frame from scripted input and reads back what it did. Input methods
 * change the backend's next pointer state and then run frames; the engine sees a change only when
 * a frame polls it. World points become pixels through the main camera at the time of the call.
 * The trace queries scan from the first event and return copies, so results stay valid while more
 * frames run.
 */
#include "platform/backend/headless/driver.hpp"

#include "platform/media/camera.hpp"

#include <algorithm>

namespace gloop {

namespace {
// Real seconds a wait may go on while game time stands still (under a full-screen ad).
constexpr double kStandStillSeconds = 30;
} // namespace

// The engine is given a pointer to backend_, so that member must stay declared before engine_: it
// is then built first and destroyed last.
Driver::Driver(const DriverDesc& desc) : backend_(desc.step, desc.screen) {
    EngineDesc ed;
    ed.backend = &backend_;
    ed.assets = desc.assets;
    ed.seed = desc.seed;
    ed.trace_file = desc.trace_file;
    ed.trace_in_memory = true;
    ed.log_to_stderr = desc.log_to_stderr;
    ed.prefs_file = desc.prefs_file;
    ed.ads = desc.ads;
    engine_ = std::make_unique<Engine>(ed);
}

std::vector<AssetError> Driver::start(const std::string& scene) {
    return engine_->load_scene_now(scene);
}

void Driver::frames(int n) {
    for (int i = 0; i < n; ++i) {
        engine_->run_frame();
    }
}

void Driver::advance(double seconds) {
    // Summed steps can land a hair short of the goal; without the 1e-9 an extra frame would run.
    // At 1/60 s a frame and time scale 1, advance(0.1) takes six frames.
    const double end = engine_->clock().time + seconds - 1e-9;
    const double real_end = engine_->clock().real_time + seconds + kStandStillSeconds;
    while (engine_->clock().time < end && engine_->clock().real_time < real_end) {
        engine_->run_frame();
    }
}

bool Driver::run_until(const std::function<bool()>& done, double max_seconds) {
    const double end = engine_->clock().time + max_seconds;
    const double real_end = engine_->clock().real_time + max_seconds + kStandStillSeconds;
    // Tested before the first frame and again after the last, so a condition that already holds
    // runs no frame and one met right at the limit still counts.
    while (!done()) {
        if (engine_->clock().time >= end || engine_->clock().real_time >= real_end) {
            return false;
        }
        engine_->run_frame();
    }
    return true;
}

double Driver::time() const {
    return engine_->clock().time;
}

Vec2 Driver::world_to_screen(Vec3 world) const {
    const Camera* cam = Camera::main(*engine_);
    if (!cam) {
        // Without a main camera, world units are taken as pixels; screen_to_world() does the same
        // in reverse.
        return {world.x, world.y};
    }
    const Vec3 s = cam->world_to_screen(world, backend_.screen_size());
    return {s.x, s.y};
}

Vec3 Driver::screen_to_world(Vec2 pixels) const {
    const Camera* cam = Camera::main(*engine_);
    if (!cam) {
        return {pixels.x, pixels.y, 0};
    }
    return cam->screen_to_world(pixels, backend_.screen_size());
}

void Driver::touch_begin(int finger, Vec2 world, int n) {
    auto& touches = backend_.next_pointer().touches;
    // Keeps one entry per finger id, since finger_of() returns the first match and would never
    // reach a second.
    std::erase_if(touches, [finger](const Touch& t) { return t.finger_id == finger; });
    touches.push_back({finger, TouchPhase::Began, world_to_screen({world.x, world.y, 0})});
    frames(n);
}

namespace {

// The result points into the touches vector, so it holds only until a touch is added or removed.
// For an unknown finger it is null; the callers then change nothing but still run their frames.
Touch* finger_of(PointerState& p, int finger) {
    for (Touch& t : p.touches) {
        if (t.finger_id == finger) {
            return &t;
        }
    }
    return nullptr;
}

} // namespace

void Driver::touch_move(int finger, Vec2 world, int n) {
    if (Touch* t = finger_of(backend_.next_pointer(), finger)) {
        t->position = world_to_screen({world.x, world.y, 0});
        // A finger that has not been seen yet still begins where it now is.
        if (t->phase != TouchPhase::Began) {
            t->phase = TouchPhase::Moved;
        }
    }
    frames(n);
}

void Driver::touch_end(int finger, int n) {
    if (Touch* t = finger_of(backend_.next_pointer(), finger)) {
        t->phase = TouchPhase::Ended;
    }
    frames(n);
}

void Driver::touch_cancel(int finger, int n) {
    if (Touch* t = finger_of(backend_.next_pointer(), finger)) {
        t->phase = TouchPhase::Cancelled;
    }
    frames(n);
}

void Driver::press_screen(Vec2 pixels) {
    PointerState& p = backend_.next_pointer();
    p.mouse_position = pixels;
    p.mouse_went_down = true;
    p.mouse_held = true;
    frames(1);
}

void Driver::move_screen(Vec2 pixels) {
    backend_.next_pointer().mouse_position = pixels;
    frames(1);
}

void Driver::press_at(Vec2 world) {
    press_screen(world_to_screen({world.x, world.y, 0}));
}
void Driver::move_to(Vec2 world) {
    move_screen(world_to_screen({world.x, world.y, 0}));
}

void Driver::release() {
    PointerState& p = backend_.next_pointer();
    p.mouse_held = false;
    p.mouse_went_up = true;
    frames(1);
}

// At 1/60 s a frame and time scale 1, the default hold makes eight frames: one for the press, six
// held, one for the release.
void Driver::tap_at(Vec2 world, double hold) {
    press_at(world);
    advance(hold);
    release();
}

bool Driver::tap(const std::string& object, double hold) {
    GameObject* o = find(object);
    if (!o) {
        return false;
    }
    const Vec3 p = o->position();
    tap_at({p.x, p.y}, hold);
    return true;
}

void Driver::drag(Vec2 from, Vec2 to, int steps) {
    press_at(from);
    for (int i = 1; i <= steps; ++i) {
        // With 4 steps from x 0 to 100 the moves go to 25, 50, 75 and 100. Zero steps skip the
        // loop, so nothing is divided by zero and the release follows the press.
        const float f = static_cast<float>(i) / static_cast<float>(steps);
        move_to({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
    }
    release();
}

void Driver::press_back() {
    backend_.next_pointer().back_released = true;
    frames(1);
}

GameObject* Driver::find(const std::string& name) const {
    return engine_->find(name);
}

std::vector<nlohmann::json> Driver::events(const std::string& ev) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : engine_->trace().events()) {
        if (e["ev"] == ev) {
            out.push_back(e);
        }
    }
    return out;
}

std::optional<nlohmann::json>
Driver::first(const std::string& ev,
              const std::function<bool(const nlohmann::json&)>& match) const {
    for (const auto& e : engine_->trace().events()) {
        // The kind is tested first, so match is called only with events of kind ev and may count
        // on that kind's fields.
        if (e["ev"] == ev && match(e)) {
            return e;
        }
    }
    return std::nullopt;
}

std::vector<std::string> Driver::logs() const {
    std::vector<std::string> out;
    for (const auto& e : events("log")) {
        out.push_back(e["text"].get<std::string>());
    }
    return out;
}

bool Driver::logged(const std::string& text) const {
    for (const auto& l : logs()) {
        if (l == text) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> Driver::loads() const {
    std::vector<std::string> out;
    for (const auto& e : events("load")) {
        // Leaves out load events that carry an error or name no scene; a scene loaded twice is
        // listed twice.
        if (e.contains("scene") && !e.contains("error")) {
            out.push_back(e["scene"].get<std::string>());
        }
    }
    return out;
}

} // namespace gloop
