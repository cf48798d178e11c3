// The `Group` functions by which a player, or chance, chooses members, and the checks that go with the sum selections.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <ranges>
#include <utility>

#include "core/constants/messages.h"
#include "core/field/sum_checks.h"
#include "core/script/random.h"
#include "core/scriptlib/group_library.h"

namespace vantor {
namespace {

// Replies count their cards in a signed byte, and messages in an unsigned one.
constexpr int32_t kMaxSumCards = std::numeric_limits<int8_t>::max();
constexpr size_t kMaxListedCards = std::numeric_limits<uint8_t>::max();

bool WasCancelled(const DuelField& field) { return field.reply.I8(0) == ReplyBuffer::kCancelled; }

void AskForCards(DuelField& field, CardVector candidates, uint8_t player, uint8_t min, uint8_t max, bool cancelable) {
  field.flow.select_cards = std::move(candidates);
  field.QueueSelectCard(player, min, max, cancelable);
}

void Select(ActingCall& call, DuelGroup* group, PlayerArg player, uint8_t min, uint8_t max, ExclusionArg excluded) {
  AskForCards(call.field(), MembersExcept(group, excluded), player, min, max, /*cancelable=*/false);
  call.Yield<ChosenCardsContinuation>();
}

void FilterSelect(ActingCall& call, DuelGroup* group, PlayerArg player, FunctionArg function, uint8_t min, uint8_t max,
                  ExclusionArg excluded, RestArgs extra) {
  AskForCards(call.field(), FilterMembers(group, excluded, {call, function, extra}), player, min, max,
              /*cancelable=*/false);
  call.Yield<ChosenCardsContinuation>();
}

DuelGroup* CancelableContinuation(ScriptCall& call) {
  return WasCancelled(call.field()) ? nullptr : call.duel.CreateGroupOfSet(ChosenCardsContinuation(call));
}

void CancelableSelect(ActingCall& call, DuelGroup* group, PlayerArg player, uint8_t min, uint8_t max,
                      ExclusionArg excluded) {
  AskForCards(call.field(), MembersExcept(group, excluded), player, min, max, /*cancelable=*/true);
  call.Yield<CancelableContinuation>();
}

// The reply indexes the selectable cards and then the selected ones.
DuelCard* PickedCardContinuation(ScriptCall& call) {
  const DuelField& field = call.field();
  if (WasCancelled(field)) return nullptr;
  size_t index = field.reply.U8(1);
  for (const CardVector* cards : {&field.flow.select_cards, &field.flow.unselect_cards}) {
    if (index < cards->size()) return (*cards)[index];
    index -= cards->size();
  }
  return nullptr;
}

void SelectUnselect(ActingCall& call, DuelGroup* selectable, AnyArg second, PlayerArg player, Counted<bool> finishable,
                    Counted<bool> cancelable, Counted<uint32_t, 1> min, Counted<uint32_t, 1> max) {
  CardVector selected;
  if (call.IsArgType(SPARAM_GROUP, second.position)) selected = Snapshot(call.Arg<DuelGroup*>(second.position)->cards);
  if (selectable->cards.empty() && selected.empty()) return;
  if (std::ranges::any_of(selected, [&](DuelCard* card) { return selectable->cards.contains(card); })) return;

  DuelField& field = call.field();
  field.flow.select_cards = Snapshot(selectable->cards);
  field.flow.unselect_cards = std::move(selected);
  field.QueueSelectUnselectCard(player, static_cast<uint8_t>(std::min(min.value, max.value)),
                                static_cast<uint8_t>(max.value), cancelable, finishable);
  call.Yield<PickedCardContinuation>();
}

CardSet RandomSelect(ScriptCall& call, DuelGroup* group, uint8_t player, uint32_t wanted) {
  const CardVector members = Snapshot(group->cards);
  const size_t count = std::min<size_t>(wanted, members.size());
  if (count == 0) return {};
  CardSet chosen = count == members.size() ? group->cards : CardSet();
  // A card that comes up twice costs another draw. Replays depend on the number of draws.
  while (chosen.size() < count) {
    chosen.insert(members[call.duel.RandomInRange(0, static_cast<int32_t>(members.size()) - 1)]);
  }
  const size_t listed = std::min(count, kMaxListedCards);
  ByteWriter message = call.duel.Write(DMSG_RANDOM_PICKED).U8(player).U8(static_cast<uint32_t>(listed));
  for (const DuelCard* card : chosen | std::views::take(listed)) message.Location(card->GetPackedLocation());
  return chosen;
}

// The cards that a sum is made of, each with its `sum_value`: first those that a script fixed beforehand, which are
// used up here, then the other members of the group.
class SumCandidates {
 public:
  SumCandidates(DuelField& field, const DuelGroup* group, const CardFunction& function)
      : cards_(std::exchange(field.flow.forced_selection, {})), forced_count_(static_cast<int32_t>(cards_.size())) {
    for (DuelCard* card : group->cards) {
      if (std::count(cards_.begin(), FirstOptional(), card) == 0) cards_.push_back(card);
    }
    for (DuelCard* card : cards_) card->sum_value = static_cast<uint32_t>(function.ValueOf(card));
  }

