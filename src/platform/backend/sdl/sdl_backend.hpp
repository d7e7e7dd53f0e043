// The desktop backend: a real window through SDL2. This header does not include SDL; only the
// backend's own sources do.
#pragma once

#include "platform/backend.hpp"

#include <memory>
#include <string>

namespace gloop {

struct SdlBackendDesc {
    Vec2 window{1280, 800};     // initial window size, pixels
    std::string title = "Gloopworks";
    std::string assets;         // where pictures, sounds and fonts are read from
};

// Opens the window; returns null (and writes why to stderr) when no display can be opened.
std::unique_ptr<Backend> make_sdl_backend(const SdlBackendDesc& desc);

} // namespace gloop
