// Special summons by a card's own procedure: of the card itself, or of a group of cards that the procedure chooses.
#include <algorithm>
#include <utility>
#include <vector>

#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/objects/summon_rules.h"
#include "core/operations/listed_shares.h"
#include "core/operations/prompt_protocol.h"
#include "core/operations/summon_support.h"

namespace vantor {
namespace {

// Carries out special summons by procedure with two step machines that share one unit and one
// state. The machine for a single card starts, collects the procedures and lets the player choose;
// if the choice is a group procedure, it hands over to the group machine by jumping to that one's
// first step. Both then place cards with their effects out of force, may open a window for
// negation, and bring the effects into force only for cards that come through it. What the costs
// changed is undone if the whole summon is negated and kept otherwise. Success is counted and
// announced last.
enum class SingleStep : uint16_t {
  kChooseProcedure = 0,
  kRunTarget = 1,
  kPayCosts = 2,
  kRunOperation = 3,
  kPlace = 4,
  kDeclare = 5,
  kAnnounceMaterials = 6,
  kSkipWindowIfSafe = 7,
  kOpenWindow = 10,
  kCheckNegation = 11,
  kEnable = 15,
  kConfirm = 16,
  kSucceed = 17,
};

// These numbers share the unit's step counter with SingleStep and must stay above its highest, 17,
// because the runner tells the machines apart by comparing with 20.
enum class GroupStep : uint16_t {
  kRunOperation = 20,
  kPayCosts = 21,
  kBeginPlacing = 22,
  kPlaceNext = 23,
  kDeclare = 24,
  kOpenWindow = 25,
  kDropNegated = 26,
  kEnable = 27,
  kAnnounceDone = 28,
  kSucceed = 29,
};

struct ProcedureState {
  DuelCard* card = nullptr;
  uint8_t player = 0;
  uint32_t summon_type = 0;
  // When set, the summon ends without opening the response window for its success.
  bool deferred = false;
  DuelEffect* procedure = nullptr;
  SummonCosts costs{};
  ProcedureMaterialArgs used_args{};  // Their groups last until the operation has run.
  // For a procedure that summons a group.
  WeakObject proposal{};  // The group that its operation fills.
  // Created in PayCosts of the group machine and given back by Finish.
  GroupHold group;
  CardVector waiting{};  // Not yet declared; the first is being placed.
};

uint32_t MaterialReasonOf(uint32_t summon_type) {
  switch (summon_type) {
    case SUMT_SYNCHRO: return WHY_SYNCHRO;
    case SUMT_XYZ: return WHY_XYZ;
    case SUMT_LINK: return WHY_LINK;
    default: return WHY_SPECIAL_SUMMON;
  }
}

// Made anew for each step; the card and the player are copied out of the state, which must be
// filled before the unit runs.
class ProcedureSummon {
 public:
  ProcedureSummon(DuelField& field, ProcessingUnit& unit)
      : field_(field), unit_(unit), state_(unit.State<ProcedureState>()), card_(state_.card), player_(state_.player) {}

 protected:
  void StampReason(DuelCard* card) const {
    card->current.reason = WHY_SPECIAL_SUMMON;
    card->current.reason_effect = state_.procedure;
    card->current.reason_player = player_;
    card->summon_player = player_;
  }

  // The counterpart of UndoResults. Called only once the chance of negation has passed, as the
  // results are final after it.
  void KeepSideEffects() {
    field_.ForgetEffectCreator(state_.procedure);
    state_.costs.KeepResults();
  }

  // Ends the summoning state that OpenWindow set, then brings back the effects that were taken out
  // of force before the move.
  static void Enable(DuelCard* card) {
    card->SetStatus(CSTAT_SUMMONING, false);
    card->SetStatus(CSTAT_SPSUMMON_TURN, true);
    BringEffectsIntoForce(card);
  }

  DuelField& field_;
  ProcessingUnit& unit_;
  ProcedureState& state_;
  DuelCard* const card_;
  const uint8_t player_;
};

class SingleSummon : public ProcedureSummon {
 public:
  using ProcedureSummon::ProcedureSummon;

  StepResult Run() {
    switch (unit_.Step<SingleStep>()) {
      case SingleStep::kChooseProcedure: return ChooseProcedure();
      case SingleStep::kRunTarget: return RunTarget();
      case SingleStep::kPayCosts: return PayCosts();
      case SingleStep::kRunOperation: return RunOperation();
      case SingleStep::kPlace: return Place();
      case SingleStep::kDeclare: return Declare();
      case SingleStep::kAnnounceMaterials: return AnnounceMaterialsAs(EVC_BECOMING_MATERIAL);
      case SingleStep::kSkipWindowIfSafe: return SkipWindowIfSafe();
      case SingleStep::kOpenWindow: return OpenWindow();
      case SingleStep::kCheckNegation: return CheckNegation();
      case SingleStep::kEnable: return EnableAsProperlySummoned();
      case SingleStep::kConfirm: return Confirm();
      case SingleStep::kSucceed: return Succeed();
    }
    return StepResult::kFinished;
  }

