// The web backend: the game in a browser page (docs/web.md). The page made by tools/web starts
// the module with the canvas, the game's flags and the assets written to /assets; this backend
// draws with WebGL (WebPainter), plays through Web Audio (WebAudio), keeps the preferences in the
// browser's storage and takes touch and mouse input from the canvas. The only code that sees
// emscripten, with the rest of src/platform/backend/web.
#include "platform/backend/web/web_audio.hpp"
#include "platform/backend/web/web_painter.hpp"
#include "platform/backend/web/web_storage.hpp"
#include "platform/backend/window_backend.hpp"
#include "platform/core/frame_stats.hpp"
#include "platform/core/pointer_tracker.hpp"
#include "platform/media/camera.hpp"
#include "platform/media/render.hpp"
#include "platform/media/sprite.hpp"
#include "platform/physics/box_collider.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/object.hpp"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

// The page's side is JavaScript, which clang-format would break (=== is no C++ token).
// clang-format off
// Whether the player can see the game: the tab is in front and the page does not show its "turn
// your phone" picture.
EM_JS(int, gloop_web_visible, (), {
    return document.hidden || Module["gloopPortrait"] ? 0 : 1;
});

// Backing pixels of the canvas per CSS pixel (the page sizes the backing store).
EM_JS(double, gloop_web_canvas_scale, (), {
    const canvas = Module["canvas"];
    const rect = canvas.getBoundingClientRect();
    return rect.width > 0 ? canvas.width / rect.width : 1;
});

// A point of the page (CSS pixels from the top left of the viewport) in backing pixels of the
// canvas from its top left, written to out[0..1].
EM_JS(void, gloop_web_client_to_canvas, (double x, double y, float* out), {
    const canvas = Module["canvas"];
    const rect = canvas.getBoundingClientRect();
    const sx = rect.width > 0 ? canvas.width / rect.width : 1;
    const sy = rect.height > 0 ? canvas.height / rect.height : 1;
    HEAPF32[out >> 2] = (x - rect.left) * sx;
    HEAPF32[(out >> 2) + 1] = (y - rect.top) * sy;
});

// The context never came back: the page's plain message with its "Try again" (a reload).
EM_JS(void, gloop_web_context_gone, (), {
    const page = window["gloopPage"];
    // In the parents' language (the page's words, web/loader.js).
    if (page && page.showProblem && page.say) {
        page.showProblem(page.say("picture_gone"), true);
    } else {
        err("the WebGL context did not come back");
    }
});

EM_JS(void, gloop_web_open_url, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener");
});

// Browsers allow full screen only from a player's gesture; a refusal is logged, nothing more.
EM_JS(void, gloop_web_fullscreen, (int on), {
    const done = on ? (document.documentElement.requestFullscreen
                           ? document.documentElement.requestFullscreen()
                           : Promise.reject(new Error("no Fullscreen API")))
                    : (document.fullscreenElement ? document.exitFullscreen() : Promise.resolve());
    done.catch(function(e) {
        err("gloopworks: the browser refused to change the full-screen mode: " + e);
    });
});

// Only some browsers lock the orientation (installed web apps, full screen on phones); where it
// is refused the page shows its "turn your phone" picture in portrait instead.
EM_JS(void, gloop_web_orientation, (int kind), {
    const o = screen.orientation;
    if (!o) {
        return;
    }
    try {
        if (kind == 0) {
            o.unlock();
        } else {
            o.lock(kind == 1 ? "landscape" : "portrait").catch(function(){});
        }
    } catch (e) {
    }
});
// clang-format on

namespace gloop {

namespace {

// Longest frame the game is told about: a tab in the background gets no frames, and coming back
// must not make one huge step.
constexpr double kMaxFrameSeconds = 0.1;

constexpr const char* kCanvas = "#canvas";

// The browser's preferred languages (navigator.languages), one per line.
EM_JS(char*, gloop_web_languages, (), {
    const list = navigator.languages && navigator.languages.length ? navigator.languages
                                                                   : [navigator.language || ""];
    // Written into the heap by hand: the runtime's string helpers are left out of a build for size.
    const bytes = new TextEncoder().encode(list.join("\n"));
    const out = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, out);
    HEAPU8[out + bytes.length] = 0;
    return out;
});

class WebBackend;
// The page's one backend, through which its exports answer: the page's script calls them with no
// context of their own. Set once the backend has taken the page over; null before and after.
WebBackend* page_backend = nullptr;

class WebBackend final : public Backend {
public:
    explicit WebBackend(const WindowBackendDesc& desc);
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;
    ~WebBackend() override {
        if (page_backend == this) {
            page_backend = nullptr;
        }
    }

    bool open();

