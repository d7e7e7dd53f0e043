#include "platform/core/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace gloop {

bool parse_finite_double(std::string_view text, double& out) {
    double value = 0;
#if defined(__cpp_lib_to_chars)
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || p != end) {
        return false;
    }
#else
    // The older libc++ of the web build cannot read floating point with from_chars: strtod,
    // held to what from_chars accepts. Its locale is always "C" there.
    if (text.empty() || text.front() == '+' || text.front() == ' ' ||
        text.find_first_of("xX\t\n\v\f\r") != std::string_view::npos) {
        return false;
    }
    const std::string copy(text);
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) {
        return false;
    }
#endif
    if (!std::isfinite(value)) {
        return false;
    }
    out = value;
    return true;
}

} // namespace gloop
