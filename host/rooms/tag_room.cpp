#include "host/rooms/tag_room.h"

#include <utility>

#include "host/message_fields.h"
#include "host/rooms/hidden_cards.h"

namespace vantor {
namespace {

bool IsPublic(PackedLocation place) {
  if (place.location & (ZONE_ONFIELD | ZONE_REMOVED)) return place.position & FACE_UP;
  return place.location == ZONE_GRAVE;
}

constexpr uint8_t PartnerOf(uint8_t seat) { return seat ^ 1; }

}  // namespace

void TagRoom::TakeDuelSeat(RoomPlayer& player) {
  if (!player.IsDuelist()) return GameRoom::TakeDuelSeat(player);
  const uint8_t seat = FreeSeatFrom(player.seat);
  if (seat == SEAT_NONE || seats_[player.seat].ready) return;
  TellOfSeats({player.seat, seat}, DOWN_SEAT_STATE, SeatState(player.seat, seat));
  std::swap(seats_[player.seat], seats_[seat]);
  player.seat = seat;
  SendYourSeat(player);
}

// From the second turn on, the team whose turn begins changes its duelist: seats 0, 2, 1, 3, and round again.
void TagRoom::RelayNewTurn(ByteSpan message) {
  SendMessage(kEveryone, message);
  uint8_t& seat = active_seat_[turns_seen_ % 2];
  if (turns_seen_++ > 0) seat = PartnerOf(seat);
}

void TagRoom::RelayPartnerSwap(ByteSpan message) {
  const uint8_t player = PlayerOf(message);
  SendPrivately(ActiveDuelist(player), message);
  ResendZone(player, ZONE_EXTRA, kExtraDeckQuery, true);
  ResendZones(ZONE_MONSTER, kBasicQuery, false);
  ResendZones(ZONE_SPELL, kSpellOrHandQuery, false);
  ResendZones(ZONE_HAND, kNewHandQuery, false);
}

// Partners share the field, but a hand or a deck is seen only by the partner who plays it now. The other team learns
// nothing of a hidden card, not even that it was described.
void TagRoom::SendCardUpdate(PackedLocation place, ByteSpan message) {
  if (IsPublic(place)) return SendMessage(kEveryone, message);
  const Audience team = Team(place.controller);
  if (place.location & (ZONE_ONFIELD | ZONE_REMOVED)) return SendMessage(team, message);
  const Audience holder = ActiveDuelist(place.controller);
  SendMessage(holder, message);
  SendMessage(team & ~holder, PublicCopy(message));
}

}  // namespace vantor
