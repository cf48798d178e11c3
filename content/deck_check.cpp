// Building a deck from card codes, and deciding whether a room may play it.

#include <array>
#include <unordered_map>
#include <utility>

#include "content/card_database.h"
#include "content/deck_store.h"

namespace vantor {
namespace {

using CopyCounts = std::unordered_map<uint32_t, int>;

// By card pool: the bits that a card must carry, all of them.
constexpr std::array<uint32_t, kCardPoolAll + 1> kPoolMasks = {
    kPoolBitA, kPoolBitB, kPoolBitC, kPoolBitCustom, kPoolBitA | kPoolBitB, 0};

// The pointers lead into `deck`, so the result must not outlive it. ValidateDeck also compares
// them with the address of its main deck.
std::array<const DeckList::Cards*, 3> PartsOf(const DeckList& deck) {
  return {&deck.main_deck, &deck.extra_deck, &deck.side_deck};
}

// Reports the first part at fault together with its size: a main deck of 39 or 61 cards gives
// kMainSize with that number, whatever the other parts hold.
uint32_t SizeError(const DeckList& deck) {
  const size_t main_size = deck.main_deck.size();
  if (main_size < kMinMainDeckSize || main_size > kMaxMainDeckSize) {
    return DeckErrorWord(DeckErrorKind::kMainSize, main_size);
  }
  if (deck.extra_deck.size() > kMaxExtraDeckSize)
    return DeckErrorWord(DeckErrorKind::kExtraSize, deck.extra_deck.size());
  if (deck.side_deck.size() > kMaxSideDeckSize) return DeckErrorWord(DeckErrorKind::kSideSize, deck.side_deck.size());
  return 0;
}

// The card must carry every bit of the mask: for the mask kPoolBitA | kPoolBitB, which is 3, a
// card whose `ot` is 1 fails, since 1 & 3 is 1. A mask of 0 lets any card through, and a pool
// beyond the table lets none through.
uint32_t PoolError(const CardRecord& card, uint32_t pool) {
  if (pool < kPoolMasks.size() && (card.ot & kPoolMasks[pool]) == kPoolMasks[pool]) return 0;
  if ((card.ot & kPoolBitA) && pool != kCardPoolA) return DeckErrorWord(DeckErrorKind::kPoolAOnly, card.code);
  if ((card.ot & kPoolBitB) && pool != kCardPoolB) return DeckErrorWord(DeckErrorKind::kPoolBOnly, card.code);
  return DeckErrorWord(DeckErrorKind::kNotInPool, card.code);
}

// `copies` is the running count with this card included, so a limit of 0 already refuses the first
// copy. The limit is looked up by the counted code, while the error names the artwork that is in
// the deck.
uint32_t CopiesError(const CardRecord& card, int copies, const BanList::Limits& limits) {
  if (copies > kMaxCardCopies) return DeckErrorWord(DeckErrorKind::kTooManyCopies, card.code);
  const auto limit = limits.find(card.CountedCode());
  if (limit != limits.end() && copies > limit->second) return DeckErrorWord(DeckErrorKind::kOverBanLimit, card.code);
  return 0;
}

// Counts by the card's own code, not by CountedCode, so that a side swap cannot exchange one
// artwork for another.
CopyCounts CountOwnCodes(const DeckList& deck) {
  CopyCounts counts;
  for (const DeckList::Cards* part : PartsOf(deck)) {
    for (const CardRecord* card : *part) ++counts[card->code];
  }
  return counts;
}

void AddIfRoom(DeckList::Cards& part, size_t max_size, const CardRecord* card) {
  if (part.size() < max_size) part.push_back(card);
}

}  // namespace

uint32_t DeckStore::DeckFromCodes(DeckList& deck, std::span<const uint32_t> codes, size_t main_count, size_t side_count,
                                  bool pack) {
  deck = {};
  uint32_t last_unknown = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    const bool in_side = i >= main_count;
    // With a main_count of 40 and a side_count of 15, indexes 40 to 54 are the side deck and index
    // 55 ends the loop. The subtraction cannot wrap, because `in_side` is tested first.
    if (in_side && i - main_count >= side_count) break;
    const CardRecord* card = card_database.FindCardRecord(codes[i]);
    if (!card) last_unknown = codes[i];
    if (!card || card->IsToken()) continue;
    if (in_side) {
      AddIfRoom(deck.side_deck, kMaxSideDeckSize, card);
    } else if (pack) {
      deck.main_deck.push_back(card);
    } else if (card->IsExtraDeckCard()) {
      AddIfRoom(deck.extra_deck, kMaxExtraDeckSize, card);
    } else {
      AddIfRoom(deck.main_deck, kMaxMainDeckSize, card);
    }
  }
  return last_unknown;
}

uint32_t DeckStore::ValidateDeck(const DeckList& deck, uint32_t hash, uint32_t pool) const {
  const BanList::Limits* limits = BanListLimits(hash);
  if (!limits) return 0;
  if (const uint32_t error = SizeError(deck)) return error;
  CopyCounts copies;
  for (const DeckList::Cards* part : PartsOf(deck)) {
    for (const CardRecord* card : *part) {
      if (const uint32_t error = PoolError(*card, pool)) return error;
      // Such a card can stand here when the list was built as a pack, which does not sort its
      // cards by type.
      if (part == &deck.main_deck && (card->IsToken() || card->IsExtraDeckCard())) {
        return DeckErrorWord(DeckErrorKind::kExtraSize, 0);
      }
      // One count runs through all three parts: under a limit of 1, a copy in the main deck and
      // another in the side deck make 2, and the second is refused.
      if (const uint32_t error = CopiesError(*card, ++copies[card->CountedCode()], *limits)) return error;
    }
  }
  return 0;
}

bool DeckStore::IsSideSwapValid(DeckList& deck, std::span<const uint32_t> codes, size_t main_count, size_t side_count) {
  // Built apart from `deck`, which therefore stays as it was when the swap is refused.
  DeckList swapped;
  DeckFromCodes(swapped, codes, main_count, side_count);
  if (swapped.main_deck.size() != deck.main_deck.size() || swapped.extra_deck.size() != deck.extra_deck.size()) {
    return false;
  }
  CopyCounts before = CountOwnCodes(deck);
  for (const auto& [code, copies] : CountOwnCodes(swapped)) {
    // A code that `deck` lacks is inserted here with 0 copies, and so never matches.
    if (before[code] != copies) return false;
  }
  deck = std::move(swapped);
  return true;
}

}  // namespace vantor
