// Destroying cards: which of them are spared, substituted or replaced. The send-to unit moves the rest.
#include <utility>

#include "core/field/asked_player_effects.h"
#include "core/operations/operation_unit.h"

namespace vantor {
namespace {

// There are three ways in. QueueDestroy begins at kSpareProtected, QueueBattleDestroyCheck at
// kSpareProtectedInBattle and QueueBattleDestroy at kDestroy; the last two work on a group that is
// handed over ready-made.
enum class DestroyStep : uint16_t {
  kSpareProtected = 0,
  kOfferReplacements = 1,
  kUnmarkSaved = 2,
  kDestroy = 3,
  kSendAway = 4,
  kReport = 5,
  // The battle only has its group thinned out, and comes back for kDestroy at the end of the damage step.
  kSpareProtectedInBattle = 10,
  kOfferBattleReplacements = 11,
  kUnmarkReplacedInBattle = 12,
};

struct DestroyState {
  GroupHold group;  // The operation's, which lets it go.
  OperationCause cause;
};

constexpr OperationCause kByBattle{.reason = WHY_BATTLE};

// What the protection check finds. It takes effect only once every card has been looked at.
struct Protections {
  CardVector spared;
  // These cards leave the group but keep their being-destroyed mark until kUnmarkSaved, while
  // those in spared lose it at once.
  CardVector spared_by_count;
  CardSet substitutes;
  EffectSet applied_effects;
};

// Passes the cause stamped on the card, not the operation's, so the card must have been stamped
// before its protections are asked.
int32_t AskAboutDestruction(DuelEffect* effect, const DuelCard* card) {
  return effect->EvaluateInt(card->current.reason_effect, card->current.reason, card->current.reason_player);
}

bool CoversDestruction(DuelEffect* effect, const DuelCard* card) {
  return effect->EvaluateBool(card->current.reason_effect, card->current.reason, card->current.reason_player);
}

DuelEffect* FindIndestructibility(DuelCard* card) {
  return AskAnyOf(card->duel, card->CollectEffects(EFC_INDESTRUCTIBLE), WalkCalls::kValue,
                  [&](DuelEffect& effect) { return CoversDestruction(&effect, card); });
}

// An effect without a count limit of its own names a number of times per turn, and this is one of them. One whose value
// does not count (see AskEachOf) spares nothing and uses none of its times.
template <typename Counts>
bool SparesOnceMore(DuelEffect* effect, DuelCard* card, const Counts& counts) {
  // A limited effect is only tested here. Charging its use is left to the caller, through
  // UseCountLimit.
  if (effect->HasProperty(EFP_COUNT_LIMITED)) return !effect->IsUsedUp() && CoversDestruction(effect, card) && counts();
  const int32_t times = AskAboutDestruction(effect, card);
  // Asking uses up a time. With a value of 1, the first call compares 0 < 1 and spares the card,
  // and the second compares 1 < 1 and does not. A value of 0 stops before the counter is touched.
  return times != 0 && counts() && card->indestructible_counts[effect->field_id]++ < times;
}

void UnmarkAll(CardSet& cards) {
  // The set is emptied before its former cards are unmarked, so nothing is carried over into the
  // next destruction.
  for (DuelCard* card : std::exchange(cards, {})) card->SetStatus(CSTAT_BEING_DESTROYED, false);
}

class DestroyUnit : public OperationUnit<DestroyState> {
 public:
  using OperationUnit::OperationUnit;

