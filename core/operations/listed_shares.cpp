/*
 * Counts how many effects of each card have been met, and rearranges a prompt's effects in place
 * by that count when there are more of them than the prompt has room for.
 */
#include "core/operations/listed_shares.h"

#include <algorithm>
#include <tuple>

#include "core/flow/chain_candidates.h"
#include "core/objects/card.h"
#include "core/objects/effect.h"

namespace vantor {

// A card not met before enters with 0 and is raised at once, so its first effect gets place 1.
int64_t CardShares::Meet(const DuelEffect& effect) {
  const ScriptOwner holder = HolderOfEffect(owners_, effect);
  auto card = std::ranges::find_if(
      met_, [&](const auto& entry) { return entry.first.code == holder.code && entry.first.file == holder.file; });
  if (card == met_.end()) card = met_.insert(met_.end(), {holder, 0});
  return ++card->second;
}

void OrderForAPrompt(const ScriptOwners& owners, std::span<DuelEffect*> effects, size_t room, const DuelCard* card,
                     uint8_t player) {
  if (effects.size() <= room) return;
  CardShares shares(owners);
  // The place among its card's, then 0 for the card's own, 1 for the player's cards' and 2 for the rest.
  std::vector<std::tuple<int64_t, int, DuelEffect*>> keyed;
  keyed.reserve(effects.size());
  for (DuelEffect* effect : effects) {
    const DuelCard* handler = effect->GetHandler();
    const int side = handler == card ? 0 : handler && handler->current.controller == player ? 1 : 2;
    keyed.emplace_back(shares.Meet(*effect), side, effect);
  }
  // With effects A1, A2 and B1, all of side 2, the keys are (1,2), (2,2) and (1,2), so the list
  // becomes A1, B1, A2. Equal keys keep their given order because the sort is stable.
  std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
  std::ranges::transform(keyed, effects.begin(), [](const auto& entry) { return std::get<2>(entry); });
}

}  // namespace vantor
