// Every word the grown-ups' gate and the consent screen show, in one table, so that a catalogue of
// another language can take its place as a whole. The gate's instruction is built from the digit
// words by gate_instruction(), never by gluing words together elsewhere.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace gloop {

struct GateWords {
    std::string_view title;                  // above the gate
    std::string_view instruction_before;     // before the digit words
    std::string_view instruction_between;    // between two digit words
    std::string_view instruction_after;      // after the last digit word
    std::array<std::string_view, 10> digits; // "zero" .. "nine"
    std::string_view try_again;              // after a wrong entry, above the next instruction
    std::string_view locked;                 // while the gate waits after too many wrong entries
    std::array<std::string_view, 5> consent; // the consent screen's lines, top to bottom
};

// The words of this build.
const GateWords& gate_words();

// The instruction for entering `digits` (each 0 to 9), e.g. "Tap the numbers seven, two, four".
std::string gate_instruction(const GateWords& words, std::span<const int> digits);

} // namespace gloop
