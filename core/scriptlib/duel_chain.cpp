// The `Duel` functions that read, limit and negate the links of the chain. Link 0 is the newest or the resolving one.
#include <ranges>
#include <set>

#include "core/constants/effect_codes.h"
#include "core/scriptlib/duel_library.h"

namespace vantor {
namespace {

// A trap monster's effect counts as a monster's.
uint32_t CardKindOf(const DuelEffect* effect) {
  // The mask drops the subtypes before the comparison, so a trap monster is recognised by having
  // exactly the two kind bits. CHINFO_ACTIVE_TYPE reports the same field without the mask.
  const uint32_t kind = effect->active_type & CTYPE_KIND_MASK;
  return kind == (CTYPE_MONSTER | CTYPE_TRAP) ? CTYPE_MONSTER : kind;
}

// Pushes one value for whatever kind is asked, with a null for an unknown kind, so that results
// stay in step with the kinds in the script's call. The handler's location, code, attack and the
// like come from what the link has stored, not from the card itself.
void PushChainInfo(ScriptCall& call, const ChainLink& link, uint32_t kind) {
  const ChainHandlerState& handler = link.handler_state;
  switch (kind) {
    case CHINFO_CHAIN_NUMBER: return call.Push(link.chain_count);
    case CHINFO_EFFECT: return call.Push(link.effect);
    case CHINFO_PLAYER: return call.Push(link.triggering_player);
    case CHINFO_CONTROLLER: return call.Push(handler.controller);
    case CHINFO_LOCATION: return call.Push(handler.location);
    case CHINFO_SEQUENCE: return call.Push(handler.sequence);
    case CHINFO_TARGET_CARDS: return call.Push(link.target_cards);
    case CHINFO_TARGET_PLAYER: return call.Push(link.target_player);
    case CHINFO_TARGET_PARAM: return call.Push(link.target_param);
    case CHINFO_NEGATING_EFFECT: return call.Push(link.disable_reason);
    case CHINFO_NEGATING_PLAYER: return call.Push(link.disable_player);
    case CHINFO_LINK_ID: return call.Push(link.chain_id);
    case CHINFO_CARD_KIND: return call.Push(CardKindOf(link.effect));
    case CHINFO_ACTIVE_TYPE: return call.Push(link.effect->active_type);
    case CHINFO_POSITION: return call.Push(handler.position);
    case CHINFO_CODE: return call.Push(handler.snapshot.code);
    case CHINFO_SECOND_CODE: return call.Push(handler.snapshot.second_code);
    case CHINFO_LEVEL: return call.Push(handler.snapshot.level);
    case CHINFO_RANK: return call.Push(handler.snapshot.rank);
    case CHINFO_ATTRIBUTE: return call.Push(handler.snapshot.attribute);
    case CHINFO_RACE: return call.Push(handler.snapshot.race);
    case CHINFO_ATTACK: return call.Push(handler.snapshot.attack);
    case CHINFO_DEFENSE: return call.Push(handler.snapshot.defense);
    default: return call.Push(nullptr);
  }
}

void GetChainInfo(ScriptCall& call, uint32_t number, RestArgs kinds) {
  const ChainLink* link = call.field().GetChainLink(number);
  // Without such a link the script gets no results at all, rather than one null for each kind.
  if (!link) return;
  // Results follow the order of the request: asking for the player and then the effect returns two
  // values in that order.
  for (const uint32_t kind : kinds.Integers()) PushChainInfo(call, *link, kind);
}

void GetChainEvent(ScriptCall& call, uint32_t number) {
  if (const ChainLink* link = call.field().GetChainLink(number)) call.Push(link->event);
}

// The newest link does not count while its costs and targets are still being chosen.
size_t GetReadyChain(ScriptCall& call) {
  const FlowState& flow = call.field().flow;
  // With three links and chain_adding at 1 the answer is 2. The test for an empty chain keeps the
  // unsigned subtraction from wrapping round to a huge number if the flag is set before a link
  // exists.
  return flow.chain.empty() ? 0 : flow.chain.size() - flow.chain_adding;
}

// True when no two handlers in the chain share a code, which includes an empty chain. Codes 10,
// 20, 10 fail at the third link, where the insert finds 10 already there.
bool CheckChainUniqueness(ScriptCall& call) {
  std::set<uint32_t> codes;
  for (const ChainLink& link : call.field().flow.chain) {
    // An effect without a handler has no code to compare and is passed over.
    DuelCard* handler = link.effect->GetHandler();
    if (handler && !codes.insert(handler->GetCode()).second) return false;
  }
  return true;
}

// The template argument picks which list of FlowState receives the limit, so one body serves both
// script functions. The script function is kept as a reference because its stack position means
// nothing after this call, and the current reason player is stored beside it.
template <auto kLimits>
void AddChainLimit(ScriptCall& call, FunctionArg function) {
  (call.field().flow.*kLimits).push_back({MakeScriptRef(call.state, function.position), call.field().reason_player});
}

// Marks each link of the card, so that it is negated when it comes to resolve.
void NegateRelatedChain(ScriptCall& call, DuelCard* card, uint32_t reset_flags) {
  DuelField& field = call.field();
  DuelCard* negator = field.reason_effect ? field.reason_effect->GetHandler() : nullptr;
  // Does nothing without an effect to act as the source, with fewer than two links in the chain,
  // or when the card is not subject to that effect.
  if (!negator || field.flow.chain.size() < 2 || !card->IsSubjectToEffect(field.reason_effect)) return;
  for (const ChainLink& link : field.flow.chain | std::views::reverse) {
    // Sharing the handler is not enough: the card must still be related to that link.
    if (link.effect->GetHandler() != card || !card->IsRelateToChain(link)) continue;
    // The mark is created for the negating card but registered on the negated one. RSTF_CHAIN_END
    // is added to whatever resets the script asks for, so the mark does not outlast the chain.
    DuelEffect* mark =
        call.duel.CreateOwnCardEffect(negator, EFC_DISABLED_LINK, 0, reset_flags | RSTF_KIND_EVENT | RSTF_CHAIN_END);
    // The value ties the mark to one link by its id, so a card with two links in the chain gets
    // two separate marks.
    mark->SetValue(link.chain_id);
    card->RegisterEffect(mark);
  }
}

// Swaps what the link does when it resolves. The new function is stored as a reference, since it
// is needed after this call has returned.
void ChangeChainOperation(ScriptCall& call, uint8_t number, FunctionArg function) {
  call.field().ReplaceChainOperation(number, MakeScriptRef(call.state, function.position));
}

// Until the chain resolves, scripts may try to negate anything: whether it works shows only then.
bool IsChainDisablable(ScriptCall& call, uint8_t number) {
  // The field is asked about the link just while the chain is resolving. Before that the number is
  // not looked at.
  return !call.field().flow.chain_solving || call.field().IsChainDisablable(number);
}

// The counterpart of IsChainDisablable with the opposite default: outside resolution the answer is
// no, whatever the number.
bool IsChainDisabled(ScriptCall& call, uint8_t number) {
  return call.field().flow.chain_solving && call.field().IsChainDisabled(number);
}

// Entries marked kChangesDuel alter the duel, the others just read it. IsChainNegatable accepts an
// argument of whatever type and ignores it, as its answer is fixed.
constexpr LibraryFunction kFunctions[] = {
    {"GetCurrentChain", [](ScriptCall& call) { return call.field().flow.chain.size(); }},
    {"GetReadyChain", Bind<GetReadyChain>},
    {"GetChainInfo", Bind<GetChainInfo>},
    {"GetChainEvent", Bind<GetChainEvent>},
    {"IsChainSolving", Bind<FlowValue<&FlowState::chain_solving>>},
    {"IsChainNegatable", [](AnyArg /*number*/) { return true; }},
    {"IsChainDisablable", Bind<IsChainDisablable>},
    {"IsChainDisabled", Bind<IsChainDisabled>},
    {"CheckChainUniqueness", Bind<CheckChainUniqueness>},

    {"SetChainLimit", Bind<AddChainLimit<&FlowState::chain_limits>>, kChangesDuel},
    {"SetChainLimitTillChainEnd", Bind<AddChainLimit<&FlowState::chain_limits_till_end>>, kChangesDuel},
    {"NegateActivation", [](ScriptCall& call, uint8_t number) { return call.field().NegateChainActivation(number); },
     kChangesDuel},
    {"NegateEffect",
     [](ScriptCall& call, uint8_t number, Counted<bool> force) {
       // The answer tells the script whether the negation worked. The optional flag is passed on
       // to the field unchanged.
       return call.field().NegateChainEffect(number, force);
     },
     kChangesDuel},
    {"NegateRelatedChain", Bind<NegateRelatedChain>, kChangesDuel},
    {"ChangeChainOperation", Bind<ChangeChainOperation>, kChangesDuel},
    {"Activate", [](ActingCall& call, DuelEffect* effect) { call.field().QueueActivateEffect(effect); }, kChangesDuel},
};

}  // namespace

LibraryTable DuelChainFunctions() { return kFunctions; }

}  // namespace vantor
