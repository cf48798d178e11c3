// Whether a player can pay life points, counters or overlay materials, or have an effect pay in their place.
#include <iterator>
#include <optional>

#include "core/constants/effect_codes.h"
#include "core/field/asked_player_effects.h"
#include "core/field/field.h"
#include "core/flow/effect_walk_charges.h"

namespace vantor {

// The player is both the one the event happens to and the one responsible for it, and the reason
// effect is whichever the field holds at the time of the call.
RaisedEvent DuelField::MakeReplacementEvent(uint8_t player, uint32_t value, uint32_t reason) const {
  return {.reason_effect = reason_effect,
          .value = value,
          .reason = reason,
          .event_player = player,
          .reason_player = player};
}

// A script can register any number of effects that pay instead, and ask whether one may, so it is charged for each.
bool DuelField::HasActivatableReplacement(uint32_t code, const RaisedEvent& event) {
  EffectWalkCharges charges(duel, kEffectOfferWork);
  bool found = false;
  for (DuelEffect* effect : effects_by_kind.Find(EffectKind::kContinuous, code)) {
    if (SetsAsideSilenced(charges.Visit(effect))) continue;
    // Leaves by break, not return, so that the walk is charged whether or not an effect was found.
    if ((found = effect->IsActivatable(effect->GetHandlerPlayer(), event))) break;
  }
  charges.ChargeTheQuestion();
  return found;
}

// Each effect is given the cost that the ones before it left, oldest first, so their order
// matters: 1000 halved and then raised by 200 is 700, the other way round 600. The visitor returns
// false so that none is skipped.
int32_t DuelField::GetChangedLPCost(uint8_t player, int32_t cost) {
  VisitPlayerEffects(*this, player, EFC_CHANGE_LP_COST, WalkCalls::kValue, [&](DuelEffect& effect, const auto& counts) {
    // One whose value fails changes nothing, rather than the cost to none.
    const std::optional<int32_t> changed = effect.TryEvaluateInt(reason_effect, player, cost);
    // The test of counts comes after the evaluation, which may have silenced the effect.
    if (changed && counts()) cost = *changed;
    return false;
  });
  return cost;
}

// With must_pay, the player has to pay something in person: a cost changed to zero or less fails,
// and no replacement is asked. Otherwise a cost of nothing passes, and a replacement will do even
// when life points are short. Paying down to exactly zero is allowed.
bool DuelField::CheckLPCost(uint8_t player, int32_t cost, bool must_pay) {
  const int32_t due = GetChangedLPCost(player, cost);
  if (due <= 0) return !must_pay;
  if (!must_pay && HasActivatableReplacement(EFC_PAY_LP_COST_INSTEAD, MakeReplacementEvent(player, cost, 0))) {
    return true;
  }
  return due <= players[player].lp;
}

int32_t DuelField::GetFieldCounter(uint8_t player, bool own, bool opponent, uint16_t counter_type) {
  uint32_t count = 0;
  for (const uint8_t side : Sides(player, own, opponent)) {
    for (const DuelCard* card : players[side].Monsters()) count += card->GetCounter(counter_type);
    for (const DuelCard* card : players[side].Spells()) count += card->GetCounter(counter_type);
  }
  return static_cast<int32_t>(count);
}

bool DuelField::IsPlayerCanRemoveCounter(uint8_t player, DuelCard* card, bool own, bool opponent, uint16_t counter_type,
                                         uint16_t count, uint32_t reason) {
  // A given card is counted alone, and the two side flags then play no part.
  const uint32_t present = card ? card->GetCounter(counter_type) : GetFieldCounter(player, own, opponent, counter_type);
  // Each counter type has a replacement code of its own, so only effects filed under that code are
  // asked, and only when the counters fall short.
  return present >= count || HasActivatableReplacement(EFC_REMOVE_COUNTER_INSTEAD_BASE | counter_type,
                                                       MakeReplacementEvent(player, count, reason));
}

bool DuelField::CheckRemoveOverlayCard(uint8_t player, DuelCard* card, bool own, bool opponent, uint16_t count,
                                       uint32_t reason) {
  // std::ssize keeps both branches signed, so the comparison with count mixes no signs.
  const auto present = card ? std::ssize(card->overlay_materials) : GetOverlayCount(player, own, opponent);
  return present >= count || HasActivatableReplacement(EFC_DETACH_INSTEAD, MakeReplacementEvent(player, count, reason));
}

}  // namespace vantor
