// The deck builder's screen, and the receiver of its events.
#pragma once

#include <irrlicht.h>

#include <string>
#include <vector>

#include "content/ban_list.h"

namespace vantor {

class DeckEditor : public irr::IEventReceiver {
 public:
  bool OnEvent(const irr::SEvent& event) override;
  // Searches again after a search setting has changed.
  void AutoSearch();

  const BanList::Limits* ban_limits = nullptr;  // for the copy limit and the limit filter
  std::vector<std::wstring> pack_deck_paths;    // the decks inside content packages
};

}  // namespace vantor
