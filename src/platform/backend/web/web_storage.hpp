// The preferences in the browser's localStorage, under "gloopworks.prefs" (and what could not be
// used beside it, under "gloopworks.prefs.aside"). A write the browser refuses (storage full,
// private mode) comes back as the reason; the game goes on with what it holds.
#pragma once

#include "platform/storage/prefs_store.hpp"

namespace gloop {

class WebStorage final : public PrefsStore {
public:
    std::string describe() const override { return "the browser's storage"; }
    std::optional<std::string> read() override;
    std::string write(const std::string& text) override;
    std::string keep_aside(const std::string& text) override;
};

} // namespace gloop
