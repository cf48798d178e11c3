// Which cards fall under a card's rule that only one such card may be on the field.
#include "core/field/field.h"
#include "core/objects/card.h"

namespace vantor {

bool DuelCard::MatchesUniqueCode(DuelCard* other) {
  if (unique_code == 0) return false;
  if (unique_code == kUniqueByFunction) return duel.script_host.CallForInt(unique_function, other) != 0;
  return other->GetCode() == unique_code || other->GetSecondCode() == unique_code;
}

CardSet DuelCard::CollectUniqueMatches(uint8_t player, DuelCard* excluded) {
  CardSet matches;
  const auto consider = [&](DuelCard* card) {
    if (card != excluded && card->IsPosition(FACE_UP) && MatchesUniqueCode(card)) matches.insert(card);
  };
  for (const uint8_t side : Sides(player, unique_own, unique_opponent)) {
    if (unique_location & ZONE_MONSTER) {
      for (DuelCard* monster : field().players[side].Monsters()) {
        if (!monster->TestStatus(CSTAT_SPSUMMON_STEP)) consider(monster);
      }
    }
    if (unique_location & ZONE_SPELL) {
      for (DuelCard* card : field().players[side].Spells()) consider(card);
    }
  }
  return matches;
}

}  // namespace vantor
