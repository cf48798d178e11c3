// Paying with life points, counters or overlay materials. For each, the player may use an effect that pays instead.
#include <algorithm>
#include <cstdint>

#include "core/flow/effect_walk_charges.h"
#include "core/operations/operation_unit.h"
#include "core/operations/selection_support.h"

namespace vantor {
namespace {

// Runs the payments of life points, counters and overlay materials as step machines. The first
// step lists the ordinary payment, if it can be made, as an option without an effect, and then the
// continuous effects that may pay instead. The next step takes the reply as an index into that
// list, so neither the reply nor the options may change in between. A chosen effect is queued and
// takes the place of the ordinary payment; for materials its answer may cover just a part, and the
// player detaches the rest. What must outlast a step is kept in the unit's state.
struct PaymentKind {
  uint32_t ordinary_text;
  // Asked as a yes/no question when the choice is between the ordinary way and a single effect.
  uint32_t instead_question;
};
constexpr PaymentKind kLifePoints{kTextPayLifePoints, kTextAskPayInstead};
constexpr PaymentKind kCounters{kTextRemoveCounters, kTextAskRemoveCountersInstead};
constexpr PaymentKind kMaterials{kTextDetachMaterials, kTextAskDetachInstead};

// Has to come before ListEffectsThatPay, as it empties the list. The ordinary way, when listed, is
// therefore option 0 and has no effect attached.
void ListWaysToPay(DuelField& field, const PaymentKind& kind, bool can_pay) {
  field.ClearOptions();
  if (can_pay) field.AddOption(kind.ordinary_text);
}

// A script can register any number of effects that pay instead, and pay over and over, so the walk is charged as the
// walks of events are.
void ListEffectsThatPay(DuelField& field, uint32_t code, const RaisedEvent& event) {
  EffectWalkCharges charges(field.duel, kEffectOfferWork);
  for (DuelEffect* effect : field.effects_by_kind.Find(EffectKind::kContinuous, code)) {
    // The visit is counted before either test, so an effect that ends up not being offered is
    // charged too.
    if (field.SetsAsideSilenced(charges.Visit(effect))) continue;
    if (effect->IsActivatable(effect->GetHandlerPlayer(), event)) field.AddOption(effect->description, effect);
  }
  charges.Charge();
}

// Finishes the unit when no way is listed. Otherwise the next step finds the chosen one's index in the reply.
StepResult ChooseWayToPay(DuelField& field, const PaymentKind& kind, uint8_t player) {
  const EffectVector& ways = field.flow.option_effects;
  if (ways.empty()) return StepResult::kFinished;
  if (ways.size() == 1) {
    // A single way is taken without a question, even if it is an effect and the player cannot pay
    // in the ordinary way.
    field.reply.SetInt(0);
  } else if (ways.size() == 2 && !ways[0]) {
    // The answer doubles as the index: no is 0, the ordinary way, and yes is 1, the effect. Two
    // effects without an ordinary way go to the option list instead, since ways[0] is then not
    // null.
    field.QueueSelectEffectYesNo(player, ways[1]->GetHandler(), kind.instead_question);
  } else {
    field.QueueSelectOption(player);
  }
  return StepResult::kContinue;
}

// False when the player chose the ordinary way.
bool QueueChosenEffect(DuelField& field, const RaisedEvent& event) {
  DuelEffect* effect = field.flow.option_effects[field.reply.Int()];
  // The effect runs for its handler's player, who need not be the one who owes the payment.
  if (effect) field.QueueContinuousEffect(effect->GetHandlerPlayer(), effect, event);
  return effect != nullptr;
}

enum class LpCostStep : uint16_t { kChooseWay = 0, kPay = 1 };

struct LpCostState {
  uint8_t player = 0;
  // First the cost as queued; ChooseWay overwrites it with the cost after changes.
  int32_t cost = 0;
  // When set, effects that pay instead are not even listed.
  bool must_pay = false;
};

class LpCostUnit : public OperationUnit<LpCostState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() { return unit_.Step<LpCostStep>() == LpCostStep::kChooseWay ? ChooseWay() : Pay(); }

 private:
  StepResult ChooseWay() {
    // Stored back in the state, so that the check, the deduction, the message and the events in
    // both steps agree on one amount. A cost that is changed to 0 or less ends the unit with no
    // event.
    state_.cost = field_.GetChangedLPCost(state_.player, state_.cost);
    if (state_.cost <= 0) return StepResult::kFinished;
    // Paying down to exactly 0 is allowed: with 1000 life points a cost of 1000 is listed, one of
    // 1001 is not.
    ListWaysToPay(field_, kLifePoints, state_.cost <= field_.players[state_.player].lp);
    if (!state_.must_pay) ListEffectsThatPay(field_, EFC_PAY_LP_COST_INSTEAD, Event());
    return ChooseWayToPay(field_, kLifePoints, state_.player);
  }

