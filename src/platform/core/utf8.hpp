// How many bytes a UTF-8 character takes, from its first byte: the one rule the text code and the
// message catalogues both walk text by.
#pragma once

#include <cstddef>

namespace gloop {

// 1 to 4; a byte that cannot start a character (a stray continuation byte, 0xF8 and up) counts as
// one, so malformed text still moves on a byte at a time.
constexpr std::size_t utf8_length(unsigned char lead) {
    return lead < 0x80         ? 1
           : (lead >> 5) == 6  ? 2
           : (lead >> 4) == 14 ? 3
           : (lead >> 3) == 30 ? 4
                               : 1;
}

} // namespace gloop
