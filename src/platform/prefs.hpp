// Persistent preferences: ints by key, kept in one file. Writes are atomic (temporary file,
// flush, rename), so a crash never leaves a half-written file. A missing, empty, corrupt or
// unreadable file reads as "no value" and is reported once in the log; it never crashes.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace gloop {

class Prefs {
public:
    using Logger = std::function<void(std::string_view)>;
    // An empty path keeps the preferences in memory only (tests, tools).
    Prefs(std::filesystem::path file, Logger log);

    std::optional<int> get_int(std::string_view key) const;
    int get_int(std::string_view key, int fallback) const;
    // Stores the value and writes the file at once.
    void set_int(std::string_view key, int value);
    const std::filesystem::path& file() const { return file_; }

private:
    void load();
    void save();
    std::filesystem::path file_;
    Logger log_;
    std::map<std::string, int, std::less<>> values_;
};

// The user's preferences file: $XDG_CONFIG_HOME/gloopworks/prefs.json, else
// $HOME/.config/gloopworks/prefs.json, else prefs.json in the working directory.
std::filesystem::path default_prefs_path();

} // namespace gloop
