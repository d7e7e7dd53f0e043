#include "platform/backend/web/web_storage.hpp"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <memory>

// The page's side is JavaScript, which clang-format would break (=== is no C++ token).
// clang-format off
// Strings come back from the page in memory made with malloc; the caller frees it. Null: none.
EM_JS(char*, gloop_web_storage_get, (const char* key), {
    let text = null;
    try {
        text = window.localStorage.getItem(UTF8ToString(key));
    } catch (e) {
        text = null; // storage switched off: as if nothing was kept
    }
    if (text == null) {
        return 0;
    }
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});

// "" when written, else why not.
EM_JS(char*, gloop_web_storage_set, (const char* key, const char* text), {
    let error = "";
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
    } catch (e) {
        error = "the browser's storage refused it (" + (e && e.name ? e.name : String(e)) + ")";
    }
    const size = lengthBytesUTF8(error) + 1;
    const out = _malloc(size);
    stringToUTF8(error, out, size);
    return out;
});
// clang-format on

namespace gloop {

namespace {

constexpr const char* kKey = "gloopworks.prefs";
constexpr const char* kAsideKey = "gloopworks.prefs.aside";

struct FreeText {
    void operator()(char* p) const { std::free(p); }
};
using PageText = std::unique_ptr<char, FreeText>;

std::string set(const char* key, const std::string& text) {
    const PageText error(gloop_web_storage_set(key, text.c_str()));
    return error ? std::string(error.get()) : std::string("the browser's storage cannot be used");
}

} // namespace

std::optional<std::string> WebStorage::read() {
    const PageText text(gloop_web_storage_get(kKey));
    if (!text) {
        return std::nullopt;
    }
    return std::string(text.get());
}

std::string WebStorage::write(const std::string& text) {
    return set(kKey, text);
}

std::string WebStorage::keep_aside(const std::string& text) {
    return set(kAsideKey, text);
}

} // namespace gloop
