/*
 * Fills combo boxes and list boxes with names and reads the selection back, with one set of
 * templates for both kinds of box. On top of that, the ClientApp methods fill the deck, replay and
 * puzzle lists. For decks the category comes first, because its selection decides which folder the
 * deck names are read from.
 */
#include "shell/menus/list_boxes.h"

#include <algorithm>

#include "shell/client_app.h"

namespace vantor {
namespace {

using irr::gui::IGUIComboBox;
using irr::gui::IGUIListBox;

// These two overloads hide the different getter names, so that the templates below work for either
// box.
const wchar_t* ItemText(const IGUIComboBox* combo, irr::u32 index) { return combo->getItem(index); }
const wchar_t* ItemText(const IGUIListBox* list, irr::u32 index) { return list->getListItem(index); }

template <typename Box>
NameList NamesIn(const Box* box) {
  NameList names;
  for (irr::u32 index = 0; index < box->getItemCount(); ++index) names.emplace_back(ItemText(box, index));
  return names;
}

template <typename Box>
void Fill(Box* box, const NameList& names, int selected) {
  if (NamesIn(box) != names) {
    box->clear();
    for (const std::wstring& name : names) box->addItem(name.c_str());
  }
  // An empty list turns the usual 0 into -1, as 0 is not below its size. A passed -1 stays -1
  // because ssize is signed.
  box->setSelected(selected < std::ssize(names) ? selected : -1);
}

template <typename Box>
std::optional<std::wstring> SelectedText(const Box* box) {
  // The sign is checked first because ItemText takes an unsigned index, where -1 would become a
  // huge one.
  const wchar_t* text = box->getSelected() < 0 ? nullptr : ItemText(box, box->getSelected());
  return text ? std::optional<std::wstring>(text) : std::nullopt;
}

void SelectIfListed(IGUIComboBox* combo, std::wstring_view name) {
  // A name that is no longer listed leaves the current selection in place.
  if (const int index = IndexOfName(NamesIn(combo), name); index >= 0) combo->setSelected(index);
}

}  // namespace

void ShowNames(IGUIComboBox* combo, const NameList& names, int selected) { Fill(combo, names, selected); }
void ShowNames(IGUIListBox* list, const NameList& names, int selected) { Fill(list, names, selected); }

std::optional<std::wstring> SelectedName(const IGUIComboBox* combo) { return SelectedText(combo); }
std::optional<std::wstring> SelectedName(const IGUIListBox* list) { return SelectedText(list); }

DeckSelection SelectedDeck(const IGUIComboBox* categories, const IGUIComboBox* deck_names) {
  return {categories->getSelected(), SelectedName(categories).value_or(L""), SelectedName(deck_names)};
}

void RememberDeck(const DeckSelection& selection, SystemConfig& config) {
  constexpr size_t kMaxLength = SystemConfig::kMaxDeckNameLength;
  // Each part is stored only if something is selected. With the pack category the deck list is
  // empty, so lastcategory changes and lastdeck keeps its value.
  if (selection.category >= 0) config.lastcategory = selection.category_name.substr(0, kMaxLength);
  if (selection.deck_name) config.lastdeck = selection.deck_name->substr(0, kMaxLength);
}

void ClientApp::FillDeckLists(IGUIComboBox* categories, IGUIComboBox* deck_names, bool select_last) {
  ShowNames(categories, ListDeckCategories(), kUnsortedCategory);
  // Must come before FillDeckList, which reads the selected category; the last deck can be
  // selected only after its names are in the box.
  if (select_last) SelectIfListed(categories, config.lastcategory);
  FillDeckList(categories, deck_names);
  if (select_last) SelectIfListed(deck_names, config.lastdeck);
}

void ClientApp::FillDeckList(IGUIComboBox* categories, IGUIComboBox* deck_names) {
  // The separator is only a divider in the list, so picking it moves on to the unsorted decks.
  // This has to happen before the selection is read.
  if (categories->getSelected() == kSeparatorCategory) categories->setSelected(kUnsortedCategory);
  const DeckSelection selection = SelectedDeck(categories, deck_names);
  // Packs can be looked at in the deck builder, but not played with.
  if (selection.category == kPackCategory) return deck_names->clear();
  const std::wstring folder = DeckStore::CategoryFolder(selection.category, selection.category_name, config);
  ShowNames(deck_names, ListDeckFiles(folder), 0);
}

void ClientApp::FillReplayList() { ShowNames(solo.replay_list, ListReplayFiles()); }

void ClientApp::FillSingleModeList() {
  ShowNames(solo.puzzle_list, ListPuzzleFiles());
  // ShowNames has just cleared the selection, so an old description would belong to no selected
  // puzzle.
  solo.puzzle_info_text->setText(L"");
}

}  // namespace vantor
