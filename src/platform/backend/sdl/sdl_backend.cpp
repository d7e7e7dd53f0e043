// A little over 600 lines, kept whole: one job, the desktop window's side of the Backend
// interface (events, frame pacing, present, screenshots, sounds handed to the mixer, URLs).
#include "platform/backend/sdl/sdl_backend.hpp"

#include "platform/backend/sdl/sdl_mixer.hpp"
#include "platform/backend/sdl/sdl_painter.hpp"
#include "platform/backend/window_backend.hpp"
#include "platform/core/frame_pacer.hpp"
#include "platform/core/frame_stats.hpp"
#include "platform/core/pointer_tracker.hpp"
#include "platform/media/render.hpp"
#include "platform/world/engine.hpp"
#include "platform/world/messages.hpp"
#include "platform/world/scene_pictures.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <unordered_map>

namespace gloop {

namespace {
// Whether the machine has a graphics card that OpenGL can use. On Linux a card shows as a DRM
// render node; elsewhere one is taken to exist.
bool gpu_render_node() {
#if defined(__linux__)
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) {
            return true;
        }
    }
    return false;
#else
    return true;
#endif
}

// Longest frame the game is told about: a stall (a window drag, a breakpoint) must not make
// everything jump.
constexpr double kMaxFrameSeconds = 0.1;
// Frames a second when the display's refresh rate cannot be known.
constexpr int kDefaultRefreshHz = 60;

class SdlBackend final : public Backend {
public:
    explicit SdlBackend(const SdlBackendDesc& desc) : desc_(desc) {}
    ~SdlBackend() override;

    // Opens everything; false (with the reason on stderr) when the window cannot be made.
    bool open();

    std::string_view name() const override { return "sdl"; }
    double real_time() const override;
    double begin_frame() override;
    void run(const std::function<bool()>& step) override;
    FrameShown frame_shown() const override { return frame_shown_; }
    void prepare_first_frame(Engine& engine) override;
    void poll(PointerState& pointer, BackendEvents& events) override;
    Vec2 screen_size() const override;
    void present(Engine& engine) override;
    using Backend::play_sound;
    std::uint64_t play_sound(const std::string& clip, float volume, bool loop,
                             const SoundStart& how) override;
    void stop_sound(std::uint64_t voice) override;
    void set_sound_volume(std::uint64_t voice, float volume) override;
    void pause_sounds(bool paused) override;
    void open_url(const std::string& url) override;
    std::vector<std::string> preferred_languages() const override {
        return desktop_languages([](const char* name) { return std::getenv(name); });
    }
    void set_fullscreen(bool on) override;
    void request_orientation(ScreenOrientation orientation) override;
    std::vector<std::string> unwritten_outputs(double game_time) override;

    const FramePixels& pixels() const { return pixels_; }
    const std::string& description() const { return description_; }
    const DrawList& draw_list() const { return *list_; }
    std::size_t voices() const { return mixer_->voices(); }

private:
    void note(const std::string& text);
    Vec2 window_to_screen(int x, int y) const;
    Vec2 finger_to_screen(float x, float y) const;
    void handle(const SDL_Event& e);
    void lose_focus();
    bool read_back(FramePixels& into);
    void take_due_screenshots(double game_time);
    // What a frame does when it shows another scene than the frame before (or is the first).
    void begin_showing(Engine& engine);
    // Sleeps until the paced frame's picture is due (none when it is late or frames are not
    // paced at their presents).
    void wait_for_due_present();
    // What the painter should hold for `scene`: the pictures its file names and those its code
    // chose on an earlier visit.
    SdlPainter::Names pictures_of_scene(Engine& engine, const std::string& scene);
    // The same for the mixer: the sounds the scene's file and code play.
    SdlMixer::Names sounds_of_scene(Engine& engine, const std::string& scene);

    SdlBackendDesc desc_;
    std::string description_; // video driver, window size, renderer
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool video_ = false;
    bool ttf_ = false;
    // Counter ticks from one frame to the next at the display's refresh rate; 0 = unpaced.
    Uint64 frame_ticks_ = 0;
    // A renderer whose presents wait for the display: the next frame does not begin before this
    // counter value.
    Uint64 next_frame_due_ = 0;
    // Presents that do not wait for the display (the software renderer): each frame's picture is
    // shown at the end of its slot, as vsync would.
    std::optional<FramePacer> present_pacer_;
    FrameShown frame_shown_; // the last frame's
    std::unique_ptr<SdlPainter> painter_;
    std::unique_ptr<SdlMixer> mixer_;
    std::unique_ptr<DrawListBuilder> builder_;
    DrawList empty_list_;
    const DrawList* list_ = &empty_list_; // the last frame's, owned by builder_
    Engine* engine_ = nullptr; // the engine being presented, for log lines; null between frames