  StepResult Run() {
    switch (unit_.Step<DestroyStep>()) {
      case DestroyStep::kSpareProtected: return SpareProtected();
      case DestroyStep::kOfferReplacements: return OfferReplacements(ReplaceForm::kOrdinary);
      case DestroyStep::kUnmarkSaved: return UnmarkSaved();
      case DestroyStep::kDestroy: return Destroy();
      case DestroyStep::kSendAway: return SendAway();
      case DestroyStep::kReport: return Report();
      case DestroyStep::kSpareProtectedInBattle: return SpareProtectedInBattle();
      case DestroyStep::kOfferBattleReplacements: return OfferReplacements(ReplaceForm::kBattle);
      // The battle check ends here without reporting, because its group is still needed when the
      // battle comes back for kDestroy.
      case DestroyStep::kUnmarkReplacedInBattle: UnmarkAll(flow_.replaced_destroy_cards); break;
    }
    return StepResult::kFinished;
  }

 private:
  StepResult SpareProtected() {
    Protections found;
    // Walks a copy, since UseSubstitutes takes cards out of the group. The order of the three
    // checks matters: a fully protected card uses up none of its counted times, and a card spared
    // by count calls on no substitute.
    for (DuelCard* card : Snapshot(group_->cards)) {
      if (IsProtected(card, found.applied_effects)) {
        found.spared.push_back(card);
      } else if (IsSparedByCount(card, found.applied_effects)) {
        found.spared_by_count.push_back(card);
      } else {
        UseSubstitutes(card, found.substitutes);
      }
    }
    for (DuelCard* card : found.spared) Spare(card);
    for (DuelCard* card : found.spared_by_count) {
      DropFromOperation(group_, card);
      flow_.indestructible_saved_cards.insert(card);
    }
    // Substitutes join after the loop, so a card that joins this way is not asked about its own
    // protections.
    for (DuelCard* card : found.substitutes) AddSubstitute(card);
    // Being a set, it holds an effect once: one that protected three cards is charged a single use
    // and gives a single hint.
    for (DuelEffect* effect : found.applied_effects) {
      effect->UseCountLimit(PLAYER_NONE);
      field_.WriteCardHint(effect->owner);
    }
    field_.QueueReplaceEffects(EFC_DESTROY_REPLACE, ReplaceForm::kOrdinary, group_);
    return StepResult::kContinue;
  }

  bool IsProtected(DuelCard* card, EffectSet& applied_effects) const {
    if (!card->IsDestructable()) return true;
    DuelEffect* protection = nullptr;
    // Destruction by rule or as a cost does not count as the work of an effect, so immunity to
    // effects is not asked then, and only the general protection below can help.
    if (!(card->current.reason & (WHY_RULE | WHY_COST))) {
      if (!card->IsSubjectToEffect(card->current.reason_effect)) return true;
      protection = card->GetIndestructableEffect(card->current.reason_effect, card->current.reason_player);
    }
    if (!protection) protection = FindIndestructibility(card);
    // A removal by rule is tried again at every adjustment, so a protection against it works silently.
    if (protection && state_.cause.player != PLAYER_KEEP) applied_effects.insert(protection);
    return protection != nullptr;
  }

  static bool IsSparedByCount(DuelCard* card, EffectSet& applied_effects) {
    bool spared = false;
    AskEachOf(card->duel, card->CollectEffects(EFC_INDESTRUCTIBLE_COUNT), WalkCalls::kValue,
              [&](DuelEffect& effect, const auto& counts) {
                // The callback returns false whether or not the effect spared the card, so a
                // success does not cut the walk short and a later effect may use up a time as
                // well. The outcome is kept in spared.
                if (!SparesOnceMore(&effect, card, counts)) return false;
                applied_effects.insert(&effect);
                spared = true;
                return false;
              });
    return spared;
  }

  void UseSubstitutes(DuelCard* card, CardSet& substitutes) {
    bool substituted = false;
    AskEachOf(card->duel, card->CollectEffects(EFC_DESTROY_SUBSTITUTE), WalkCalls::kValue,
              [&](DuelEffect& effect, const auto& counts) {
                // An effect without a handler has no card to offer in place of this one. The count
                // is asked last, after the effect is known to cover the destruction.
                if (!effect.handler || !CoversDestruction(&effect, card) || !counts()) return false;
                substitutes.insert(effect.handler);
                substituted = true;
                return false;
              });
    if (!substituted) return;
    DropFromOperation(group_, card);
    // The card still bears its mark, but being listed here lets QueueDestroy accept it for another
    // destruction, which a marked card is otherwise kept out of.
    flow_.replaced_destroy_cards.insert(card);
  }

