// Persistent preferences: ints by key, kept in one JSON object file. Writes are atomic (temporary
// file in the same directory, flush, fsync, rename), so a crash never leaves a half-written file.
// A game writes in the background (write_in_background()): an fsync can take tens of
// milliseconds, far more than a frame has.
// A missing file is simply "no values". An empty, corrupt, non-object, unreadable, oversized or
// too deeply nested file reads as "no value" and is reported once in the log; it is moved aside
// (prefs.json.corrupt) before the first write replaces it, so nothing the player had saved is
// thrown away. Only a regular file is ever moved or replaced: a directory, FIFO or device at the
// path is left alone and nothing is written. A symlink's target is written, the link kept.
// Never crashes.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/storage/prefs_store.hpp"

#include <nlohmann/json.hpp>

namespace gloop {

// A preferences file holds a handful of ints; anything far bigger or deeper is not ours.
inline constexpr std::size_t kMaxPrefsFileBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxPrefsNesting = 32;
// A temporary of an interrupted write older than this is removed at the next start.
inline constexpr std::chrono::seconds kStaleTemporaryAge{60};

// The three steps of a file write that can fail, apart so that a test can make one of them fail.
// Each returns 0 or the errno value of its failure.
struct PrefsWriteSteps {
    std::function<int(int fd, const std::string& text)> write; // all of the text
    std::function<int(int fd)> flush;                          // to the disk
    std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
};
// The steps as the operating system does them.
PrefsWriteSteps system_write_steps();

class PrefsWriter;

class Prefs {
public:
    using Logger = std::function<void(std::string_view)>;
    // An empty path keeps the preferences in memory only (tests, tools).
    Prefs(std::filesystem::path file, Logger log, PrefsWriteSteps steps = system_write_steps());
    // Keeps the preferences in `store` (never null) instead of a file.
    static Prefs kept_in(std::unique_ptr<PrefsStore> store, Logger log);
    Prefs(Prefs&&) noexcept;
    Prefs& operator=(Prefs&&) noexcept;
    // Waits for the writes handed to the background (sync()).
    ~Prefs();

    // From now on a write of the file hands its new text to a thread of its own and returns at
    // once; a newer text replaces one not yet written. A failed background write is logged by
    // the next write or sync() on the caller's thread. A store (the browser's) is written as
    // before: it does not wait for a disk.
    void write_in_background();
    // Returns once every value set so far is in the file (or its write has failed, logged).
    void sync();

    // The value stored under `key` if it is an int (a whole number that fits in 32 bits).
    std::optional<int> get_int(std::string_view key) const;
    int get_int(std::string_view key, int fallback) const;
    // Stores the value and writes the file at once. A failed write is logged; the value is still
    // kept in memory for the rest of the run.
    void set_int(std::string_view key, int value);
    // The value stored under `key` if it is a string.
    std::optional<std::string> get_string(std::string_view key) const;
    void set_string(std::string_view key, std::string_view value);
    // Removes the keys (those that are there) and writes the file once, if any was there.
    void erase(std::initializer_list<std::string_view> keys);
    const std::filesystem::path& file() const { return file_; }

private:
    struct InStore {};
    Prefs(InStore, std::unique_ptr<PrefsStore> store, Logger log);

    void load();
    void load_from_store();
    // Takes the stored text as the values, or says why it cannot be used (then "").
    std::string take(const std::string& content);
    void save();
    void save_to_store();
    // Logs what background writes could not do since the last call.
    void report_background_failures();
    // Removes what interrupted writes left behind (prefs.json.XXXXXX) next to the file.
    void remove_stale_temporaries();
    // Moves a file that could not be read out of the way of the next write.
    bool keep_unusable_file_aside();
    void report(const std::string& text) const;

    std::filesystem::path file_;
    std::filesystem::path target_; // file_ with its symlinks followed: what is read and replaced
    PrefsWriteSteps steps_;
    std::unique_ptr<PrefsStore> store_;
    std::string unusable_text_; // what the store held, while it is unusable_file_
    Logger log_;
    // The whole stored object: entries that are not ints (written by a newer build, or by hand)
    // are kept and written back untouched.
    nlohmann::json values_ = nlohmann::json::object();
    // The file exists but could not be used; it has to be kept aside before it is replaced.
    bool unusable_file_ = false;
    // What stands at the path when it is no regular file ("a directory"): never written.
    std::string not_a_file_;
    std::unique_ptr<PrefsWriter> writer_; // null: files are written by the caller's thread
};

// The user's preferences file: $XDG_CONFIG_HOME/gloopworks/prefs.json, else
// $HOME/.config/gloopworks/prefs.json, else prefs.json in the working directory. The directory is
// made by the first write.
std::filesystem::path default_prefs_path();

} // namespace gloop
