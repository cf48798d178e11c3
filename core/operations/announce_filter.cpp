#include "core/operations/announce_filter.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <vector>

#include "common/set_code.h"
#include "core/constants/announce_ops.h"
#include "core/constants/cards.h"

namespace vantor {
namespace {

// These cards have an alias, yet keep a name of their own.
constexpr std::array<uint32_t, 2> kDeclarableAliases = {13857930, 78734254};

std::optional<uint32_t> Divide(int32_t dividend, int32_t divisor) {
  if (divisor == 0 || (dividend == std::numeric_limits<int32_t>::min() && divisor == -1)) return std::nullopt;
  return static_cast<uint32_t>(dividend / divisor);
}

// Values are kept unsigned so that they wrap; only division sees their sign.
std::optional<uint32_t> ApplyBinary(uint32_t opcode, uint32_t a, uint32_t b) {
  switch (opcode) {
    case AOP_ADD: return a + b;
    case AOP_SUB: return a - b;
    case AOP_MUL: return a * b;
    case AOP_DIV: return Divide(static_cast<int32_t>(a), static_cast<int32_t>(b));
    case AOP_AND: return a != 0 && b != 0;
    default: return a != 0 || b != 0;
  }
}

uint32_t ApplyUnary(uint32_t opcode, uint32_t a, const CardProfile& card) {
  switch (opcode) {
    case AOP_NEG: return 0 - a;
    case AOP_NOT: return a == 0;
    case AOP_CODE_EQ: return a == card.code;
    case AOP_HAS_SET: return MatchSetCode(card, a);
    case AOP_HAS_TYPE: return a & card.type;
    case AOP_HAS_RACE: return a & card.race;
    default: return a & card.attribute;
  }
}

bool ProgramAccepts(const CardProfile& card, std::span<const uint32_t> program) {
  std::vector<uint32_t> stack;
  for (const uint32_t word : program) {
    const int operands = AnnounceOperandCount(word);
    if (std::ssize(stack) < operands) continue;
    if (operands == 0) {
      stack.push_back(word);
    } else if (operands == 1) {
      stack.back() = ApplyUnary(word, stack.back(), card);
    } else {
      const uint32_t top = stack.back();
      stack.pop_back();
      const std::optional<uint32_t> result = ApplyBinary(word, stack.back(), top);
      if (!result) return false;
      stack.back() = *result;
    }
  }
  return stack.size() == 1 && stack.back() != 0;
}

bool HasNameOfItsOwn(const CardProfile& card) {
  constexpr uint32_t kTokenMonster = CTYPE_MONSTER | CTYPE_TOKEN;
  return std::ranges::count(kDeclarableAliases, card.code) != 0 ||
         (card.alias_code == 0 && (card.type & kTokenMonster) != kTokenMonster);
}

// A value of the program that depends on the card is unknown, and empty.
using Guess = std::optional<uint32_t>;

bool IsFalse(Guess value) { return value && *value == 0; }
bool IsTrue(Guess value) { return value && *value != 0; }

// Runs the program over a card that has none of the codes the program tests for, and of which nothing else is known,
// collecting those codes on the way. The stack has the same depth for every card, so only its values are guessed.
class UnnamedCardRun {
 public:
  explicit UnnamedCardRun(std::span<const uint32_t> program) {
    for (const uint32_t word : program) {
      if (rejected_) return;
      Step(word);
    }
  }

  bool MayAccept() const { return !rejected_ && stack_.size() == 1 && !IsFalse(stack_.back()); }
  const std::vector<uint32_t>& tested_codes() const { return tested_codes_; }

 private:
  void Step(uint32_t word) {
    const int operands = AnnounceOperandCount(word);
    if (std::ssize(stack_) < operands) return;
    if (operands == 0) {
      stack_.push_back(word);
    } else if (operands == 1) {
      stack_.back() = Unary(word, stack_.back());
    } else {
      const Guess top = stack_.back();
      stack_.pop_back();
      stack_.back() = Binary(word, stack_.back(), top);
    }
  }

  Guess Unary(uint32_t opcode, Guess a) {
    if (opcode == AOP_CODE_EQ && a) {
      tested_codes_.push_back(*a);
      return 0;
    }
    if (!a || (opcode != AOP_NEG && opcode != AOP_NOT)) return std::nullopt;
    return ApplyUnary(opcode, *a, CardProfile{});
  }

  // A logical word may be decided by one operand alone.
  Guess Binary(uint32_t opcode, Guess a, Guess b) {
    if (opcode == AOP_AND && (IsFalse(a) || IsFalse(b))) return 0;
    if (opcode == AOP_OR && (IsTrue(a) || IsTrue(b))) return 1;
    if (!a || !b) return std::nullopt;
    const std::optional<uint32_t> result = ApplyBinary(opcode, *a, *b);
    rejected_ = !result;
    return result;
  }

  std::vector<Guess> stack_;
  std::vector<uint32_t> tested_codes_;
  bool rejected_ = false;
};

}  // namespace

bool MayAnyCardBeDeclared(std::span<const uint32_t> program, CardProfileLoader load) {
  const UnnamedCardRun unnamed(program);
  if (unnamed.MayAccept()) return true;
  return std::ranges::any_of(unnamed.tested_codes(), [&](uint32_t code) {
    const CardProfile card = load(code);
    return card.code != 0 && IsDeclarable(card, program);
  });
}

int AnnounceOperandCount(uint32_t word) {
  if (word >= AOP_ADD && word <= AOP_OR) return 2;
  if (word == AOP_NEG || word == AOP_NOT || (word >= AOP_CODE_EQ && word <= AOP_HAS_ATTRIBUTE)) return 1;
  return 0;
}

bool IsDeclarable(const CardProfile& card, std::span<const uint32_t> program) {
  return HasNameOfItsOwn(card) && ProgramAccepts(card, program);
}

}  // namespace vantor