 private:
  ProcedureMaterialArgs& MaterialArgs() { return field_.flow.procedure_summon_args; }

  // For leaving before RunOperation. Until then the material arguments are in the shared flow
  // state, and nothing else in this machine would drop them.
  StepResult GiveUp() {
    DropMaterialArgs(field_.duel, MaterialArgs());
    return StepResult::kFinished;
  }

  // The card is the first parameter, followed by the chosen kinds of material arguments.
  void AddScriptArgs(const ProcedureMaterialArgs& args, MaterialKinds kinds) {
    ScriptHost& scripts = field_.duel.script_host;
    scripts.AddParams(card_);
    VisitMaterialArgs(args, kinds, [&](const auto&... values) { scripts.AddParams(values...); });
  }

  StepResult ChooseProcedure() {
    EffectList procedures;
    // Candidates come from two collections, the card's own procedures and those for the field;
    // only the first takes the summon type and the materials into account.
    card_->CollectSpecialSummonProcedures(player_, procedures, state_.summon_type, MaterialArgs());
    card_->CollectFieldSpecialSummonProcedures(player_, procedures);
    if (procedures.empty()) return GiveUp();
    field_.ClearOptions();
    OrderForAPrompt(field_.duel.script_host.owners, {procedures.begin(), procedures.end()}, kMaxListedEntries, card_,
                    player_);
    for (DuelEffect* procedure : procedures) field_.AddOption(procedure->description, procedure);
    AskWayOfSummon(field_, player_);
    return StepResult::kContinue;
  }

  StepResult RunTarget() {
    state_.procedure = ChosenWayOfSummon(field_);
    if (!state_.procedure) return GiveUp();
    if (state_.procedure->code == EFC_SPSUMMON_GROUP_PROC) {
      // The group machine does not use the material arguments, so they are dropped before the
      // jump.
      DropMaterialArgs(field_.duel, MaterialArgs());
      return unit_.ContinueAt(GroupStep::kRunOperation);
    }
    field_.reply.SetInt(1);  // Replaced by the function's answer, if there is one.
    if (state_.procedure->target != 0) {
      AddScriptArgs(MaterialArgs(), MaterialKinds::kFirst);
      field_.QueueRunTarget(state_.procedure, player_);
    }
    return StepResult::kContinue;
  }

  StepResult PayCosts() {
    // A target function that answers 0 calls the summon off before costs are paid or the count
    // limit is used.
    if (field_.reply.Int() == 0) return GiveUp();
    state_.costs.Pay(card_, EFC_SPSUMMON_COST, player_);
    return StepResult::kContinue;
  }

  StepResult RunOperation() {
    // Emptied before the operation runs, so that materials recorded during an earlier summon do
    // not mix with the new ones.
    card_->materials.clear();
    // Moves the arguments out of the shared flow state and leaves that empty. They now belong to
    // this unit, and Place drops them once the operation is over.
    state_.used_args = std::exchange(MaterialArgs(), {});
    if (state_.procedure->operation != 0) {
      AddScriptArgs(state_.used_args, MaterialKinds::kAll);
      field_.QueueRunOperation(state_.procedure, player_);
    }
    // Used up here, before negation is decided, and not given back when the summon is negated.
    state_.procedure->UseCountLimit(player_);
    return StepResult::kContinue;
  }

  StepResult Place() {
    // The operation queued by the previous step has run by now, so the groups in the arguments are
    // no longer needed.
    DropMaterialArgs(field_.duel, state_.used_args);
    const auto [to_player, wanted] = GetProcedurePlacement(state_.procedure, player_);
    // The procedure's value may be a list: first the details of the summon type, then a mask of
    // zones. With no list the summon is plain SUMT_SPECIAL to any slot; with one entry only the
    // zones stay open.
    const std::vector<int32_t> values = state_.procedure->EvaluateListForCard(card_).value_or(std::vector<int32_t>());
    const uint32_t summon_type = SUMT_SPECIAL | (values.empty() ? 0 : values[0] & SUMT_DETAIL_MASK);
    const uint32_t zone = values.size() > 1 ? values[1] : ZMASK_ANY_SLOT;
    const uint8_t positions = card_->FilterSummonPositions(state_.procedure, summon_type, wanted, player_, to_player);
    // Has to be recorded before the move, while the current location is still the one the card is
    // summoned from.
    card_->summon_info = summon_type | uint32_t{card_->current.location} << SUMT_LOCATION_SHIFT;
    // Kept out of force through the move and the negation window, until Enable.
    card_->SetEffectsInForce(false);
    // If no position passes the filter, the card still goes to the field, in face-up attack.
    QueueMoveToMonsterZone(card_, player_, to_player, positions != 0 ? positions : FACE_UP_ATTACK, zone);
    StampReason(card_);
    field_.DiscardPendingTriggers();
    return StepResult::kContinue;
  }

