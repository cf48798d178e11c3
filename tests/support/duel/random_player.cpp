/*
 * Turns a prompt into the bytes of a random reply that fits it. `Answer` picks a method by the
 * prompt's type, and each method builds its reply from what the prompt offers. All chance comes
 * through `Below`, by way of `OneIn`, `Shuffled` and `ChooseBits`, so one generator feeds every
 * choice and an added or dropped draw changes all later answers of that seed. Sums are the one
 * case that needs a search, done by `SumSearch`.
 */
#include "tests/support/duel/random_player.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <numeric>
#include <set>
#include <stdexcept>

#include "core/constants/cards.h"
#include "core/operations/announce_filter.h"

namespace vantor {
namespace {

constexpr int kHandSigns = 3;
constexpr size_t kNameableCards = 128;  // an index is a signed byte
constexpr int kCancelOneIn = 12;

// How much likelier each command is than the others. Leaving a phase is rare while there is something to do in it.
constexpr int kMainWeights[] = {24, 24, 2, 4, 8, 20, 6, 1, 1};
// Indexed by command number, like the main weights, so the order must match the prompt's
// `commands`.
constexpr int kBattleWeights[] = {6, 30, 2, 1};

[[noreturn]] void NoAnswer(const Prompt& prompt) {
  throw std::runtime_error(MessageName(prompt.type) + " has no legal answer");
}

// The values that a card can count as in a sum, the smaller first.
std::pair<int, int> SumValues(const OfferedCard& card) {
  // The value packs two numbers of 16 bits: 0x00080004 counts as 4 or 8 and gives {4, 8}. A high
  // half of 0 means there is no second value, so 5 gives {5, 5}.
  const int low = card.value & 0xffff;
  const int high = card.value >> 16;
  return {high ? std::min(low, high) : low, std::max(low, high)};
}

// A depth-first search for cards that make up a sum prompt's amount, tried in the given order.
class SumSearch {
 public:
  SumSearch(const Prompt& prompt, std::vector<int> order) : prompt_(prompt), order_(std::move(order)) {}

  std::optional<std::vector<int>> Find() {
    Totals totals;
    // Cards already chosen count towards the amount but are not part of `picked_`, so the answer
    // may be an empty list.
    for (const OfferedCard& card : prompt_.chosen) totals = With(totals, card);
    return Extend(totals, 0) ? std::optional(picked_) : std::nullopt;
  }

 private:
  struct Totals {
    // Every sum that the cards so far can make, each card counted once with either of its values.
    std::set<int> exact{0};
    int smaller = 0;
    int larger = 0;
    int least = INT_MAX;
  };

  Totals With(const Totals& totals, const OfferedCard& card) const {
    const auto [small, large] = SumValues(card);
    // `exact` starts empty here rather than at {0}, because the card must count. With an amount of
    // 8, a card of 4 or 8 turns {0} into {4, 8}; a further 4 leaves {8}, as 12 is too much.
    Totals next{{}, totals.smaller + small, totals.larger + large, std::min(totals.least, small)};
    for (const int total : totals.exact) {
      for (const int value : {small, large}) {
        if (value > 0 && total + value <= prompt_.amount) next.exact.insert(total + value);
      }
    }
    return next;
  }

  bool Overshoots(const Totals& totals) const {
    // A card too many: the amount would be met even without the smallest one. With an amount of 8,
    // a 1 and an 8 give 9 - 1 = 8, so the pair is refused. With no cards yet, `least` is INT_MAX
    // and the difference is far below zero.
    if (prompt_.at_least) return totals.smaller - totals.least >= prompt_.amount;
    return totals.exact.empty() || std::ssize(picked_) > prompt_.max;
  }

  bool Reaches(const Totals& totals) const {
    // Only here do the larger values count; `min` and `max` play no part in an at-least sum.
    if (prompt_.at_least) return totals.larger >= prompt_.amount;
    return totals.exact.contains(prompt_.amount) && std::ssize(picked_) >= prompt_.min;
  }

  bool Extend(const Totals& totals, size_t from) {
    // Must come before `Reaches`: a set with a needless card also reaches the amount, but is not a
    // legal answer.
    if (Overshoots(totals)) return false;
    if (Reaches(totals)) return true;
    for (size_t i = from; i < order_.size(); ++i) {
      picked_.push_back(order_[i]);
      // Going on from i + 1 tries each set of cards once. On success nothing is popped, so
      // `picked_` holds the answer when `Find` copies it.
      if (Extend(With(totals, prompt_.cards[order_[i]]), i + 1)) return true;
      picked_.pop_back();
    }
    return false;
  }

