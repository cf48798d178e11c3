// The first packets of a connection, made from what the menus show.
#pragma once

namespace vantor {

// Introduces the player, and asks the server to create a room or to let the player into one. Called with `gui_mutex`
// held.
void SendHello(bool create);

}  // namespace vantor
