#include "shell/parental_gate_words.hpp"

namespace gloop {

const GateWords& gate_words() {
    static const GateWords words{
        .title = "For grown-ups",
        .instruction_before = "Tap the numbers ",
        .instruction_between = ", ",
        .instruction_after = "",
        .digits = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"},
        .try_again = "Not quite. Please try again.",
        .locked = "Please try again in a minute.",
        .consent = {"Gloopworks is free because it shows ads,",
                    "chosen for children: not personalised and",
                    "with no advertising id. Please read our",
                    "privacy policy, then tap Continue to agree.",
                    "Without agreement it plays on and asks again."},
    };
    return words;
}

std::string gate_instruction(const GateWords& words, std::span<const int> digits) {
    std::string out(words.instruction_before);
    for (std::size_t k = 0; k < digits.size(); ++k) {
        if (k > 0) {
            out += words.instruction_between;
        }
        const int d = digits[k];
        out += d >= 0 && d <= 9 ? words.digits[static_cast<std::size_t>(d)] : std::string_view("?");
    }
    out += words.instruction_after;
    return out;
}

} // namespace gloop
