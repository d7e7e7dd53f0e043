// The backend that shows the game to a player: a desktop window (the SDL backend) or a browser
// page (the web backend). The build compiles exactly one of them, and it defines these.
#pragma once

#include "platform/world/backend.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gloop {

class FrameStats;

struct WindowScreenshot {
    double seconds = 0; // game time
    std::string file;
};

struct WindowBackendDesc {
    std::optional<Vec2> window; // initial window size in pixels; nullopt: the backend's own
    std::string assets;         // where pictures, sounds and fonts are read from
    // The run's figures, for a backend that can show them over the frame; null: none. Outlives
    // the backend.
    const FrameStats* stats = nullptr;
    std::vector<WindowScreenshot> screenshots; // for a backend that can take them
};

// Opens the window or takes over the page; returns null (and writes why to stderr) when it
// cannot.
std::unique_ptr<Backend> make_window_backend(const WindowBackendDesc& desc);

// Whether the machine runs threads of ours beside the frames (a browser page does not).
bool window_backend_has_threads();

} // namespace gloop