    Uint64 start_ = 0;
    Uint64 last_frame_ = 0;
    double counter_hz_ = 1;

    PointerTracker pointer_;
    BackendEvents events_;

    bool overlay_ = false;          // F3: the run's figures over the frame
    std::string shown_;             // the scene of the last frame presented
    bool prefetch_due_ = false;     // queue the next scene's pictures in the next frame
    std::uint64_t frame_count_ = 0; // frames presented
    // Per scene, pictures its code chose at run time: told to the painter on the next visit.
    std::map<std::string, SdlPainter::Names, std::less<>> chosen_by_code_;
    // The same for sounds, told to the mixer.
    std::map<std::string, SdlMixer::Names, std::less<>> sounds_chosen_by_code_;
    bool prepared_ = false;     // prepare_first_frame() has begun showing the first scene
    bool pace_present_ = false; // the frame being run was begun by run(): its present is paced
    bool fullscreen_ = false;
    ScreenOrientation orientation_ = ScreenOrientation::Auto;
    bool orientation_noted_ = false;
    FramePixels pixels_;
    std::vector<SdlScreenshot> screenshots_; // not yet taken, earliest first
    std::vector<std::string> unwritten_;     // screenshots that failed, as reported at the end
};

SdlBackend::~SdlBackend() {
    mixer_.reset();
    painter_.reset();
    if (renderer_) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_) {
        SDL_DestroyWindow(window_);
    }
    if (ttf_) {
        TTF_Quit();
    }
    if (video_) {
        IMG_Quit();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool SdlBackend::open() {
#if defined(__GLIBC__)
    // Pictures come and go with scenes, a few megabytes each: kept in mappings of their own,
    // a released one goes back to the system at once instead of staying in the heap (glibc
    // would otherwise raise its mapping threshold after the first big free).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    if (!desc_.video_driver.empty()) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, desc_.video_driver.c_str());
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Touches arrive as touches; mouse events SDL makes up from them would count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "gloopworks: cannot open a display: %s\n", SDL_GetError());
        return false;
    }
    video_ = true;
    IMG_Init(IMG_INIT_PNG);
    if (TTF_Init() == 0) {
        ttf_ = true;
    } else {
        std::fprintf(stderr, "gloopworks: no text: %s\n", TTF_GetError());
    }

    const int w = std::max(1, static_cast<int>(desc_.window.x));
    const int h = std::max(1, static_cast<int>(desc_.window.y));
    window_ = SDL_CreateWindow(desc_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        std::fprintf(stderr, "gloopworks: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    const Uint32 vsync = desc_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    // Without a graphics card OpenGL would run on the processor (Mesa's software rasteriser):
    // slower to start and heavier than our own compositor, which then draws instead. A renderer
    // asked for by name (SDL_RENDER_DRIVER) is otherwise left to SDL.
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool software_asked = desc_.software || (asked && SDL_strcasecmp(asked, "software") == 0);
    const bool gl_on_the_cpu = !asked && !gpu_render_node();
    if (gl_on_the_cpu && !desc_.software) {
        note("no graphics card found: drawing with the game's own compositor");
    }
    const auto software_window = [] {
        // The software renderer draws into the window's surface, which SDL would otherwise put
        // behind an OpenGL texture: on a machine without a graphics card that is a second
        // renderer on the processor, nine times the cost of the game's own.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // Smooth scaling costs the software renderer a second pass over every picture.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    };
    if (software_asked || gl_on_the_cpu) {
        software_window();
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    } else {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
    }
    if (!renderer_ && !software_asked && !gl_on_the_cpu) {
        software_window();
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
        std::fprintf(stderr, "gloopworks: cannot draw in the window: %s\n", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);

    const std::filesystem::path assets = desc_.assets;
    const auto log = [this](const std::string& text) { note(text); };
    painter_ = std::make_unique<SdlPainter>(renderer_, assets, log);
    builder_ = std::make_unique<DrawListBuilder>(
        [this](const DrawItem& text) { return painter_->measure_text(text); });
    mixer_ = std::make_unique<SdlMixer>(assets / "sounds", log);
    if (desc_.audio) {
        if (!desc_.audio_driver.empty()) {
            SDL_SetHint(SDL_HINT_AUDIODRIVER, desc_.audio_driver.c_str());
        }
        mixer_->open();
    }

    screenshots_ = desc_.screenshots;
    std::stable_sort(
        screenshots_.begin(), screenshots_.end(),
        [](const SdlScreenshot& a, const SdlScreenshot& b) { return a.seconds < b.seconds; });

    counter_hz_ = static_cast<double>(SDL_GetPerformanceFrequency());
    start_ = SDL_GetPerformanceCounter();
    last_frame_ = start_;
    next_frame_due_ = start_;
    // Frames are paced by the clock whatever the renderer says of its vsync: SDL's software
    // renderer reports it without waiting, and a driver may be told to ignore it.
    int refresh = 0;
    if (desc_.vsync) {
        SDL_DisplayMode mode{};
        refresh = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0
                      ? mode.refresh_rate
                      : kDefaultRefreshHz;
        frame_ticks_ = SDL_GetPerformanceFrequency() / static_cast<Uint64>(refresh);
        // Only a present that waits for the display evens out the pictures itself.
        const bool presents_wait = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 &&
                                   (info.flags & SDL_RENDERER_SOFTWARE) == 0;
        if (!presents_wait) {
            present_pacer_.emplace(frame_ticks_);
        }
    }
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    const char* driver = SDL_GetCurrentVideoDriver();
    description_ = std::string("video driver ") + (driver ? driver : "unknown") + ", window " +
                   std::to_string(out_w) + "x" + std::to_string(out_h) + ", renderer " + info.name;
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        // The whole path a frame takes, so that a slow machine's report says it.
        description_ += SDL_GetHintBoolean(SDL_HINT_FRAMEBUFFER_ACCELERATION, SDL_TRUE)
                            ? " (frames composed by the game and shown through OpenGL)"
                            : " (frames composed by the game and shown by the video driver)";
    }
    std::fprintf(stderr, "gloopworks: %s, %s\n", description_.c_str(),
                 refresh > 0 ? ("at most " + std::to_string(refresh) + " frames a second").c_str()
                             : "frames unpaced");
    return true;
}

void SdlBackend::note(const std::string& text) {
    if (engine_) {
        engine_->log(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

double SdlBackend::real_time() const {
    return static_cast<double>(SDL_GetPerformanceCounter() - start_) / counter_hz_;
}

void SdlBackend::run(const std::function<bool()>& step) {
    do {
        Uint64 now = SDL_GetPerformanceCounter();
        frame_shown_ = {};
        if (present_pacer_) {
            // The frame's work begins at once; its present waits for the slot's end.
            present_pacer_->begin();
            pace_present_ = true;
        } else if (frame_ticks_ > 0) {
            if (now < next_frame_due_) {
                // Sleeping, not spinning: the core is free (and a phone's battery spared)
                // meanwhile.
                const Uint64 before = now;
                std::this_thread::sleep_for(std::chrono::duration<double>(
                    static_cast<double>(next_frame_due_ - now) / counter_hz_));
                now = SDL_GetPerformanceCounter();
                frame_shown_.waited = static_cast<double>(now - before) / counter_hz_;
                frame_shown_.woke = std::chrono::steady_clock::now();
            }
            // Due times step by whole frames, so oversleeping now and then does not lower the
            // rate; a frame later than one whole frame does not earn a burst of quick ones.
            next_frame_due_ = std::max(next_frame_due_ + frame_ticks_, now);
        }
    } while (step());
    pace_present_ = false;
}

void SdlBackend::wait_for_due_present() {
    if (!present_pacer_ || !pace_present_) {
        return;
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    const Uint64 wait = present_pacer_->wait_before_showing(now);
    frame_shown_.over = present_pacer_->over();
    if (wait > 0) {
        // Sleeping, not spinning: the core is free (and a phone's battery spared) meanwhile.
        std::this_thread::sleep_for(
            std::chrono::duration<double>(static_cast<double>(wait) / counter_hz_));
        frame_shown_.waited = static_cast<double>(SDL_GetPerformanceCounter() - now) / counter_hz_;
        frame_shown_.woke = std::chrono::steady_clock::now();
    }
}

double SdlBackend::begin_frame() {
    const Uint64 now = SDL_GetPerformanceCounter();
    const double dt = static_cast<double>(now - last_frame_) / counter_hz_;
    last_frame_ = now;
    return std::min(dt, kMaxFrameSeconds);
}

Vec2 SdlBackend::screen_size() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

// Mouse positions come in window coordinates, which differ from pixels on high-density screens.
Vec2 SdlBackend::window_to_screen(int x, int y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const Vec2 px = screen_size();
    const float sx = ww > 0 ? px.x / static_cast<float>(ww) : 1;
    const float sy = wh > 0 ? px.y / static_cast<float>(wh) : 1;
    return {(static_cast<float>(x) + 0.5f) * sx, px.y - (static_cast<float>(y) + 0.5f) * sy};
}

Vec2 SdlBackend::finger_to_screen(float x, float y) const {
    const Vec2 px = screen_size();
    return {x * px.x, (1 - y) * px.y};
}

void SdlBackend::lose_focus() {
    events_.focused = false;
    pointer_.focus_lost();
}

void SdlBackend::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        events_.quit_requested = true;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            events_.quit_requested = true;
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            lose_focus();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            events_.focused = true;
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED && painter_) {
            painter_->show_all_next(); // the system lost what the window showed
        }
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) {
            pointer_.mouse_moved(window_to_screen(e.motion.x, e.motion.y));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
            pointer_.mouse_pressed(window_to_screen(e.button.x, e.button.y));
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
            pointer_.mouse_released(window_to_screen(e.button.x, e.button.y));
        }
        break;
    case SDL_FINGERDOWN:
        pointer_.finger_down(static_cast<std::uint64_t>(e.tfinger.fingerId),
                             finger_to_screen(e.tfinger.x, e.tfinger.y));
        break;
    case SDL_FINGERMOTION:
        pointer_.finger_moved(static_cast<std::uint64_t>(e.tfinger.fingerId),
                              finger_to_screen(e.tfinger.x, e.tfinger.y));
        break;
    case SDL_FINGERUP:
        pointer_.finger_up(static_cast<std::uint64_t>(e.tfinger.fingerId),
                           finger_to_screen(e.tfinger.x, e.tfinger.y));
        break;
    case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_F3 && e.key.repeat == 0) {
            overlay_ = !overlay_;
        }
        break;
    case SDL_KEYUP:
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
            pointer_.back_released();
        }
        break;
    default:
        break;
    }
}

