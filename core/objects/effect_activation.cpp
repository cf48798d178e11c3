// Whether an effect may be activated: its count limit, place, timing, permits and scripts, and its spell speed.
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/constants/effect_codes.h"
#include "core/constants/event_codes.h"
#include "core/constants/turn.h"
#include "core/field/asked_player_effects.h"
#include "core/field/field.h"
#include "core/flow/chain_candidates.h"
#include "core/objects/card.h"
#include "core/objects/effect.h"
#include "core/operations/listed_shares.h"
#include "core/operations/prompt_protocol.h"

namespace vantor {
namespace {

// Given to cost and target functions: only say whether you could.
constexpr int kCheckMode = 0;
// From this rule on, a face-down card in the extra deck is as silent as one in the main deck.
constexpr int kSilentExtraDeckRule = 5;

// The key and player under which the field tallies uses of a count limit that several effects may
// share.
struct SharedCount {
  uint32_t key;
  uint8_t player;
};

SharedCount SharedCountOf(const DuelEffect& effect, uint8_t player) {
  // A per-card limit replaces the key bits with the handler's field id and names no player, so
  // uses by either player land in one tally. Other limits keep their code as it is and count for
  // each player apart.
  if ((effect.count_code & COUNT_KEY_MASK) != COUNT_PER_CARD) return {effect.count_code, player};
  const DuelCard* card = effect.GetHandler();
  return {(effect.count_code & ~COUNT_KEY_MASK) | (card ? card->field_id : 0), PLAYER_NONE};
}

// Each of the two phases has a property of its own, so an effect with only EFP_DURING_DAMAGE_STEP
// is still barred while damage is calculated. An effect whose code lies in the listed range, both
// ends included, needs no property.
bool IsBarredByDamageStep(const DuelEffect& effect) {
  const auto answers = [&](uint32_t first, uint32_t last) { return effect.code >= first && effect.code <= last; };
  switch (effect.field().phase) {
    case STEP_DAMAGE:
      return !effect.HasProperty(EFP_DURING_DAMAGE_STEP) && !answers(EVC_DAMAGE_STEP_START, EVC_DAMAGE_STEP_LAST);
    case STEP_DAMAGE_CALC:
      return !effect.HasProperty(EFP_DURING_DAMAGE_CALC) &&
             !answers(EVC_DAMAGE_CALCULATING, EVC_BATTLE_DAMAGE_CALCULATED);
    default: return false;
  }
}

bool IsSilenced(DuelCard* card) {
  return card->TestStatus(CSTAT_FORBIDDEN) || card->GetAffectingEffect(EFC_CANNOT_TRIGGER);
}

// Whether the card lies ready in a spell/trap zone, or has one to go to.
bool HasPlaceToActivate(DuelEffect& effect, uint8_t player, const RaisedEvent& event) {
  DuelCard* card = effect.handler;
  DuelField& field = effect.field();
  // Starts with every slot allowed. A value of 0 leaves it so, and field and pendulum cards never
  // have their value asked, since they don't go to an ordinary slot.
  uint32_t slots = ZMASK_ANY_SLOT;
  if (effect.HasProperty(EFP_ZONE_BY_VALUE) && !card->HasPrintedType(CTYPE_FIELD | CTYPE_PENDULUM)) {
    if (const int32_t named = effect.EvaluateInt(player, event); named != 0) slots = static_cast<uint32_t>(named);
  }

  if (card->IsLocation(ZONE_SPELL)) {
    // A card already in the zone must be face-down, equipped to nothing, and in an allowed slot.
    // With slots 0b101, sequence 2 shifts down to 1 and passes, while sequence 1 shifts to 0b10,
    // whose low bit is 0, and fails.
    return !card->IsPosition(FACE_UP) && !card->equip_target && (slots >> card->Sequence() & 1) != 0;
  }
  // A monster card can be activated as a card only if it is a pendulum, and then either pendulum
  // place will do.
  if (card->HasPrintedType(CTYPE_MONSTER)) {
    return card->HasPrintedType(CTYPE_PENDULUM) &&
           (field.CheckLocation(player, ZONE_PENDULUM, 0) || field.CheckLocation(player, ZONE_PENDULUM, 1));
  }
  // A field card isn't asked for a free slot; any other card needs at least one among those that
  // `slots` leaves.
  return card->HasPrintedType(CTYPE_FIELD) ||
         field.GetLocationCount(card, player, ZONE_SPELL, player, ZONE_USE_PLACE, slots) > 0;
}

bool AllowsCardActivation(DuelEffect& effect, uint8_t player, const RaisedEvent& event, bool skip_hand_permit) {
  DuelCard* card = effect.handler;
  DuelField& field = effect.field();
  if (card->current.controller != player || field.CheckUniqueOnField(card, player, ZONE_SPELL)) return false;
  // A continuous trap may still be turned over to use a trigger that fits the damage step.
  if (!card->HasPrintedType(CTYPE_COUNTER) && IsBarredByDamageStep(effect) &&
      !field.CollectTrapActivationTriggers(&effect, player, false)) {
    return false;
  }
  if (!HasPlaceToActivate(effect, player, event)) return false;
  // Only the verdict matters here, so the list of permits is dropped.
  EffectList permits;
  return effect.CheckActivationPermit(permits, player, event, skip_hand_permit) != ActivationPermit::kRefused &&
         !IsSilenced(card);
}

bool AllowsContinuous(const DuelEffect& effect, const DuelCard* card) {
  const bool area = effect.HasType(EFT_AREA);
  const bool ranged = effect.HasType(EFT_OWN_CARD) && effect.HasProperty(EFP_NEEDS_RANGE);
  if (area && card->TestStatus(CSTAT_BATTLE_DESTROYED)) return false;
  // Applies only on the field: an area or ranged effect working from the hand or the graveyard
  // isn't held to a position here.
  if ((area || ranged) && card->IsLocation(ZONE_ONFIELD) &&
      !(card->IsPosition(FACE_UP) && card->TestStatus(CSTAT_EFFECTS_IN_FORCE))) {
    return false;
  }
  // Only own-card effects with EFP_NEEDS_RANGE are tested against their range here; an area effect
  // passes this line wherever its card is.
  if (ranged && !effect.CoversCardLocation(card)) return false;
  return !effect.IsSuppressed(card, effect.owner, false);
}

bool PassesFaceUpTest(const DuelEffect& effect, const DuelCard* card) {
  if (!card->IsLocation(ZONE_ONFIELD | ZONE_REMOVED)) return true;
  // A face-up card must have its effects in force, and EFP_FACEDOWN_TOO doesn't excuse it from
  // that; the property helps only a card that is face-down.
  return card->IsPosition(FACE_UP) ? card->TestStatus(CSTAT_EFFECTS_IN_FORCE) : effect.HasProperty(EFP_FACEDOWN_TOO);
}

// A card in the deck acts only on arriving there, or through an effect that names the deck as its range.
bool IsSilentInDeck(const DuelEffect& effect, const DuelCard* card) {
  // Under rule 4 a face-down card in the extra deck isn't counted as hidden, under rule 5 it is. A
  // face-up one there never is.
  const bool hidden_in_extra =
      card->IsLocation(ZONE_EXTRA) && card->IsPosition(FACE_DOWN) && effect.field().rule >= kSilentExtraDeckRule;
  if (!card->IsLocation(ZONE_DECK) && !hidden_in_extra) return false;
  // An area effect passes if its range names either the deck or the extra deck, whichever of the
  // two the card is in.
  return (effect.HasType(EFT_OWN_CARD) && effect.code != EVC_TO_DECK) ||
         (effect.HasType(EFT_AREA) && (effect.range & (ZONE_DECK | ZONE_EXTRA)) == 0);
}

// Ignition, trigger and quick effects.
bool AllowsCardEffect(const DuelEffect& effect, DuelCard* card, uint8_t player, bool skip_face_up_test) {
  // A monster effect can't be activated once its card has stopped being a monster.
  if ((card->GetType() & CTYPE_MONSTER) == 0 && (effect.GetActiveType() & CTYPE_MONSTER) != 0) return false;
  // A delayed quick effect may be offered after its card has moved, so the card must still be
  // within the range.
  if (effect.HasType(EFT_QUICK_OPTIONAL) && effect.HasProperty(EFP_DELAYED) && !effect.CoversCardLocation(card)) {
    return false;
  }
  if (!skip_face_up_test && !PassesFaceUpTest(effect, card)) return false;

  // Optional triggers escape the damage step test only when they are the card's own; an optional
  // area trigger is tested like an ignition or quick effect.
  const bool ignores_damage_step = effect.HasType(EFT_ON_FLIP | EFT_TRIGGER_FORCED) ||
                                   (effect.HasType(EFT_OWN_CARD) && effect.HasType(EFT_TRIGGER_OPTIONAL));
  if (!ignores_damage_step && IsBarredByDamageStep(effect)) return false;
  // For the effect of an overlay material, `card` is normally the holder, so the overlay test
  // stops the material's other effects and not that one.
  if (card->IsLocation(ZONE_OVERLAY) || IsSilentInDeck(effect, card) || card->IsRetypedSpellTrap()) return false;
  if (effect.HasType(EFT_AREA) && card->current.controller != player &&
      !effect.HasProperty(EFP_EVENT_PLAYER | EFP_EITHER_PLAYER)) {
    return false;
  }
  return !IsSilenced(card);
}

bool RulesAllowActivation(DuelEffect& effect, uint8_t player, const RaisedEvent& event, ActivationSkips skips) {
  // An owner-relative effect belongs to a player and not to a card, so none of the card tests
  // below apply to it, and it may even have no handler.
  if (effect.HasProperty(EFP_OWNER_RELATIVE)) {
    return effect.GetOwnerPlayer() == player || effect.HasProperty(EFP_EITHER_PLAYER);
  }
  DuelCard* card = effect.GetHandler();
  // Reached, for one, by the effect of an overlay material that has been detached.
  if (!card) return false;
  if (effect.HasType(EFT_CARD_ACTIVATION)) return AllowsCardActivation(effect, player, event, skips.hand_permit);
  if (effect.HasType(EFT_CONTINUOUS)) return AllowsContinuous(effect, card);
  return AllowsCardEffect(effect, card, player, skips.face_up_test);
}

// Must differ from every permit code, and is distinct from an empty result, which means that no
// effect could ever help.
constexpr uint32_t kNoPermitNeeded = 0;

// The code of the effects that could permit this card's activation; nothing when no effect can.
std::optional<uint32_t> PermitCodeFor(const DuelCard* card, uint8_t player, bool skip_hand_permit) {
  // With `skip_hand_permit` a card in the hand fails both branches and ends at kNoPermitNeeded.
  if (card->IsLocation(ZONE_HAND) && !skip_hand_permit) {
    // A trap needs its permit in either player's turn, while a spell needs one only when it isn't
    // the player's own turn.
    if (card->HasPrintedType(CTYPE_TRAP)) return EFC_TRAP_FROM_HAND;
    if (card->HasPrintedType(CTYPE_SPELL) && card->field().turn_player != player) {
      if (!card->HasPrintedType(CTYPE_QUICK_PLAY)) return std::nullopt;
      return EFC_QUICK_PLAY_FROM_HAND;
    }
  } else if (card->IsLocation(ZONE_SPELL) && card->TestStatus(CSTAT_SET_TURN)) {
    if (card->HasPrintedType(CTYPE_TRAP)) return EFC_TRAP_IN_SET_TURN;
    if (card->HasPrintedType(CTYPE_QUICK_PLAY)) return EFC_QUICK_PLAY_IN_SET_TURN;
  }
  return kNoPermitNeeded;
}

bool IsCounterTrapActivation(const DuelEffect& effect) {
  constexpr uint32_t kOtherActions = EFT_IGNITION | EFT_TRIGGER_MASK | EFT_QUICK_MASK;
  // The handler is read only after the type tests, so other effects never reach the pointer.
  return effect.HasType(EFT_CARD_ACTIVATION) && !effect.HasType(kOtherActions) &&
         effect.handler->HasPrintedType(CTYPE_COUNTER) && !effect.handler->HasPrintedType(CTYPE_MONSTER | CTYPE_SPELL);
}

bool IsFastEnoughToAnswer(const DuelEffect& effect, const DuelEffect& last) {
  const DuelCard* card = effect.GetHandler();
  // A trigger in the hand is hidden from the opponent, so it is offered among the quick effects.
  const bool hand_trigger = !effect.HasProperty(EFP_OWNER_RELATIVE) && effect.HasType(EFT_TRIGGER_OPTIONAL) && card &&
                            card->IsLocation(ZONE_HAND);
  // Equal speed is enough. Against a quick effect of speed 2, a trigger of speed 1 is too slow
  // from the field but may answer from the hand; only the activation of a counter trap shuts it
  // out there.
  return hand_trigger ? !IsCounterTrapActivation(last) : effect.GetSpellSpeed() >= last.GetSpellSpeed();
}

bool PassesChainLimits(DuelEffect& effect, const std::vector<ChainLimit>& limits, uint8_t player) {
  // The limits are script functions that may add or remove limits as they run, so the walk goes
  // over a snapshot. The first refusal ends it, and an empty list allows everything.
  return std::ranges::all_of(Snapshot(limits), [&](const ChainLimit& limit) {
    return effect.duel.script_host.CallCondition(limit.function, &effect, limit.player, player);
  });
}

}  // namespace

bool DuelEffect::CheckCountLimit(uint8_t player) const {
  if (!HasProperty(EFP_COUNT_LIMITED)) return true;
  // The effect's own count comes first, even for a shared limit. A shared one then compares the
  // tally with this effect's maximum: with `count_max` 1, one recorded use gives 1 < 1, and the
  // effect is refused.
  if (count_left == 0) return false;
  if (count_code == 0) return true;
  const SharedCount shared = SharedCountOf(*this, player);
  return field().GetCodeLimitCount(shared.key, shared.player) < count_max;
}

void DuelEffect::UseCountLimit(uint8_t player) {
  if (!HasProperty(EFP_COUNT_LIMITED) || count_left == 0) return;
  // A shared limit leaves `count_left` alone unless EFP_COUNT_BOTH is set. With `count_max` 2, two
  // uses raise the tally to 2 and block the effect while `count_left` is still 2.
  if (count_code == 0 || HasProperty(EFP_COUNT_BOTH)) --count_left;
  if (count_code == 0) return;
  const SharedCount shared = SharedCountOf(*this, player);
  field().IncrementCodeLimit(shared.key, shared.player);
}

void DuelEffect::RestoreCountLimit() {
  // Refills only the effect's own count; the shared tally belongs to the field and isn't touched.
  if (HasProperty(EFP_COUNT_LIMITED)) count_left = count_max;
}

bool DuelEffect::IsActivatable(uint8_t player, const RaisedEvent& event, ActivationSkips skips) {
  // The tests that need no script come first, and the effect's own condition, cost and target come
  // last.
  if (!HasType(EFT_HAS_ACTION) || IsDeleted() || !CheckCountLimit(player)) return false;
  if (!RulesAllowActivation(*this, player, event, skips)) return false;
  // Lives until the return, so the player limits and the scripts below both run with this effect
  // and player as the reason.
  const ReasonScope reason(field(), this, player);
  return (HasType(EFT_CONTINUOUS) || PassesPlayerActivationLimits(player)) &&
         PassesActivationScripts(player, event, skips);
}

ActivationPermit DuelEffect::CheckActivationPermit(EffectList& permits, uint8_t player, const RaisedEvent& event,
                                                   bool skip_hand_permit) {
  // Cleared before the early returns, so a refused or unneeded permit leaves nothing from an
  // earlier call in the caller's list.
  permits.clear();
  if (!HasType(EFT_CARD_ACTIVATION)) return ActivationPermit::kNotNeeded;
  const std::optional<uint32_t> permit_code = PermitCodeFor(handler, player, skip_hand_permit);
  if (!permit_code) return ActivationPermit::kRefused;
  if (*permit_code == kNoPermitNeeded) return ActivationPermit::kNotNeeded;

  // A card's first few permits are all that a real card has: the rest of a hoard of clones are neither asked nor
  // listed, so that an honest card's permit behind them is offered too, and a link keeps few.
  const ScriptOwners& owners = handler->duel.script_host.owners;
  CardShares shares(owners);
  std::vector<DuelEffect*> granted;
  for (DuelEffect* permit : handler->CollectEffects(*permit_code)) {
    if (!shares.Admits(*permit) || !permit->CheckCountLimit(player)) continue;
    const ReasonScope reason(field(), permit, player);
    // The permit's cost function gets the effect to be activated as its last argument and decides
    // by it; in check mode it is only asked, not paid.
    if (permit->CallCost(player, event, kCheckMode, this)) granted.push_back(permit);
  }
  // Sorted before they are copied, because `permits` keeps the order in which they are added.
  OrderForAPrompt(owners, granted, kMaxListedEntries, handler, player);
  for (DuelEffect* permit : granted) permits.Add(permit);
  // A permit was needed by now, so an empty list means refusal.
  return permits.empty() ? ActivationPermit::kRefused : ActivationPermit::kGranted;
}

// An answer to an event that another card raised is that card's doing too, wherever the core asks for it.
bool DuelEffect::PassesActivationScripts(uint8_t player, const RaisedEvent& event, ActivationSkips skips) {
  const ScriptOwners::RaisedBy raised(duel.script_host.owners, ScriptOwners::OfEvent(event.raiser));
  if (!skips.condition && !CallCondition(player, event)) return false;
  const bool check_cost = !skips.cost && !HasType(EFT_CONTINUOUS);
  // Stays set for the target function, which may want to know whether the cost will be paid.
  cost_checked = check_cost;
  // A refused cost ends the test before the target function is called. Skipping the cost also
  // leaves `cost_checked` false for the target.
  const bool passes =
      (!check_cost || CallCost(player, event, kCheckMode)) && (skips.target || CallTarget(player, event, kCheckMode));
  cost_checked = false;
  return passes;
}

bool DuelEffect::PassesConditionForEvent(uint8_t player, const RaisedEvent& event) {
  // A card activation may start from a face-down card, so only other effects must have their card
  // face-up on the field or among the removed cards.
  if (!HasType(EFT_CARD_ACTIVATION)) {
    const DuelCard* card = GetHandler();
    if (!card || (card->IsLocation(ZONE_ONFIELD | ZONE_REMOVED) && !card->IsPosition(FACE_UP))) return false;
  }
  const ReasonScope reason(field(), this, player);
  const ScriptOwners::RaisedBy raised(duel.script_host.owners, ScriptOwners::OfEvent(event.raiser));
  return CallCondition(player, event);
}

bool DuelEffect::PassesPlayerActivationLimits(uint8_t player) {
  const auto bans = [&](DuelEffect& ban) { return ban.EvaluateBool(this, player); };
  // A toll stands in the way only if its target function accepts this effect and its cost can't be
  // met; one that doesn't accept the effect asks for nothing.
  const auto unpaid = [&](DuelEffect& toll) { return toll.CallTarget(this, player) && !toll.CallCost(this, player); };
  return !AskPlayerEffects(field(), player, EFC_CANNOT_ACTIVATE, WalkCalls::kValue, bans) &&
         !AskPlayerEffects(field(), player, EFC_ACTIVATION_OPERATION, WalkCalls::kTarget, unpaid);
}

int DuelEffect::GetSpellSpeed() const {
  if (!HasType(EFT_HAS_ACTION)) return 0;
  // The order decides for mixed types: an effect with both a trigger and a quick bit has speed 1.
  if (HasType(EFT_IGNITION | EFT_TRIGGER_MASK)) return 1;
  if (HasType(EFT_QUICK_MASK)) return 2;
  // A card activation takes its speed from the printed card, and a monster card gives 0 even if it
  // is also a pendulum spell.
  if (!HasType(EFT_CARD_ACTIVATION) || !handler || handler->HasPrintedType(CTYPE_MONSTER)) return 0;
  if (handler->HasPrintedType(CTYPE_SPELL)) return handler->HasPrintedType(CTYPE_QUICK_PLAY) ? 2 : 1;
  if (handler->HasPrintedType(CTYPE_TRAP)) return handler->HasPrintedType(CTYPE_COUNTER) ? 3 : 2;
  return 0;
}

bool DuelEffect::CanChainNow(uint8_t player) {
  if (!HasType(EFT_HAS_ACTION)) return false;
  // Applies to an empty chain as well, so an ordinary spell card is refused here unless it has the
  // property.
  if (HasType(EFT_CARD_ACTIVATION) && GetSpellSpeed() <= 1 && !HasProperty2(EFP2_CHAINS_AT_SPEED_ONE)) return false;
  const FlowState& flow = field().flow;
  // Only the last link counts, however fast the earlier ones were.
  if (!flow.chain.empty() && !IsFastEnoughToAnswer(*this, *flow.chain.back().effect)) return false;
  return PassesChainLimits(*this, flow.chain_limits, player) &&
         PassesChainLimits(*this, flow.chain_limits_till_end, player);
}

}  // namespace vantor
