// Turns a chosen candidate into the newest link of the chain: its card is shown, its costs are paid and its targets
// chosen.
#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/flow/prompt_texts.h"
#include "core/flow/windows.h"

namespace vantor {
namespace {

// The order of the values matters: StepAddChain compares against kMakeLink, so steps 0 and 1 work
// on the waiting candidate and steps 2 to 9 on the last link of the chain. A new step has to be
// added on the side whose link it needs.
enum class LinkStep : uint16_t {
  kPlaceCard = 0,
  kMakeLink = 1,
  kOfferTrapsOwnEffect = 2,
  kChooseTrapsOwnEffect = 3,
  kUseTrapsOwnEffect = 4,
  kChoosePermit = 5,
  kUsePermit = 6,
  kPayCost = 7,
  kChooseTargets = 8,
  kComplete = 9,
};

// The spells and traps that stay on the field after they were activated.
constexpr uint32_t kLastingTypes = CTYPE_CONTINUOUS | CTYPE_EQUIP | CTYPE_FIELD | CTYPE_PENDULUM;

// A new builder is made for every step, so its members carry nothing over. What has to last is
// kept in the link, in unit.target, in field_.reply or in the flow lists; effect_, for one, is
// read again from link.effect each time.
class LinkBuilder {
 public:
  // `link` is the chosen candidate until the link is made, and the newest link from then on.
  LinkBuilder(DuelField& field, ProcessingUnit& unit, ChainLink& link)
      : field_(field),
        flow_(field.flow),
        unit_(unit),
        link_(link),
        effect_(link.effect),
        handler_(unit.target),
        player_(link.triggering_player) {}

  StepResult Run() {
    switch (unit_.Step<LinkStep>()) {
      case LinkStep::kPlaceCard: return PlaceCard();
      case LinkStep::kMakeLink: return MakeLink();
      case LinkStep::kOfferTrapsOwnEffect: return OfferTrapsOwnEffect();
      case LinkStep::kChooseTrapsOwnEffect: return ChooseTrapsOwnEffect();
      case LinkStep::kUseTrapsOwnEffect: return UseTrapsOwnEffect();
      case LinkStep::kChoosePermit: return ChoosePermit();
      case LinkStep::kUsePermit: return UsePermit();
      case LinkStep::kPayCost: return PayCost();
      case LinkStep::kChooseTargets: return ChooseTargets();
      case LinkStep::kComplete: Complete(); break;
    }
    return StepResult::kFinished;
  }

 private:
  bool ActivatesCard() const { return effect_->HasType(EFT_CARD_ACTIVATION); }

  StepResult PlaceCard() {
    // These duties are queued for any effect that is being chained, ahead of the test below, which
    // stops effects that do not activate their card from moving it.
    for (DuelEffect* duty : field_.FilterPlayerEffects(player_, EFC_ACTIVATION_OPERATION)) {
      if (duty->CallTarget(effect_, player_) && duty->operation != 0)
        field_.QueueRunOperation(duty, player_, link_.event);
    }
    if (!ActivatesCard()) return StepResult::kContinue;
    // Without a granted permit the list is emptied, and ChoosePermit then goes straight to the
    // cost.
    if (effect_->CheckActivationPermit(link_.permits, player_, link_.event) != ActivationPermit::kGranted) {
      link_.permits.clear();
    }
    if (handler_->current.location == ZONE_HAND) {
      PlayFromHand();
    } else {
      handler_->SetStatus(CSTAT_ACTIVATED_FROM_HAND, false);
      field_.QueueChangeCardPosition(handler_, nullptr, handler_->current.controller, FACE_UP);
    }
    return StepResult::kContinue;
  }

  // Gives a bit mask of spell slots. A field spell has one possible slot whatever its effect says,
  // and a value of 0 from an effect that names its zones means no restriction, not that no slot is
  // allowed.
  uint32_t AllowedZones() {
    if (handler_->HasPrintedType(CTYPE_FIELD)) return 1u << SEQ_FIELD_SPELL;
    if (handler_->HasPrintedType(CTYPE_PENDULUM) || !effect_->HasProperty(EFP_ZONE_BY_VALUE)) return ZMASK_ANY_SLOT;
    const uint32_t zones = effect_->EvaluateInt(player_, link_.event);
    return zones != 0 ? zones : ZMASK_ANY_SLOT;
  }