void SdlBackend::poll(PointerState& pointer, BackendEvents& events) {
    pointer_.begin_frame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        handle(e);
    }
    pointer = pointer_.state();
    events = events_;
}

bool SdlBackend::read_back(FramePixels& into) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    into.width = w;
    into.height = h;
    // A composed frame is read from the compositor: the software renderer's own read-back
    // would only copy it again.
    if (const Compositor* c = painter_->composed();
        c && c->width() == w && c->height() == h && w > 0 && h > 0) {
        c->read_rgba(into.rgba);
        return true;
    }
    into.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    if (w <= 0 || h <= 0 ||
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, into.rgba.data(), w * 4) !=
            0) {
        into.rgba.clear();
        return false;
    }
    // What the window shows is opaque, whatever the frame buffer keeps in its alpha.
    for (std::size_t i = 3; i < into.rgba.size(); i += 4) {
        into.rgba[i] = 255;
    }
    return true;
}

void SdlBackend::take_due_screenshots(double game_time) {
    if (screenshots_.empty() || screenshots_.front().seconds > game_time) {
        return;
    }
    FramePixels shot;
    const bool ok = read_back(shot);
    frame_shown_.screenshot = true;
    while (!screenshots_.empty() && screenshots_.front().seconds <= game_time) {
        const SdlScreenshot s = screenshots_.front();
        screenshots_.erase(screenshots_.begin());
        const std::string error = ok ? write_png(s.file, shot.width, shot.height, shot.rgba)
                                     : std::string(SDL_GetError());
        if (error.empty()) {
            note("screenshot at " + std::to_string(game_time) + " s written to " + s.file);
        } else {
            note("screenshot " + s.file + " cannot be written: " + error);
            unwritten_.push_back("the screenshot " + s.file + " could not be written (" + error +
                                 ")");
        }
    }
}