  StepResult Declare() {
    SettleControl(card_);
    field_.phase_activity = true;
    card_->current.reason_effect = state_.procedure;
    WriteArrival(DMSG_SPECIAL_SUMMONING, card_);
    return StepResult::kContinue;
  }

  // Serves two steps: before the window with the event for becoming material, and after it with
  // the one for having been used. The procedure's value decides the reason, so a value of SUMT_XYZ
  // gives WHY_XYZ.
  StepResult AnnounceMaterialsAs(uint32_t code) {
    const uint32_t reason = MaterialReasonOf(state_.procedure->EvaluateIntForCard(card_));
    AnnounceMaterials(card_, code, state_.procedure, reason, player_);
    return StepResult::kContinue;
  }

  StepResult SkipWindowIfSafe() {
    // The window opens only outside a chain and for a card that can be negated. Otherwise the
    // machine jumps to kEnable, and EVC_SPSUMMONING is not raised.
    const bool negatable = field_.flow.chain.empty() && !card_->GetAffectingEffect(EFC_CANNOT_NEGATE_SPSUMMON);
    return unit_.ContinueAt(negatable ? SingleStep::kOpenWindow : SingleStep::kEnable);
  }

  StepResult OpenWindow() {
    // This status is how the outcome is told: if it is gone after the window, the summon did not
    // go through.
    card_->SetStatus(CSTAT_SUMMONING, true);
    card_->SetStatus(CSTAT_SUMMON_NEGATED, false);
    field_.RaiseEvent(card_, EVC_SPSUMMONING, state_.procedure, 0, player_, player_);
    OpenNegationWindow(field_);
    return StepResult::kContinue;
  }

  StepResult CheckNegation() {
    // The status survived the window, so the summon was not negated and goes on.
    if (card_->TestStatus(CSTAT_SUMMONING)) return unit_.ContinueAt(SingleStep::kEnable);
    state_.costs.UndoResults();
    // The costs are undone whether or not the card goes to the grave here; it is queued for that
    // only if it is still left negated.
    if (IsLeftNegated(card_, CSTAT_SUMMON_NEGATED)) QueueNegatedToGrave(field_, {card_}, player_);
    field_.AdjustInstantly();
    field_.QueueCollectTriggers();
    return StepResult::kFinished;
  }

  StepResult EnableAsProperlySummoned() {
    KeepSideEffects();
    // The group machine does not set this status.
    card_->SetStatus(CSTAT_SUMMONED_PROPERLY, true);
    Enable(card_);
    return StepResult::kContinue;
  }

  StepResult Confirm() {
    field_.duel.Write(DMSG_SPECIAL_SUMMONED);
    field_.AdjustInstantly();
    return AnnounceMaterialsAs(EVC_USED_AS_MATERIAL);
  }

  StepResult Succeed() {
    // Reached only by a summon that was not negated, so a negated one is not counted as a special
    // summon here.
    field_.CountSpecialSummon(player_);
    field_.UpdateCustomActivityCard(card_, ACTV_SPECIAL_SUMMON, player_);
    SpendSpecialSummonCodes(field_, {card_}, player_);
    card_->SaveSpecialSummonInfo(state_.procedure);
    AnnounceSummonSuccess(card_, EVC_SPSUMMON_SUCCESS, state_.procedure, player_);
    if (!state_.deferred) OpenResponseWindow(field_, player_, HTIME_SPECIAL_SUMMON);
    return StepResult::kFinished;
  }
};

class GroupSummon : public ProcedureSummon {
 public:
  using ProcedureSummon::ProcedureSummon;

