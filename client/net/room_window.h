// The server packets that keep the room window in step with the room.
#pragma once

#include <cstddef>

#include "client/net/screen_hold.h"
#include "host/protocol.h"

namespace vantor {

void OnRoomRules(ScreenHold& hold, const RoomRules& rules);
void OnYourSeat(ScreenHold& hold, const YourSeatMsg& packet);
// Unless the link has let a newer packet sound for it.
void OnSeatTaken(ScreenHold& hold, const SeatTakenMsg& packet, bool sounds = true);
// A move to the watchers comes `times` times in a row, and counts as many watchers on.
void OnSeatState(ScreenHold& hold, const SeatStateMsg& packet, size_t times = 1);
void OnWatcherCount(ScreenHold& hold, const WatcherCountMsg& packet);
void OnRefused(ScreenHold& hold, const RefusedMsg& packet);

// What a room's rules name, in the room window and the LAN list.
const wchar_t* CardPoolName(const RoomRules& rules);
const wchar_t* DuelModeName(const RoomRules& rules);

size_t DuelistSeats(const DuelScreenInfo& screen);
// Fills `player_names` from the room window, the user's side first.
void NameDuelistsFromSeats(ScreenHold& hold);
// Unless the user has muted the other players.
void ShowChatBar(ClientApp& app);

}  // namespace vantor
