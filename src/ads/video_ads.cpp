/*
 * Turns a metadata entry into an "ads" trace event marked with network "video"; category, key and
 * value are passed on as given.
 */
#include "ads/video_ads.hpp"

#include "platform/engine.hpp"

namespace gloop::video_ads {

void set_metadata(Engine& engine, std::string_view category, std::string_view key,
                  std::string_view value) {
    engine.trace_event("ads", {{"network", "video"},
                               {"call", "set_metadata"},
                               {"category", category},
                               {"key", key},
                               {"value", value}});
}

} // namespace gloop::video_ads
