// The video ad network, as far as the consent screen needs it: metadata records such as the
// player's consent. Until the network itself is wired in, a record is written to the trace
// (event "ads") so that what the game tells the network can be checked.
#pragma once

#include <string_view>

namespace gloop {

class Engine;

namespace video_ads {

// Gives the network one metadata entry `key` = `value` of the record `category` (the network's
// metadata form, e.g. category "gdpr", "consent" = "true").
void set_metadata(Engine& engine, std::string_view category, std::string_view key,
                  std::string_view value);

} // namespace video_ads
} // namespace gloop