  StepResult Pay() {
    // Must come first, because it reads the index that the previous step left in the reply.
    if (QueueChosenEffect(field_, Event())) return StepResult::kFinished;
    const uint8_t player = state_.player;
    field_.players[player].lp -= state_.cost;
    field_.duel.Write(DMSG_LP_COST).U8(player).I32(state_.cost);
    field_.RaiseEvent(nullptr, EVC_LP_PAID, field_.reason_effect, 0, player, player, state_.cost);
    field_.ProcessRaisedEvents();
    return StepResult::kFinished;
  }

  // Rebuilt from the state in each step, so the effect runs with the same event it was tested
  // against.
  RaisedEvent Event() const { return field_.MakeReplacementEvent(state_.player, state_.cost, 0); }
};

// Counters or materials come off one card or, without a card, off the cards of the chosen sides.
struct RemovalSource {
  uint32_t reason = 0;
  DuelCard* card = nullptr;
  uint8_t player = 0;
  // The two sides are passed along with the player, and are read only when there is no card.
  bool own = false;
  bool opponent = false;
};

// A step that continues goes on to the next number; Pay jumps to kReport when nothing has to be
// chosen.
enum class CounterStep : uint16_t { kChooseWay = 0, kPay = 1, kRemoveChosen = 2, kRaiseEvent = 3, kReport = 4 };

struct CounterState : RemovalSource {
  uint16_t type = 0;
  uint16_t count = 0;
};

class RemoveCounterUnit : public OperationUnit<CounterState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() {
    switch (unit_.Step<CounterStep>()) {
      case CounterStep::kChooseWay: return ChooseWay();
      case CounterStep::kPay: return Pay();
      case CounterStep::kRemoveChosen: return RemoveChosen();
      case CounterStep::kRaiseEvent: return RaiseEvent();
      case CounterStep::kReport: break;
    }
    return FinishWith(true);
  }

 private:
  StepResult ChooseWay() {
    ListWaysToPay(field_, kCounters, HasEnough());
    ListEffectsThatPay(field_, EFC_REMOVE_COUNTER_INSTEAD_BASE + state_.type, Event());
    // Stays as the result if no way is listed, so the caller reads 0 for a failed payment and 1
    // from kReport otherwise.
    field_.reply.SetInt(0);
    return ChooseWayToPay(field_, kCounters, state_.player);
  }

  bool HasEnough() const {
    if (state_.card) return state_.card->GetCounter(state_.type) >= state_.count;
    const int32_t present = field_.GetFieldCounter(state_.player, state_.own, state_.opponent, state_.type);
    // Across the field at least one counter must be present, even for a count of 0. A single card
    // with a count of 0 passes the test above.
    return present > 0 && present >= state_.count;
  }

  StepResult Pay() {
    // The effect is looked at before the count, so a chosen effect is queued for a count of 0 as
    // well.
    if (QueueChosenEffect(field_, Event()) || state_.count == 0) return unit_.ContinueAt(CounterStep::kReport);
    // A single card leaves nothing to choose, so this goes straight to the report and passes over
    // the step that raises the event.
    if (state_.card) {
      state_.card->RemoveCounter(state_.type, state_.count);
      return unit_.ContinueAt(CounterStep::kReport);
    }
    field_.QueueSelectCounter(state_.player, state_.type, state_.count, state_.own, state_.opponent);
    return StepResult::kContinue;
  }

  StepResult RemoveChosen() {
    // The reply holds a 16-bit count for each selectable card, in the same order. For 3 counters,
    // the counts 2, 0, 1 take two off the first card, none off the second and one off the third.
    for (size_t i = 0; i < flow_.select_cards.size(); ++i) {
      if (const uint16_t count = field_.reply.U16(i)) flow_.select_cards[i]->RemoveCounter(state_.type, count);
    }
    return StepResult::kContinue;
  }

  StepResult RaiseEvent() {
    field_.RaiseEvent(nullptr, EVC_REMOVE_COUNTER_BASE + state_.type, field_.reason_effect, state_.reason,
                      state_.player, state_.player, state_.count);
    field_.ProcessRaisedEvents();
    return StepResult::kContinue;
  }

  RaisedEvent Event() const { return field_.MakeReplacementEvent(state_.player, state_.count, state_.reason); }
};

