#include "platform/storage/prefs.hpp"

#include "platform/core/json_view.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace gloop {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& p) {
    return "\"" + p.string() + "\"";
}

int write_all(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Makes a rename inside `dir` durable; without it a power cut may bring back the old file.
void sync_directory(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

PrefsWriteSteps system_write_steps() {
    return {
        .write = write_all,
        .flush = [](int fd) { return ::fsync(fd) == 0 ? 0 : errno; },
        .rename =
            [](const fs::path& from, const fs::path& to) {
                std::error_code ec;
                fs::rename(from, to, ec);
                return ec.value();
            },
    };
}

Prefs::Prefs(std::filesystem::path file, Logger log, PrefsWriteSteps steps)
    : file_(std::move(file)), steps_(std::move(steps)), log_(std::move(log)) {
    load();
}

Prefs Prefs::kept_in(std::unique_ptr<PrefsStore> store, Logger log) {
    return Prefs(InStore{}, std::move(store), std::move(log));
}

Prefs::Prefs(InStore, std::unique_ptr<PrefsStore> store, Logger log)
    : store_(std::move(store)), log_(std::move(log)) {
    load_from_store();
}

void Prefs::report(const std::string& text) const {
    if (log_) {
        log_(text);
    }
}

std::optional<int> Prefs::get_int(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end() || !it->is_number_integer()) {
        return std::nullopt;
    }
    if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        return u <= static_cast<std::uint64_t>(INT_MAX) ? std::optional<int>(static_cast<int>(u))
                                                        : std::nullopt;
    }
    const auto v = it->get<std::int64_t>();
    if (v < INT_MIN || v > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(v);
}

int Prefs::get_int(std::string_view key, int fallback) const {
    return get_int(key).value_or(fallback);
}

void Prefs::set_int(std::string_view key, int value) {
    values_[std::string(key)] = value;
    save();
}

std::optional<std::string> Prefs::get_string(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end() || !it->is_string()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

void Prefs::set_string(std::string_view key, std::string_view value) {
    values_[std::string(key)] = std::string(value);
    save();
}

void Prefs::load() {
    if (file_.empty()) {
        return;
    }
    remove_stale_temporaries();
    std::error_code ec;
    const fs::file_status status = fs::status(file_, ec);
    if (status.type() == fs::file_type::not_found) {
        return; // first run: nothing saved yet
    }
    const auto unusable = [this](const std::string& what) {
        unusable_file_ = true;
        report("preferences file " + quoted(file_) + " " + what +
               "; reading it as no saved values");
    };
    if (ec) {
        unusable("cannot be read (" + ec.message() + ")");
        return;
    }
    if (status.type() != fs::file_type::regular) {
        unusable("is not a regular file");
        return;
    }
    if (const auto bytes = fs::file_size(file_, ec); !ec && bytes > kMaxPrefsFileBytes) {
        unusable("is too large (" + std::to_string(bytes) + " bytes)");
        return;
    }
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        unusable(std::string("cannot be read (") + std::strerror(errno) + ")");
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        unusable("cannot be read (read error)");
        return;
    }
    if (const std::string why = take(text.str()); !why.empty()) {
        unusable(why);
    }
}

std::string Prefs::take(const std::string& content) {
    if (content.find_first_not_of(" \t\r\n") == std::string::npos) {
        return "is empty";
    }
    if (content.size() > kMaxPrefsFileBytes) {
        return "is too large (" + std::to_string(content.size()) + " bytes)";
    }
    // The parser and the writer recurse per level: a file this deep could overflow the stack.
    if (json_nesting_depth(content) > kMaxPrefsNesting) {
        return "is corrupt (nested deeper than " + std::to_string(kMaxPrefsNesting) + " levels)";
    }
    nlohmann::json doc = nlohmann::json::parse(content, nullptr, false);
    if (doc.is_discarded()) {
        return "is corrupt (not valid JSON)";
    }
    if (!doc.is_object()) {
        return std::string("is corrupt (holds a JSON ") + doc.type_name() + ", not an object)";
    }
    values_ = std::move(doc);
    return "";
}

void Prefs::load_from_store() {
    const std::optional<std::string> content = store_->read();
    if (!content) {
        return; // first run: nothing saved yet
    }
    if (const std::string why = take(*content); !why.empty()) {
        unusable_file_ = true;
        unusable_text_ = *content;
        report("preferences in " + store_->describe() + " " + why +
               "; reading them as no saved values");
    }
}

void Prefs::save_to_store() {
    if (unusable_file_) {
        if (const std::string why = store_->keep_aside(unusable_text_); !why.empty()) {
            report("cannot keep the unreadable preferences in " + store_->describe() + " aside (" +
                   why + "); not writing over them");
            return;
        }
        report("kept the unreadable preferences in " + store_->describe() + " aside");
        unusable_file_ = false;
        unusable_text_.clear();
    }
    const std::string text =
        values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (const std::string why = store_->write(text); !why.empty()) {
        report("cannot write the preferences in " + store_->describe() + " (" + why + ")");
    }
}

void Prefs::remove_stale_temporaries() {
    const fs::path dir = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
    const std::string prefix = file_.filename().string() + ".";
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // Exactly what save() makes: the file's name, a dot and mkstemp's six characters.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0 ||
            !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         [](unsigned char c) { return std::isalnum(c) != 0; })) {
            continue;
        }
        std::error_code entry_ec;
        if (!entry.is_regular_file(entry_ec) || entry.is_symlink(entry_ec)) {
            continue;
        }
        // A young one may belong to a second copy of the game writing right now.
        const auto written = fs::last_write_time(entry.path(), entry_ec);
        if (entry_ec || now - written < kStaleTemporaryAge) {
            continue;
        }
        if (fs::remove(entry.path(), entry_ec)) {
            report("removed the unfinished preferences write " + quoted(entry.path()));
        }
    }
}

