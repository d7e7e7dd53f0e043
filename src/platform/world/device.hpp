// The device the game runs on, as far as the game needs it: the browser, the application's
// identity and its store page, and leaving the app. The store's address, the application
// identifier and the privacy policy's address are settings of the build (CMake cache variables
// GLOOP_STORE_URL, GLOOP_APP_ID and GLOOP_PRIVACY_URL).
#pragma once

#include <string>
#include <string_view>

namespace gloop {

class Engine;

namespace device {

// The application identifier, e.g. "com.gloopworks.slimefactory".
std::string application_id();
// The store's details-page address followed by the application identifier.
std::string store_page_url();
// The address of the privacy policy document.
std::string privacy_policy_url();

// Whether `url` may be handed to the browser: an https address with a host and no spaces or
// control characters.
bool is_openable_url(std::string_view url);
// Opens `url` in the device's browser, only if it is openable; otherwise logs why and does
// nothing. Returns whether it was handed to the browser (not whether a browser showed it).
bool open_url(Engine& engine, std::string_view url);
// Leaves the app as the frame ends.
void quit(Engine& engine);

} // namespace device
} // namespace gloop
