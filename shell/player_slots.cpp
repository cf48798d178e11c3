// Where duel players and room seats appear on the screen.
#include "client/net/server_link.h"
#include "content/card_database.h"
#include "shell/client_app.h"
#include "shell/system_strings.h"

namespace vantor {

int ClientApp::ViewSideOf(int player) const { return (player == 0) == screen_info.local_is_player0 ? 0 : 1; }

int ClientApp::MapPlayerSlot(int seat) const {
  if (seat >= kRoomSeats) return seat;
  const int own_seat = ServerLink::link_seat;
  const bool four_player = screen_info.four_player;
  const int first_far_seat = four_player ? 2 : 1;

  // In the lobby a seat keeps its place. From the duel's start on, the near team comes first.
  int position = seat;
  bool is_own = seat == own_seat;
  if (screen_info.duel_running || side_editing) {
    const bool is_duelist = own_seat < kRoomSeats;
    const bool mirrored =
        screen_info.room_duel_started ? !screen_info.local_is_player0 : is_duelist && own_seat >= first_far_seat;
    if (mirrored) position = OpposingSlot(seat);
    is_own = is_duelist && position == (four_player ? own_seat % 2 : 0);
  }
  // Seats go team by team, while `player_names` alternates between the sides.
  if (four_player && (position == 1 || position == 2)) position = 3 - position;
  return is_own ? position | kOwnSlotBit : position;
}

int ClientApp::OpposingSlot(int seat) const { return seat ^ (screen_info.four_player ? 2 : 1); }

// In a tag duel a side goes by the name of the partner who is playing.
const std::wstring& ClientApp::SideName(int side) const {
  constexpr int kFirstPartnerEntry = 2;
  const int entry = side == 0 ? 0 : 1;
  const bool partner_plays = screen_info.four_player && screen_info.tag_partner_active[entry];
  return screen_info.player_names[entry + (partner_plays ? kFirstPartnerEntry : 0)];
}

std::wstring ClientApp::ShownSideName(int side) const { return ShownName(SideName(side)); }

// A player who has given no name, as the settings start, still has a word under the life points, in the room's seat
// and before a chat line.
std::wstring ClientApp::ShownName(std::wstring_view name) {
  return name.empty() ? card_database.SystemString(kTextUnnamedDuelist) : std::wstring(name);
}

}  // namespace vantor
