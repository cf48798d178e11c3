// Registering effects with the field, ending them, counting their shared limits and finding those in force.
#include <optional>

#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/field/effect_watch.h"
#include "core/field/field.h"
#include "core/flow/chain_candidates.h"
#include "core/flow/effect_walk_charges.h"
#include "core/objects/duel.h"

namespace vantor {
namespace {

void WritePlayerHints(DuelInstance& duel, const DuelEffect* effect, uint8_t kind) {
  if (!effect->HasProperty(EFP_SHOW_HINT) || !effect->HasProperty(EFP_TARGETS_PLAYERS)) return;
  for (const uint8_t player : {0, 1}) {
    const uint16_t range = player == effect->owner_player ? effect->target_range_own : effect->target_range_opponent;
    if (range != 0) duel.Write(DMSG_PLAYER_HINT).U8(player).U8(kind).U32(effect->description);
  }
}

// What a card does for the effects that it carries, the field does for a player's.
void WatchPlayerEffect(DuelField& field, DuelEffect* effect) {
  if (effect->HasDisablingCode()) field.MarkEffectTargetsForRefresh(effect);
  WatchEffect(field, effect);
  WritePlayerHints(field.duel, effect, PLAYER_HINT_DESCRIPTION_ADDED);
}

void RetirePlayerEffect(DuelField& field, DuelEffect* effect) {
  if (effect->HasDisablingCode()) field.MarkEffectTargetsForRefresh(effect);
  RetireEffect(field, effect);
  WritePlayerHints(field.duel, effect, PLAYER_HINT_DESCRIPTION_REMOVED);
}

CodeLimitCounts::Table& TableOf(CodeLimitCounts& counts, uint32_t code) {
  if (code & COUNT_PER_DUEL) return counts.duel;
  return code & COUNT_PER_CHAIN ? counts.chain : counts.turn;
}

uint32_t KeyOf(uint32_t code, uint8_t player) {
  constexpr uint32_t kPlayerStride = 0x40000000;
  return code + player * kPlayerStride;
}

}  // namespace

void DuelField::AddEffect(DuelEffect* effect, uint8_t player) {
  if (!effects_by_kind.Add(effect)) return;
  if (!effect->handler) {
    effect->property |= EFP_OWNER_RELATIVE;
    effect->handler = effect->owner;
    effect->owner_player = player;
    effect->field_id = NewFieldId();
  }
  if (effect->owner) effect->card_type = effect->owner->profile.type;
  if (!effect->HasType(EFT_HAS_ACTION)) {
    if (effect->code == EFC_SPSUMMON_COUNT_LIMIT) spsummon_limit_effects.insert(effect);
    if (effect->HasType(EFT_GRANTING)) granted_copies.try_emplace(effect);
  }
  if (effect->HasProperty(EFP_OWNER_RELATIVE)) WatchPlayerEffect(*this, effect);
}

// A script may have changed the effect since it was added, so its present code and flags do not say where it is filed.
void DuelField::RemoveEffect(DuelEffect* effect) {
  if (!effects_by_kind.Remove(effect)) return;
  spsummon_limit_effects.erase(effect);
  ForgetGrantedCopies(effect);
  if (effect->HasProperty(EFP_OWNER_RELATIVE)) RetirePlayerEffect(*this, effect);
}

// The duel checks an effect's condition, cost and target before it is activated, and a continuous effect's condition
// and target before it runs: the operation of any other may still be set by its cost or target as it is activated, and
// a lasting effect's target chooses only which cards it reaches. One with an action whose card is silenced is refused
// every candidate and waiting record (see ChainCandidates::push_back), even when it runs no function. What the host's
// questions silence, which a replay never asks, is silenced for them alone: the duel's walks keep it.
bool DuelField::SetsAsideSilenced(DuelEffect* effect) {
  ScriptHost& host = duel.script_host;
  if (!host.budget.SilencesAny()) return false;
  const bool acts = effect->HasType(EFT_HAS_ACTION);
  const ScriptRef last_checked = effect->HasType(EFT_CONTINUOUS) ? effect->operation : effect->cost;
  const auto holder_silenced = [&] {
    const ScriptOwner holder = HolderOfEffect(host.owners, *effect);
    return holder.known() && host.budget.IsSilenced(ScriptFunction{.owner = holder});
  };
  const bool silenced =
      host.StartsSilenced(effect->condition) ||
      (acts && (host.StartsSilenced(effect->target) || host.StartsSilenced(last_checked) || holder_silenced()));
  if (!silenced) return false;
  if (!host.InHostQuery() && !effects_by_kind.SetAside(effect) && effect->handler) {
    effect->handler->SetEffectAside(effect);
  }
  return true;
}

bool DuelField::LeavesTheWalks(EffectWalkCharges& charges, DuelEffect* effect, WalkCalls calls) {
  if (!charges.LeavesSilenced(*effect, calls)) return false;
  effects_by_kind.SetAside(effect);
  return true;
}

void DuelField::DiscardEffect(DuelEffect* effect) {
  if (effect->HasProperty(EFP_OWNER_RELATIVE)) {
    RemoveEffect(effect);
  } else if (effect->handler) {
    effect->handler->UnregisterEffect(effect);
  }
}

bool DuelField::DiscardsFlagResetWhileAside(DuelEffect* effect) {
  const std::optional<uint64_t> aside_at = effects_by_kind.SetAsideAt(effect);
  if (!aside_at) return false;
  for (const uint8_t player : {0, 1}) {
    const auto reset = flag_resets.find({effect->code, player});
    if (reset != flag_resets.end() && reset->second >= *aside_at && effect->AffectsPlayer(player)) {
      DiscardEffect(effect);
      return true;
    }
  }
  return false;
}

void DuelField::MarkEffectTargetsForRefresh(DuelEffect* effect) {
  CardSet cards;
  CollectAffectedCards(effect, cards);
  for (DuelCard* card : cards) MarkCardForRefresh(card);
}

void DuelField::ForgetGrantedCopies(DuelEffect* granting) {
  const auto entry = granted_copies.extract(granting);
  if (!entry) return;
  for (const auto& [card, copy] : entry.mapped()) card->UnregisterEffect(copy);
}

// A card may have made tens of thousands of effects bound to their creators, and every chain link forgets its own.
void DuelField::ResetEffectsCreatedBy(DuelEffect* creator) {
  const auto created = created_effects.find(creator);
  if (created == created_effects.end()) return;
  for (DuelEffect* effect : Snapshot(created->second)) {
    const auto entry = effect_creators.find(effect);
    if (entry == effect_creators.end() || entry->second != creator) continue;
    ForgetCreatorOf(*this, effect);
    DiscardEffect(effect);
  }
}

void DuelField::ForgetEffectCreator(DuelEffect* creator) {
  const auto created = created_effects.extract(creator);
  if (!created) return;
  for (DuelEffect* effect : created.mapped()) {
    if (const auto entry = effect_creators.find(effect); entry != effect_creators.end()) entry->second = nullptr;
  }
}

// Counting down runs no script, so the effects that end are found in one pass over the list, and only they are looked
// up again as they are discarded, which may discard others: a card may hold tens of thousands that wait for a phase.
void DuelField::ResetPhaseEffects(uint32_t ending_phase) {
  EffectVector ending;
  for (DuelEffect* effect : phase_reset_effects) {
    if (effect->MatchesReset(ending_phase, RSTF_AT_PHASE)) ending.push_back(effect);
  }
  for (DuelEffect* effect : ending) {
    if (phase_reset_effects.contains(effect)) DiscardEffect(effect);
  }
}

void DuelField::ResetChainEffects() {
  for (DuelEffect* effect : Snapshot(chain_reset_effects)) {
    if (chain_reset_effects.contains(effect)) DiscardEffect(effect);
  }
}

void DuelField::IncrementCodeLimit(uint32_t code, uint8_t player) {
  ++TableOf(code_limit_counts, code)[KeyOf(code, player)];
}

uint32_t DuelField::GetCodeLimitCount(uint32_t code, uint8_t player) {
  const CodeLimitCounts::Table& table = TableOf(code_limit_counts, code);
  const auto entry = table.find(KeyOf(code, player));
  return entry == table.end() ? 0 : entry->second;
}

void DuelField::DecrementCodeLimit(uint32_t code, uint8_t player) {
  if (GetCodeLimitCount(code, player) > 0) --TableOf(code_limit_counts, code)[KeyOf(code, player)];
}

// A script can register any number of effects of one code, so a script's question that walks them is charged for
// each, once it knows how many there were, and the conditions that the walk calls for those beyond the asker's share of
// their card's are their card's; beyond the share, those of a silenced card leave the walks (see LeavesTheWalks).
void DuelField::FilterFieldEffects(uint32_t code, EffectList& effects, bool sort) {
  EffectWalkCharges charges(duel);
  for (DuelEffect* effect : effects_by_kind.Find(EffectKind::kPassive, code)) {
    if (LeavesTheWalks(charges, effect)) continue;
    const auto account = charges.CallsFor(*effect);
    if (!SetsAsideSilenced(effect) && effect->IsInForce()) effects.Add(effect);
  }
  charges.ChargeTheQuestion();
  if (sort) effects.Sort();
}

// The player is tested first, because the in-force test runs a script and may renew the effect's id.
void DuelField::FilterPlayerEffects(uint8_t player, uint32_t code, EffectList& effects, bool sort) {
  EffectWalkCharges charges(duel);
  for (DuelEffect* effect : effects_by_kind.Find(EffectKind::kPassive, code)) {
    if (!effect->AffectsPlayer(player)) {
      charges.Visit(effect);
      continue;
    }
    if (LeavesTheWalks(charges, effect)) continue;
    const auto account = charges.CallsFor(*effect);
    if (!SetsAsideSilenced(effect) && effect->IsInForce()) effects.Add(effect);
  }
  charges.ChargeTheQuestion();
  if (sort) effects.Sort();
}

EffectList DuelField::FilterFieldEffects(uint32_t code) {
  EffectList effects;
  FilterFieldEffects(code, effects);
  return effects;
}

EffectList DuelField::FilterPlayerEffects(uint8_t player, uint32_t code) {
  EffectList effects;
  FilterPlayerEffects(player, code, effects);
  return effects;
}

DuelEffect* DuelField::GetPlayerAffectingEffect(uint8_t player, uint32_t code) {
  EffectWalkCharges charges(duel);
  DuelEffect* found = nullptr;
  for (DuelEffect* effect : effects_by_kind.Find(EffectKind::kPassive, code)) {
    if (!effect->AffectsPlayer(player)) {
      charges.Visit(effect);
      continue;
    }
    if (LeavesTheWalks(charges, effect)) continue;
    const auto account = charges.CallsFor(*effect);
    if (!SetsAsideSilenced(effect) && effect->IsInForce()) {
      found = effect;
      break;
    }
  }
  charges.ChargeTheQuestion();
  return found;
}

}  // namespace vantor