  void PlayFromHand() {
    const uint32_t zones = AllowedZones();
    const uint8_t controller = handler_->current.controller;
    // The card reaches the field with its effects out of force. CheckEffect puts them in force
    // when the link resolves, so a card whose activation is negated never gets that far.
    handler_->SetEffectsInForce(false);
    handler_->SetStatus(CSTAT_ACTIVATED_FROM_HAND, true);
    field_.QueueMoveToField(handler_, controller, controller, ZONE_SPELL, FACE_UP, /*enable=*/false,
                            MoveMode::kOrdinary, handler_->HasPrintedType(CTYPE_PENDULUM), zones);
  }

  StepResult MakeLink() {
    handler_->RefreshDisableStatus();
    // PlaceCard may have just moved or turned the card, so its state is taken here, before
    // WriteAdding reads it. Other effects keep the state that the candidate brought along.
    if (ActivatesCard()) link_.handler_state.Capture(handler_);
    // Counted before the link is added: with two links in the chain, the new one becomes number 3.
    link_.chain_count = flow_.chain.size() + 1;
    WriteAdding();
    // Cleared before costs and targets are handled, so limits that those functions set for this
    // link are not wiped here.
    field_.ClearChainLimits(flow_.chain_limits);
    RecordHandler();
    if (handler_->current.location == ZONE_HAND) link_.flags |= CHAIN_FROM_HAND;
    // The chain gets a copy, while link_ still refers to the waiting candidate. Number, flags and
    // handler state must therefore be complete by now, since later changes to link_ in this step
    // would not reach the chain.
    flow_.chain.push_back({link_, std::move(flow_.new_chain_links.front().held)});
    flow_.chain_adding = true;
    field_.UpdateCustomActivityChain(effect_, player_, link_.chain_count, /*undo=*/false);
    RelateHandler();
    // This destroys the candidate that link_ refers to, so it has to come after the last use of
    // link_. The next step builds on chain.back() instead.
    flow_.new_chain_links.pop_front();
    return StepResult::kContinue;
  }

  void WriteAdding() {
    const ChainHandlerState& place = link_.handler_state;
    ByteWriter message = field_.duel.Write(DMSG_CHAIN_ADDING);
    message.U32(handler_->profile.code).Location(handler_->GetPackedLocation());
    message.U8(place.controller).U8(place.location).U8(place.sequence).U32(effect_->description).U8(link_.chain_count);
  }

  // A trap monster's effect is a monster's.
  void RecordHandler() {
    effect_->card_type = handler_->GetType();
    if (effect_->card_type & CTYPE_MONSTER) effect_->card_type &= ~CTYPE_TRAP;
    effect_->RecordActiveType();
    // Set for an effect whose handler is an overlay material, to the card that holds it.
    // ReleaseLink clears this and the active type when the link goes.
    effect_->active_handler = effect_->handler ? effect_->handler->overlay_holder : nullptr;
  }

  // A trigger that answers an event was related to its card when the event happened.
  void RelateHandler() {
    const bool belongs_to_card = !effect_->HasProperty(EFP_OWNER_RELATIVE);
    // Phase triggers have no event that could have related them earlier, so they are related here
    // like effects that are not triggers.
    const bool answers_event = effect_->HasType(EFT_TRIGGER_MASK) && effect_->GetCodeClass() != CodeClass::kPhase;
    if (belongs_to_card && !answers_event) handler_->CreateChainRelation(link_);
    effect_->owner_player = player_;
    if (belongs_to_card && handler_->IsRelateToChain(link_)) {
      MarkLinkIfDisabled(handler_, link_, RSTF_KIND_EVENT | RSTF_CHAIN_END);
    }
  }

