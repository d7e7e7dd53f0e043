#include "platform/core/trace.hpp"

#include <cerrno>
#include <cstring>

namespace gloop {

bool Trace::open_file(const std::string& path) {
    path_ = path;
    errno = 0;
    file_.open(path, std::ios::out | std::ios::trunc);
    if (!file_.is_open()) {
        fail(errno != 0 ? std::strerror(errno) : "cannot be made");
        return false;
    }
    return true;
}

void Trace::fail(const std::string& why) {
    if (failure_.empty()) {
        failure_ = "the trace file " + path_ + " could not be written completely (" + why + ")";
    }
    if (file_.is_open()) {
        file_.close();
    }
}

bool Trace::flush() {
    if (file_.is_open()) {
        errno = 0;
        if (!file_.flush()) {
            fail(errno != 0 ? std::strerror(errno) : "write error");
        }
    }
    return failure_.empty();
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
            e[k] = std::move(v);
        }
    }
    if (file_.is_open()) {
        // Bad UTF-8 in a logged text is replaced rather than thrown on: a trace never stops a run.
        file_ << e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        if (!file_) {
            fail(errno != 0 ? std::strerror(errno) : "write error");
        }
    }
    if (keep_) {
        events_.push_back(std::move(e));
    }
}

} // namespace gloop
