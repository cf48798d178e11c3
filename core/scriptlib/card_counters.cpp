// The `Card` functions that place and remove counters, and detach overlay materials.
#include <cstddef>
#include <cstdint>

#include "core/constants/effect_codes.h"
#include "core/constants/effects.h"
#include "core/constants/messages.h"
#include "core/scriptlib/card_library.h"

namespace vantor {
namespace {

// Lets scripts place, remove and ask about a card's counters and detach its overlay materials,
// through a binding table that marks which calls change the duel. Questions and additions are
// answered at once by the card or its field, whereas removing a number of counters or detaching
// materials queues work on the field and then yields, so the queueing must come before the yield.
// Permits and limits are ordinary effects registered on the card, told apart by a base code plus
// the counter type.
constexpr uint16_t kEveryCounterType = 0;

bool AddCounter(DuelCard* card, uint16_t type, uint16_t count, Counted<bool> singly) {
  // A card that the current reason effect cannot affect yields false here, and the && keeps the
  // counters from being touched.
  return card->IsSubjectToEffect(card->field().reason_effect) &&
         card->AddCounter(ReasonPlayer(card), type, count, singly);
}

// At once and without an event: nothing can replace or answer it.
void RemoveAllCounters(DuelCard* card) {
  for (const auto& [type, counts] : card->counters)
    card->WriteCounterMessage(DMSG_COUNTER_REMOVED, type, counts.Total());
  // Cleared only after the loop, since the messages read each total from this map and erasing
  // within it would break the iteration.
  card->counters.clear();
}

void RemoveCounter(ActingCall& call, DuelCard* card, uint32_t player, uint16_t type, uint16_t count, uint32_t reason) {
  // Tested before the player, so clearing everything works with any player value, ignores count
  // and reason, and never yields.
  if (type == kEveryCounterType) return RemoveAllCounters(card);
  if (!IsPlayer(player)) return;
  call.field().QueueRemoveCounter(reason, card, static_cast<uint8_t>(player), false, false, type, count);
  call.Yield<ReplyBoolContinuation>();
}

// Without a type it counts the types on the card, not the counters.
size_t GetCounter(DuelCard* card, uint16_t type) {
  // With three counters of one type and two of another, type 0 gives 2, the number of map entries.
  return type == kEveryCounterType ? card->counters.size() : card->GetCounter(type);
}

bool IsCanAddCounter(DuelCard* card, uint16_t type, uint16_t count, Counted<bool> singly, Counted<uint32_t> location) {
  return card->IsCanAddCounter(ReasonPlayer(card), type, count, singly, location);
}

bool IsCanRemoveCounter(DuelCard* card, PlayerArg player, uint16_t type, uint16_t count, uint32_t reason) {
  return card->field().IsPlayerCanRemoveCounter(player, card, false, false, type, count, reason);
}

void EnableCounterPermit(ScriptCall& call, DuelCard* card, uint16_t type, Counted<uint16_t> range,
                         Counted<AnyArg> condition) {
  DuelEffect* permit = call.duel.CreateOwnCardEffect(card, EFC_COUNTER_PERMIT_BASE + type, EFP_NEEDS_RANGE);
  // The | binds tighter than ?:, so without a given range a printed monster gets ZONE_MONSTER and
  // any other card gets both spell zones.
  permit->range = range.Or(card->HasPrintedType(CTYPE_MONSTER) ? ZONE_MONSTER : ZONE_SPELL | ZONE_FIELD_SPELL);
  if (condition.given && call.IsArgType(SPARAM_FUNCTION, condition.value.position)) {
    permit->condition = MakeScriptRef(call.state, condition.value.position);
  }
  card->RegisterEffect(permit);
}

void SetCounterLimit(DuelCard* card, uint16_t type, int32_t limit) {
  DuelEffect* effect = card->duel.CreateOwnCardEffect(card, EFC_COUNTER_LIMIT_BASE + type);
  effect->SetValue(limit);
  card->RegisterEffect(effect);
}

bool CheckRemoveOverlayCard(DuelCard* card, PlayerArg player, uint16_t count, uint32_t reason) {
  return card->field().CheckRemoveOverlayCard(player, card, false, false, count, reason);
}

void RemoveOverlayCard(ActingCall& call, DuelCard* card, PlayerArg player, uint16_t min, uint16_t max,
                       uint32_t reason) {
  call.field().QueueRemoveOverlay(reason, card, player, false, false, min, max);
  call.Yield<ReplyIntContinuation>();
}

constexpr LibraryFunction kFunctions[] = {
    {"AddCounter", Bind<AddCounter>, kChangesDuel},
    {"RemoveCounter", Bind<RemoveCounter>, kChangesDuel},
    {"GetCounter", Bind<GetCounter>},
    {"IsCanAddCounter", Bind<IsCanAddCounter>},
    {"IsCanRemoveCounter", Bind<IsCanRemoveCounter>},
    {"IsCanHaveCounter", Bind<&DuelCard::IsCanHaveCounter>},
    {"EnableCounterPermit", Bind<EnableCounterPermit>, kChangesDuel},
    {"SetCounterLimit", Bind<SetCounterLimit>, kChangesDuel},
    {"CheckRemoveOverlayCard", Bind<CheckRemoveOverlayCard>},
    {"RemoveOverlayCard", Bind<RemoveOverlayCard>, kChangesDuel},
};

}  // namespace

LibraryTable CardCounterFunctions() { return kFunctions; }

}  // namespace vantor