  // A continuous trap may use one of its own effects in the link that activates it. In the damage step it has to.
  StepResult OfferTrapsOwnEffect() {
    // The reply doubles as the answer to a question that may never be asked: 0 when nothing was
    // collected, 1 when an own effect is compulsory, and otherwise what the player says.
    if (!field_.CollectTrapActivationTriggers(effect_, player_, /*collect=*/true)) {
      field_.reply.SetInt(0);
    } else if ((field_.phase == STEP_DAMAGE && !effect_->HasProperty(EFP_DURING_DAMAGE_STEP)) ||
               (field_.phase == STEP_DAMAGE_CALC && !effect_->HasProperty(EFP_DURING_DAMAGE_CALC))) {
      field_.reply.SetInt(1);
    } else {
      field_.QueueSelectEffectYesNo(player_, handler_, kTextAskUseEffectAtOnce);
    }
    return StepResult::kContinue;
  }

  StepResult ChooseTrapsOwnEffect() {
    if (field_.reply.Int() == 0) {
      ClearOffer();
      return unit_.ContinueAt(LinkStep::kChoosePermit);
    }
    // From here the reply is an index. The 1 that meant yes would point past a single offer, so it
    // is reset to 0, and the player is asked only when there are two offers or more.
    field_.reply.SetInt(0);
    if (flow_.select_chains.size() > 1) field_.QueueSelectOption(player_);
    return StepResult::kContinue;
  }

  StepResult UseTrapsOwnEffect() {
    const size_t index = field_.reply.Int();
    field_.WriteHint(HINT_DESCRIPTION, player_,
                     flow_.select_options.size() > 1 ? flow_.select_options[index] : kTextEffectUsedAtOnce);
    // Both are copied out before ClearOffer destroys the entry they come from.
    link_.effect = flow_.select_chains[index].effect;
    link_.event = flow_.select_chains[index].event;
    ClearOffer();
    // ReleaseLink resets only the effect that the link ends up with, so the one being replaced is
    // reset here, before effect_ changes and RecordHandler runs for the new one.
    effect_->active_type = 0;
    effect_ = link_.effect;
    RecordHandler();
    handler_->CreateChainRelation(link_);
    effect_->UseCountLimit(player_);
    if (!ActivatesCard()) {
      // The link still activates the card, so the borrowed effect counts as a card activation in
      // Complete and while it resolves. The flag tells RemoveLink to take the type away again; an
      // effect that already had it is not flagged and keeps it.
      effect_->type |= EFT_CARD_ACTIVATION;
      link_.flags |= CHAIN_ACTIVATION_TYPE_ADDED;
    }
    DuelEffect* note = field_.duel.CreateOwnCardEffect(handler_, 0, EFP_UNDISABLEABLE | EFP_SHOW_HINT, RSTF_CHAIN_END);
    note->description = kTextEffectUsedAtOnce;
    handler_->RegisterEffect(note);
    return StepResult::kContinue;
  }

  void ClearOffer() {
    flow_.select_chains.clear();
    flow_.select_options.clear();
  }

  // The effects that let the card be activated from the hand, or in the turn it was set.
  StepResult ChoosePermit() {
    if (link_.permits.empty()) return unit_.ContinueAt(LinkStep::kPayCost);
    // With one permit, index 0 is the answer and no prompt is needed. With three, the options are
    // added in list order, so a reply of 2 means permits[2] in UsePermit.
    field_.reply.SetInt(0);
    if (link_.permits.size() == 1) return StepResult::kContinue;
    link_.permits.front()->EvaluateIntForEffect(effect_, player_);
    field_.ClearOptions();
    for (DuelEffect* permit : link_.permits) field_.AddOption(permit->description, permit);
    field_.QueueSelectOption(player_);
    return StepResult::kContinue;
  }

  StepResult UsePermit() {
    DuelEffect* permit = link_.permits[field_.reply.Int()];
    permit->UseCountLimit(player_);
    if (permit->description != 0) field_.WriteHint(HINT_DESCRIPTION, player_, permit->description);
    if (permit->cost != 0) {
      // The parameter has to be added before the cost is queued, as it goes to the permit's cost
      // function.
      field_.duel.script_host.AddParams(effect_);
      field_.QueueRunCost(permit, player_, link_.event);
    }
    return StepResult::kContinue;
  }

  StepResult PayCost() {
    // Set even for an effect without a cost, and held through the choice of targets until Complete
    // clears it.
    effect_->cost_checked = true;
    if (effect_->cost != 0) field_.QueueRunCost(effect_, player_, link_.event);
    return StepResult::kContinue;
  }

