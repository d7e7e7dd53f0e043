#include "platform/backend/window_backend.hpp"
#include "platform/backend/headless/headless_backend.hpp"
namespace gloop {
std::unique_ptr<Backend> make_window_backend(const WindowBackendDesc&) { return std::make_unique<HeadlessBackend>(); }
bool window_backend_has_threads() { return false; }
}
