#include "core/flow/effect_walk_charges.h"

#include "core/objects/effect.h"

namespace vantor {
namespace {

bool SameOwner(const ScriptOwner& a, const ScriptOwner& b) { return a.code == b.code && a.file == b.file; }

}  // namespace

void EffectWalkCharges::NextEvent() {
  for (Card& card : cards_) card.at_this_event = 0;
}

// An effect is the card's whose function its operation runs, as is the record of its run (see
// DuelField::MakeContinuousRecord), or else whose other function it runs. One that runs none is nobody's: the clones
// of such an effect spend the action's beyond the share, and never the raiser's call.
DuelEffect* EffectWalkCharges::Visit(DuelEffect* effect) {
  const ScriptOwners& owners = duel_.script_host.owners;
  ScriptRef function = 0;
  ScriptOwner owner;
  const ScriptRef value = effect->IsValueFunction() ? effect->value : 0;
  for (const ScriptRef ref : {effect->operation, effect->target, effect->condition, effect->cost, value}) {
    owner = owners.OfRef(ref);
    if (owner.known()) {
      function = ref;
      break;
    }
  }
  Card* card = owner.known() && SameOwner(owner, raiser_) ? nullptr : CardOf(owner, function);
  if (card && ++card->at_this_event > kRaisersShareOfACardsEffects) {
    ++card->beyond_share;
  } else {
    ++raisers_;
  }
  return effect;
}

EffectWalkCharges::Card* EffectWalkCharges::CardOf(const ScriptOwner& owner, ScriptRef function) {
  if (last_ < cards_.size() && SameOwner(cards_[last_].owner, owner)) return &cards_[last_];
  for (last_ = 0; last_ < cards_.size(); ++last_) {
    if (SameOwner(cards_[last_].owner, owner)) return &cards_[last_];
  }
  cards_.push_back({.owner = owner, .function = function});
  return &cards_.back();
}

void EffectWalkCharges::ChargeTheQuestion() const {
  if (!duel_.library_call_state) return;
  if (!duel_.script_host.InHostQuery()) return Charge();
  int64_t visited = raisers_;
  for (const Card& card : cards_) visited += card.beyond_share;
  duel_.ChargeCoreWork(visited * kEffectVisitWork);
}

void EffectWalkCharges::Charge() const {
  for (const Card& card : cards_) {
    if (card.beyond_share > 0) duel_.script_host.ChargeAbsent(card.function, card.beyond_share * kEffectVisitWork);
  }
  duel_.ChargeCoreWork(raisers_ * kEffectVisitWork);
}

}  // namespace vantor