SdlPainter::Names SdlBackend::pictures_of_scene(Engine& engine, const std::string& scene) {
    SdlPainter::Names names = chosen_by_code_[scene];
    // Scenes are read once and kept by the engine: reading the next one now is not repeated
    // when it loads.
    const SceneLoadResult read = engine.read_scene(scene);
    if (const auto* desc = std::get_if<SceneDesc>(&read)) {
        names.merge(pictures_of(*desc, engine.catalog()));
    }
    return names;
}

SdlMixer::Names SdlBackend::sounds_of_scene(Engine& engine, const std::string& scene) {
    SdlMixer::Names names = sounds_chosen_by_code_[scene];
    const SceneLoadResult read = engine.read_scene(scene);
    if (const auto* desc = std::get_if<SceneDesc>(&read)) {
        names.merge(sounds_of(*desc, engine.catalog()));
    }
    return names;
}

std::vector<std::string> SdlBackend::unwritten_outputs(double game_time) {
    std::vector<std::string> out = unwritten_;
    char when[32];
    std::snprintf(when, sizeof when, "%.2f", game_time);
    for (const SdlScreenshot& s : screenshots_) {
        char at[32];
        std::snprintf(at, sizeof at, "%.2f", s.seconds);
        out.push_back("the screenshot " + s.file + " at " + at +
                      " s was not taken: the run ended at " + when + " s of game time");
    }
    return out;
}

