/*
 * Copies the starter data into a temporary folder and loads the cards and ban lists from there;
 * the ban lists are emptied again at the end.
 */
#include "tests/support/host/starter_game.h"

#include <stdexcept>

#include "content/card_database.h"
#include "content/deck_store.h"
#include "tests/support/files/build_paths.h"

namespace vantor {

StarterGame::StarterGame() {
  for (const char* name : {"cards.cdb", "lflist.conf", "script", "single"}) {
    std::filesystem::copy(StarterDataFolder() / name, path() / name);
  }
  // Comes before the loading, which names its file relative to the working folder.
  Enter();
  if (!card_database.LoadCardFile(L"cards.cdb")) throw std::runtime_error("cannot load the starter cards");
  deck_store.LoadBanLists();
}

StarterGame::~StarterGame() { deck_store.ban_lists.clear(); }

}  // namespace vantor
