/*
 * Compares cards by building a key for each and comparing the keys lexicographically. The three
 * monster-aware orders share one comparison and differ only in the function that makes the four
 * monster keys. Every order ends with the card code, so cards with different codes never tie.
 */
#include "client/field/deck_order.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "content/card_database.h"
#include "core/constants/cards.h"

namespace vantor {
namespace {

// Compared in order; what sorts descending is negated.
using SortKeys = std::array<int64_t, 4>;

// The argument is widened to 64 bits before negation, so an unsigned level cannot wrap. Level 8
// becomes -8 and sorts before level 4.
int64_t Descending(int64_t value) { return -value; }

// The type bits that decide the colour of a monster's frame.
int64_t FrameKey(const CardRecord& card) {
  constexpr uint32_t kOwnFrames = CTYPE_EXTRA_DECK | CTYPE_RITUAL;
  // Extra deck and ritual bits take precedence over normal and effect. A ritual monster with an
  // effect therefore gets the same key as one without.
  return card.type & (CTYPE_MONSTER | ((card.type & kOwnFrames) ? kOwnFrames : CTYPE_NORMAL | CTYPE_EFFECT));
}

bool OrderWithMonstersBy(SortKeys (*monster_keys)(const CardRecord&), const CardRecord& a, const CardRecord& b) {
  const auto key = [monster_keys](const CardRecord& card) {
    const uint32_t kind = card.type & CTYPE_KIND_MASK;
    // Spells and traps use their type bits as the first key and leave the other three at 0, which
    // groups them by subtype.
    return std::tuple(kind, kind == CTYPE_MONSTER ? monster_keys(card) : SortKeys{card.type}, card.code);
  };
  return key(a) < key(b);
}

SortKeys FrameFirst(const CardRecord& card) {
  return {FrameKey(card), Descending(card.level), Descending(card.attack), Descending(card.defense)};
}

SortKeys AttackFirst(const CardRecord& card) {
  return {Descending(card.attack), Descending(card.defense), Descending(card.level), FrameKey(card)};
}

SortKeys DefenseFirst(const CardRecord& card) {
  return {Descending(card.defense), Descending(card.attack), Descending(card.level), FrameKey(card)};
}

}  // namespace

bool DeckOrderByKind(const CardRecord& a, const CardRecord& b) { return OrderWithMonstersBy(FrameFirst, a, b); }

bool DeckOrderByAttack(const CardRecord& a, const CardRecord& b) { return OrderWithMonstersBy(AttackFirst, a, b); }

bool DeckOrderByDefense(const CardRecord& a, const CardRecord& b) { return OrderWithMonstersBy(DefenseFirst, a, b); }

bool DeckOrderByName(const CardRecord& a, const CardRecord& b) {
  const auto key = [](const CardRecord& card) {
    return std::tuple(std::wstring_view(card_database.CardName(card.code)), card.code);
  };
  return key(a) < key(b);
}

}  // namespace vantor