  StepResult ChooseTargets() {
    if (effect_->target != 0) field_.QueueRunTarget(effect_, player_, link_.event);
    return StepResult::kContinue;
  }

  void Complete() {
    field_.DiscardPendingTriggers();
    flow_.chain_adding = false;
    effect_->cost_checked = false;
    // The target function has run by now, so the link's target group is settled; an effect without
    // the property announces nothing even if it has a group.
    if (effect_->HasProperty(EFP_CARD_TARGET) && link_.target_cards)
      AnnounceTargets(CardSet(link_.target_cards->cards));
    if (ActivatesCard()) NoteActivatedCard();
    // Decided once, while the card is still where it was activated. The solver later compares this
    // flag with the card's relation to find out whether it has left.
    if (NeedsItsCard()) link_.flags |= CHAIN_NEEDS_RELATION;
    field_.duel.Write(DMSG_CHAIN_ADDED).U8(link_.chain_count);
    // The link's number travels as the event's value, by which UndoActivation finds the triggers
    // that answered this link.
    field_.RaiseEvent(handler_, EVC_CHAINING, effect_, 0, player_, player_, link_.chain_count);
    field_.ProcessRaisedEvents();
    // One unit adds one link. If three candidates wait, each finished link queues the unit for the
    // next until the list is empty.
    if (!flow_.new_chain_links.empty()) field_.QueueAddChain();
    field_.QueueAdjust();
  }

  // Each target gets its own event first, and then one event covers the group. An empty set raises
  // neither.
  void AnnounceTargets(const CardSet& targets) {
    if (targets.empty()) return;
    for (DuelCard* card : targets)
      field_.RaiseSingleEvent(card, EVC_BECAME_TARGET, effect_, 0, player_, 0, link_.chain_count);
    field_.ProcessSingleEvents();
    field_.RaiseGroupEvent(targets, EVC_BECAME_TARGET, effect_, 0, player_, player_, link_.chain_count);
  }

  void NoteActivatedCard() {
    flow_.chain_activated_cards.insert(handler_);
    // An ordinary spell is marked here and sent away by SendActivatedCards, while a continuous one
    // stays unmarked. An equip card that ends up without a target is marked later, in
    // SettleActivatedCard.
    if (!handler_->HasPrintedType(kLastingTypes) && !handler_->GetAffectingEffect(EFC_KEEP_ON_FIELD)) {
      handler_->SetStatus(CSTAT_TO_GRAVE_AFTER_CHAIN, true);
    }
  }

  // The effect of a lasting spell or trap does nothing once its card has left.
  bool NeedsItsCard() {
    const uint32_t type = handler_->GetType();
    return (type & (CTYPE_SPELL | CTYPE_TRAP)) && (type & kLastingTypes) && handler_->IsRelateToChain(link_) &&
           handler_->current.location == ZONE_SPELL && !effect_->HasProperty(EFP_OWNER_RELATIVE);
  }

  DuelField& field_;
  FlowState& flow_;
  ProcessingUnit& unit_;
  ChainLink& link_;
  DuelEffect* effect_;
  DuelCard* const handler_;
  const uint8_t player_;
};

}  // namespace

void DuelField::QueueAddChain() { AddUnit(PROC_ADD_CHAIN); }

StepResult DuelField::StepAddChain(ProcessingUnit& unit) {
  if (unit.Step<LinkStep>() > LinkStep::kMakeLink) {
    // A cost or target function that activates another effect has the whole chain resolved, this link included.
    return flow.chain.empty() ? StepResult::kFinished : LinkBuilder(*this, unit, flow.chain.back()).Run();
  }
  if (flow.new_chain_links.empty()) return StepResult::kFinished;
  ChainLink& candidate = flow.new_chain_links.front();
  // Fixed at the first step and kept in the unit, so later steps act for the same card even if the
  // effect's handler changes meanwhile.
  if (!unit.target) unit.target = candidate.effect->GetHandler();
  // An overlay material that was detached while its effect waited has nobody left to act for, and acts for itself.
  if (!unit.target) unit.target = candidate.effect->handler;
  return LinkBuilder(*this, unit, candidate).Run();
}

}  // namespace vantor
