// The prompts that pick from a list of cards. Their replies index the list as it was sent: sorted and cut in place.
#include <algorithm>
#include <bitset>
#include <iterator>
#include <vector>

#include "core/field/sum_checks.h"
#include "core/operations/prompt_protocol.h"

namespace vantor {
namespace {

// Lets a player pick, weigh or order cards, and checks the reply against the same list that was
// sent. A Queue method stores the limits in a unit. The Prompt method then prepares
// flow.select_cards, tightens limits that could not be met, writes the request and waits; on its
// next run it only judges the reply. The lists in flow and the limits in the unit must therefore
// stay as they were sent until a reply is accepted. Some prompts finish without asking, and leave
// in the reply buffer what the caller is to read.
constexpr size_t kMaxChosenCards = ReplyBuffer::kSize - 1;  // The count takes one byte.
constexpr size_t kMaxTributes = 5;
// Read as a signed byte this is -1, which is no index, so a reply that lists an order cannot begin
// with it.
constexpr uint8_t kKeepOrder = 0xff;

// For tributes, `min` is a total release value while `max` still limits the number of cards.
// Sorting uses the player alone.
struct CardChoice {
  uint8_t player = 0;
  uint8_t min = 0;
  uint8_t max = 0;
  bool cancelable = false;
  bool finishable = false;

  // Lowers `max` first and then `min` to match, so that `min` never ends above `max`: 3 to 5 cards
  // with `most` at 2 becomes 2 to 2.
  void LimitTo(size_t most) {
    max = static_cast<uint8_t>(std::min<size_t>(max, most));
    min = std::min(min, max);
  }
};

struct CounterChoice {
  uint8_t player = 0;
  uint16_t type = 0;
  uint16_t count = 0;
  bool own = false;
  bool opponent = false;
};

// With `at_least` set, the reply is judged by the sum alone and `min` and `max` are not consulted.
struct SumChoice {
  uint8_t player = 0;
  int32_t sum = 0;
  uint8_t min = 0;
  uint8_t max = 0;
  bool at_least = false;
};

// Writes the card lists of one message, which share the numbering that hides the order of a deck.
class CardListWriter {
 public:
  explicit CardListWriter(ByteWriter out) : out_(out) {}

  void WriteLocations(CardVector& cards) {
    WriteCounted(out_, cards, [&](const DuelCard* card) {
      out_.U32(card->profile.code).Location(card->GetMessageLocation(deck_counts_));
    });
  }

  // `write_value` ends each entry.
  template <typename WriteValue>
  void WriteWithValues(CardVector& cards, WriteValue write_value) {
    WriteCounted(out_, cards, [&](const DuelCard* card) {
      out_.U32(card->profile.code).U8(card->current.controller).U8(card->current.location);
      // The writer is handed on after the sequence byte, so the extra value lands at the end of
      // the same entry.
      write_value(out_.U8(card->GetMessageSequence(deck_counts_)), card);
    });
  }

