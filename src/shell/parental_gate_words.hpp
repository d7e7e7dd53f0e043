// The grown-ups' gate asks for digits written as words, and its words come from the catalogues
// like every other word the game shows. The instruction is built from the digit words
// ("digit.0".."digit.9") here, never by gluing words together elsewhere, so that each language
// orders and joins them in its own message ("gate.tap_numbers").
#pragma once

#include "platform/world/messages.hpp"

#include <span>
#include <string>

namespace gloop {

class Engine;

// The arguments of "gate.tap_numbers" for `digits`: "d1", "d2", ... each the word of its digit in
// the engine's language ("?" for a value outside 0 to 9).
MessageArgs gate_digit_words(Engine& engine, std::span<const int> digits);

// The instruction for entering `digits` (each 0 to 9) in the engine's language, e.g. "Tap the
// numbers: seven, two, four". A value outside 0 to 9 shows as "?".
std::string gate_instruction(Engine& engine, std::span<const int> digits);

} // namespace gloop
