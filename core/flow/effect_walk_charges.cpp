/*
 * Counts the effects that walks meet, splits them between the raiser and the cards or files that
 * own them, and turns the counts into charges at the end. Visits and silencing checks both count
 * through Meet, which raises either raisers_ or a card's beyond_share. NextEvent resets the
 * per-event counts alone, so the totals add up over a whole batch. Charge and ChargeTheQuestion
 * multiply those totals by work_ and clear nothing, so a second charge would bill the same work
 * again.
 */
#include "core/flow/effect_walk_charges.h"

#include "core/flow/chain_candidates.h"
#include "core/objects/effect.h"

namespace vantor {
namespace {

bool SameOwner(const ScriptOwner& a, const ScriptOwner& b) { return a.code == b.code && a.file == b.file; }

}  // namespace

void EffectWalkCharges::NextEvent() {
  for (Card& card : cards_) card.at_this_event = 0;
}

// An effect is the card's whose function its operation runs, as is the record of its run (see
// DuelField::MakeContinuousRecord), or else whose other function it runs. One that runs none is its maker's, whose
// running call pays for it as the raiser; another maker's spend its card's or file's own beyond the share, and
// nobody's the action's, never the raiser's call.
bool EffectWalkCharges::Meet(const DuelEffect& effect) {
  Card* card = CardOf(effect);
  // The count includes the effect being met: were the share 3, a card's first three effects at an
  // event would fall to the raiser and the fourth to the card.
  if (card && ++card->at_this_event > kRaisersShareOfACardsEffects) {
    ++card->beyond_share;
    return true;
  }
  ++raisers_;
  return false;
}

bool EffectWalkCharges::LeavesSilenced(const DuelEffect& effect, WalkCalls calls) {
  if (!Meet(effect)) return false;
  ScriptHost& host = duel_.script_host;
  if (!host.budget.SilencesAny() || host.InHostQuery()) return false;
  const ScriptOwner holder = HolderOfEffect(host.owners, effect);
  if (holder.known() && host.budget.IsSilenced(ScriptFunction{.owner = holder})) return true;
  if (host.StartsSilenced(effect.condition) || host.StartsSilenced(Called(effect, calls))) return true;
  // For kTargetAndValue, Called gives the target, so the value has to be asked about separately.
  return calls == WalkCalls::kTargetAndValue && host.StartsSilenced(Called(effect, WalkCalls::kValue));
}

bool EffectWalkCharges::AnswersNothing(const DuelEffect& effect, WalkCalls calls) const {
  return duel_.script_host.StartsSilenced(Called(effect, calls));
}

ScriptRef EffectWalkCharges::Called(const DuelEffect& effect, WalkCalls calls) {
  if (calls != WalkCalls::kValue) return effect.target;
  return effect.IsValueFunction() ? effect.value : 0;
}

bool EffectWalkCharges::InRaisersShare(const DuelEffect& effect) {
  const Card* card = CardOf(effect);
  // Meet has already counted the effect, so this is the exact opposite of its test, but only until
  // another effect of the card is met.
  return !card || card->at_this_event <= kRaisersShareOfACardsEffects;
}

EffectWalkCharges::Card* EffectWalkCharges::CardOf(const DuelEffect& effect) {
  const ScriptOwners& owners = duel_.script_host.owners;
  ScriptRef function = 0;
  ScriptOwner owner;
  const ScriptRef value = effect.IsValueFunction() ? effect.value : 0;
  // The first reference with a known owner wins. When only the maker is known, function stays 0,
  // which Charge relies on.
  for (const ScriptRef ref : {effect.operation, effect.target, effect.condition, effect.cost, value}) {
    owner = owners.OfRef(ref);
    if (owner.known()) {
      function = ref;
      break;
    }
  }
  if (!owner.known()) owner = effect.maker;
  return owner.known() && SameOwner(owner, raiser_) ? nullptr : CardOf(owner, function);
}

// The pointer goes into cards_, so it may dangle once a later call adds a card.
EffectWalkCharges::Card* EffectWalkCharges::CardOf(const ScriptOwner& owner, ScriptRef function) {
  if (last_ >= cards_.size() || !SameOwner(cards_[last_].owner, owner)) {
    last_ = 0;
    while (last_ < cards_.size() && !SameOwner(cards_[last_].owner, owner)) ++last_;
    if (last_ == cards_.size()) cards_.push_back({.owner = owner});
  }
  Card& card = cards_[last_];
  if (card.function == 0) card.function = function;
  return &card;
}

void EffectWalkCharges::ChargeTheQuestion() const {
  if (!duel_.library_call_state) return;
  if (!duel_.script_host.InHostQuery()) return Charge();
  // With 3 in raisers_, 5 beyond one card's share and work_ at 10, the asker pays 30 + 50 = 80.
  int64_t work = raisers_ * work_;
  for (const Card& card : cards_) work += card.beyond_share * work_;
  duel_.ChargeCoreWork(work);
}

void EffectWalkCharges::Charge() const {
  for (const Card& card : cards_) {
    if (card.beyond_share <= 0) continue;
    const int64_t work = card.beyond_share * work_;
    if (card.function == 0 && card.owner.known()) {
      duel_.script_host.budget.SpendFor(ScriptFunction{.kind = ScriptFunction::Kind::kOwner, .owner = card.owner},
                                        work);
    } else {
      duel_.script_host.ChargeAbsent(card.function, work);
    }
  }
  // Comes last, so the cards have been charged before this can end the running call.
  duel_.ChargeCoreWork(raisers_ * work_);
}

}  // namespace vantor
