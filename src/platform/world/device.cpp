/*
 * Gives the app's identity and addresses from build settings, and passes on requests to open an
 * address or to leave; an address reaches the backend only after the check here.
 */
#include "platform/world/device.hpp"

#include "platform/world/engine.hpp"

#include <algorithm>

#ifndef GLOOP_STORE_URL
#error "GLOOP_STORE_URL must be set by the build (the store's details-page address)"
#endif
#ifndef GLOOP_APP_ID
#error "GLOOP_APP_ID must be set by the build (the application identifier)"
#endif
#ifndef GLOOP_PRIVACY_URL
#error "GLOOP_PRIVACY_URL must be set by the build (the privacy policy's address)"
#endif

namespace gloop::device {

std::string application_id() {
    return GLOOP_APP_ID;
}

std::string store_page_url() {
    return std::string(GLOOP_STORE_URL) + application_id();
}

std::string privacy_policy_url() {
    return GLOOP_PRIVACY_URL;
}

bool is_openable_url(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    // The scheme is 8 characters, so a string of 8 or fewer has no host; the comparison below also
    // relies on this length.
    if (url.size() <= scheme.size()) {
        return false;
    }
    const bool https = std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
        return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
    });
    if (!https) {
        return false;
    }
    // The browser is reached without a shell, but a space or a control character in an address
    // is never meant and would change where it leads.
    const bool clean = std::none_of(url.begin(), url.end(), [](char c) {
        // Where char is signed, a byte above 0x7f would be negative and count as a control
        // character.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
    const char first = url[scheme.size()];
    return clean && first != '/' && first != '?' && first != '#' && first != '@' && first != ':';
}

bool open_url(Engine& engine, std::string_view url) {
    if (!is_openable_url(url)) {
        engine.log("not opening \"" + std::string(url) + "\": only https addresses are opened");
        return false;
    }
    engine.trace_event("url", {{"url", url}});
    engine.backend().open_url(std::string(url));
    return true;
}

void quit(Engine& engine) {
    engine.quit();
}

} // namespace gloop::device
