// The `Duel` functions that raise and look for events, and that ask for the rules to be checked again.
#include "core/scriptlib/duel_library.h"

namespace vantor {
namespace {

constexpr uint32_t kMostReadjustments = 3;

// Events may name both players or none; anything else is none.
uint8_t EventPlayer(uint32_t player) { return player <= PLAYER_BOTH ? player : PLAYER_NONE; }
uint8_t ReasonPlayer(uint32_t player) { return IsPlayer(player) ? player : PLAYER_NONE; }

void CheckEvent(ScriptCall& call, uint32_t code, Counted<bool> with_details) {
  RaisedEvent event;
  const bool found = call.field().FindEvent(code, &event);
  call.Push(found);
  if (found && with_details) call.Push(event);
}

bool CheckTiming(ScriptCall& call, uint32_t timings) {
  return ((call.field().hint_timing[0] | call.field().hint_timing[1]) & timings) != 0;
}

void RaiseEvent(ActingCall& call, CardsArg cards, uint32_t code, OrNil<DuelEffect*> effect, uint32_t reason,
                uint32_t by_player, uint32_t event_player, uint32_t value) {
  call.field().RaiseGroupEvent(cards.ToSet(), code, effect, reason, ReasonPlayer(by_player), EventPlayer(event_player),
                               value);
  call.field().ProcessRaisedEvents();
  call.Yield();
}

void RaiseSingleEvent(ActingCall& call, DuelCard* card, uint32_t code, OrNil<DuelEffect*> effect, uint32_t reason,
                      uint32_t by_player, uint32_t event_player, uint32_t value) {
  call.field().RaiseSingleEvent(card, code, effect, reason, ReasonPlayer(by_player), EventPlayer(event_player), value);
  call.field().ProcessSingleEvents();
  call.Yield();
}

// What follows happens at a later moment than what came before, so triggers that cannot wait miss their chance.
void BreakEffect(ActingCall& call) {
  DuelField& field = call.field();
  field.DiscardPendingTriggers();
  field.RaiseEvent(nullptr, EVC_BREAK_EFFECT);
  field.ProcessRaisedEvents();
  call.Yield();
}

// A card that keeps asking would never let the adjustment end, so the rules remove it.
void Readjust(ScriptCall& call) {
  DuelField& field = call.field();
  DuelCard* card = field.reason_effect ? field.reason_effect->GetHandler() : nullptr;
  if (!card) return;
  if (++field.flow.adjust_marks[card] <= kMostReadjustments) {
    field.flow.readjust_requested = true;
    return;
  }
  call.CheckActionAllowed();
  field.QueueSendCardTo(card, nullptr, WHY_RULE, field.reason_player);
  call.Yield();
}

void AdjustInstantly(ScriptCall& call, Counted<DuelCard*> card) {
  if (card.given) card.value->AdjustAffectedCards();
  call.field().AdjustInstantly();
}

void AdjustAll(ActingCall& call) {
  call.field().QueueAdjust();
  call.Yield();
}

constexpr LibraryFunction kFunctions[] = {
    {"CheckEvent", Bind<CheckEvent>},
    {"CheckTiming", Bind<CheckTiming>},
    {"RaiseEvent", Bind<RaiseEvent>, kChangesDuel},
    {"RaiseSingleEvent", Bind<RaiseSingleEvent>, kChangesDuel},
    {"BreakEffect", Bind<BreakEffect>, kChangesDuel},
    {"Readjust", Bind<Readjust>, kChangesDuel},
    {"AdjustInstantly", Bind<AdjustInstantly>, kChangesDuel},
    {"AdjustAll", Bind<AdjustAll>, kChangesDuel},
};

}  // namespace

LibraryTable DuelEventFunctions() { return kFunctions; }

}  // namespace vantor