  StepResult Run() {
    switch (unit_.Step<GroupStep>()) {
      case GroupStep::kRunOperation: return RunOperation();
      case GroupStep::kPayCosts: return PayCosts();
      case GroupStep::kBeginPlacing: return BeginPlacing();
      case GroupStep::kPlaceNext: return PlaceNext();
      case GroupStep::kDeclare: return Declare();
      case GroupStep::kOpenWindow: return OpenWindow();
      case GroupStep::kDropNegated: return DropNegated();
      case GroupStep::kEnable: return EnableAll();
      case GroupStep::kAnnounceDone: return AnnounceDone();
      case GroupStep::kSucceed: return Succeed();
    }
    // Leaves through Finish, unlike the single machine, because there is a group to give back.
    return Finish();
  }

 private:
  CardSet& Cards() { return state_.group->cards; }

  // The way out for each ending after PayCosts has created the group; a plain finish would leave
  // it held.
  StepResult Finish() {
    field_.duel.LetGoOfHeldGroup(state_.group);
    return StepResult::kFinished;
  }

  void Raise(const CardSet& cards, uint32_t code) {
    field_.RaiseGroupEvent(cards, code, state_.procedure, 0, player_, player_);
  }

  StepResult RunOperation() {
    DuelGroup* proposal = field_.duel.CreateGroup();
    // A weak reference, since the operation is a script and the group may be gone by the time it
    // has run. TakeProposal then answers with no cards.
    state_.proposal = proposal;
    if (state_.procedure->operation != 0) {
      field_.duel.script_host.AddParams(card_, proposal);
      field_.QueueRunOperation(state_.procedure, player_);
    }
    state_.procedure->UseCountLimit(player_);
    return StepResult::kContinue;
  }

  // From here on the summon works on a group of its own, which no script can change under it.
  CardSet TakeProposal() {
    auto* proposal = state_.proposal.As<DuelGroup>();
    if (!proposal) return {};
    // Copied first, because the group may be recycled on the next line. One that is no longer
    // temporary is left alone.
    CardSet cards = proposal->cards;
    if (proposal->keep_alive == KeepAlive::kTemporary) field_.duel.RecycleGroup(proposal);
    return cards;
  }

  StepResult PayCosts() {
    // Created before the cards are tested, so that Finish has a group to release even if none of
    // them qualifies.
    state_.group = field_.duel.CreateHeldGroup({});
    for (DuelCard* card : TakeProposal()) {
      // Drops cards that are not printed as monsters, are already in a monster zone, would break a
      // uniqueness rule or cannot be special summoned. The test comes before the payment, so no
      // cost is paid for them.
      if (!card->HasPrintedType(CTYPE_MONSTER) || card->IsLocation(ZONE_MONSTER) ||
          field_.CheckUniqueOnField(card, player_, ZONE_MONSTER) || card->GetAffectingEffect(EFC_CANNOT_SPSUMMON)) {
        continue;
      }
      Cards().insert(card);
      // The costs of the cards add up in one place, so they can only be kept or undone together.
      state_.costs.Pay(card, EFC_SPSUMMON_COST, player_);
    }
    return StepResult::kContinue;
  }

  StepResult BeginPlacing() {
    // With no card left the summon ends before it counts as activity in the phase.
    if (Cards().empty()) return Finish();
    field_.phase_activity = true;
    // The cards are placed one by one in this order. NextOrWindow takes the first off when it is
    // done, and the two placing steps repeat until none is waiting.
    state_.waiting = Snapshot(Cards());
    return StepResult::kContinue;
  }

  StepResult PlaceNext() {
    // There is a card here on each visit: BeginPlacing ends on an empty group, and NextOrWindow
    // returns to this step only while cards are waiting.
    DuelCard* card = state_.waiting.front();
    // Unlike a procedure for one card, this one may choose the whole kind byte.
    const uint32_t summon_type = SUMT_SPECIAL | (state_.procedure->EvaluateIntForCard(card) & SUMT_TYPE_MASK);
    const uint8_t positions = card->FilterSummonPositions(state_.procedure, summon_type, FACE_UP, player_, player_);
    // Comes before the card is changed in this step, so a card that is left out keeps its effects,
    // reason and summon information.
    if (positions == 0) return LeaveOut(card);
    card->SetEffectsInForce(false);
    StampReason(card);
    card->summon_info = summon_type | uint32_t{card->current.location} << SUMT_LOCATION_SHIFT;
    // The waiting list still includes this card and those after it, so the zone can be picked with
    // the later ones in mind.
    const uint32_t zone = LeaveZonesForOthers(card, state_.waiting, player_, player_, ZMASK_ANY_SLOT);
    QueueMoveToMonsterZone(card, player_, player_, positions, zone);
    return StepResult::kContinue;
  }