  const Prompt& prompt_;
  std::vector<int> order_;
  std::vector<int> picked_;
};

// The two extra monster zones are shared: each has a bit on either side of the mask.
uint32_t BitsOfSameZone(int bit) {
  constexpr int kSlots = SEQ_EXTRA_MONSTER_LEFT + SEQ_EXTRA_MONSTER_RIGHT;
  const int slot = bit % ZMASK_OPPONENT_SHIFT;
  if (!(ZMASK_EXTRA_MONSTER >> slot & 1)) return 1u << bit;
  // The left zone of one side is the right zone of the other, so the slot becomes the sum of both
  // sequences less itself. A bit from the lower half finds its twin in the upper half, and the
  // other way round.
  return 1u << bit | 1u << (kSlots - slot + (bit == slot ? ZMASK_OPPONENT_SHIFT : 0));
}

}  // namespace

ByteBuffer RandomPlayer::Answer(const Prompt& prompt) {
  switch (prompt.type) {
    case DMSG_PROMPT_MAIN:
    case DMSG_PROMPT_BATTLE: return ChooseCommand(prompt);
    case DMSG_PROMPT_EFFECT_YESNO:
    // Yes three times in four.
    case DMSG_PROMPT_YESNO: return IntReply(!OneIn(4));
    case DMSG_PROMPT_OPTION:
    // The reply is the index of the option, not its value.
    case DMSG_PROMPT_NUMBER: return IntReply(Below(prompt.options.size()));
    case DMSG_PROMPT_CHAIN: return ChooseChain(prompt);
    case DMSG_PROMPT_CARDS: return ChooseCards(prompt);
    case DMSG_PROMPT_TRIBUTE: return ChooseTributes(prompt);
    case DMSG_PROMPT_PICK_UNPICK: return PickOrUnpick(prompt);
    case DMSG_PROMPT_COUNTERS: return ChooseCounters(prompt);
    case DMSG_PROMPT_SUM: return ChooseSum(prompt);
    case DMSG_PROMPT_ORDER: return ChooseOrder(prompt);
    case DMSG_PROMPT_ZONE:
    case DMSG_PROMPT_ZONE_DISABLE: return ChooseZones(prompt);
    case DMSG_PROMPT_POSITION: return IntReply(ChooseBits(prompt.mask, 1));
    case DMSG_PROMPT_RACE: return IntReply(ChooseBits(prompt.mask & RACE_ALL, prompt.amount));
    case DMSG_PROMPT_ATTRIBUTE: return IntReply(ChooseBits(prompt.mask & ATTRIBUTE_ALL, prompt.amount));
    case DMSG_PROMPT_CARD_CODE: return DeclareCard(prompt);
    case DMSG_HAND_GAME_PROMPT: return IntReply(1 + Below(kHandSigns));
    default: NoAnswer(prompt);
  }
}

ByteBuffer RandomPlayer::ChooseCommand(const Prompt& prompt) {
  const std::span<const int> weights =
      prompt.type == DMSG_PROMPT_MAIN ? std::span<const int>(kMainWeights) : std::span<const int>(kBattleWeights);
  std::vector<int> lots;
  for (size_t command = 0; command < weights.size(); ++command) {
    // Each offered command enters as often as its weight. If only main commands 2 and 8 are
    // offered, the lots are {2, 2, 8} and command 2 wins two times in three.
    if (prompt.commands[command].offered) lots.insert(lots.end(), weights[command], command);
  }
  if (lots.empty()) NoAnswer(prompt);
  const int command = lots[Below(lots.size())];
  const OfferedCards& cards = prompt.commands[command].cards;
  // A command without a list of cards is sent with index 0.
  return CommandReply(command, cards.empty() ? 0 : Below(cards.size()));
}

ByteBuffer RandomPlayer::ChooseChain(const Prompt& prompt) {
  // With no card to chain, declining is the only answer. Where declining is not allowed, an empty
  // list makes `Below` throw.
  if (prompt.may_decline && (prompt.cards.empty() || OneIn(2))) return IntReply(kDecline);
  return IntReply(Below(prompt.cards.size()));
}

ByteBuffer RandomPlayer::ChooseCards(const Prompt& prompt) {
  if (prompt.may_decline && OneIn(kCancelOneIn)) return IntReply(kDecline);
  std::vector<int> picked = Shuffled(std::min(prompt.cards.size(), kNameableCards));
  // Both ends are possible: a minimum of 1 and a maximum of 3 give 1 + Below(3), so 1, 2 or 3
  // cards.
  picked.resize(prompt.min + Below(prompt.max - prompt.min + 1));
  return IndexReply(picked);
}

ByteBuffer RandomPlayer::ChooseTributes(const Prompt& prompt) {
  if (prompt.may_decline && OneIn(kCancelOneIn)) return IntReply(kDecline);
  std::vector<int> picked;
  int worth = 0;
  for (const int index : Shuffled(prompt.cards.size())) {
    // Counts worth, not cards: for a minimum of 2, a single card worth 2 is enough. At least one
    // card is taken even when the minimum is 0.
    if (worth >= std::max(prompt.min, 1)) break;
    picked.push_back(index);
    worth += prompt.cards[index].value;
  }
  return IndexReply(picked);
}

ByteBuffer RandomPlayer::PickOrUnpick(const Prompt& prompt) {
  // Declining is likelier once something is chosen, one in three instead of one in twelve, so that
  // picking and unpicking comes to an end.
  if (prompt.may_decline && (prompt.cards.empty() || OneIn(prompt.chosen.empty() ? kCancelOneIn : 3))) {
    return IntReply(kDecline);
  }
  const bool unpick = prompt.cards.empty() || (!prompt.chosen.empty() && OneIn(6));
  // Indices run through the offered cards first and then the chosen ones: with 5 offered and 2
  // chosen, 5 and 6 take a card back.
  return IndexReply(
      {unpick ? static_cast<int>(prompt.cards.size()) + Below(prompt.chosen.size()) : Below(prompt.cards.size())});
}

ByteBuffer RandomPlayer::ChooseCounters(const Prompt& prompt) {
  std::vector<int> holders;  // one entry a counter
  // Cards with 3 counters and 1 counter give {0, 0, 0, 1}. Drawing entries without repeats never
  // takes more from a card than it has.
  for (size_t i = 0; i < prompt.cards.size(); ++i) holders.insert(holders.end(), prompt.cards[i].value, i);
  if (std::ssize(holders) < prompt.amount) NoAnswer(prompt);
  const std::vector<int> order = Shuffled(holders.size());
  std::vector<int> counts(prompt.cards.size());
  for (int i = 0; i < prompt.amount; ++i) ++counts[holders[order[i]]];
  return CounterReply(counts);
}

ByteBuffer RandomPlayer::ChooseSum(const Prompt& prompt) {
  const auto picked = SumSearch(prompt, Shuffled(std::min(prompt.cards.size(), kNameableCards))).Find();
  if (!picked) NoAnswer(prompt);
  return IndexReply(*picked, prompt.chosen.size());
}

ByteBuffer RandomPlayer::ChooseOrder(const Prompt& prompt) {
  if (OneIn(4)) return IntReply(kDecline);
  const std::vector<int> order = Shuffled(prompt.cards.size());
  // One byte a card, together a permutation of the indices.
  return {order.begin(), order.end()};
}

ByteBuffer RandomPlayer::ChooseZones(const Prompt& prompt) {
  std::vector<PackedLocation> zones;
  uint32_t open = prompt.mask;
  while (std::ssize(zones) < std::max(prompt.amount, 1)) {
    if (open == 0) NoAnswer(prompt);
    const int bit = std::countr_zero(ChooseBits(open, 1));
    zones.push_back(ZoneOfBit(prompt, bit));
    // Closes both bits of a shared zone, or the same zone could be named twice under two players.
    open &= ~BitsOfSameZone(bit);
  }
  return ZoneReply(zones);
}

ByteBuffer RandomPlayer::DeclareCard(const Prompt& prompt) {
  // The first fitting card in a random order wins; only when none fits is there no answer.
  for (const int index : Shuffled(known_cards_.size())) {
    if (IsDeclarable(known_cards_[index], prompt.options)) return IntReply(known_cards_[index].code);
  }
  NoAnswer(prompt);
}

// The standard distributions differ between libraries; the slight bias of a remainder does not matter here.
int RandomPlayer::Below(size_t limit) {
  // Also guards the remainder below against a division by zero.
  if (limit == 0) throw std::runtime_error("a prompt offers nothing to choose");
  return random_() % limit;
}

std::vector<int> RandomPlayer::Shuffled(size_t count) {
  std::vector<int> order(count);
  std::iota(order.begin(), order.end(), 0);
  // Entry i - 1 may be swapped with itself, as every order must be possible. A count of 0 or 1
  // draws nothing.
  for (size_t i = count; i > 1; --i) std::swap(order[i - 1], order[Below(i)]);
  return order;
}

uint32_t RandomPlayer::ChooseBits(uint32_t mask, int count) {
  uint32_t chosen = 0;
  for (int i = 0; i < count; ++i) {
    uint32_t open = mask & ~chosen;
    // Clears the lowest bit a random number of times and then takes the lowest left: from 10110 in
    // binary, one skip leaves 10100 and bit 2 is chosen. Asking for more bits than the mask has
    // makes `Below` throw.
    for (int skip = Below(std::popcount(open)); skip > 0; --skip) open &= open - 1;
    chosen |= 1u << std::countr_zero(open);
  }
  return chosen;
}

}  // namespace vantor
