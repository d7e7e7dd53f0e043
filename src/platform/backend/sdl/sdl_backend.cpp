#include "platform/backend/sdl/sdl_backend.hpp"

#include <cstdio>

namespace gloop {

std::unique_ptr<Backend> make_sdl_backend(const SdlBackendDesc&) {
    std::fprintf(stderr, "the desktop backend is not part of this build yet; use --headless\n");
    return nullptr;
}

} // namespace gloop
