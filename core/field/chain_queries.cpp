// Questions about the links of the chain, and the small chores that every window does around it.
#include <algorithm>

#include "core/constants/effect_codes.h"
#include "core/field/field.h"
#include "core/objects/duel.h"
#include "core/objects/script_host.h"

namespace vantor {
namespace {

// Null for a number beyond the chain.
ChainLink* FindLink(WaitingLinkVector& chain, uint32_t number) {
  if (chain.empty() || number > chain.size()) return nullptr;
  // Links count from 1, and 0 is the newest: in a chain of three, 0 and 3 both give chain[2], and
  // 1 gives chain[0].
  return number == 0 ? &chain.back() : &chain[number - 1];
}

bool IsProtected(DuelField& field, uint32_t code, uint32_t number) {
  return std::ranges::any_of(field.FilterFieldEffects(code),
                             [&](DuelEffect* protection) { return protection->EvaluateBool(number); });
}

}  // namespace

ChainLink* DuelField::GetChainLink(uint32_t number) {
  // While a continuous effect is the reason, 0 means the innermost one being solved, which is kept
  // outside the chain, so this comes before the chain is looked at.
  if (number == 0 && !flow.solving_continuous.empty() && reason_effect && reason_effect->HasType(EFT_CONTINUOUS)) {
    return &flow.solving_continuous.back();
  }
  // Unlike in FindLink, a number past the end falls back to the newest link: 5 in a chain of two
  // gives the second. Only an empty chain gives null here.
  return FindLink(flow.chain, number > flow.chain.size() ? 0 : number);
}

bool DuelField::IsChainNegatable(uint32_t number) {
  const ChainLink* link = FindLink(flow.chain, number);
  return link && !link->effect->HasProperty(EFP_UNNEGATABLE_ACTIVATION) &&
         !IsProtected(*this, EFC_CANNOT_NEGATE_ACTIVATION, number);
}

bool DuelField::IsChainDisablable(uint32_t number) {
  const ChainLink* link = FindLink(flow.chain, number);
  if (!link) return false;
  const DuelCard* handler = link->effect->GetHandler();
  // A forbidden handler settles the answer before either protection is looked at.
  if (handler && handler->TestStatus(CSTAT_FORBIDDEN)) return true;
  return !link->effect->HasProperty(EFP_UNDISABLEABLE) && !IsProtected(*this, EFC_CANNOT_NEGATE_EFFECT, number);
}

// Not a pure question: when it finds the handler's mark for this link, it adds RSTF_CHAIN_END to
// that mark's reset flags. Marks are matched by chain_id, so one meant for another link of the
// same card is passed over.
bool DuelField::IsChainDisabled(uint32_t number) {
  const ChainLink* link = FindLink(flow.chain, number);
  if (!link) return false;
  if (link->flags & CHAIN_EFFECT_NEGATED) return true;
  const DuelCard* handler = link->effect->GetHandler();
  if (!handler) return false;
  const uint16_t chain_id = link->chain_id;
  for (DuelEffect* mark : EffectsWithCode(handler->single_effects, EFC_DISABLED_LINK)) {
    if (mark->EvaluateInt() != chain_id) continue;
    mark->reset_flags |= RSTF_CHAIN_END;
    return true;
  }
  return false;
}

bool DuelField::CheckChainTarget(uint32_t number, DuelCard* card) {
  constexpr int kCheckOnly = 0;
  const ChainLink* link = FindLink(flow.chain, number);
  // The target function is asked with the link's own player and event, as a check only, and not at
  // all when the effect has none.
  return link && link->effect->HasProperty(EFP_CARD_TARGET) && link->effect->target != 0 &&
         link->effect->CallTarget(link->triggering_player, link->event, kCheckOnly, card);
}

ChainLink DuelField::MakeCandidate(DuelEffect* effect, const RaisedEvent& event, uint8_t player) {
  ChainLink link = MakeContinuousLink(player, effect, event);
  link.chain_id = static_cast<uint16_t>(NewFieldId());
  if (DuelCard* handler = effect->GetHandler()) link.handler_state.Capture(handler);
  return link;
}

// The clones of one trigger, by the hundred thousand, that answer one event are their maker's hoard: past what it may
// hold, the card is silenced and the rest of its candidates left out, while an honest card's still wait in the reserve.
std::optional<WaitingLink> DuelField::HoldWaitingLink(const ChainLink& link) {
  // The budget is charged a constant, so the constant has to cover the link and four pointers
  // besides; a ChainLink grown too large then stops the build instead of being undercounted.
  static_assert(kWaitingLinkMemory >= sizeof(WaitingLink) + 4 * sizeof(void*),
                "a waiting link holds more than it counts");
  ScriptHost& host = duel.script_host;
  std::optional<HeldCoreMemory> held =
      HeldCoreMemory::Try(host.budget, HolderOfEffect(host.owners, *link.effect), kWaitingLinkMemory);
  if (!held) {
    host.LogSilencedOutsideCalls();
    return std::nullopt;
  }
  // The claim on the budget moves into the link and travels with it.
  return WaitingLink{link, std::move(*held)};
}

void DuelField::ClearChainLimits(std::vector<ChainLimit>& limits) {
  // The references go back to the script host first, since after the clear nothing here knows
  // which to release.
  for (ChainLimit& limit : limits) duel.script_host.ReleaseRef(limit.function);
  limits.clear();
}

void DuelField::UnmarkChainHandlers() {
  for (const ChainLink& link : flow.chain) {
    if (DuelCard* handler = link.effect->GetHandler()) handler->SetStatus(CSTAT_CHAIN_CHOSEN, false);
  }
}

void DuelField::QueueAddChainAndRespond(uint8_t responder) {
  QueueAddChain();
  QueueQuickWindow(responder);
  // Earlier passes must not carry over into the new window.
  window_passed = {};
}

}  // namespace vantor
