/*
 * Takes a monster from the choice of how to bring it out, through the summon allowance, tributes
 * and costs, to its move onto the field. OfferWays and OfferCounts put up options that the next
 * step reads back, so nothing may clear them in between. What is chosen is kept in the unit's
 * state. PayCosts splits the path: the plain way releases tributes, a procedure runs its own
 * operation, and both meet again at kCommit. The rules object supplies the effect codes and checks
 * in which the users of these steps differ.
 */
#include "core/operations/hand_summon.h"

#include <algorithm>
#include <iterator>

#include "core/flow/prompt_texts.h"
#include "core/operations/listed_shares.h"
#include "core/operations/prompt_protocol.h"
#include "core/operations/selection_support.h"

namespace vantor {
namespace {

// The order in which tribute reductions are spent: the free ones, then the limited ones that few cards can use.
enum class ReductionKind { kUnlimited, kLimitedAndChoosy, kLimited };

ReductionKind KindOfReduction(const DuelEffect* reduction) {
  if (!reduction->HasProperty(EFP_COUNT_LIMITED)) return ReductionKind::kUnlimited;
  // A nonzero target marks a reduction that picks its cards. It is spent before the broader
  // limited ones, which keeps those for other summons.
  return reduction->target != 0 ? ReductionKind::kLimitedAndChoosy : ReductionKind::kLimited;
}

}  // namespace

void HandSummon::Queue(DuelField& field, UnitType type, uint8_t player, DuelCard* card, DuelEffect* procedure,
                       bool ignore_count, uint8_t min_tributes, uint32_t zone, bool deferred) {
  // Only the slot bits of the zone are kept in the terms; other bits that the caller passes are
  // dropped.
  field.AddUnit(type).With(HandSummonState{.card = card,
                                           .player = player,
                                           .procedure = procedure,
                                           .ignore_count = ignore_count,
                                           .deferred = deferred,
                                           .terms = {min_tributes, zone & ZMASK_ANY_SLOT}});
}

// The rules are kept by reference and have to outlive this object. The unit must already hold a
// HandSummonState, as Queue gives it.
HandSummon::HandSummon(DuelField& field, ProcessingUnit& unit, const HandSummonRules& rules)
    : field_(field),
      unit_(unit),
      state_(unit.State<HandSummonState>()),
      card_(state_.card),
      player_(state_.player),
      rules_(rules) {}

bool HandSummon::OfferWays() {
  const SummonTerms& terms = state_.terms;
  EffectList procedures;
  const PlainSummon plain =
      rules_.CollectProcedures(card_, player_, procedures, state_.ignore_count, terms.min_tributes, terms.zone);
  // A procedure fixed in advance is only checked for being usable. True then means that the summon
  // can go on, though no prompt was opened.
  if (state_.procedure) {
    // Relies on the order of the PlainSummon values: anything below kImpossible rules out the
    // fixed procedure as well.
    return plain >= PlainSummon::kImpossible &&
           rules_.CheckProcedure(card_, state_.procedure, player_, state_.ignore_count, terms.min_tributes, terms.zone);
  }
  if (plain != PlainSummon::kPossible && procedures.empty()) return false;
  field_.ClearOptions();
  if (plain == PlainSummon::kPossible) field_.AddOption(kTextNormalSummon);
  OrderForAPrompt(field_.duel.script_host.owners, {procedures.begin(), procedures.end()},
                  kMaxListedEntries - field_.flow.select_options.size(), card_, player_);
  for (DuelEffect* procedure : procedures) field_.AddOption(procedure->description, procedure);
  AskWayOfSummon(field_, player_);
  return true;
}

bool HandSummon::OfferCounts() {
  const EffectList extras = card_->CollectEffects(rules_.extra_code);
  // The answer is looked up in the current options, so it has to be read before they are cleared
  // for the next question. A procedure fixed in advance is left alone.
  if (!state_.procedure) state_.procedure = ChosenWayOfSummon(field_);
  field_.ClearOptions();
  if (state_.ignore_count || HasOrdinarySummonLeft(field_, player_)) field_.AddOption(kTextNormalSummon);
  // Extra summons are offered only when the count matters and the player has not used one yet.
  if (!state_.ignore_count && !field_.extra_summon_used[player_]) {
    AskedValues asked(field_.duel);
    for (DuelEffect* extra : extras) {
      if (AllowsChosenWay(asked, extra)) field_.AddOption(extra->description, extra);
    }
    asked.Charge();
  }
  if (field_.flow.select_options.empty()) return false;
  AskWayOfSummon(field_, player_);
  return true;
}

// Tests whether the way already chosen would still work under the terms of this extra summon. An
// extra that gives no verdict counts as a refusal and is not offered.
bool HandSummon::AllowsChosenWay(AskedValues& asked, DuelEffect* extra) {
  return state_.terms
      .TestExtraSummon(asked, extra, card_,
                       [&](const SummonTerms& terms) {
                         if (state_.procedure) {
                           return card_->CheckProcedureCondition(state_.procedure, terms.min_tributes, terms.zone,
                                                                 terms.release_filter);
                         }
                         // The plain requirement is worked out from the original minimum, and the
                         // tightened one is applied afterwards. With a requirement of 1 to 2 and a
                         // tightened minimum of 2, the check asks for exactly 2.
                         const TributeRequirement tributes =
                             rules_.GetPlainTributes(card_, player_, state_.terms.min_tributes);
                         return tributes.min <= tributes.max &&
                                field_.CheckTribute(card_, std::max(tributes.min, terms.min_tributes), tributes.max,
                                                    nullptr, card_->current.controller, terms.zone,
                                                    terms.release_filter, rules_.tribute_kind);
                       })
      .value_or(false);
}

StepResult HandSummon::ChooseTributes() {
  SummonTerms& terms = state_.terms;
  // Null when the ordinary summon was chosen, which leaves the terms as they were.
  state_.extra = ChosenWayOfSummon(field_);
  if (state_.extra) {
    AskedValues asked(field_.duel);
    const std::optional<SummonTerms> tightened = terms.WithExtraSummon(asked, state_.extra, card_);
    asked.Charge();
    // One silenced since it was offered names no terms, and the summon is not made on looser ones.
    if (!tightened) {
      state_.withdrawn = true;
      return unit_.ContinueAt(HandSummonStep::kPayCosts);
    }
    terms = *tightened;
  }
  // A filter of zero means that no restriction was named, so it is widened to every tribute zone
  // before the candidates are gathered.
  if (terms.release_filter == 0) terms.release_filter = kAnyTributeZone;
  // A procedure takes no tributes through this prompt, so the selection is passed over.
  if (state_.procedure) return unit_.ContinueAt(HandSummonStep::kPayCosts);

  field_.flow.select_cards.clear();
  const TributeRequirement tributes = rules_.GetTributeRequirement(card_);
  // With no tribute possible or permitted, the summon goes on without any rather than being
  // cancelled here.
  if (tributes.max == 0 || !rules_.IsPermitted(SUMT_TRIBUTE, player_, card_, player_)) return SkipTributes();
  const ReleaseSets sets = field_.ResetReleaseCandidates();
  if (field_.GetTributeGroup(card_, sets, nullptr, false, terms.release_filter, rules_.tribute_kind) == 0) {
    return SkipTributes();
  }

  state_.max_tributes = ToPromptCount(tributes.max);
  const int needed = std::max(tributes.min, terms.min_tributes);
  const int32_t free_zones =
      field_.CountFreeZonesInMask(card_, player_, ZONE_MONSTER, player_, ZONE_USE_PLACE, terms.zone);
  const int32_t room = field_.GetMZoneLimitLeft(player_, player_, ZONE_USE_PLACE);
  // Going without tributes is offered only if none are required and the card already has a free
  // zone and room to enter.
  if (needed == 0 && free_zones > 0 && room > 0) {
    field_.QueueSelectYesNo(player_, kTextAskNoTributes);
    return unit_.ContinueAt(HandSummonStep::kAnswerNoTributes);
  }
  // Tributes must also make room: with none needed and a room of 0 at least 1 is asked, and with a
  // room of -1 at least 2. A higher requirement wins, so 2 needed with a room of 0 stays 2.
  AskTributes(std::max(needed, 1 - room));
  return unit_.ContinueAt(HandSummonStep::kPayCosts);
}

StepResult HandSummon::AnswerNoTributes() {
  // A nonzero answer means yes, no tributes. After a no, at least one has to be chosen.
  if (field_.reply.Int() != 0) return SkipTributes();
  AskTributes(1);
  return unit_.ContinueAt(HandSummonStep::kPayCosts);
}

StepResult HandSummon::SkipTributes() {
  field_.reply.SetInt(0);  // Reads as a choice of no cards.
  return unit_.ContinueAt(HandSummonStep::kPayCosts);
}

// The maximum comes from the state, so ChooseTributes must have set it before this is called, even
// when the yes or no question delays the prompt to another step.
void HandSummon::AskTributes(int min) {
  field_.QueueSummonTribute(card_, player_, field_.flow.summon_cancelable, ToPromptCount(min), state_.max_tributes,
                            player_, state_.terms.zone);
}

StepResult HandSummon::PayCosts() {
  // The answer is copied into the state before the costs are paid, so that later steps do not
  // depend on the selection.
  if (!state_.procedure) AddChosenCards(field_, state_.tributes);
  state_.costs.Pay(card_, rules_.cost_code, player_);
  return unit_.ContinueAt(state_.procedure ? HandSummonStep::kRunProcedure : HandSummonStep::kReleaseTributes);
}

StepResult HandSummon::ReleaseTributes() {
  // Done before the tributes are queued for release, while the field is still as it was when they
  // were chosen.
  SpendTributeReductions();
  const CardSet& tributes = state_.tributes;
  if (!tributes.empty()) {
    for (DuelCard* tribute : tributes) tribute->current.reason_card = card_;
    card_->SetMaterial(tributes);
    field_.QueueRelease(tributes, nullptr, WHY_SUMMON | WHY_MATERIAL, player_);
    field_.QueueAdjust();
  }
  // The type follows the tributes really given. A card that needed some but had them all reduced
  // away counts as a normal summon.
  StampSummon(tributes.empty() ? SUMT_NORMAL : SUMT_TRIBUTE);
  return unit_.ContinueAt(HandSummonStep::kCommit);
}

// The number of tributes is settled by now. This shows the reductions that made it enough, and spends their counts.
void HandSummon::SpendTributeReductions() {
  // If the level asks for two and one was given, one is missing and must be explained by
  // reductions. With enough tributes given, no reduction is touched.
  int64_t missing = TributesForLevel(card_->GetLevel()) - std::ssize(state_.tributes);
  if (missing <= 0) return;
  const EffectList effects = card_->CollectEffects(rules_.reduction_code);
  TributeReductions reductions(card_);
  for (const auto kind : {ReductionKind::kUnlimited, ReductionKind::kLimitedAndChoosy, ReductionKind::kLimited}) {
    const bool limited = kind != ReductionKind::kUnlimited;
    for (DuelEffect* effect : effects) {
      // Every unlimited reduction is shown, even once nothing is missing, since it costs nothing.
      // Limited ones stop at that point: with 2 missing, an unlimited one of 1 and a limited one
      // of 1 leave the other limited ones unspent.
      if (KindOfReduction(effect) != kind || (limited && (missing <= 0 || effect->IsUsedUp()))) continue;
      const auto reduction = reductions.Read(effect);
      if (!reduction) continue;
      if (limited) effect->UseCountLimit(PLAYER_NONE);
      field_.WriteCardHint(effect->GetHandler());
      missing -= reduction->min;
    }
  }
  reductions.Charge();
}

void HandSummon::StampSummon(uint32_t summon_type) {
  // Overwrites the whole field, so marks of an earlier summon are gone. ZONE_HAND is widened first
  // so that the shift works on 32 bits.
  card_->summon_info = summon_type | uint32_t{ZONE_HAND} << SUMT_LOCATION_SHIFT;
  card_->current.reason_effect = state_.procedure;
  card_->current.reason_player = player_;
  if (rules_.is_set) card_->summon_player = player_;
}

void HandSummon::BeginProcedure() {
  // The procedure's value is masked to the detail bits, so it cannot change the summon type or the
  // recorded location.
  StampSummon(SUMT_NORMAL | (state_.procedure->EvaluateIntForCard(card_) & SUMT_DETAIL_MASK));
}

StepResult HandSummon::EndProcedure() {
  // The procedure's use is counted here rather than when it was chosen, so a summon cancelled
  // before its costs does not use it up.
  state_.procedure->UseCountLimit(player_);
  return unit_.ContinueAt(HandSummonStep::kCommit);
}

// An extra summon marks its own flag and leaves summon_count alone. One that ignores the count
// uses up neither.
StepResult HandSummon::CountSummon() {
  if (state_.extra) {
    field_.extra_summon_used[player_] = true;
    field_.WriteCardHint(state_.extra->GetHandler());
  } else if (!state_.ignore_count) {
    ++field_.summon_count[player_];
  }
  return unit_.ContinueAt(HandSummonStep::kRunExtraOperation);
}

// In a step of its own, since a continuous effect queued before it would take its arguments.
void HandSummon::RunExtraOperation() {
  if (!state_.extra || state_.extra->operation == 0) return;
  field_.duel.script_host.AddParams(card_);
  field_.QueueRunOperation(state_.extra, player_);
}

SummonPlacement HandSummon::Placement(uint8_t usual, uint8_t allowed) const {
  SummonPlacement placement = GetProcedurePlacement(state_.procedure, player_, usual);
  // The result can be 0 when the procedure's positions and the allowed ones do not overlap, so a
  // caller has to check before placing the card.
  placement.positions &= allowed;
  return placement;
}

StepResult HandSummon::Abandon() {
  // The costs were paid in an earlier step, so their results have to be taken back before the unit
  // ends.
  state_.costs.UndoResults();
  return StepResult::kFinished;
}

void HandSummon::Place(uint8_t usual, uint8_t allowed) {
  const SummonPlacement placement = Placement(usual, allowed);
  card_->SetEffectsInForce(false);
  // The side comes from the placement, which a procedure can set, so it need not be the summoning
  // player's.
  QueueMoveToMonsterZone(card_, player_, placement.player, placement.positions, state_.terms.zone);
}

}  // namespace vantor