  void AddSubstitute(DuelCard* card) {
    // A substitute that is already in the group keeps the cause and destination it has.
    if (!group_->cards.insert(card).second) return;
    StampCause(card, {nullptr, WHY_SUBSTITUTE | WHY_EFFECT | WHY_DESTROY, card->current.controller});
    card->destination = {card->owner, FACE_UP, ZONE_GRAVE, 0};
  }

  void Spare(DuelCard* card) {
    DropFromOperation(group_, card);
    card->SetStatus(CSTAT_BEING_DESTROYED, false);
  }

  StepResult OfferReplacements(ReplaceForm form) {
    for (DuelCard* card : group_->cards) field_.QueueDestroyReplace(group_, card, form);
    return StepResult::kContinue;
  }

  StepResult UnmarkSaved() {
    // Waits until the replacements have been offered. Up to then the mark keeps a card spared by
    // count from being drawn into a destruction queued meanwhile.
    UnmarkAll(flow_.replaced_destroy_cards);
    UnmarkAll(flow_.indestructible_saved_cards);
    return StepResult::kContinue;
  }

  StepResult Destroy() {
    if (group_->cards.empty()) return FinishWithGroup(group_);
    for (DuelCard* card : InFieldOrder(group_->cards)) {
      // A replacement may have taken it away meanwhile.
      if (card->IsLocation(ZONE_GRAVE | ZONE_REMOVED)) {
        Spare(card);
        continue;
      }
      // The reason may have come without this bit, as kByBattle does, so it is added before
      // CauseOf reads the card for its event.
      card->current.reason |= WHY_DESTROY;
      field_.AddHintTiming(card->current.controller, HTIME_DESTROYED);
      RaiseCardEvent(card, EVC_DESTROYING, CauseOf(card));
    }
    field_.AdjustInstantly();
    field_.ProcessSingleEvents();
    // The group's event follows only after the cards' own events have been processed.
    RaiseCardsEvent(field_, group_->cards, EVC_DESTROYING, state_.cause);
    field_.ProcessRaisedEvents();
    return StepResult::kContinue;
  }

  StepResult SendAway() {
    // The move gets a group of its own, so that group_ still holds the destroyed cards when Report
    // hands them back.
    DuelGroup* moving = field_.duel.CreateHeldGroup(group_->cards);
    for (DuelCard* card : moving->cards) {
      card->SetStatus(CSTAT_BEING_DESTROYED, false);
      // A card bound for the hand that may not go there, for example, ends up in the graveyard
      // instead of staying where it is.
      if (!CanReachDestination(card)) card->destination.location = ZONE_GRAVE;
    }
    field_.QueueSendChecked(moving, state_.cause.effect, state_.cause.reason | WHY_DESTROY, state_.cause.player);
    return StepResult::kContinue;
  }

  bool CanReachDestination(DuelCard* card) const {
    const uint8_t player = state_.cause.player;
    switch (card->destination.location) {
      case ZONE_DECK: return card->IsAbleToDeck(player);
      case ZONE_REMOVED: return card->IsAbleToRemove(player, card->destination.position, state_.cause.reason);
      case ZONE_HAND: return card->IsAbleToHand(player);
      // The graveyard passes here without a question, while 0, meaning that no destination was
      // set, makes SendAway choose the graveyard.
      default: return card->destination.location != 0;
    }
  }

  StepResult Report() {
    // Substitutes were destroyed in place of other cards, so they do not count in the result.
    std::erase_if(group_->cards, [](const DuelCard* card) { return card->current.reason & WHY_SUBSTITUTE; });
    return FinishWithGroup(group_);
  }

