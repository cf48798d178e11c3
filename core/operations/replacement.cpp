// Replacement effects, which take cards out of a destruction, a release or a sending and do something else instead.
// One runs outside the chain under a one-link record, and its target function decides whether it applies.
#include "core/flow/effect_walk_charges.h"
#include "core/operations/operation_unit.h"

namespace vantor {
namespace {

enum class ReplaceStep : uint16_t {
  // For one card, and for a whole group.
  kOfferCard = 0,
  kApplyToCard = 1,
  kOperateForCard = 2,
  kEndForCard = 3,
  kOfferGroup = 5,
  kApplyToGroup = 6,
  kOperateForGroup = 7,
  kEndForGroup = 8,
  // The same in a battle, where the operations are held back.
  kOfferBattleCard = 10,
  kHoldForCard = 11,
  kOfferBattleGroup = 12,
  kHoldForGroup = 13,
  kRunHeld = 15,
  kEndHeld = 16,
};

struct ReplaceState {
  DuelEffect* effect = nullptr;
  GroupHold group;           // The operation's, which lets it go.
  DuelCard* card = nullptr;  // Null when the whole group is offered.
  bool is_destruction = false;
  ReplaceForm form = ReplaceForm::kOrdinary;
  bool applied = false;
  WaitingLinkList::iterator record{};  // In FlowState::solving_continuous, where nested runs put theirs too.
};

// The replacements of one card run one after another. The reply tells the later ones that an earlier one applied.
class ReplaceUnit : public OperationUnit<ReplaceState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() {
    switch (unit_.Step<ReplaceStep>()) {
      case ReplaceStep::kOfferCard:
      case ReplaceStep::kOfferBattleCard: return OfferCard();
      case ReplaceStep::kOfferGroup:
      case ReplaceStep::kOfferBattleGroup: return OfferGroup();
      case ReplaceStep::kApplyToCard:
      case ReplaceStep::kApplyToGroup: ApplyIfAccepted(); return StepResult::kContinue;
      case ReplaceStep::kOperateForCard:
      case ReplaceStep::kOperateForGroup: return state_.applied ? Operate() : StepResult::kContinue;
      case ReplaceStep::kEndForCard:
      case ReplaceStep::kEndForGroup: return End();
      case ReplaceStep::kHoldForCard:
      case ReplaceStep::kHoldForGroup: return Hold();
      case ReplaceStep::kRunHeld: return RunHeld();
      case ReplaceStep::kEndHeld: return EndHeld();
    }
    // The steps between the forms belong to none of them, and hold no record to remove.
    return StepResult::kFinished;
  }

 private:
  StepResult OfferCard() { return field_.reply.Int() != 0 ? StepResult::kFinished : Offer(state_.card); }

  // The effect's value will say which of the cards it replaces.
  StepResult OfferGroup() {
    const CardSet& cards = state_.group->cards;
    return cards.empty() || state_.effect->value == 0 ? StepResult::kFinished : Offer(*cards.begin());
  }

  StepResult Offer(const DuelCard* reason_source) {
    DuelEffect* effect = state_.effect;
    const uint8_t player = effect->GetHandlerPlayer();
    const OperationCause cause = CauseOf(reason_source);
    const RaisedEvent event{.cards = state_.group,
                            .reason_effect = cause.effect,
                            .reason = cause.reason,
                            .event_player = player,
                            .reason_player = cause.player,
                            .raiser = ScriptOwnerId(field_.duel.script_host.RaisingOwner())};
    if (effect->target == 0 || !effect->IsActivatable(player, event)) return StepResult::kFinished;
    // Clones of a replacement that each apply in a battle wait together, each holding a record of its card's.
    std::optional<WaitingLink> record = field_.HoldWaitingLink(MakeContinuousLink(player, effect, event));
    if (!record) return StepResult::kFinished;
    if (state_.form == ReplaceForm::kOrdinary) flow_.script_events.push_front(event);
    state_.record = records_.insert(records_.end(), std::move(*record));
    field_.QueueRunTarget(effect, player, event);
    return StepResult::kContinue;
  }

  void ApplyIfAccepted() {
    state_.applied = field_.reply.Int() != 0;
    if (!state_.applied) return;
    if (state_.card) {
      TakeOut(state_.card);
    } else {
      for (DuelCard* card : Snapshot(state_.group->cards)) {
        if (state_.effect->EvaluateIntForCard(card) != 0) TakeOut(card);
      }
    }
    state_.effect->UseCountLimit(state_.effect->GetHandlerPlayer());
  }

  void TakeOut(DuelCard* card) {
    // What the rules remove would only be removed again at the next adjustment.
    const DuelEffect* reason_effect = card->current.reason_effect;
    if (state_.form == ReplaceForm::kOrdinary && reason_effect && reason_effect->HasRuleRemovalCode()) return;
    DropFromOperation(state_.group, card);
    if (state_.is_destruction) flow_.replaced_destroy_cards.insert(card);
  }

  StepResult Operate() {
    const ChainLink& record = *state_.record;
    if (record.effect->operation != 0) {
      field_.QueueRunOperation(record.effect, record.effect->GetHandlerPlayer(), record.event);
    }
    return StepResult::kContinue;
  }

  StepResult End() {
    RemoveRecord();
    flow_.script_events.pop_front();
    return FinishWith(state_.applied);
  }

  StepResult Hold() {
    ApplyIfAccepted();
    if (state_.applied) {
      flow_.replace_links.splice(flow_.replace_links.end(), records_, state_.record);
    } else {
      RemoveRecord();
    }
    return StepResult::kFinished;
  }

