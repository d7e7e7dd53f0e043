#include "platform/storage/prefs.hpp"

#include "platform/core/json_view.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace gloop {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& p) {
    return "\"" + p.string() + "\"";
}

// The file a write replaces: `file` with its symlinks followed, so that a link the user made
// (to a synced folder, say) stays a link. A loop or an unreadable link ends the walk.
fs::path follow_links(const fs::path& file) {
    fs::path at = file;
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(at, ec)); ++hops) {
        const fs::path link = fs::read_symlink(at, ec);
        if (ec) {
            break;
        }
        at = link.is_absolute() ? link : at.parent_path() / link;
    }
    return at;
}

// "a directory", "a FIFO", ...: what a preferences path holds that is no file of ours.
std::string kind_of(fs::file_type type) {
    switch (type) {
    case fs::file_type::directory:
        return "a directory";
    case fs::file_type::fifo:
        return "a FIFO";
    case fs::file_type::character:
        return "a character device";
    case fs::file_type::block:
        return "a block device";
    case fs::file_type::socket:
        return "a socket";
    default:
        return "not a regular file";
    }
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

// One write of the file: its whole new text and where it goes.
struct FileWrite {
    std::string text;
    fs::path file;   // as the user named it, for messages
    fs::path target; // what is replaced (the file with its links followed)
};

// Writes `job` atomically: a temporary beside the target, written, flushed, renamed over it, the
// directory synced. Returns what failed ("" when nothing did).
std::string write_atomically(const FileWrite& job, const PrefsWriteSteps& steps) {
    const fs::path dir = job.target.has_parent_path() ? job.target.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        return "cannot write the preferences file " + quoted(job.file) +
               ": cannot make the directory " + quoted(dir) + " (" + ec.message() + ")";
    }
    std::string tmpl = (dir / (job.target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return "cannot write the preferences file " + quoted(job.file) +
               ": cannot make a temporary file (" + std::strerror(errno) + ")";
    }
    const fs::path tmp(name.data());
    int failure = steps.write(fd, job.text);
    if (failure == 0) {
        failure = steps.flush(fd);
    }
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure == 0) {
        failure = steps.rename(tmp, job.target);
    }
    if (failure != 0) {
        fs::remove(tmp, ec);
        return "cannot write the preferences file " + quoted(job.file) + " (" +
               std::strerror(failure) + ")";
    }
    sync_directory(dir);
    return "";
}

} // namespace

// The thread that writes the file for a Prefs in the background. Only the newest text waiting
// matters: each is the whole file.
class PrefsWriter {
public:
    explicit PrefsWriter(PrefsWriteSteps steps)
        : steps_(std::move(steps)), thread_([this] { run(); }) {}
    PrefsWriter(const PrefsWriter&) = delete;
    PrefsWriter& operator=(const PrefsWriter&) = delete;
    // Writes what is still waiting, then ends the thread.
    ~PrefsWriter() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void hand(FileWrite job) {
        {
            const std::lock_guard lock(mutex_);
            waiting_ = std::move(job);
            ++handed_;
        }
        wake_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        written_cv_.wait(lock, [this] { return written_ == handed_; });
    }
    std::vector<std::string> take_failures() {
        const std::lock_guard lock(mutex_);
        return std::exchange(failures_, {});
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return waiting_.has_value() || stopping_; });
            if (!waiting_) {
                return; // stopping, and nothing left to write
            }
            const FileWrite job = std::move(*waiting_);
            waiting_.reset();
            const std::uint64_t upto = handed_;
            lock.unlock();
            std::string failure = write_atomically(job, steps_);
            lock.lock();
            if (!failure.empty()) {
                failures_.push_back(std::move(failure));
            }
            written_ = upto;
            written_cv_.notify_all();
        }
    }

    const PrefsWriteSteps steps_;
    std::mutex mutex_;
    std::condition_variable wake_;       // a text to write, or the end
    std::condition_variable written_cv_; // written_ moved on
    std::optional<FileWrite> waiting_;
    std::uint64_t handed_ = 0;  // texts handed over so far
    std::uint64_t written_ = 0; // of those, the ones written (or failed) or replaced
    std::vector<std::string> failures_;
    bool stopping_ = false;
    std::thread thread_; // last: it starts once everything above is made
};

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

Prefs::Prefs(Prefs&&) noexcept = default;
Prefs& Prefs::operator=(Prefs&&) noexcept = default;

Prefs::~Prefs() {
    sync();
}

void Prefs::write_in_background() {
    if (!writer_ && !store_ && !file_.empty()) {
        writer_ = std::make_unique<PrefsWriter>(steps_);
    }
}

void Prefs::sync() {
    if (writer_) {
        writer_->wait();
        report_background_failures();
    }
}

void Prefs::report_background_failures() {
    if (writer_) {
        for (const std::string& failure : writer_->take_failures()) {
            report(failure);
        }
    }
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

void Prefs::erase(std::initializer_list<std::string_view> keys) {
    bool removed = false;
    for (const std::string_view key : keys) {
        removed = values_.erase(std::string(key)) > 0 || removed;
    }
    if (removed) {
        save();
    }
}

void Prefs::load() {
    if (file_.empty()) {
        return;
    }
    target_ = follow_links(file_);
    remove_stale_temporaries();
    std::error_code ec;
    const fs::file_status status = fs::status(target_, ec);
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
        // Never moved aside nor replaced: that could be a user's whole configuration folder.
        not_a_file_ = kind_of(status.type());
        report("preferences file " + quoted(file_) + " is " + not_a_file_ +
               ", not a regular file; reading it as no saved values and writing nothing there");
        return;
    }
    if (const auto bytes = fs::file_size(target_, ec); !ec && bytes > kMaxPrefsFileBytes) {
        unusable("is too large (" + std::to_string(bytes) + " bytes)");
        return;
    }
    std::ifstream in(target_, std::ios::binary);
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
    const fs::path dir = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    const std::string prefix = target_.filename().string() + ".";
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
    fs::path aside = target_;
    aside += ".corrupt";
    std::error_code ec;
    for (int n = 1; fs::symlink_status(aside, ec).type() != fs::file_type::not_found; ++n) {
        aside = target_;
        aside += ".corrupt." + std::to_string(n);
    }
    // Only a regular file is ever moved: whatever took its place since the start stays put.
    if (fs::symlink_status(target_, ec).type() != fs::file_type::regular) {
        std::error_code gone;
        if (fs::symlink_status(target_, gone).type() == fs::file_type::not_found) {
            return true;
        }
        report("cannot keep the unreadable preferences file " + quoted(file_) +
               " aside: it is no longer a regular file; not writing over it");
        return false;
    }
    fs::rename(target_, aside, ec);
    if (ec) {
        std::error_code gone;
        if (fs::symlink_status(target_, gone).type() == fs::file_type::not_found) {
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
    if (!not_a_file_.empty()) {
        report("cannot write the preferences file " + quoted(file_) + ": it is " + not_a_file_ +
               ", not a regular file");
        return;
    }
    if (unusable_file_) {
        if (!keep_unusable_file_aside()) {
            return;
        }
        unusable_file_ = false;
    }
    // Replacing bad UTF-8 rather than throwing: a key from code must never stop the write.
    FileWrite job{values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                  file_, target_};
    if (writer_) {
        report_background_failures();
        writer_->hand(std::move(job));
        return;
    }
    if (const std::string failure = write_atomically(job, steps_); !failure.empty()) {
        report(failure);
    }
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
