// The walks that ask each of the effects of one code that reach a player, such as what forbids an action or what sets
// how many cards are drawn, and call a function of each: a card's clones of one such effect, by the tens of
// thousands, would otherwise have every honest check pay for all their calls, and keep the honest card's own effect
// of that code out of a list of the first few.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/field/field.h"
#include "core/flow/effect_walk_charges.h"

namespace vantor {

// Asks `ask` of each effect of `code` in force that reaches the player, oldest first, until one answers true, and
// answers that one, or nothing. The calls for an effect beyond the asker's share of its card's, its condition's as
// well, spend its card's own (see EffectWalkCharges::CallsFor). One whose function that the walk calls, `calls`, is
// silenced answers nothing, and beyond the share leaves the walks (see DuelField::LeavesTheWalks).
template <typename Ask>
DuelEffect* AskPlayerEffects(DuelField& field, uint8_t player, uint32_t code, WalkCalls calls, Ask ask) {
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
  std::ranges::stable_sort(in_force, EffectIdLess());
  charges.NextEvent();
  DuelEffect* answered = nullptr;
  for (DuelEffect* effect : in_force) {
    charges.Visit(effect);
    if (charges.AnswersNothing(*effect, calls)) continue;
    const auto account = charges.CallsFor(*effect);
    if (ask(*effect)) {
      answered = effect;
      break;
    }
  }
  charges.ChargeTheQuestion();
  return answered;
}

}  // namespace vantor
