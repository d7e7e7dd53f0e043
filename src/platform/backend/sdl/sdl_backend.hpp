// The desktop backend: a real window through SDL2. This header does not include SDL; only the
// backend's own sources do.
#pragma once

#include "platform/world/backend.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gloop {

struct DrawList;
class FrameStats;

// A picture of the window to write as PNG once game time reaches `seconds`.
struct SdlScreenshot {
    double seconds = 0; // game time
    std::string file;
};

struct SdlBackendDesc {
    Vec2 window{1280, 800}; // initial window size, pixels
    std::string title = "Gloopworks";
    std::string assets;             // where pictures, sounds and fonts are read from
    bool software = false;          // the software renderer even when an accelerated one exists
    bool vsync = true;              // false: frames follow each other as fast as they are drawn
    bool audio = true;              // false: no audio device is opened, sounds are silent
    std::string video_driver;       // "" = SDL's choice; "offscreen" draws without any display
    std::string audio_driver;       // "" = SDL's choice; "dummy" plays to nowhere, in real time
    bool keep_frame_pixels = false; // read every frame back: see frame_pixels()
    // The run's figures, shown over the frame while F3 has toggled the overlay on; null: none.
    // Outlives the backend.
    const FrameStats* stats = nullptr;
    std::vector<SdlScreenshot> screenshots; // each written once, at the first frame due
};

// Opens the window; returns null (and writes why to stderr) when no display can be opened.
std::unique_ptr<Backend> make_sdl_backend(const SdlBackendDesc& desc);

// A frame as it was drawn, RGBA bytes, top row first.
struct FramePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool empty() const { return rgba.empty(); }
    // The colour of the pixel at (x, y) in screen pixels (origin bottom left), channels 0..1;
    // transparent black outside the frame.
    Color at(int x, int y) const;
};

// The last frame an SDL backend drew, read back just before it was shown. Empty unless the
// backend was made with keep_frame_pixels (or before its first frame). `backend` must come from
// make_sdl_backend; valid until its next present().
const FramePixels& frame_pixels(const Backend& backend);

// The draw list of the SDL backend's last frame, with texts measured as they were rasterised.
// `backend` must come from make_sdl_backend; valid until its next present().
const DrawList& last_draw_list(const Backend& backend);

// What a backend draws with: for an SDL backend its video driver, window size and renderer
// ("video driver x11, window 1280x800, renderer software"); else the backend's name.
std::string describe_display(const Backend& backend);

// Voices the SDL backend's mixer is playing now (0 without an audio device). `backend` must come
// from make_sdl_backend.
std::size_t playing_voices(const Backend& backend);

// Writes RGBA bytes (top row first) as a PNG file. Needs no window. Returns "" or the error.
std::string write_png(const std::string& file, int width, int height,
                      const std::vector<std::uint8_t>& rgba);

} // namespace gloop
