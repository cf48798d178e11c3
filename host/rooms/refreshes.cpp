// Duel messages say what happened, not what the cards' values are now. The room follows them with descriptions of the
// cards that may have changed.

#include "host/message_fields.h"
#include "host/rooms/game_room.h"
#include "host/rooms/hidden_cards.h"

namespace vantor {

// RelayMessages calls this right after RelayReport has passed the message on, so clients learn of
// an event before the new card values. Message types without a case here trigger no refresh.
void GameRoom::RefreshAfter(ByteSpan message) {
  ByteReader body = BodyOf(message);
  switch (message.front()) {
    case DMSG_HAND_SHUFFLED: return ResendZone(PlayerOf(message), ZONE_HAND, kNewHandQuery, false);
    case DMSG_EXTRA_SHUFFLED: return ResendZone(PlayerOf(message), ZONE_EXTRA, kExtraDeckQuery, true);
    case DMSG_DECK_GRAVE_SWAPPED: return ResendZone(PlayerOf(message), ZONE_GRAVE, kBasicQuery, true);
    case DMSG_SET_CARDS_SHUFFLED:
      // A location byte other than ZONE_MONSTER counts as the spell zone. Both players' zones are
      // described again, whichever side was shuffled.
      return ResendZones(body.ReadU8() == ZONE_MONSTER ? ZONE_MONSTER : ZONE_SPELL, kPileQuery, false);
    case DMSG_MOVE:
      // RelayReport puts the same MayKnowMovedCard test to the move itself, so the description
      // shows the holder no more than the move did.
      if (const auto move = MoveFields::Of(message); move.EntersZone()) ResendCard(move.to, MayKnowMovedCard(message));
      return;
    case DMSG_POSITION_CHANGE:
      if (const auto change = PositionChangeFields::Of(message);
          (change.before.position & FACE_DOWN) && (change.new_position & FACE_UP)) {
        ResendCard(change.before);
      }
      return;
    // Each ReadCardPlace call takes the next place from the same reader, so the two calls must
    // stay in message order.
    case DMSG_CARDS_SWAPPED: ResendCard(ReadCardPlace(body)); return ResendCard(ReadCardPlace(body));
    case DMSG_SUMMONED:
    case DMSG_SPECIAL_SUMMONED:
    case DMSG_FLIP_SUMMONED: return ResendField();
    case DMSG_NEW_PHASE:
    case DMSG_CHAIN_ADDED:
    case DMSG_CHAIN_RESOLVED:
    case DMSG_CHAIN_FINISHED: return ResendFieldAndHands();
    case DMSG_DAMAGE_STEP_BEGIN:
    case DMSG_DAMAGE_STEP_END: return ResendZones(ZONE_MONSTER, kMonsterQuery, true);
  }
}

void GameRoom::ResendField() {
  ResendZones(ZONE_MONSTER, kMonsterQuery, true);
  ResendZones(ZONE_SPELL, kSpellOrHandQuery, true);
}

void GameRoom::ResendFieldAndHands() {
  ResendField();
  ResendZones(ZONE_HAND, kSpellOrHandQuery, true);
}

void GameRoom::ResendZones(uint8_t location, uint32_t query_mask, bool use_cache) {
  for (const uint8_t player : {0, 1}) ResendZone(player, location, query_mask, use_cache);
}

// The query cache belongs to the card, not to a receiver: a zone is described once, and others get a blanked copy.
void GameRoom::ResendZone(uint8_t player, uint8_t location, uint32_t query_mask, bool use_cache) {
  const auto records = CoreDescribeZone(duel_.get(), player, location, query_mask | QF_CODE | QF_PLACE, use_cache);
  ByteBuffer message;
  ByteWriter(message).U8(DMSG_ZONE_UPDATE).U8(player).U8(location).Bytes(records);
  // A graveyard goes to everyone unblanked. The extra deck goes to the active duelist alone, and
  // nobody else gets even a blanked copy. Field zones are readable by the whole team, a hand only
  // by its active duelist.
  switch (location) {
    case ZONE_GRAVE: return SendMessage(kEveryone, message);
    case ZONE_EXTRA: return SendMessage(ActiveDuelist(player), message);
    case ZONE_HAND: return SendPrivately(ActiveDuelist(player), message);
    default: return SendPrivately(Team(player), message);
  }
}

void GameRoom::ResendCard(PackedLocation place, bool controller_may_know) {
  const auto record =
      CoreDescribeCard(duel_.get(), place.controller, place.location, place.sequence, kCardQuery, false);
  ByteBuffer message;
  ByteWriter(message).U8(DMSG_CARD_UPDATE).U8(place.controller).U8(place.location).U8(place.sequence).Bytes(record);
  // This returns before SendCardUpdate, so even the controller's own side gets only the public
  // copy.
  if (!controller_may_know) return SendMessage(kEveryone, PublicCopy(message));
  // The place is taken from the fresh record because the caller's may hold an old position: after
  // a flip, `change.before` still says face-down, and TagRoom decides by position who sees the
  // card.
  if (const auto described = PlaceInRecord(record)) {
    SendCardUpdate(*described, message);
  } else {
    SendMessage(Team(place.controller), message);
  }
}

}  // namespace vantor
