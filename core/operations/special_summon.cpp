// Special summons by an effect. Each card is placed by a unit of its own; the summon is then completed for all that
// were placed at once. There is no negation window: the effect itself could have been negated.
#include <algorithm>
#include <iterator>
#include <utility>

#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/objects/summon_rules.h"
#include "core/operations/summon_support.h"

namespace vantor {
namespace {

// In the low half of a summon type: the materials recorded on the card raise no events.
constexpr uint16_t kSummonWithoutMaterialEvents = 0x18;

// Leaves the whole request on the card, from where the placing unit reads it. The old reason is
// saved first, so that a failed placement can restore it.
void StampRequest(DuelCard* card, uint32_t summon_type, uint8_t player, const SpecialSummonRequest& request) {
  const DuelField& field = card->field();
  card->SaveReason();
  // Takes the location now, while the card still lies where it is summoned from.
  card->summon_info =
      SUMT_SPECIAL | (summon_type & SUMT_DETAIL_MASK) | uint32_t{card->current.location} << SUMT_LOCATION_SHIFT;
  card->summon_player = player;
  card->current.reason = WHY_SPECIAL_SUMMON;
  card->current.reason_effect = field.reason_effect;
  card->current.reason_player = field.reason_player;
  card->spsummon_param = request;
}

// ---- Placing one card ----

enum class PlacementStep : uint16_t { kPayCosts = 0, kPlace = 1, kDeclare = 2, kSucceed = 3, kFail = 5 };

// The summoning player, the positions and the other terms are not here but on the card, so a card
// can have only one request pending.
struct PlacementState {
  DuelCard* card = nullptr;
  uint32_t zone = 0;
  // Kept here, since the field forgets its reason effect as soon as a cost has been paid.
  DuelEffect* effect = nullptr;
  CardSet* group = nullptr;  // Belongs to the unit that queued this one; null for a card placed on its own.
  SummonCosts costs{};
};

// Places one card and ends with 1 or 0 in the field's reply. Every refusal goes through kFail,
// which also takes the card out of its group.
class Placement {
 public:
  Placement(DuelField& field, ProcessingUnit& unit)
      : field_(field),
        unit_(unit),
        state_(unit.State<PlacementState>()),
        card_(state_.card),
        request_(card_->spsummon_param),
        player_(card_->summon_player),
        summon_type_(card_->summon_info & SUMT_TYPE_MASK) {}

  StepResult Run() {
    switch (unit_.Step<PlacementStep>()) {
      case PlacementStep::kPayCosts: return PayCosts();
      case PlacementStep::kPlace: return Place();
      case PlacementStep::kDeclare: WriteArrival(DMSG_SPECIAL_SUMMONING, card_); return StepResult::kContinue;
      case PlacementStep::kSucceed: return Succeed();
      case PlacementStep::kFail: return Fail();
    }
    return StepResult::kFinished;
  }

 private:
  // The tests that need neither a zone nor a cost. A card already in a monster zone is refused,
  // even when conditions are ignored.
  bool IsAllowed() {
    if (LacksProperSummon(card_) && !request_.ignore_revive_limit &&
        card_->IsLocation(ReviveLimitedLocations(request_.ignore_condition))) {
      return false;
    }
    if (card_->IsLocation(ZONE_MONSTER)) return false;
    // If a face-down position is among those allowed, the unique rule does not stop the summon
    // here.
    if (!(request_.positions & FACE_DOWN) && field_.CheckUniqueOnField(card_, request_.target_player, ZONE_MONSTER)) {
      return false;
    }
    return field_.IsPlayerCanSpecialSummonCard(state_.effect, summon_type_, request_.positions, player_,
                                               request_.target_player, card_) &&
           (request_.ignore_condition || card_->HasPrintedType(CTYPE_MONSTER));
  }

  // The costs come last, so a card that fails one of these tests has paid nothing.
  StepResult PayCosts() {
    if (!IsAllowed()) return unit_.ContinueAt(PlacementStep::kFail);
    if (field_.GetLocationCount(card_, request_.target_player, ZONE_MONSTER, player_, ZONE_USE_PLACE, state_.zone) <=
        0) {
      // Noted so that the summon can send the card to the graveyard once all placements are over;
      // the other refusals leave no such note.
      NoteCardWithoutZone(card_);
      return unit_.ContinueAt(PlacementStep::kFail);
    }
    if (!request_.ignore_condition && !PassesSpecialSummonConditions(card_, state_.effect, player_, summon_type_,
                                                                     request_.positions, request_.target_player)) {
      return unit_.ContinueAt(PlacementStep::kFail);
    }
    state_.costs.Pay(card_, EFC_SPSUMMON_COST, player_);
    return StepResult::kContinue;
  }

