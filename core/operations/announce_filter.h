// Decides which cards a player may declare. The core checks a declaration with it and the client lists the choices
// with it, so the two cannot disagree.
#pragma once

#include <cstdint>
#include <span>

#include "core/objects/card_profile.h"

namespace vantor {

// Runs a program of AOP_ words over a card. Any sequence of words is safe: an opcode that lacks operands is skipped,
// arithmetic wraps, and a division that has no result rejects the card. Tokens and cards that count as another card
// can never be declared.
bool IsDeclarable(const CardProfile& card, std::span<const uint32_t> program);

using CardProfileLoader = CardProfile (*)(uint32_t code);

// Whether some card could pass the program. The core holds no list of all cards, so it runs the program over each code
// that the program tests for, and once more over a card of none of those codes, of which nothing else is known. A "no"
// is certain: a card that could pass is never missed.
bool MayAnyCardBeDeclared(std::span<const uint32_t> program, CardProfileLoader load);

// How many values a word takes from the stack: 0 for a constant. Every word then pushes one.
int AnnounceOperandCount(uint32_t word);

}  // namespace vantor