enum class DetachStep : uint16_t { kChooseWay = 0, kUseEffect = 1, kChooseMaterials = 2, kSend = 3, kReport = 4 };

struct DetachState : RemovalSource {
  uint16_t min = 0;
  uint16_t max = 0;
  bool used_effect = false;
  // Kept apart because the reply is overwritten by the later selection and send.
  int32_t paid_by_effect = 0;
};

class DetachUnit : public OperationUnit<DetachState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() {
    switch (unit_.Step<DetachStep>()) {
      case DetachStep::kChooseWay: return ChooseWay();
      case DetachStep::kUseEffect: return UseEffect();
      case DetachStep::kChooseMaterials: return ChooseMaterials();
      case DetachStep::kSend: return Send();
      case DetachStep::kReport: break;
    }
    // The reply of the send plus the effect's share: 2 sent and 1 stood in for give 3.
    return FinishWith(field_.reply.Int() + state_.paid_by_effect);
  }

 private:
  StepResult ChooseWay() {
    // The minimum is enough for the ordinary way; the maximum only limits the later choice.
    ListWaysToPay(field_, kMaterials, Materials().size() >= state_.min);
    ListEffectsThatPay(field_, EFC_DETACH_INSTEAD, Event(state_.min));
    field_.reply.SetInt(0);
    return ChooseWayToPay(field_, kMaterials, state_.player);
  }

  StepResult UseEffect() {
    // While the effects were listed the event carried only the minimum. Here the maximum is in the
    // upper 16 bits: 1 to 3 materials give 0x30001. The widening keeps a large maximum out of the
    // sign bit of int.
    state_.used_effect = QueueChosenEffect(field_, Event(uint32_t{state_.max} << 16 | state_.min));
    return StepResult::kContinue;
  }

  StepResult ChooseMaterials() {
    // The effect's operation has answered how many materials it stood in for.
    if (state_.used_effect) {
      // The effect has covered the maximum, so its answer stays in the reply as the unit's result.
      if (field_.reply.Int() >= state_.max) return StepResult::kFinished;
      // A negative answer counts as nothing paid.
      state_.paid_by_effect = std::max(field_.reply.Int(), 0);
    }
    CardsToChoose count{state_.min, state_.max};
    count.Reduce(state_.paid_by_effect);
    // The last argument is true only if an effect was used and has left no minimum to pay. A
    // minimum that was 0 from the start does not set it.
    AskForCards(field_, state_.player, kTextSelectDetach, Materials(), count, state_.used_effect && count.min == 0);
    return StepResult::kContinue;
  }

  StepResult Send() {
    const CardVector chosen = field_.ChosenCards();
    field_.QueueSendTo(CardSet(chosen.begin(), chosen.end()), field_.reason_effect, state_.reason, state_.player);
    return StepResult::kContinue;
  }

  // Collected anew at each call, so the choice after an effect sees the materials that are left
  // once it has run.
  CardVector Materials() const {
    if (state_.card) return state_.card->overlay_materials;
    CardSet materials;
    field_.GetOverlayGroup(state_.player, state_.own, state_.opponent, materials);
    return Snapshot(materials);
  }

  RaisedEvent Event(uint32_t value) const { return field_.MakeReplacementEvent(state_.player, value, state_.reason); }
};

}  // namespace

void DuelField::QueuePayLpCost(uint8_t player, int32_t cost, bool must_pay) {
  AddUnit(PROC_PAY_LP_COST).With(LpCostState{player, cost, must_pay});
}

StepResult DuelField::RunPayLpCostUnit(ProcessingUnit& unit) { return LpCostUnit(*this, unit).Run(); }

void DuelField::QueueRemoveCounter(uint32_t reason, DuelCard* card, uint8_t player, bool own, bool opponent,
                                   uint16_t counter_type, uint16_t count) {
  AddUnit(PROC_REMOVE_COUNTER).With(CounterState{{reason, card, player, own, opponent}, counter_type, count});
}

StepResult DuelField::RunRemoveCounterUnit(ProcessingUnit& unit) { return RemoveCounterUnit(*this, unit).Run(); }

void DuelField::QueueRemoveOverlay(uint32_t reason, DuelCard* card, uint8_t player, bool own, bool opponent,
                                   uint16_t min, uint16_t max) {
  // The inner braces fill the RemovalSource base; used_effect and paid_by_effect keep their
  // defaults.
  AddUnit(PROC_REMOVE_OVERLAY).With(DetachState{{reason, card, player, own, opponent}, min, max});
}

StepResult DuelField::RunRemoveOverlayUnit(ProcessingUnit& unit) { return DetachUnit(*this, unit).Run(); }

}  // namespace vantor