    std::string_view name() const override { return "web"; }
    double real_time() const override { return (emscripten_get_now() - start_ms_) / 1000.0; }
    double begin_frame() override;
    void run(const std::function<bool()>& step) override;
    void poll(PointerState& pointer, BackendEvents& events) override;
    Vec2 screen_size() const override;
    void present(Engine& engine) override;
    using Backend::play_sound;
    std::uint64_t play_sound(const std::string& clip, float volume, bool loop,
                             const SoundStart& how) override {
        return audio_.play(clip, volume, loop, how);
    }
    void set_sound_volume(std::uint64_t voice, float volume) override {
        audio_.set_volume(voice, volume);
    }
    void stop_sound(std::uint64_t voice) override { audio_.stop(voice); }
    void pause_sounds(bool paused) override { audio_.set_paused(paused); }
    void attach(Engine* engine) override { engine_ = engine; }
    std::unique_ptr<PrefsStore> prefs_store() override { return std::make_unique<WebStorage>(); }
    std::optional<std::string> asset_list() override;
    void open_url(const std::string& url) override { gloop_web_open_url(url.c_str()); }
    std::vector<std::string> preferred_languages() const override {
        char* text = gloop_web_languages();
        std::vector<std::string> out;
        std::istringstream lines(text ? text : "");
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) {
                out.push_back(line);
            }
        }
        std::free(text);
        return out;
    }
    void set_fullscreen(bool on) override { gloop_web_fullscreen(on ? 1 : 0); }
    void request_orientation(ScreenOrientation orientation) override;

    // The replies of the page's exports, kept until the next call.
    const char* status_reply();
    const char* object_rect_reply(const std::string& name);

private:
    static void frame(void* self);
    static EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* self);
    static EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* self);
    // Page coordinates to screen pixels (origin bottom left).
    Vec2 to_screen(double client_x, double client_y) const;
    void note(const std::string& text);

    WindowBackendDesc desc_;
    std::string assets_;
    // The engine that runs the game on this page, from its making to its end (see attach); null
    // before and after.
    Engine* engine_ = nullptr;
    double start_ms_ = emscripten_get_now();
    double last_frame_ms_ = start_ms_;
    std::function<bool()> step_;
    WebPainter painter_;
    WebAudio audio_;
    DrawListBuilder builder_;
    PointerTracker pointer_;
    bool focused_ = true;
    std::string shown_;             // the scene of the last frame presented
    std::uint64_t frame_count_ = 0; // frames presented
    std::uint64_t drawn_count_ = 0; // of them, frames the canvas was drawn in
    bool visible_ = true;           // the player could see the canvas at the last present
    std::optional<double> first_frame_ms_;
    std::string reply_;
};

WebBackend::WebBackend(const WindowBackendDesc& desc)
    : desc_(desc), assets_(desc.assets), painter_([this](const std::string& t) { note(t); }),
      audio_([this](const std::string& t) { note(t); }),
      builder_([this](const DrawItem& text) { return painter_.measure_text(text); }) {}

void WebBackend::note(const std::string& text) {
    if (engine_) {
        engine_->log(text);
    } else {
        std::fprintf(stderr, "gloopworks: %s\n", text.c_str());
    }
}

bool WebBackend::open() {
    if (!painter_.open()) {
        std::fprintf(stderr, "gloopworks: this browser cannot draw the game (no WebGL 2)\n");
        return false;
    }
    // Touches and the mouse on the canvas; a button let go outside it still ends the press.
    // Handled events are not passed on, so the page neither scrolls nor makes up mouse events
    // from touches.
    const EMSCRIPTEN_RESULT results[] = {
        emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, on_touch),
        emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, on_touch),
        emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, on_touch),
        emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, on_touch),
        emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, on_mouse),
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, on_mouse),
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, on_mouse),
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, on_key),
    };
    if (std::any_of(std::begin(results), std::end(results),
                    [](EMSCRIPTEN_RESULT r) { return r != EMSCRIPTEN_RESULT_SUCCESS; })) {
        std::fprintf(stderr, "gloopworks: the page's touch, mouse or key events cannot be heard: "
                             "the game may not answer them\n");
    }
    return true;
}

void WebBackend::frame(void* self) {
    auto* backend = static_cast<WebBackend*>(self);
    if (!backend->step_()) {
        emscripten_cancel_main_loop();
        backend->note("the run is over");
    }
}

void WebBackend::run(const std::function<bool()>& step) {
    step_ = step;
    // The browser paces the frames: each animation frame calls frame() once. The last argument
    // (simulate an infinite loop) makes this call never return: main's stack, where the app's
    // engine and frames live, stays as it is for the callbacks, and nothing after run() (the
    // end-of-run summary) is reached while the page lives.
    emscripten_set_main_loop_arg(&WebBackend::frame, this, 0, 1);
}

double WebBackend::begin_frame() {
    const double now = emscripten_get_now();
    const double dt = (now - last_frame_ms_) / 1000.0;
    last_frame_ms_ = now;
    return std::clamp(dt, 0.0, kMaxFrameSeconds);
}

