// Putting names into the engine's combo boxes and list boxes, and reading the player's choice back.
#pragma once

#include <irrlicht.h>

#include <optional>
#include <string>

#include "content/deck_store.h"
#include "shell/menus/file_lists.h"

namespace vantor {

// `selected` may be -1. A box that shows these names already keeps its scroll position.
void ShowNames(irr::gui::IGUIComboBox* combo, const NameList& names, int selected);
void ShowNames(irr::gui::IGUIListBox* list, const NameList& names, int selected = -1);

std::optional<std::wstring> SelectedName(const irr::gui::IGUIComboBox* combo);
std::optional<std::wstring> SelectedName(const irr::gui::IGUIListBox* list);

DeckSelection SelectedDeck(const irr::gui::IGUIComboBox* categories, const irr::gui::IGUIComboBox* deck_names);

// Stores what is selected as the category and the deck that the lists will open with.
void RememberDeck(const DeckSelection& selection, SystemConfig& config);

}  // namespace vantor