  StepResult SpareProtectedInBattle() {
    for (DuelCard* card : Snapshot(group_->cards)) {
      if (SurvivesBattle(card)) {
        Spare(card);
      } else {
        // In battle the substitutes are gathered in the flow and do not join the group, unlike in
        // SpareProtected.
        UseSubstitutes(card, flow_.battle_destroy_substitutes);
      }
    }
    if (!group_->cards.empty()) field_.QueueReplaceEffects(EFC_DESTROY_REPLACE, ReplaceForm::kBattle, group_);
    return StepResult::kContinue;
  }

  bool SurvivesBattle(DuelCard* card) {
    if (!card->IsDestructable()) return true;
    if (const DuelEffect* protection = FindIndestructibility(card)) {
      field_.WriteCardHint(protection->owner);
      return true;
    }
    bool spared = false;
    AskEachOf(card->duel, card->CollectEffects(EFC_INDESTRUCTIBLE_COUNT), WalkCalls::kValue,
              [&](DuelEffect& effect, const auto& counts) {
                if (!SparesOnceMore(&effect, card, counts)) return false;
                // Charged at once for each card, as no set gathers the effects here. An effect
                // without a limit has already been charged in SparesOnceMore.
                if (effect.HasProperty(EFP_COUNT_LIMITED)) effect.UseCountLimit(PLAYER_NONE);
                field_.WriteCardHint(effect.owner);
                spared = true;
                return false;
              });
    return spared;
  }

  DuelGroup* const group_ = state_.group;
};

}  // namespace

void DuelField::QueueDestroy(CardSet& cards, DuelEffect* effect, uint32_t reason, uint8_t by_player, uint8_t to_player,
                             uint32_t location, uint32_t sequence) {
  // Changes the caller's set: a card that is already being destroyed is taken out, so it does not
  // get a second cause and destination.
  std::erase_if(cards, [&](const DuelCard* card) {
    return card->TestStatus(CSTAT_BEING_DESTROYED) && !flow.replaced_destroy_cards.contains(card);
  });
  // Any place other than deck, hand or banishment becomes the graveyard, and so does 0.
  if (!(location & (ZONE_DECK | ZONE_HAND | ZONE_REMOVED))) location = ZONE_GRAVE;
  // to_player matters only for the deck and the hand. A card sent to the hand with to_player 1
  // goes to player 1, but one sent to the graveyard goes to its owner all the same.
  const bool to_owner = to_player >= PLAYER_NONE || (location & (ZONE_GRAVE | ZONE_REMOVED));
  for (DuelCard* card : cards) {
    // Without an effect of its own the operation leaves the card the reason_effect it already had.
    StampCause(card, {effect ? effect : card->current.reason_effect, reason, by_player});
    card->SetStatus(CSTAT_BEING_DESTROYED, true);
    card->destination = {to_owner ? card->owner : to_player, FACE_UP, static_cast<uint8_t>(location),
                         static_cast<uint8_t>(sequence)};
  }
  AddUnit(PROC_DESTROY).With(DestroyState{duel.CreateHeldGroup(cards), {effect, reason, by_player}});
}

// Nothing is stamped on the cards here, although the checks read the cause from them, so the
// caller must have set it beforehand.
void DuelField::QueueBattleDestroyCheck(DuelGroup* group) {
  AddUnit(PROC_DESTROY).With(DestroyState{group, kByBattle}).StartAt(DestroyStep::kSpareProtectedInBattle);
}

void DuelField::QueueBattleDestroy(DuelGroup* group) {
  AddUnit(PROC_DESTROY).With(DestroyState{group, kByBattle}).StartAt(DestroyStep::kDestroy);
}

StepResult DuelField::RunDestroyUnit(ProcessingUnit& unit) { return DestroyUnit(*this, unit).Run(); }

}  // namespace vantor
