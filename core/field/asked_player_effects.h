// The walks that ask each of the effects of one code that reach a player, such as what forbids an action or what sets
// how many cards are drawn, and call a function of each: a card's clones of one such effect, by the tens of
// thousands, would otherwise have every honest check pay for all their calls, and keep the honest card's own effect
// of that code out of a list of the first few.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/field/field.h"
#include "core/flow/effect_walk_charges.h"

namespace vantor {

// Asks `effects` in their order until `visit` answers true, and answers that one, or nothing, once the walk is charged.
// One whose function that the walk calls, `calls`, is silenced is passed over; the calls for one beyond the asker's
// share of its card's spend its card's own. `visit` is given the effect and a test of whether what it called counts.
template <typename Effects, typename Visit>
DuelEffect* AskInTurn(EffectWalkCharges& charges, const Effects& effects, WalkCalls calls, Visit visit) {
  charges.NextEvent();
  DuelEffect* answered = nullptr;
  for (DuelEffect* effect : effects) {
    charges.Visit(effect);
    if (charges.AnswersNothing(*effect, calls)) continue;
    const auto account = charges.CallsFor(*effect);
    const auto counts = [&] { return !charges.AnswersNothing(*effect, calls); };
    if (visit(*effect, counts)) {
      answered = effect;
      break;
    }
  }
  charges.ChargeTheQuestion();
  return answered;
}

// The same, oldest first.
template <typename Visit>
DuelEffect* AskOldestFirst(EffectWalkCharges& charges, std::span<DuelEffect*> effects, WalkCalls calls, Visit visit) {
  std::ranges::stable_sort(effects, EffectIdLess());
  return AskInTurn(charges, effects, calls, visit);
}

// The same for a list that a collector filled (see DuelCard::CollectEffects, DuelField::FilterPlayerEffects), in its
// order or reversed: a hostile card's clones in it, by the tens of thousands, are met by whoever asks a function of
// each, and the calls beyond the asker's share are their card's to pay.
template <typename Effects, typename Visit>
DuelEffect* AskEachOf(DuelInstance& duel, const Effects& effects, WalkCalls calls, Visit visit) {
  if (std::ranges::empty(effects)) return nullptr;
  EffectWalkCharges charges(duel);
  return AskInTurn(charges, effects, calls, visit);
}

// Asks `ask` of each until one answers true and counts, and answers that one, or nothing.
template <typename Effects, typename Ask>
DuelEffect* AskAnyOf(DuelInstance& duel, const Effects& effects, WalkCalls calls, Ask ask) {
  return AskEachOf(duel, effects, calls,
                   [&](DuelEffect& effect, const auto& counts) { return ask(effect) && counts(); });
}

// Whether `ask` answers true of each that counts.
template <typename Effects, typename Ask>
bool AskAllOf(DuelInstance& duel, const Effects& effects, WalkCalls calls, Ask ask) {
  return !AskEachOf(duel, effects, calls,
                    [&](DuelEffect& effect, const auto& counts) { return !ask(effect) && counts(); });
}

// Asks the value of each effect that a collector found for a card's attack, defence, code or other property, one at a
// time in the order in which the property applies them, as one walk: the calls for a card's effects beyond the asker's
// share spend that card's own, so that its clones by the tens of thousands weigh on it and not on the asker, and a
// value that is silenced, before its call or by it, answers nothing, since what a failed call returns is no answer of
// its card's. A value whose call fails by an error answers nothing either, in ForCard.
class AskedValues {
 public:
  explicit AskedValues(DuelInstance& duel) : charges_(duel) {}

  std::optional<int32_t> ForCard(DuelEffect& effect, DuelCard& card) {
    return Ask(effect, [&] { return effect.TryEvaluateInt(&card); }).value_or(std::nullopt);
  }
  // The same for what `ask` reckons of the effect's value and the functions that go with it, such as a summon
  // procedure's type and its condition, all on the same account.
  template <typename Reckon>
  auto Ask(DuelEffect& effect, const Reckon& ask) -> std::optional<decltype(ask())> {
    met_ = true;
    charges_.Visit(&effect);
    if (charges_.AnswersNothing(effect, WalkCalls::kValue)) return std::nullopt;
    const auto account = charges_.CallsFor(effect);
    auto value = ask();
    if (charges_.AnswersNothing(effect, WalkCalls::kValue)) return std::nullopt;
    return value;
  }
  // Once the walk is done.
  void Charge() const {
    if (met_) charges_.ChargeTheQuestion();
  }

 private:
  EffectWalkCharges charges_;
  bool met_ = false;
};

// The value of the newest of `effects` whose value counts, or nothing, once the walk is charged.
inline std::optional<int32_t> NewestValueForCard(DuelCard& card, const EffectList& effects) {
  if (effects.empty()) return std::nullopt;
  AskedValues asked(card.duel);
  std::optional<int32_t> value;
  for (auto effect = effects.end(); effect != effects.begin() && !value;) value = asked.ForCard(**--effect, card);
  asked.Charge();
  return value;
}

// Visits each effect of `code` in force that reaches the player, oldest first, until `visit` answers true, and answers
// that one, or nothing. The calls for an effect beyond the asker's share of its card's, its condition's as well, spend
// its card's own (see EffectWalkCharges::CallsFor). One whose function that the walk calls, `calls`, is silenced is not
// visited, and beyond the share leaves the walks (see DuelField::LeavesTheWalks). `visit` is given the effect and a
// test of whether what it called counts: a function that runs away as it is asked is silenced by its own bound and
// answers what a failed call does, which is no answer of its card's either.
template <typename Visit>
DuelEffect* VisitPlayerEffects(DuelField& field, uint8_t player, uint32_t code, WalkCalls calls, Visit visit) {
  EffectWalkCharges charges(field.duel);
  std::vector<DuelEffect*> in_force;
  for (DuelEffect* effect : field.effects_by_kind.Find(EffectKind::kPassive, code)) {
    if (!effect->AffectsPlayer(player)) {
      charges.Visit(effect);
      continue;
    }
    if (field.LeavesTheWalks(charges, effect, calls)) continue;
    const auto account = charges.CallsFor(*effect);
    if (!field.SetsAsideSilenced(effect) && effect->IsInForce()) in_force.push_back(effect);
  }
  return AskOldestFirst(charges, in_force, calls, visit);
}

// Asks `ask` of each such effect until one answers true (and counts), and answers that one, or nothing.
template <typename Ask>
DuelEffect* AskPlayerEffects(DuelField& field, uint8_t player, uint32_t code, WalkCalls calls, Ask ask) {
  return VisitPlayerEffects(field, player, code, calls,
                            [&](DuelEffect& effect, const auto& counts) { return ask(effect) && counts(); });
}

}  // namespace vantor
