// Whether a synchro summon is possible: one tuner and other monsters whose levels add up, and a zone to summon to.
#include <algorithm>
#include <iterator>
#include <span>
#include <utility>

#include "core/constants/effect_codes.h"
#include "core/field/field.h"
#include "core/field/sum_checks.h"
#include "core/objects/duel.h"

namespace vantor {
namespace {

// Tries the possible tuners one at a time until one can be completed to a synchro summon.
// CheckSynchroMaterial picks the tuners and CheckTunerMaterial screens them, then a TunerCheck
// gathers the other materials, with those that must be used in front. Their levels travel in the
// cards' `sum_value`, which has to be written before CheckSynchroLevelSum hands the list to the
// sum checks. Scripts are asked along the way and may make cards assume properties, so these are
// cleared after every TunerCheck.
bool IsFaceDownMonster(const DuelCard* card) { return card->IsLocation(ZONE_MONSTER) && !card->IsPosition(FACE_UP); }

// The check of one tuner that has passed the tests of its own.
class TunerCheck {
 public:
  TunerCheck(DuelField& field, const SynchroRequest& request, DuelCard* tuner)
      : field_(field),
        scripts_(field.duel.script_host),
        request_(request),
        tuner_(tuner),
        player_(tuner->current.controller),
        min_(request.min),
        max_(request.max) {}

  // The order matters: the hook runs before the filter judges the tuner, and a custom procedure
  // replaces everything after it, including the test for a valid player.
  bool Run() {
    hook_ = tuner_->GetAffectingEffect(EFC_TUNER_MATERIAL_HOOK);
    RunHook(tuner_);
    if (request_.group && !request_.group->cards.contains(tuner_)) return false;
    if (!scripts_.CallFilter(tuner_, request_.tuner_filter, 0)) return false;
    if (DuelEffect* procedure = tuner_->GetAffectingEffectWithTarget(EFC_TUNER_CUSTOM_PROCEDURE, request_.monster)) {
      return AskCustomProcedure(procedure);
    }
    if (player_ >= PLAYER_NONE) return false;

    field_.GetMustMaterial(player_, EFC_MUST_BE_SYNCHRO_MATERIAL, must_);
    CountZones();
    // The rule comes first, because the monster limit reads `rule_`.
    if (!ApplyMaterialRule() || !ApplyMonsterLimit()) return false;
    level_ = static_cast<int32_t>(request_.monster->GetLevel());
    // The tuner takes the first place but leaves `min_` and `max_` alone, as they count the other
    // materials; `forced_` starts at 1 for it.
    Append(tuner_);

    if (request_.required) {
      if (!Force(request_.required)) return false;
      NoteFreedZone(request_.required);
      // Force has already lowered both bounds. A request for 1 to 1 materials arrives here as 0 to
      // 0, so either the tuner and this card make the level, or nothing can.
      if (min_ == 0 && free_zones_ > 0 && HasForcedLevelSum()) return true;
      if (min_ == 0 && max_ == 0) return false;
    }
    for (DuelCard* card : must_) {
      // The tuner and the required card are in the list already, and a second entry would count
      // their levels twice.
      if (card != tuner_ && card != request_.required && !Force(card)) return false;
    }
    AppendFreeCandidates();
    return free_zones_ > 0 ? HasLevelSum() : HasLevelSumThatFreesAZone();
  }

 private:
  bool HasForcedLevelSum() const {
    const SumCheckLease lease(field_.duel, SumEqualCost(materials_, level_, 0, 0, forced_));
    return CheckSumEqual(materials_, level_, 0, 0, forced_);
  }

  // The hook may make the card assume other properties for the length of the check.
  void RunHook(DuelCard* card) {
    if (hook_) hook_->EvaluateIntForCard(card);
  }

  bool AskCustomProcedure(DuelEffect* procedure) {
    const int index = request_.other_filter;
    const ScriptParam filter = index != 0 ? ScriptParam(StackParam{index}) : ScriptParam(nullptr);
    // Returns before the filter is handed over, so that HandOverFilter and TakeBackFilter stay
    // paired.
    if (procedure->target == 0) return false;
    scripts_.HandOverFilter(index);
    const bool accepts = procedure->CallTarget(request_.monster, filter, request_.min, request_.max);
    scripts_.TakeBackFilter();
    return accepts;
  }

