/*
 * Decides whether one card's printed data meets a search. SearchFilter::Passes joins four
 * independent tests, all of which must hold: the kind with its subtype, the effect categories, the
 * link markers, and the limit or pool. The numeric conditions are NumberTest values, which
 * ParseFilterValue makes from typed text with the help of ParseDigits. Nothing is kept between
 * calls; the ban list's limits come in as an argument.
 */
#include "shell/deck_editor/card_filter.h"

#include <algorithm>
#include <utility>

#include "core/constants/cards.h"

namespace vantor {
namespace {

constexpr int64_t kUnknownValue = -2;  // of a card that prints "?"

bool HasAll(uint32_t bits, uint32_t wanted) { return (bits & wanted) == wanted; }
bool IsAnyOr(uint32_t wanted, uint32_t value) { return wanted == 0 || wanted == value; }
bool IsDigit(wchar_t character) { return character >= L'0' && character <= L'9'; }

bool MonsterPasses(const SearchFilter& filter, const CardRecord& card) {
  // A defense condition turns down every card with the link bit, and the next line does the same
  // for a scale condition and cards without the pendulum bit, so whatever number such a card holds
  // there is not compared.
  if (filter.defense_test.IsSet() && (card.type & CTYPE_LINK)) return false;
  if (filter.scale_test.IsSet() && !(card.type & CTYPE_PENDULUM)) return false;
  return HasAll(card.type, CTYPE_MONSTER | filter.subtype_filter) && IsAnyOr(filter.race_filter, card.race) &&
         IsAnyOr(filter.attribute_filter, card.attribute) && filter.attack_test.Passes(card.attack) &&
         filter.defense_test.Passes(card.defense) && filter.level_test.Passes(card.level) &&
         filter.scale_test.Passes(card.left_scale);
}

bool KindPasses(const SearchFilter& filter, const CardRecord& card) {
  switch (filter.kind_filter) {
    case KindFilter::kMonster: return MonsterPasses(filter, card);
    // The comparison is with the whole type, so the filter must contain the spell bit itself, and
    // a card with one more type bit fails.
    case KindFilter::kSpell: return (card.type & CTYPE_SPELL) && IsAnyOr(filter.subtype_filter, card.type);
    case KindFilter::kTrap: return (card.type & CTYPE_TRAP) && IsAnyOr(filter.subtype_filter, card.type);
    default: return true;
  }
}

bool LimitPasses(LimitFilter filter, const CardRecord& card, const BanList::Limits& limits) {
  // kNone also comes this way: it asks for no bits, which every card has. kPoolShared asks for two
  // bits, and a card needs both.
  if (filter < LimitFilter::kForbidden || filter > LimitFilter::kTwoCopies) return HasAll(card.ot, PoolBitsOf(filter));
  // By code and not by alias: this shows the list as it is written, without each card's other artworks.
  const auto limit = limits.find(card.code);
  // The distance from kForbidden is the number of copies: 0 for kForbidden, 1 for kOneCopy, 2 for
  // kTwoCopies. A card that the list does not mention passes none of the three.
  return limit != limits.end() && limit->second == static_cast<int>(filter) - static_cast<int>(LimitFilter::kForbidden);
}

}  // namespace

bool NumberTest::Passes(int64_t number) const {
  switch (kind) {
    case kEqual: return number == value;
    case kAtLeast: return number >= value;
    case kMoreThan: return number > value;
    // Without the lower bound, "<=1000" would also find the cards whose number is kUnknownValue,
    // as -2 is less than 1000.
    case kAtMost: return number >= 0 && number <= value;
    case kLessThan: return number >= 0 && number < value;
    case kUnknown: return number == kUnknownValue;
    default: return true;
  }
}

NumberTest ParseFilterValue(std::wstring_view text) {
  // The longer signs must come first. If "<" were tried before "<=", the text "<=4" would leave
  // "=4", which is not all digits and would count as 0.
  constexpr std::pair<std::wstring_view, NumberTest::Kind> kSigns[] = {
      {L"<=", NumberTest::kAtMost},  {L">=", NumberTest::kAtLeast}, {L"<", NumberTest::kLessThan},
      {L">", NumberTest::kMoreThan}, {L"=", NumberTest::kEqual},    {L"?", NumberTest::kUnknown}};
  const auto number = [](std::wstring_view digits) {
    // Capped before the cast so that a huge number cannot turn negative: "3000000000" becomes
    // 2147483647.
    return static_cast<int32_t>(std::min<uint32_t>(ParseDigits(digits).value_or(0), INT32_MAX));
  };
  for (const auto& [sign, kind] : kSigns) {
    if (text.starts_with(sign)) return {kind, number(text.substr(sign.size()))};
  }
  return !text.empty() && IsDigit(text.front()) ? NumberTest{NumberTest::kEqual, number(text)} : NumberTest{};
}

std::optional<uint32_t> ParseDigits(std::wstring_view text) {
  if (text.empty() || !std::ranges::all_of(text, IsDigit)) return std::nullopt;
  uint64_t number = 0;
  // Capping at every digit keeps the 64-bit product from overflowing, however long the text is.
  for (const wchar_t digit : text) number = std::min<uint64_t>(number * 10 + (digit - L'0'), UINT32_MAX);
  return static_cast<uint32_t>(number);
}

uint32_t PoolBitsOf(LimitFilter filter) {
  switch (filter) {
    case LimitFilter::kPoolA: return kPoolBitA;
    case LimitFilter::kPoolB: return kPoolBitB;
    case LimitFilter::kPoolC: return kPoolBitC;
    case LimitFilter::kPoolCustom: return kPoolBitCustom;
    case LimitFilter::kPoolShared: return kPoolBitA | kPoolBitB;
    default: return 0;
  }
}

bool SearchFilter::Passes(const CardRecord& card, const BanList::Limits& limits) const {
  return KindPasses(*this, card) && (effect_filter == 0 || (card.category & effect_filter)) &&
         HasAll(card.link_marker, marker_filter) && LimitPasses(limit_filter, card, limits);
}

}  // namespace vantor