Vec2 WebBackend::screen_size() const {
    int w = 0, h = 0;
    emscripten_get_canvas_element_size(kCanvas, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 WebBackend::to_screen(double client_x, double client_y) const {
    float p[2] = {0, 0};
    gloop_web_client_to_canvas(client_x, client_y, p);
    const Vec2 size = screen_size();
    return {p[0], size.y - p[1]};
}

EM_BOOL WebBackend::on_touch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto* b = static_cast<WebBackend*>(self);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) {
            continue;
        }
        const auto key = static_cast<std::uint64_t>(static_cast<std::int64_t>(t.identifier));
        const Vec2 at =
            b->to_screen(static_cast<double>(t.clientX), static_cast<double>(t.clientY));
        switch (type) {
        case EMSCRIPTEN_EVENT_TOUCHSTART:
            b->pointer_.finger_down(key, at);
            break;
        case EMSCRIPTEN_EVENT_TOUCHMOVE:
            b->pointer_.finger_moved(key, at);
            break;
        case EMSCRIPTEN_EVENT_TOUCHEND:
            b->pointer_.finger_up(key, at);
            break;
        default:
            // The browser took the finger away (a system gesture): it ends without a tap.
            b->pointer_.finger_cancelled(key, at);
            break;
        }
    }
    return EM_TRUE;
}

EM_BOOL WebBackend::on_mouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto* b = static_cast<WebBackend*>(self);
    const Vec2 at = b->to_screen(static_cast<double>(e->clientX), static_cast<double>(e->clientY));
    switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
        if (e->button == 0) {
            b->pointer_.mouse_pressed(at);
        }
        break;
    case EMSCRIPTEN_EVENT_MOUSEUP:
        if (e->button == 0) {
            b->pointer_.mouse_released(at);
        }
        break;
    default:
        b->pointer_.mouse_moved(at);
        break;
    }
    // Moves and releases elsewhere on the page are left to it.
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

EM_BOOL WebBackend::on_key(int, const EmscriptenKeyboardEvent* e, void* self) {
    if (std::string_view(e->key) == "Escape" || std::string_view(e->key) == "GoBack") {
        static_cast<WebBackend*>(self)->pointer_.back_released();
        return EM_TRUE;
    }
    return EM_FALSE;
}

void WebBackend::poll(PointerState& pointer, BackendEvents& events) {
    const bool visible = gloop_web_visible() != 0;
    if (focused_ && !visible) {
        pointer_.focus_lost();
    }
    focused_ = visible;
    audio_.update();
    pointer = pointer_.state();
    events.quit_requested = false;
    events.focused = focused_;
    // The page's events come in between frames, by callback, after this: what they bring is
    // the next frame's, so that frame starts now (a desktop backend starts it before it reads
    // its queue of events).
    pointer_.begin_frame();
}

void WebBackend::present(Engine& engine) {
    ++frame_count_;
    // Behind the "turn your phone" picture (or in a tab in the background) nothing is drawn: no
    // one would see it. What shows when the canvas is seen again is drawn then.
    const bool visible = gloop_web_visible() != 0;
    if (visible != visible_) {
        visible_ = visible;
        painter_.invalidate();
    }
    if (!visible) {
        return;
    }
    if (painter_.context_gone(emscripten_get_now())) {
        note("the WebGL context has not come back: the page asks to try again");
        gloop_web_context_gone();
    }
    const bool changed = engine.scene_name() != shown_ || drawn_count_ == 0;
    const Vec2 screen = screen_size();
    painter_.begin_frame(screen, changed);
    const DrawList& list = builder_.build(engine, screen);
    // A game holding still (a pause, a still picture) draws the same list again: the painter
    // skips it, and the canvas keeps showing it.
    if (painter_.draw(list, engine.catalog())) {
        shown_ = engine.scene_name();
        ++drawn_count_;
        if (!first_frame_ms_) {
            first_frame_ms_ = emscripten_get_now();
        }
    }
}