  StepResult Place() {
    const uint8_t to_player = request_.target_player;
    // Filtered only now, since paying the costs may have changed which positions are open.
    const uint8_t positions =
        card_->FilterSummonPositions(state_.effect, summon_type_, request_.positions, player_, to_player);
    // With no position left to take the card stays where it is, and is no part of the summon.
    if (positions == 0) {
      state_.costs.UndoResults();
      return unit_.ContinueAt(PlacementStep::kFail);
    }
    // From here on the placement can no longer fail, so the results of the costs are kept.
    state_.costs.KeepResults();
    // A card placed on its own has no group; it waits in this set until QueueSpecialSummonComplete
    // collects it.
    if (!state_.group) field_.flow.spsummon_step_cards.insert(card_);
    // Stays off until Enable, so that cards summoned together begin to take effect together.
    card_->SetEffectsInForce(false);
    if (state_.group && field_.rule >= kExtraZoneRule) {
      // Narrows the choice of zones with the rest of the group in mind, so that this card does not
      // take one that another needs.
      state_.zone = LeaveZonesForOthers(card_, Snapshot(*state_.group), player_, to_player, state_.zone);
    }
    QueueMoveToMonsterZone(card_, player_, to_player, positions, state_.zone);
    return StepResult::kContinue;
  }

  StepResult Succeed() {
    field_.reply.SetInt(1);
    SettleControl(card_);
    // Marks the card as placed but not yet completely summoned. Until Enable clears it, the card
    // cannot be sent away by anything but a rule.
    card_->SetStatus(CSTAT_SPSUMMON_STEP, true);
    return StepResult::kFinished;
  }

  StepResult Fail() {
    field_.reply.SetInt(0);
    card_->RestoreReason();
    // Changes the set of the waiting summon directly, so its later steps see only cards that were
    // placed.
    if (state_.group) state_.group->erase(card_);
    return StepResult::kFinished;
  }

  // Members are initialised in the order of their declaration: the card comes from the state, and
  // the last three from the card. Reordering them would read members not yet set.
  DuelField& field_;
  ProcessingUnit& unit_;
  PlacementState& state_;
  DuelCard* const card_;
  const SpecialSummonRequest request_;
  const uint8_t player_;
  const uint32_t summon_type_;
};

// ---- The whole summon ----

enum class SummonStep : uint16_t {
  kPlaceCards = 0,
  kDiscardRest = 1,
  kEnable = 2,
  kConfirm = 3,
  kSucceed = 4,
  kReport = 5,
};

// The set shrinks as placements fail; what is left after the first step is what was really
// summoned.
struct SummonState {
  CardSet cards{};
  DuelEffect* effect = nullptr;
  uint8_t player = 0;  // The one who requested the summon; each card has its own summoning player.
  uint32_t zone = 0;
};

uint32_t MaterialReasonOf(const DuelCard* summoned) {
  switch (summoned->summon_info & SUMT_KIND_MASK) {
    case SUMT_FUSION: return WHY_FUSION;
    case SUMT_RITUAL: return WHY_RITUAL;
    case SUMT_XYZ: return WHY_XYZ;
    case SUMT_LINK: return WHY_LINK;
    default: return 0;
  }
}

// Completes the summon for all placed cards. It starts at the placing step for a whole group, or
// after it for cards that were placed one by one.
class SpecialSummon {
 public:
  SpecialSummon(DuelField& field, ProcessingUnit& unit)
      : field_(field), unit_(unit), state_(unit.State<SummonState>()), cards_(state_.cards) {}

  StepResult Run() {
    switch (unit_.Step<SummonStep>()) {
      case SummonStep::kPlaceCards: return PlaceCards();
      case SummonStep::kDiscardRest: QueueCardsWithoutZoneToGrave(field_); return StepResult::kContinue;
      case SummonStep::kEnable: return cards_.empty() ? Report() : Enable();
      case SummonStep::kConfirm: return Confirm();
      case SummonStep::kSucceed: return Succeed();
      case SummonStep::kReport: return Report();
    }
    return StepResult::kFinished;
  }

 private:
  CardVector SummonedBy(uint8_t player) const {
    CardVector cards;
    std::ranges::copy_if(cards_, std::back_inserter(cards),
                         [&](const DuelCard* card) { return card->summon_player == player; });
    return cards;
  }

  StepResult PlaceCards() {
    for (const uint8_t player : field_.TurnOrder()) {
      CardVector cards = SummonedBy(player);
      // Sorted so that the order follows the field and not the ordering of the set; equal cards
      // keep theirs.
      std::ranges::stable_sort(cards, CardFieldOrderLess());
      if (!cards.empty()) field_.AddHintTiming(player, HTIME_SPECIAL_SUMMON);
      for (DuelCard* card : cards) {
        // The pointer leads into this unit's own state, which therefore has to stay in place until
        // the last placement is done.
        field_.AddUnit(PROC_SPECIAL_SUMMON_STEP).With(PlacementState{card, state_.zone, state_.effect, &cards_});
      }
    }
    return StepResult::kContinue;
  }

