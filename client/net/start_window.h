// The way back from a room to the window from which it was entered: the bot window or the LAN window.
// Called with `gui_mutex` held.
#pragma once

#include <string>

namespace vantor {

// Enables the buttons that rest while a connection exists.
void EnableConnectButtons();
// Unless it is shown already.
void ShowStartWindow();
// Takes the room away and does both, since a connection made from the command line has no window behind it. Shows the
// text unless it is empty. An action of the command line is over then: the program ends once the text has been read.
void ReportFailedConnection(const std::wstring& text);
// Hands the screen back to the menus, once the duel screen has been torn down.
void ReturnFromRoomDuel();

}  // namespace vantor