  StepResult RunHeld() {
    if (flow_.replace_links.empty()) return StepResult::kFinished;
    state_.record = flow_.replace_links.begin();
    records_.splice(records_.end(), flow_.replace_links, state_.record);
    return Operate();
  }

  StepResult EndHeld() {
    RemoveRecord();
    return unit_.ContinueAt(ReplaceStep::kRunHeld);
  }

  void RemoveRecord() {
    DeleteLinkGroups(field_.duel, *state_.record);
    records_.erase(state_.record);
  }

  WaitingLinkList& records_ = flow_.solving_continuous;
};

// One card of an operation, to be offered to the replacement effects it carries.
struct CardOffer {
  GroupHold group;  // The operation's, which lets it go.
  DuelCard* card = nullptr;
  ReplaceForm form = ReplaceForm::kOrdinary;
};

StepResult OfferToOwnEffects(DuelField& field, const CardOffer& offer, uint32_t code) {
  field.reply.SetInt(0);
  EffectList effects;
  offer.card->CollectEffectsUnchecked(code, effects);
  for (DuelEffect* effect : effects) {
    field.QueueCardReplacement(effect, offer.group, offer.card, code == EFC_DESTROY_REPLACE, offer.form);
  }
  return StepResult::kFinished;
}

StepResult Withdraw(const CardOffer& offer) {
  DropFromOperation(offer.group, offer.card);
  return StepResult::kFinished;
}

}  // namespace

// A script can register any number of replacements, and have cards destroyed or sent over and over, so the walks are
// charged as a window's are: each effect met may be offered, once, in the walk for its player's side, and is charged
// in the first walk alone.
void DuelField::QueueReplaceEffects(uint32_t code, ReplaceForm form, DuelGroup* group) {
  const ReplaceStep first = form == ReplaceForm::kBattle ? ReplaceStep::kOfferBattleGroup : ReplaceStep::kOfferGroup;
  EffectWalkCharges charges(duel, kEffectOfferWork);
  for (const bool turn_players : {true, false}) {
    for (DuelEffect* effect : effects_by_kind.Find(EffectKind::kContinuous, code)) {
      if (turn_players) charges.Visit(effect);
      if ((effect->GetHandlerPlayer() == turn_player) != turn_players || SetsAsideSilenced(effect)) continue;
      AddUnit(PROC_REPLACE_OPERATION)
          .With(ReplaceState{effect, group, nullptr, code == EFC_DESTROY_REPLACE, form})
          .StartAt(first);
    }
  }
  charges.Charge();
}

void DuelField::QueueCardReplacement(DuelEffect* effect, DuelGroup* group, DuelCard* card, bool is_destruction,
                                     ReplaceForm form) {
  AddUnit(PROC_REPLACE_OPERATION)
      .With(ReplaceState{effect, group, card, is_destruction, form})
      .StartAt(form == ReplaceForm::kBattle ? ReplaceStep::kOfferBattleCard : ReplaceStep::kOfferCard);
}

void DuelField::QueueHeldReplacements() { AddUnit(PROC_REPLACE_OPERATION).StartAt(ReplaceStep::kRunHeld); }

StepResult DuelField::RunReplaceEffectUnit(ProcessingUnit& unit) { return ReplaceUnit(*this, unit).Run(); }

void DuelField::QueueDestroyReplace(DuelGroup* group, DuelCard* card, ReplaceForm form) {
  AddUnit(PROC_DESTROY_REPLACE).With(CardOffer{group, card, form});
}

StepResult DuelField::RunDestroyReplaceUnit(ProcessingUnit& unit) {
  const auto& offer = unit.State<CardOffer>();
  if (!offer.group->cards.contains(offer.card)) return StepResult::kFinished;
  if (!offer.card->IsLocation(ZONE_GRAVE | ZONE_REMOVED)) return OfferToOwnEffects(*this, offer, EFC_DESTROY_REPLACE);
  offer.card->SetStatus(CSTAT_BEING_DESTROYED, false);
  return Withdraw(offer);
}

void DuelField::QueueReleaseReplace(DuelGroup* group, DuelCard* card) {
  AddUnit(PROC_RELEASE_REPLACE).With(CardOffer{group, card});
}

StepResult DuelField::RunReleaseReplaceUnit(ProcessingUnit& unit) {
  const auto& offer = unit.State<CardOffer>();
  if (!offer.group->cards.contains(offer.card)) return StepResult::kFinished;
  if (!offer.card->IsLocation(ZONE_HAND | ZONE_ONFIELD)) return Withdraw(offer);
  if (offer.card->current.reason & WHY_RULE) return StepResult::kFinished;
  return OfferToOwnEffects(*this, offer, EFC_RELEASE_REPLACE);
}

void DuelField::QueueSendReplace(DuelGroup* group, DuelCard* card) {
  AddUnit(PROC_SEND_REPLACE).With(CardOffer{group, card});
}

StepResult DuelField::RunSendToReplaceUnit(ProcessingUnit& unit) {
  const auto& offer = unit.State<CardOffer>();
  if (!offer.group->cards.contains(offer.card)) return StepResult::kFinished;
  const CardSnapshot& place = offer.card->current;
  const CardDestination& destination = offer.card->destination;
  if (place.location == destination.location && place.controller == destination.player) return Withdraw(offer);
  if (place.reason & WHY_RULE) return StepResult::kFinished;
  return OfferToOwnEffects(*this, offer, EFC_SEND_REPLACE);
}

}  // namespace vantor