 private:
  ByteWriter out_;
  DeckListingCounts deck_counts_{};
};

// Changes the caller's list, so that index i of a reply means entry i of the message. Run it
// before working out limits from the list, since the cut can shorten it.
void SortForListing(CardVector& cards) {
  std::ranges::stable_sort(cards, CardFieldOrderLess());
  CutToListLimit(cards);
}

// Whether the reply's bytes from `first` up to `end` name different cards of the offer. The bytes are signed.
bool AreDistinctIndexes(const DuelField& field, int first, int end) {
  // Checked before any byte is read, because `end` comes from a count that the player sent. An
  // empty range, with `end` at or below `first`, passes.
  if (end > static_cast<int>(ReplyBuffer::kSize)) return false;
  std::bitset<ReplyBuffer::kSize> seen;
  for (int byte = first; byte < end; ++byte) {
    const int index = field.reply.I8(byte);
    if (!IsIndexBelow(index, field.flow.select_cards.size()) || seen[index]) return false;
    seen[index] = true;
  }
  return true;
}

ByteWriter BeginCardRequest(DuelField& field, uint8_t message_type, const CardChoice& choice) {
  return field.duel.Write(message_type).U8(choice.player).U8(choice.cancelable).U8(choice.min).U8(choice.max);
}

bool AcceptCards(const DuelField& field, const CardChoice& choice) {
  if (choice.cancelable && field.reply.IsCancelled()) return true;
  const int count = field.reply.I8(0);
  // Byte 0 holds the count and the indexes start at byte 1, hence the end at count + 1. A negative
  // count fails against `min`, which is unsigned.
  return count >= choice.min && count <= choice.max && AreDistinctIndexes(field, 1, count + 1);
}

size_t TotalReleaseValue(const CardVector& cards) {
  size_t total = 0;
  // Counts the low byte of each value, the same part that the tribute message shows the player.
  for (const DuelCard* card : cards) total += static_cast<uint8_t>(card->release_value);
  return total;
}

bool AcceptTributes(DuelField& field, const CardChoice& choice) {
  if (choice.cancelable && field.reply.IsCancelled()) return true;
  const int count = field.reply.I8(0);
  // The indexes are checked before ChosenCards uses them to look up cards.
  if (count > choice.max || !AreDistinctIndexes(field, 1, count + 1)) return false;
  // One card can be worth several tributes: with a `min` of 2, a single card of value 2 is enough.
  if (TotalReleaseValue(field.ChosenCards()) < choice.min) return false;
  // A negative count means no card, and must not look like a cancel to whoever asked.
  if (count < 0) field.reply.SetInt(0);
  return true;
}

CardVector CounterHolders(const DuelField& field, const CounterChoice& choice) {
  CardVector holders;
  const auto holds_some = [&](const DuelCard* card) { return card->GetCounter(choice.type) > 0; };
  for (const uint8_t side : Sides(choice.player, choice.own, choice.opponent)) {
    std::ranges::copy_if(field.players[side].Monsters(), std::back_inserter(holders), holds_some);
    std::ranges::copy_if(field.players[side].Spells(), std::back_inserter(holders), holds_some);
  }
  return holders;
}

// The reply holds one 16-bit amount for each listed card, in list order, with no count in front.
// If 3 counters are due from cards holding 2 and 4, the amounts 1 and 2 pass, but 3 and 0 fail
// because the first card has too few.
bool AcceptCounters(const DuelField& field, const CounterChoice& choice) {
  uint32_t total = 0;
  for (size_t i = 0; i < field.flow.select_cards.size(); ++i) {
    if (field.reply.U16(i) > field.flow.select_cards[i]->GetCounter(choice.type)) return false;
    total += field.reply.U16(i);
  }
  return total == choice.count;
}

bool AcceptSum(const DuelField& field, const SumChoice& choice) {
  const CardVector& forced = field.flow.forced_selection;
  const auto forced_count = static_cast<int>(forced.size());
  const int count = field.reply.I8(0);
  // The count includes the forced cards, whose bytes come first and are not checked. With one
  // forced card and a count of 3, byte 1 is passed over and bytes 2 and 3 must be distinct indexes
  // into the offered cards.
  if (count < 0 || !AreDistinctIndexes(field, forced_count + 1, count + 1)) return false;
  std::vector<uint32_t> values;
  for (const DuelCard* card : forced) values.push_back(card->sum_value);
  for (const DuelCard* card : field.ChosenCards(forced.size())) values.push_back(card->sum_value);
  if (choice.at_least) return CheckSumJustReached(values, choice.sum);
  // The limits apply to the freely chosen cards alone. A count below the number of forced cards
  // turns negative here and fails against `min`.
  const int chosen = count - forced_count;
  return chosen >= choice.min && chosen <= choice.max && CheckSumReachable(values, choice.sum);
}

}  // namespace

void DuelField::QueueSelectCard(uint8_t player, uint8_t min, uint8_t max, bool cancelable) {
  AddUnit(PROC_SELECT_CARD).With(CardChoice{player, min, max, cancelable});
}

StepResult DuelField::PromptSelectCard(ProcessingUnit& unit) {
  auto& choice = unit.State<CardChoice>();
  if (HasAsked(unit)) return JudgeReply(*this, unit, AcceptCards(*this, choice));
  // Leaves a count of zero for the caller if the prompt ends below without asking.
  reply.SetU8(0, 0);
  if (choice.max == 0 || flow.select_cards.empty()) return StepResult::kFinished;
  SortForListing(flow.select_cards);
  // Needs the list after its cut. The limits are kept in the unit, so the reply is judged by the
  // numbers that the player was shown.
  choice.LimitTo(std::min(kMaxChosenCards, flow.select_cards.size()));
  if (IsAnsweredByCore(*this, choice.player)) {
    reply.SetU8(0, choice.min);
    // Takes the first `min` cards of the sorted list. For a `min` of 2 the buffer reads 2, 0, 1.
    for (uint8_t index = 0; index < choice.min; ++index) reply.SetU8(index + 1u, index);
    return StepResult::kFinished;
  }
  CardListWriter(BeginCardRequest(*this, DMSG_PROMPT_CARDS, choice)).WriteLocations(flow.select_cards);
  return AwaitReply(unit);
}

void DuelField::QueueSelectUnselectCard(uint8_t player, uint8_t min, uint8_t max, bool cancelable, bool finishable) {
  AddUnit(PROC_SELECT_UNSELECT_CARD).With(CardChoice{player, min, max, cancelable, finishable});
}

StepResult DuelField::PromptSelectUnselectCard(ProcessingUnit& unit) {
  const auto& choice = unit.State<CardChoice>();
  // One index covers both lists. With 3 cards to select and 2 to unselect, 4 is the highest valid
  // index.
  const size_t offered = flow.select_cards.size() + flow.unselect_cards.size();
  if (HasAsked(unit)) {
    // Finishing and cancelling arrive as the same reply, so either permission lets it through.
    if (reply.IsCancelled()) return JudgeReply(*this, unit, choice.finishable || choice.cancelable);
    return JudgeReply(*this, unit, reply.U8(0) == 1 && reply.U8(1) < offered);
  }
  reply.SetU8(0, 0);
  if (offered == 0) return StepResult::kFinished;
  if (IsAnsweredByCore(*this, choice.player)) {
    // Answers with a count of 1 and index 0, in the order the caller left the lists, since sorting
    // comes later.
    reply.SetU8(0, 1);
    reply.SetU8(1, 0);
    return StepResult::kFinished;
  }
  SortForListing(flow.select_cards);
  ByteWriter out = duel.Write(DMSG_PROMPT_PICK_UNPICK).U8(choice.player);
  // Both lists go through one writer, because the deck numbering has to run on from the first into
  // the second.
  CardListWriter lists(out.U8(choice.finishable).U8(choice.cancelable).U8(choice.min).U8(choice.max));
  lists.WriteLocations(flow.select_cards);
  lists.WriteLocations(flow.unselect_cards);
  return AwaitReply(unit);
}

void DuelField::QueueSelectTributeCards(uint8_t player, uint8_t min, uint8_t max, bool cancelable) {
  AddUnit(PROC_SELECT_TRIBUTE_CARDS).With(CardChoice{player, min, max, cancelable});
}

StepResult DuelField::PromptSelectTribute(ProcessingUnit& unit) {
  auto& choice = unit.State<CardChoice>();
  if (HasAsked(unit)) return JudgeReply(*this, unit, AcceptTributes(*this, choice));
  reply.SetU8(0, 0);
  if (choice.max == 0 || flow.select_cards.empty()) return StepResult::kFinished;
  SortForListing(flow.select_cards);
  // Limits are set by value, not by number of cards: cards worth 1, 1 and 2 give 4, so a `min` of
  // 5 drops to 4. More than kMaxTributes is not asked for.
  choice.LimitTo(std::min(kMaxTributes, TotalReleaseValue(flow.select_cards)));
  CardListWriter(BeginCardRequest(*this, DMSG_PROMPT_TRIBUTE, choice))
      .WriteWithValues(flow.select_cards, [](ByteWriter& out, const DuelCard* card) { out.U8(card->release_value); });
  return AwaitReply(unit);
}

void DuelField::QueueSelectCounter(uint8_t player, uint16_t counter_type, uint16_t count, bool own, bool opponent) {
  AddUnit(PROC_SELECT_COUNTER).With(CounterChoice{player, counter_type, count, own, opponent});
}

StepResult DuelField::PromptSelectCounter(ProcessingUnit& unit) {
  auto& choice = unit.State<CounterChoice>();
  if (HasAsked(unit)) return JudgeReply(*this, unit, AcceptCounters(*this, choice));
  // No reply could ever pass if more were asked for than there are.
  const int32_t present = GetFieldCounter(choice.player, choice.own, choice.opponent, choice.type);
  // Written back to the unit, because AcceptCounters compares the reply's total with it on the
  // next run.
  choice.count = static_cast<uint16_t>(std::min<int32_t>(choice.count, present));
  // Cleared before the early exit, so that no cards from an earlier prompt remain when there is
  // nothing to remove.
  flow.select_cards.clear();
  if (choice.count == 0) return StepResult::kFinished;
  flow.select_cards = CounterHolders(*this, choice);
  SortForListing(flow.select_cards);
  CardListWriter(duel.Write(DMSG_PROMPT_COUNTERS).U8(choice.player).U16(choice.type).U16(choice.count))
      .WriteWithValues(flow.select_cards,
                       [&](ByteWriter& out, const DuelCard* card) { out.U16(card->GetCounter(choice.type)); });
  return AwaitReply(unit);
}

void DuelField::QueueSelectSum(uint8_t player, int32_t sum, uint8_t min, uint8_t max) {
  // A `max` of 0 selects the at-least mode. Otherwise `max` is raised to `min` if it lies below: 3
  // and 1 become 3 and 3.
  AddUnit(PROC_SELECT_SUM).With(SumChoice{player, sum, min, std::max(min, max), max == 0});
}

StepResult DuelField::PromptSelectSum(ProcessingUnit& unit) {
  const auto& choice = unit.State<SumChoice>();
  if (HasAsked(unit)) return JudgeReply(*this, unit, AcceptSum(*this, choice));
  reply.SetU8(0, 0);
  if (flow.select_cards.empty()) return StepResult::kFinished;
  SortForListing(flow.select_cards);
  ByteWriter header = duel.Write(DMSG_PROMPT_SUM).U8(choice.at_least ? SUM_MODE_AT_LEAST : SUM_MODE_EXACT);
  CardListWriter lists(header.U8(choice.player).U32(static_cast<uint16_t>(choice.sum)).U8(choice.min).U8(choice.max));
  // The forced cards go first, as they do in the reply that AcceptSum reads.
  for (CardVector* cards : {&flow.forced_selection, &flow.select_cards}) {
    lists.WriteWithValues(*cards, [](ByteWriter& out, const DuelCard* card) { out.U32(card->sum_value); });
  }
  return AwaitReply(unit);
}

void DuelField::QueueSortCards(uint8_t player) { AddUnit(PROC_SORT_CARDS).With(CardChoice{player}); }

StepResult DuelField::PromptSortCards(ProcessingUnit& unit) {
  if (HasAsked(unit)) {
    const auto count = static_cast<int>(flow.select_cards.size());
    // There is no count byte here: the indexes start at byte 0, one for each card. As they must
    // differ, they form a full order, such as 2, 0, 1 for three cards.
    return JudgeReply(*this, unit, reply.U8(0) == kKeepOrder || AreDistinctIndexes(*this, 0, count));
  }
  const uint8_t player = unit.State<CardChoice>().player;
  const bool automatic = IsAnsweredByCore(*this, player);
  // An automatic answer keeps the present order, even for an empty list.
  reply.SetU8(0, automatic ? kKeepOrder : 0);
  if (automatic || flow.select_cards.empty()) return StepResult::kFinished;
  ByteWriter out = duel.Write(DMSG_PROMPT_ORDER).U8(player);
  WriteCounted(out, flow.select_cards, [&](const DuelCard* card) { WriteCodeAndPlace(out, card); });
  return AwaitReply(unit);
}

}  // namespace vantor