void SdlBackend::begin_showing(Engine& engine) {
    chosen_by_code_[shown_].merge(painter_->take_unannounced());
    sounds_chosen_by_code_[shown_].merge(mixer_->take_unannounced());
    shown_ = engine.scene_name();
    painter_->keep_only(pictures_of_scene(engine, shown_));
    // Decoded while the scene before played; the first scene's are decoded now, ahead of the
    // frames that play them.
    const SdlMixer::Names sounds = sounds_of_scene(engine, shown_);
    mixer_->keep_only(sounds);
    mixer_->prefetch(sounds);
    prefetch_due_ = true;
}

void SdlBackend::prepare_first_frame(Engine& engine) {
    engine_ = &engine;
    begin_showing(engine);
    prepared_ = true;
    // The first scene's pictures read and its texts laid out and rasterised, by composing its
    // frame as it stands before its components start; it is not shown, the first frame draws
    // over it and goes to the window whole.
    list_ = &builder_->build(engine, screen_size());
    painter_->draw(*list_);
    painter_->show_all_next();
    // The window's first present (the display's first look at its surface) costs several
    // milliseconds: a cleared one is shown now, as the window shows nothing yet anyway.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    painter_->end_frame();
    engine_ = nullptr;
}

void SdlBackend::present(Engine& engine) {
    engine_ = &engine;
    const DrawList& list = builder_->build(engine, screen_size());
    list_ = &list;
    // A new scene's first frame lets go of the old scene's pictures and draws what it needs at
    // once (read by the worker while the scene before played, or read here). Reading the next
    // scene's file to queue its pictures waits for the second frame, so that the first does no
    // more than it must. The run's first scene was made ready before its first frame.
    if (engine.scene_name() != shown_ || (frame_count_ == 0 && !prepared_)) {
        begin_showing(engine);
    } else if (prefetch_due_ && frame_count_ > 0) {
        prefetch_due_ = false;
        const auto& scenes = engine.manifest().scenes;
        const int at = engine.manifest().position_of(shown_);
        if (at >= 0 && static_cast<std::size_t>(at) + 1 < scenes.size()) {
            // The scene the flow goes on to: the next in the build's list.
            const std::string& next = scenes[static_cast<std::size_t>(at) + 1];
            painter_->prefetch(pictures_of_scene(engine, next), false);
            mixer_->prefetch(sounds_of_scene(engine, next));
        }
    }
    ++frame_count_;
    painter_->draw(list);
    take_due_screenshots(engine.clock().time);
    if (desc_.keep_frame_pixels) {
        read_back(pixels_);
    }
    // Over the frame after screenshots and read-back, which show the game alone.
    const bool overlay = overlay_ && desc_.stats;
    if (overlay) {
        painter_->draw_overlay(desc_.stats->overlay_lines());
    }
    // Shown at the end of the frame's slot, also when nothing is sent: an idle frame waits too.
    wait_for_due_present();
    if (const std::vector<SDL_Rect>* changed = painter_->changed(); changed && !overlay) {
        // A composed frame that changed nothing is not presented: the window keeps showing it
        // (an uncovered window asks for it again, see handle()). One that changed a few tiles
        // sends only those to the display.
        if (!changed->empty()) {
            SDL_RenderFlush(renderer_);
            if (SDL_UpdateWindowSurfaceRects(window_, changed->data(),
                                             static_cast<int>(changed->size())) != 0) {
                SDL_RenderPresent(renderer_);
            }
        }
    } else {
        SDL_RenderPresent(renderer_);
    }
    if (pace_present_) {
        present_pacer_->shown(SDL_GetPerformanceCounter());
        pace_present_ = false;
    }
    frame_shown_.at = std::chrono::steady_clock::now();
    painter_->end_frame();
    mixer_->update();
    engine_ = nullptr; // an engine may not outlive its frame's present
}

