#pragma once

#include <optional>
#include <string>

namespace gloop {

// Where a backend keeps the preferences when it has no file system of its own (a browser's
// storage). The text is the same JSON object a preferences file holds.
class PrefsStore {
public:
    virtual ~PrefsStore() = default;
    // Where the text is kept, for log lines ("the browser's storage").
    virtual std::string describe() const = 0;
    // The stored text; nullopt when nothing was stored yet.
    virtual std::optional<std::string> read() = 0;
    // Replaces the stored text; returns "" or why it failed.
    virtual std::string write(const std::string& text) = 0;
    // Keeps text that could not be used apart from the preferences, so that nothing the player
    // had saved is thrown away; returns "" or why it failed.
    virtual std::string keep_aside(const std::string& text) = 0;
};

} // namespace gloop