  // A card with no position left to take stays where it is, and is no part of the summon.
  StepResult LeaveOut(DuelCard* card) {
    // Removed from the group too, so the window, the counting and the events pass it over. Its
    // cost has been paid by now and stays with the others.
    Cards().erase(card);
    return NextOrWindow();
  }

  StepResult Declare() {
    // The first waiting card is the one that PlaceNext has just moved; it stays at the front until
    // NextOrWindow.
    WriteArrival(DMSG_SPECIAL_SUMMONING, state_.waiting.front());
    SettleControl(state_.waiting.front());
    return NextOrWindow();
  }

  StepResult NextOrWindow() {
    state_.waiting.erase(state_.waiting.begin());
    return unit_.ContinueAt(state_.waiting.empty() ? GroupStep::kOpenWindow : GroupStep::kPlaceNext);
  }

  StepResult OpenWindow() {
    CardSet negatable;
    for (DuelCard* card : Cards()) {
      // Cards that cannot be negated are marked as well, or DropNegated would take them for
      // negated ones. Only the others are in the event, and with none of those no window opens.
      card->SetStatus(CSTAT_SUMMONING, true);
      if (!card->GetAffectingEffect(EFC_CANNOT_NEGATE_SPSUMMON)) negatable.insert(card);
    }
    if (!negatable.empty()) {
      Raise(negatable, EVC_SPSUMMONING);
      OpenNegationWindow(field_);
    }
    return StepResult::kContinue;
  }

  StepResult DropNegated() {
    CardSet left_negated;
    // Walks a copy, because the loop erases from the group itself.
    for (DuelCard* card : Snapshot(Cards())) {
      if (card->TestStatus(CSTAT_SUMMONING)) continue;
      Cards().erase(card);
      if (IsLeftNegated(card, CSTAT_SUMMON_NEGATED)) left_negated.insert(card);
    }
    if (!left_negated.empty()) {
      QueueNegatedToGrave(field_, left_negated, player_);
      field_.AdjustInstantly();
    }
    // One card is enough to go on: if one of three is negated, the other two are summoned and the
    // costs stay paid. Only when none is left are the costs undone.
    if (!Cards().empty()) return StepResult::kContinue;
    state_.costs.UndoResults();
    field_.QueueCollectTriggers();
    return Finish();
  }

  StepResult EnableAll() {
    KeepSideEffects();
    // Enable is static, so it can be passed as a plain function here.
    std::ranges::for_each(Cards(), Enable);
    return StepResult::kContinue;
  }

  StepResult AnnounceDone() {
    // Raised for the whole group once the effects are in force, a step before the success events.
    Raise(Cards(), EVC_PROCEDURE_SUMMON_DONE);
    field_.ProcessRaisedEvents();
    field_.QueueAdjust();
    return StepResult::kContinue;
  }

  StepResult Succeed() {
    field_.duel.Write(DMSG_SPECIAL_SUMMONED);
    field_.CountSpecialSummon(player_);
    field_.UpdateCustomActivityGroup(state_.group, ACTV_SPECIAL_SUMMON, player_);
    SpendSpecialSummonCodes(field_, Snapshot(Cards()), player_);
    // A loop of its own, so that each card has its information saved before the first success
    // event is raised.
    for (DuelCard* card : Cards()) card->SaveSpecialSummonInfo(state_.procedure);
    for (DuelCard* card : Cards()) {
      // Each card gets its single event first; the event for the group follows once those are
      // processed.
      field_.RaiseSingleEvent(card, EVC_SPSUMMON_SUCCESS, state_.procedure, 0, player_, card->summon_player);
    }
    field_.ProcessSingleEvents();
    Raise(Cards(), EVC_SPSUMMON_SUCCESS);
    field_.ProcessRaisedEvents();
    if (!state_.deferred) OpenResponseWindow(field_, player_, HTIME_SPECIAL_SUMMON);
    return Finish();
  }
};

}  // namespace

void DuelField::QueueProcedureSummon(uint8_t player, DuelCard* card, uint32_t summon_type, bool deferred) {
  // Only the first four fields are given; the procedure, the costs and the group's fields start
  // out empty.
  AddUnit(PROC_SPECIAL_SUMMON_RULE).With(ProcedureState{card, player, summon_type, deferred});
}

StepResult DuelField::RunProcedureSummonUnit(ProcessingUnit& unit) {
  // Reading the step as a GroupStep is fine for both machines, as only the number counts: 0 to 17
  // goes to the single one, 20 and up to the group one.
  if (unit.Step<GroupStep>() >= GroupStep::kRunOperation) return GroupSummon(*this, unit).Run();
  return SingleSummon(*this, unit).Run();
}

}  // namespace vantor