  StepResult Enable() {
    for (const uint8_t player : field_.TurnOrder()) {
      const CardVector cards = SummonedBy(player);
      // Counts once per player, not per card: three cards summoned together by one player add one
      // summon.
      if (!cards.empty()) field_.CountSpecialSummon(player);
      SpendSpecialSummonCodes(field_, cards, player);
    }
    for (DuelCard* card : cards_) {
      card->SetStatus(CSTAT_SPSUMMON_STEP, false);
      card->SetStatus(CSTAT_SPSUMMON_TURN, true);
      // A face-down card keeps its effects switched off.
      if (card->IsPosition(FACE_UP)) card->SetEffectsInForce(true);
    }
    field_.AdjustInstantly();
    return StepResult::kContinue;
  }

  StepResult Confirm() {
    field_.duel.Write(DMSG_SPECIAL_SUMMONED);
    for (DuelCard* card : cards_) {
      field_.UpdateCustomActivityCard(card, ACTV_SPECIAL_SUMMON, card->summon_player);
      card->SaveSpecialSummonInfo(state_.effect);
      // Face-down cards raise no event of their own here, though they are part of the group event
      // in the next step.
      if (card->IsPosition(FACE_UP)) {
        field_.RaiseSingleEvent(card, EVC_SPSUMMON_SUCCESS, state_.effect, 0, state_.player, card->summon_player);
      }
      RaiseMaterialEvents(card);
    }
    field_.ProcessEvents();
    return StepResult::kContinue;
  }

  void RaiseMaterialEvents(const DuelCard* card) {
    // The cast keeps the low half of the summon type, so the location stored higher up does not
    // disturb the comparison.
    if (card->materials.empty() || static_cast<uint16_t>(card->summon_info) == kSummonWithoutMaterialEvents) return;
    const uint32_t reason = MaterialReasonOf(card);
    // Each material gets its own event, and the group event for this card's materials follows.
    for (DuelCard* material : card->materials) {
      field_.RaiseSingleEvent(material, &cards_, EVC_USED_AS_MATERIAL, state_.effect, reason, state_.player,
                              card->summon_player, 0);
    }
    field_.RaiseGroupEvent(card->materials, EVC_USED_AS_MATERIAL, state_.effect, reason, state_.player,
                           card->summon_player);
  }

  StepResult Succeed() {
    // Raised one step later, when the single events of Confirm have been processed.
    field_.RaiseGroupEvent(cards_, EVC_SPSUMMON_SUCCESS, state_.effect, 0, state_.player);
    field_.ProcessRaisedEvents();
    return StepResult::kContinue;
  }

  StepResult Report() {
    field_.ReportOperatedCards(cards_);
    return StepResult::kFinished;
  }

  DuelField& field_;
  ProcessingUnit& unit_;
  SummonState& state_;
  CardSet& cards_;
};

}  // namespace

void DuelField::QueueSpecialSummon(const CardSet& cards, uint32_t summon_type, uint8_t player, uint8_t to_player,
                                   bool ignore_condition, bool ignore_revive_limit, uint8_t positions, uint32_t zone) {
  const SpecialSummonRequest request{to_player, ignore_condition, ignore_revive_limit,
                                     LiftForbiddenFaceDown(player, positions)};
  for (DuelCard* card : cards) StampRequest(card, summon_type, player, request);
  // The effect and the player are copied now, because the field's own values may have changed by
  // the time the unit runs.
  AddUnit(PROC_SPECIAL_SUMMON).With(SummonState{cards, reason_effect, reason_player, zone});
}

void DuelField::QueueSpecialSummonStep(DuelCard* card, uint32_t summon_type, uint8_t player, uint8_t to_player,
                                       bool ignore_condition, bool ignore_revive_limit, uint8_t positions,
                                       uint32_t zone) {
  StampRequest(card, summon_type, player,
               {to_player, ignore_condition, ignore_revive_limit, LiftForbiddenFaceDown(player, positions)});
  // No group is given, which is how the placement knows that the card stands on its own.
  AddUnit(PROC_SPECIAL_SUMMON_STEP).With(PlacementState{card, zone, reason_effect});
}

void DuelField::QueueSpecialSummonComplete(DuelEffect* effect, uint8_t player) {
  AddHintTiming(player, HTIME_SPECIAL_SUMMON);
  // The exchange empties the waiting set, so the next series of single placements starts afresh.
  AddUnit(PROC_SPECIAL_SUMMON)
      .With(SummonState{std::exchange(flow.spsummon_step_cards, {}), effect, player})
      .StartAt(SummonStep::kDiscardRest);
}

StepResult DuelField::RunSpecialSummonStepUnit(ProcessingUnit& unit) { return Placement(*this, unit).Run(); }

StepResult DuelField::RunSpecialSummonUnit(ProcessingUnit& unit) { return SpecialSummon(*this, unit).Run(); }

}  // namespace vantor
