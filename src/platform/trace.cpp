/*
 * Turns each event into one JSON object, written as a line to the open file, kept in memory when
 * keep_ is set, or both.
 */
#include "platform/trace.hpp"

namespace gloop {

bool Trace::open_file(const std::string& path) {
    file_.open(path, std::ios::out | std::ios::trunc);
    return file_.is_open();
}

void Trace::event(double t, std::uint64_t frame, std::string_view ev, nlohmann::json fields) {
    if (!enabled()) {
        return;
    }
    nlohmann::json e = nlohmann::json::object();
    // Game seconds rounded to microseconds keeps the lines short and stable across platforms.
    e["t"] = static_cast<double>(static_cast<std::int64_t>(t * 1e6 + (t >= 0 ? 0.5 : -0.5))) / 1e6;
    e["frame"] = frame;
    e["ev"] = ev;
    if (fields.is_object()) {
        for (auto& [k, v] : fields.items()) {
            // These go in last, so a field named t, frame or ev replaces the value set above.
            e[k] = std::move(v);
        }
    }
    if (file_.is_open()) {
        file_ << e.dump() << '\n';
    }
    if (keep_) {
        // The move gives up e's contents, so it has to come after the dump to the file.
        events_.push_back(std::move(e));
    }
}

} // namespace gloop
