#include "shell/parental_gate_words.hpp"

namespace gloop {

MessageArgs gate_digit_words(Engine& engine, std::span<const int> digits) {
    // The message names its digit words "{d1}", "{d2}", ...: the first digit asked for is d1.
    MessageArgs args;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        const int d = digits[k];
        std::string word = d >= 0 && d <= 9 ? tr(engine, "digit." + std::to_string(d)) : "?";
        args.push_back({"d" + std::to_string(k + 1), std::move(word)});
    }
    return args;
}

std::string gate_instruction(Engine& engine, std::span<const int> digits) {
    return tr(engine, "gate.tap_numbers", gate_digit_words(engine, digits));
}

} // namespace gloop