std::uint64_t SdlBackend::play_sound(const std::string& clip, float volume, bool loop,
                                     const SoundStart& how) {
    return mixer_->play(clip, volume, loop, how);
}

void SdlBackend::set_sound_volume(std::uint64_t voice, float volume) {
    mixer_->set_volume(voice, volume);
}

void SdlBackend::stop_sound(std::uint64_t voice) {
    mixer_->stop(voice);
}

void SdlBackend::pause_sounds(bool paused) {
    mixer_->set_paused(paused);
}

void SdlBackend::open_url(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) {
        note("cannot open " + url + ": " + SDL_GetError());
    }
}

void SdlBackend::set_fullscreen(bool on) {
    if (on == fullscreen_) {
        return;
    }
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
        fullscreen_ = on;
    } else {
        note(std::string("cannot change the full-screen mode: ") + SDL_GetError());
    }
}

void SdlBackend::request_orientation(ScreenOrientation orientation) {
    orientation_ = orientation;
    if (!orientation_noted_) {
        orientation_noted_ = true;
        note("a desktop window cannot rotate; screen orientation requests are only recorded");
    }
}

} // namespace

std::unique_ptr<Backend> make_sdl_backend(const SdlBackendDesc& desc) {
    auto backend = std::make_unique<SdlBackend>(desc);
    if (!backend->open()) {
        return nullptr;
    }
    return backend;
}

std::unique_ptr<Backend> make_window_backend(const WindowBackendDesc& desc) {
    SdlBackendDesc sd;
    if (desc.window) {
        sd.window = *desc.window;
    }
    sd.assets = desc.assets;
    sd.stats = desc.stats;
    for (const WindowScreenshot& shot : desc.screenshots) {
        sd.screenshots.push_back({shot.seconds, shot.file});
    }
    return make_sdl_backend(sd);
}

bool window_backend_has_threads() {
    return true;
}

Color FramePixels::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || empty()) {
        return {0, 0, 0, 0};
    }
    const std::size_t row = static_cast<std::size_t>(height - 1 - y);
    const std::uint8_t* p =
        rgba.data() + (row * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

const FramePixels& frame_pixels(const Backend& backend) {
    static const FramePixels none;
    const auto* sdl = dynamic_cast<const SdlBackend*>(&backend);
    return sdl ? sdl->pixels() : none;
}

const DrawList& last_draw_list(const Backend& backend) {
    static const DrawList none;
    const auto* sdl = dynamic_cast<const SdlBackend*>(&backend);
    return sdl ? sdl->draw_list() : none;
}

std::string describe_display(const Backend& backend) {
    const auto* sdl = dynamic_cast<const SdlBackend*>(&backend);
    return sdl ? sdl->description() : std::string(backend.name());
}

std::size_t playing_voices(const Backend& backend) {
    const auto* sdl = dynamic_cast<const SdlBackend*>(&backend);
    return sdl ? sdl->voices() : 0;
}

std::string write_png(const std::string& file, int width, int height,
                      const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return "the picture has no pixels";
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height,
                                           32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        return SDL_GetError();
    }
    // Encoded in memory first: written straight to a file, a short final write (disk full) is
    // lost in the stdio buffer and the file is reported as written.
    std::vector<std::uint8_t> png;
    SDL_RWops* sink = SDL_AllocRW();
    if (!sink) {
        SDL_FreeSurface(surface);
        return SDL_GetError();
    }
    sink->hidden.unknown.data1 = &png;
    sink->write = [](SDL_RWops* rw, const void* data, size_t size, size_t count) -> size_t {
        auto* out = static_cast<std::vector<std::uint8_t>*>(rw->hidden.unknown.data1);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size * count);
        return count;
    };
    sink->close = [](SDL_RWops* rw) -> int {
        SDL_FreeRW(rw);
        return 0;
    };
    const int status = IMG_SavePNG_RW(surface, sink, 1);
    SDL_FreeSurface(surface);
    if (status != 0) {
        return IMG_GetError();
    }
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        return std::strerror(errno);
    }
    const bool written =
        std::fwrite(png.data(), 1, png.size(), out) == png.size() && std::fflush(out) == 0;
    const int write_errno = errno;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        return std::strerror(written ? errno : write_errno);
    }
    return {};
}

} // namespace gloop