  void CountZones() {
    free_zones_ = field_.CountFreeMonsterZones(request_.monster, player_);
    if (free_zones_ > 0) return;
    // Filled only when no zone is free. Otherwise the set stays empty, and NoteFreedZone changes
    // nothing.
    zone_freeing_ = field_.GetZoneFreeingCards(request_.monster, player_);
    NoteFreedZone(tuner_);
  }

  void NoteFreedZone(const DuelCard* material) {
    if (zone_freeing_.contains(material)) ++free_zones_;
  }

  bool ApplyMaterialRule() {
    rule_ = tuner_->GetAffectingEffect(EFC_NONTUNER_MATERIAL_RULE);
    if (!rule_) return true;
    if (rule_->HasProperty(EFP_NOT_ON_CARDS)) {
      // For such a rule the two ranges hold a minimum and a maximum count, and 0 sets no bound.
      // Ranges of 2 and 2 turn a request for 1 to 5 materials into exactly 2.
      if (rule_->target_range_own != 0) min_ = std::max<int64_t>(min_, rule_->target_range_own);
      if (rule_->target_range_opponent != 0) max_ = std::min<int64_t>(max_, rule_->target_range_opponent);
    }
    return min_ <= max_;
  }

  // A player above the monster limit has to use enough monsters to get below it.
  bool ApplyMonsterLimit() {
    const int32_t room = field_.GetMZoneLimitLeft(player_, player_, ZONE_USE_PLACE);
    if (room >= 0) return true;
    // IsInRuleLocation then admits materials from the hand alone, and those do not lower the
    // number of monsters on the field.
    if (rule_ && rule_->value == ZONE_HAND) return false;
    // With a room of -2, two materials are needed besides the tuner, which `min_` does not count.
    // At 0 the tuner alone is enough.
    min_ = std::max<int64_t>(min_, -room);
    return min_ <= max_;
  }

  bool CanAccompanyTuner(DuelCard* card) { return card->IsCanBeSynchroMaterial(request_.monster, tuner_); }
  // The one extra argument is the synchro monster, which the script has left on top of its stack.
  bool PassesFilter(DuelCard* card) { return scripts_.CallFilter(card, request_.other_filter, 1); }
  bool PassesRuleTarget(DuelCard* card) {
    return !rule_ || rule_->target == 0 || scripts_.CallForInt(rule_->target, rule_, card) != 0;
  }
  bool IsInRuleLocation(const DuelCard* card) const {
    return !rule_ || rule_->value == 0 || (card->current.location & rule_->value) != 0;
  }

  void Append(DuelCard* card) {
    // The sum checks read the level from the card, so this has to follow the hook, which may have
    // changed it.
    card->sum_value = card->GetSynchroLevel(request_.monster);
    materials_.push_back(card);
  }

  // Has to go with one more card in the front part of `materials_`: bounds of 2 and 3 become 1 and
  // 2, and the sum checks take the first `forced_` cards as chosen.
  void CountAsForced() {
    --min_;
    --max_;
    ++forced_;
  }

  bool Force(DuelCard* card) {
    RunHook(card);
    if (IsFaceDownMonster(card) || !CanAccompanyTuner(card) || !PassesFilter(card) || !PassesRuleTarget(card) ||
        !IsInRuleLocation(card)) {
      return false;
    }
    Append(card);
    CountAsForced();
    return true;
  }

  void AppendFreeCandidates() {
    CardSet candidates;
    if (request_.group) {
      candidates = request_.group->cards;
    } else {
      field_.GetSynchroMaterial(player_, candidates, rule_);
    }
    for (DuelCard* card : candidates) {
      if (card == tuner_ || card == request_.required || must_.contains(card)) continue;
      if (!CanAccompanyTuner(card) || !PassesRuleTarget(card) || !IsInRuleLocation(card)) continue;
      // Before the position test, the filter and Append, which then see what the card has assumed.
      RunHook(card);
      if (!IsFaceDownMonster(card) && PassesFilter(card)) Append(card);
    }
  }

  bool HasLevelSum() {
    // A negative minimum asks no more than 0 does, and a negative maximum admits no choice, so -1
    // can stand for everything below it. Without the clamp, a bound far below zero would not
    // survive the cast.
    const auto narrow = [](int64_t bound) { return static_cast<int32_t>(std::max<int64_t>(bound, -1)); };
    return field_.CheckSynchroLevelSum(materials_, level_, narrow(min_), narrow(max_), forced_);
  }

