// Numbers written as text (command lines, settings): the whole text must be the number.
#pragma once

#include <string_view>

namespace gloop {

// Reads `text` as a finite number in the C++ text form ("2.5", "-1e3"; no sign '+', no spaces,
// no hexadecimal); false, and `out` unchanged, for anything else.
bool parse_finite_double(std::string_view text, double& out);

} // namespace gloop
