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
    // Writes every event to `path` (truncated first). Returns false when the file cannot be made
    // (failure() says why).
    bool open_file(const std::string& path);
    // Hands the events written so far to the system, so that a long run can be followed and a
    // crash loses at most one frame. The engine calls it as each frame ends. Returns false once
    // any write has failed.
    bool flush();
    // Why the trace file is not complete ("" while all is well): it could not be made, or a write
    // failed (disk full). From then on no more lines are written.
    const std::string& failure() const { return failure_; }
    // Keeps every event in memory too (for tests and the driver).
    void keep_in_memory(bool keep) { keep_ = keep; }
    bool enabled() const { return keep_ || file_.is_open(); }

    // Adds one event; `fields` must be a JSON object (or null for none).
    void event(double t, std::uint64_t frame, std::string_view ev, nlohmann::json fields = {});

    const std::vector<nlohmann::json>& events() const { return events_; }
    void clear() { events_.clear(); }

private:
    void fail(const std::string& why);

    bool keep_ = false;
    std::ofstream file_;
    std::string path_;
    std::string failure_;
    std::vector<nlohmann::json> events_;
};

} // namespace gloop