  // Forces each candidate in turn that stands in a zone which the synchro monster could take.
  bool HasLevelSumThatFreesAZone() {
    const size_t first_free = forced_;
    // Once for the whole loop: the place at `first_free` now counts as forced, and each round puts
    // another candidate there. The bounds stay lowered afterwards, so this has to be the last step
    // of a check.
    CountAsForced();
    for (size_t i = first_free; i < materials_.size(); ++i) {
      if (!zone_freeing_.contains(materials_[i])) continue;
      std::swap(materials_[first_free], materials_[i]);
      if (HasLevelSum()) return true;
      std::swap(materials_[first_free], materials_[i]);
    }
    return false;
  }

  DuelField& field_;
  ScriptHost& scripts_;
  const SynchroRequest& request_;
  DuelCard* tuner_;
  uint8_t player_;
  int64_t min_;  // Of the materials still to be chosen. Wide, since they come from a script.
  int64_t max_;
  int32_t level_ = 0;
  // Zones free now, plus those that the tuner or the required card would leave.
  int32_t free_zones_ = 0;
  int32_t forced_ = 1;
  DuelEffect* hook_ = nullptr;
  DuelEffect* rule_ = nullptr;
  CardSet must_;
  CardSet zone_freeing_;
  CardVector materials_;  // The forced ones first.
};

DuelEffect* GetPartnerExclusion(DuelCard* card) { return card->GetAffectingEffect(EFC_SYNCHRO_EXCLUDES_PARTNERS); }

DuelEffect* FindPartnerExclusion(const CardVector& cards) {
  for (DuelCard* card : cards) {
    if (DuelEffect* effect = GetPartnerExclusion(card)) return effect;
  }
  return nullptr;
}

}  // namespace

bool DuelField::CheckSynchroMaterial(const SynchroRequest& request) {
  CardSet tuners;
  if (request.group) {
    // A copy, so the loop does not depend on the group while scripts run. With neither a group nor
    // a valid controller the set stays empty, and the answer is false.
    tuners = request.group->cards;
  } else if (const uint8_t player = request.monster->current.controller; player < PLAYER_NONE) {
    GetSynchroMaterial(player, tuners);
  }
  return std::ranges::any_of(tuners, [&](DuelCard* tuner) { return CheckTunerMaterial(request, tuner); });
}

bool DuelField::CheckTunerMaterial(const SynchroRequest& request, DuelCard* tuner) {
  if (!tuner || IsFaceDownMonster(tuner) || !tuner->IsTuner(request.monster) ||
      !tuner->IsCanBeSynchroMaterial(request.monster)) {
    return false;
  }
  const bool possible = TunerCheck(*this, request, tuner).Run();
  // Runs whatever the result, or the next tuner would be judged with properties assumed for this
  // one.
  duel.ClearAssumedCards();
  return possible;
}

// Expects the forced cards in front and every `sum_value` set.
bool DuelField::CheckSynchroLevelSum(const CardVector& cards, int32_t level, int32_t min, int32_t max, int32_t forced) {
  const auto has_sum = [&](const CardVector& among) {
    const SumCheckLease lease(duel, SumEqualCost(among, level, min, max, forced));
    return CheckSumEqual(among, level, min, max, forced);
  };
  DuelEffect* exclusion = global_flags & GFLAG_SYNCHRO_EXCLUSION ? FindPartnerExclusion(cards) : nullptr;
  if (!exclusion) return has_sum(cards);

  // Either the excluding card takes part with the partners it accepts, or no such card does.
  const auto is_accepted = [&](DuelCard* card) { return exclusion->EvaluateIntForCard(card) == 0; };
  const auto forced_cards = std::span(cards).first(std::clamp<ptrdiff_t>(forced, 0, std::ssize(cards)));
  CardVector remaining;
  std::ranges::copy_if(cards, std::back_inserter(remaining), is_accepted);
  if (remaining.size() == cards.size()) return has_sum(cards);
  // Filtering keeps the order, so when no forced card is refused they are still the first `forced`
  // of the shorter list. If X refuses B among T, X, A and B, this tries T, X and A, and the last
  // step tries T, A and B.
  if (std::ranges::all_of(forced_cards, is_accepted) && has_sum(remaining)) return true;
  // A forced card with an exclusion cannot be left out, which rules out the second way.
  if (std::ranges::any_of(forced_cards, GetPartnerExclusion)) return false;
  remaining = cards;
  std::erase_if(remaining, GetPartnerExclusion);
  return has_sum(remaining);
}

}  // namespace vantor
