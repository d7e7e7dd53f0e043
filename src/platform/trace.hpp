// The trace: one JSON object per line (JSON Lines), each with "t" (game seconds), "frame" and
// "ev". Kinds and their fields are listed in docs/architecture.md. Tests read the same events from
// memory.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace gloop {

class Trace {
public:
    // Writes every event to `path` (truncated first). Returns false when the file cannot be made.
    bool open_file(const std::string& path);
    // Keeps every event in memory too (for tests and the driver).
    void keep_in_memory(bool keep) { keep_ = keep; }
    bool enabled() const { return keep_ || file_.is_open(); }

    // Adds one event; `fields` must be a JSON object (or null for none).
    void event(double t, std::uint64_t frame, std::string_view ev, nlohmann::json fields = {});

    const std::vector<nlohmann::json>& events() const { return events_; }
    void clear() { events_.clear(); }

private:
    bool keep_ = false;
    std::ofstream file_;
    std::vector<nlohmann::json> events_;
};

} // namespace gloop