  // Both are charged for their work before it starts, and their tables count against the memory of the scripts.
  bool CanEqual(ScriptCall& call, int32_t sum, int32_t min, int32_t max) const {
    const SumCheckLease lease(call.duel, SumEqualCost(cards_, sum, min, max, forced_count_));
    return CheckSumEqual(cards_, sum, min, max, forced_count_);
  }
  bool CanReach(ScriptCall& call, int32_t sum) const {
    const SumCheckLease lease(call.duel, SumGreaterCost(cards_, sum, forced_count_));
    return CheckSumGreater(cards_, sum, forced_count_);
  }

  void OfferToPrompt(FlowState& flow) {
    flow.forced_selection.assign(cards_.begin(), FirstOptional());
    flow.select_cards.assign(FirstOptional(), cards_.end());
  }

 private:
  CardVector::iterator FirstOptional() { return cards_.begin() + forced_count_; }

  CardVector cards_;
  int32_t forced_count_;
};

struct CountRange {
  CountRange(int32_t given_min, int32_t given_max) : min(std::max(given_min, 0)), max(std::max(given_max, min)) {}

  int32_t min;
  int32_t max;
};

// The check takes the count that the selection would take, so that a check that passes promises a selection.
CountRange CheckedCount(ScriptCall& call, int32_t min, int32_t max) {
  const CountRange count(min, max);
  if (count.max > kMaxSumCards) call.Raise("Parameter \"max\" exceeded %d.", kMaxSumCards);
  return count;
}

bool CheckWithSumEqual(ScriptCall& call, DuelGroup* group, FunctionArg function, int32_t sum, int32_t min, int32_t max,
                       RestArgs extra) {
  const CountRange count = CheckedCount(call, min, max);
  return SumCandidates(call.field(), group, {call, function, extra}).CanEqual(call, sum, count.min, count.max);
}

bool CheckWithSumGreater(ScriptCall& call, DuelGroup* group, FunctionArg function, int32_t sum, RestArgs extra) {
  return SumCandidates(call.field(), group, {call, function, extra}).CanReach(call, sum);
}

// The script already knows the forced cards, so it gets only the others.
CardSet SumContinuation(ScriptCall& call) {
  DuelField& field = call.field();
  const size_t forced_count = std::exchange(field.flow.forced_selection, {}).size();
  return ToCardSet(field.ChosenCards(forced_count));
}

// A sum of 0 or less takes no card, so no reply could pass.
bool IsAskable(int32_t sum) { return sum > 0; }

void AskForSum(ScriptCall& call, SumCandidates& candidates, uint8_t player, int32_t sum, CountRange count) {
  candidates.OfferToPrompt(call.field().flow);
  call.field().QueueSelectSum(player, sum, static_cast<uint8_t>(count.min), static_cast<uint8_t>(count.max));
  call.Yield<SumContinuation>();
}

void SelectWithSumEqual(ActingCall& call, DuelGroup* group, PlayerArg player, FunctionArg function, int32_t sum,
                        int32_t min, int32_t max, RestArgs extra) {
  const CountRange count = CheckedCount(call, min, max);
  SumCandidates candidates(call.field(), group, {call, function, extra});
  if (!IsAskable(sum) || !candidates.CanEqual(call, sum, count.min, count.max)) return call.Push(CardSet());
  AskForSum(call, candidates, player, sum, count);
}

void SelectWithSumGreater(ActingCall& call, DuelGroup* group, PlayerArg player, FunctionArg function, int32_t sum,
                          RestArgs extra) {
  SumCandidates candidates(call.field(), group, {call, function, extra});
  if (!IsAskable(sum) || !candidates.CanReach(call, sum)) return call.Push(CardSet());
  AskForSum(call, candidates, player, sum, CountRange(0, 0));  // No bounds: at least the sum.
}

constexpr LibraryFunction kFunctions[] = {
    {"Select", Bind<Select>, kChangesDuel},
    {"FilterSelect", Bind<FilterSelect>, kChangesDuel},
    {"CancelableSelect", Bind<CancelableSelect>, kChangesDuel},
    {"SelectUnselect", Bind<SelectUnselect>, kChangesDuel},
    {"RandomSelect", Bind<RandomSelect>, kChangesDuel},
    {"CheckWithSumEqual", Bind<CheckWithSumEqual>},
    {"CheckWithSumGreater", Bind<CheckWithSumGreater>},
    {"SelectWithSumEqual", Bind<SelectWithSumEqual>, kChangesDuel},
    {"SelectWithSumGreater", Bind<SelectWithSumGreater>, kChangesDuel},
};

}  // namespace

LibraryTable GroupSelectionFunctions() { return kFunctions; }

}  // namespace vantor