std::optional<std::string> WebBackend::asset_list() {
    // Written by the page with the other assets before the game starts.
    const std::string file = assets_ + "/asset-list.txt";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        note("the asset list " + file + " is missing: no pictures or sounds are known");
        return std::string();
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WebBackend::request_orientation(ScreenOrientation orientation) {
    switch (orientation) {
    case ScreenOrientation::LandscapeLeft:
    case ScreenOrientation::LandscapeRight:
        gloop_web_orientation(1);
        break;
    case ScreenOrientation::Portrait:
    case ScreenOrientation::PortraitUpsideDown:
        gloop_web_orientation(2);
        break;
    case ScreenOrientation::Auto:
        gloop_web_orientation(0);
        break;
    }
}

const char* WebBackend::status_reply() {
    const Engine* engine = engine_;
    nlohmann::json j;
    j["scene"] = engine ? nlohmann::json(engine->scene_name()) : nlohmann::json(nullptr);
    j["time"] = engine ? engine->clock().time : 0.0;
    j["frame"] = frame_count_;
    j["drawn"] = drawn_count_;
    j["fallback_texts"] = painter_.fallback_texts();
    j["filled_pixels"] = painter_.filled_pixels();
    // The boxes the last frame drawn drew (canvas pixels, origin bottom left: x0, y0, x1, y1).
    nlohmann::json boxes = nlohmann::json::array();
    for (const CanvasBox& b : painter_.last_boxes()) {
        boxes.push_back({b.x0, b.y0, b.x1, b.y1});
    }
    j["redrawn"] = std::move(boxes);
    j["first_frame_ms"] = first_frame_ms_ ? nlohmann::json(*first_frame_ms_) : nlohmann::json();
    const FrameStats::Percentiles p =
        desc_.stats ? desc_.stats->intervals() : FrameStats::Percentiles{};
    j["frame_ms_p50"] = p.p50 * 1000;
    j["frame_ms_p95"] = p.p95 * 1000;
    j["frame_ms_max"] = p.max * 1000;
    reply_ = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return reply_.c_str();
}

const char* WebBackend::object_rect_reply(const std::string& name) {
    Engine* engine = engine_;
    GameObject* object = engine ? engine->find(name) : nullptr;
    const Camera* camera = engine ? Camera::main(*engine) : nullptr;
    nlohmann::json j;
    j["found"] = false;
    if (object && camera) {
        // The collider's box if there is one, else the sprite's picture, as four world corners.
        std::array<Vec3, 4> corners{};
        bool shaped = false;
        if (const auto* box = object->get<BoxCollider>()) {
            const WorldBox w = box->world_box();
            const Vec2 c = w.center;
            int i = 0;
            for (const float sx : {-1.0f, 1.0f}) {
                for (const float sy : {-1.0f, 1.0f}) {
                    const Vec2 p = c + w.half_x * sx + w.half_y * sy;
                    corners[static_cast<std::size_t>(i++)] = {p.x, p.y, w.z_near};
                }
            }
            shaped = true;
        } else if (const auto* sprite = object->get<Sprite>()) {
            const Vec2 size = sprite->size();
            const Affine m = object->world_matrix();
            const float x0 = -sprite->pivot.x * size.x, x1 = x0 + size.x;
            const float y0 = -sprite->pivot.y * size.y, y1 = y0 + size.y;
            corners = {m.apply({x0, y0, 0}), m.apply({x1, y0, 0}), m.apply({x1, y1, 0}),
                       m.apply({x0, y1, 0})};
            shaped = size.x > 0 && size.y > 0;
        }
        if (shaped) {
            const Vec2 screen = screen_size();
            float left = std::numeric_limits<float>::max(), right = -left;
            float bottom = left, top = -left;
            for (const Vec3& corner : corners) {
                const Vec3 s = camera->world_to_screen(corner, screen);
                left = std::min(left, s.x);
                right = std::max(right, s.x);
                bottom = std::min(bottom, s.y);
                top = std::max(top, s.y);
            }
            // Screen pixels (origin bottom left) to CSS pixels of the canvas (origin top left).
            const double k = 1.0 / std::max(1e-6, gloop_web_canvas_scale());
            j["found"] = true;
            j["active"] = object->active_in_hierarchy();
            j["x"] = left * k;
            j["y"] = (screen.y - top) * k;
            j["w"] = (right - left) * k;
            j["h"] = (top - bottom) * k;
        }
    }
    reply_ = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return reply_.c_str();
}

} // namespace

std::unique_ptr<Backend> make_window_backend(const WindowBackendDesc& desc) {
    auto backend = std::make_unique<WebBackend>(desc);
    if (!backend->open()) {
        return nullptr;
    }
    page_backend = backend.get();
    return backend;
}

bool window_backend_has_threads() {
    return false;
}

} // namespace gloop

// What the page and its browser test ask the running game, as JSON text (docs/web.md).
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* gloop_status() {
    if (gloop::WebBackend* backend = gloop::page_backend) {
        return backend->status_reply();
    }
    return R"({"scene": null, "time": 0, "frame": 0, "drawn": 0, "filled_pixels": 0, "first_frame_ms": null, )"
           R"("frame_ms_p50": 0, )"
           R"("frame_ms_p95": 0, "frame_ms_max": 0})";
}

EMSCRIPTEN_KEEPALIVE const char* gloop_object_rect(const char* name) {
    if (gloop::WebBackend* backend = gloop::page_backend) {
        return backend->object_rect_reply(name ? name : "");
    }
    return R"({"found": false})";
}

} // extern "C"