bool Prefs::keep_unusable_file_aside() {
    // Never overwrite an earlier kept file: each bad file gets a name of its own.
    fs::path aside = file_;
    aside += ".corrupt";
    std::error_code ec;
    for (int n = 1; fs::symlink_status(aside, ec).type() != fs::file_type::not_found; ++n) {
        aside = file_;
        aside += ".corrupt." + std::to_string(n);
    }
    fs::rename(file_, aside, ec);
    if (ec) {
        std::error_code gone;
        if (fs::symlink_status(file_, gone).type() == fs::file_type::not_found) {
            return true; // removed by someone else meanwhile: nothing left to keep
        }
        report("cannot keep the unreadable preferences file " + quoted(file_) + " aside as " +
               quoted(aside) + " (" + ec.message() + "); not writing over it");
        return false;
    }
    report("kept the unreadable preferences file " + quoted(file_) + " as " + quoted(aside));
    return true;
}

void Prefs::save() {
    if (store_) {
        save_to_store();
        return;
    }
    if (file_.empty()) {
        return;
    }
    if (unusable_file_) {
        if (!keep_unusable_file_aside()) {
            return;
        }
        unusable_file_ = false;
    }
    const fs::path dir = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        report("cannot write the preferences file " + quoted(file_) +
               ": cannot make the directory " + quoted(dir) + " (" + ec.message() + ")");
        return;
    }
    std::string tmpl = (dir / (file_.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        report("cannot write the preferences file " + quoted(file_) +
               ": cannot make a temporary file (" + std::strerror(errno) + ")");
        return;
    }
    const fs::path tmp(name.data());
    // Replacing bad UTF-8 rather than throwing: a key from code must never stop the write.
    const std::string text =
        values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    int failure = steps_.write(fd, text);
    if (failure == 0) {
        failure = steps_.flush(fd);
    }
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure == 0) {
        failure = steps_.rename(tmp, file_);
    }
    if (failure != 0) {
        fs::remove(tmp, ec);
        report("cannot write the preferences file " + quoted(file_) + " (" +
               std::strerror(failure) + ")");
        return;
    }
    sync_directory(dir);
}

std::filesystem::path default_prefs_path() {
    const fs::path leaf = fs::path("gloopworks") / "prefs.json";
    // The XDG rules say a relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME");
        xdg && *xdg && fs::path(xdg).is_absolute()) {
        return fs::path(xdg) / leaf;
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return fs::path(home) / ".config" / leaf;
    }
    return "prefs.json";
}

} // namespace gloop
