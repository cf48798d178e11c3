// The deck builder's view of the deck folders: the categories, the decks of one of them, which deck is loaded, and
// every operation on their files. The screen's lists only show this, so they cannot disagree with it about which file
// a save goes to.
//
// An operation that fails changes no file and no list, and never costs unsaved edits.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/deck_store.h"
#include "shell/menus/file_lists.h"

namespace vantor {

enum class FileResult { kDone, kInvalidName, kNameTaken, kFailed };

inline constexpr int kNoCategory = -1;  // of a deck file from outside the deck folders

class DeckLibrary {
 public:
  // Works on `deck`. The three outlive the library.
  DeckLibrary(DeckList& deck, const SystemConfig& config, const NameList& package_paths)
      : deck_(deck), config_(config), package_paths_(package_paths) {}

  const NameList& categories() const { return categories_; }
  const NameList& deck_names() const { return deck_names_; }
  const DeckSelection& loaded() const { return loaded_; }
  int category_index() const { return loaded_.category; }
  int deck_index() const { return loaded_.deck_name ? IndexOfName(deck_names_, *loaded_.deck_name) : -1; }
  bool read_only() const { return loaded_.category < kUnsortedCategory; }
  // The names of the categories to which the loaded deck can be moved or copied.
  NameList Destinations() const;

  // Reads the folders and loads the deck that the settings remember, or else the first.
  void OpenLastDeck();
  // "deck" (unsorted, or else of the selected category), "category/deck", or the path of a file. False, and nothing
  // changes, when there is no such deck.
  bool OpenNamedDeck(std::wstring_view name);
  // Reads the folders again and leaves the deck alone.
  void Rescan();

  // When there is no deck to load or its file cannot be read (false), the cards stay but no deck is selected.
  bool SelectCategory(int index);
  bool SelectDeck(int index);

  FileResult Save();
  // Overwrites a deck of that name.
  FileResult SaveAs(const std::wstring& name);
  FileResult NewDeck(const std::wstring& name);
  FileResult RenameDeck(const std::wstring& name);
  // `destination` is an index of Destinations().
  FileResult MoveDeck(int destination);
  FileResult CopyDeck(int destination);
  enum class Successor { kNext, kPrevious };
  FileResult DeleteDeck(Successor successor);

  FileResult NewCategory(const std::wstring& name);
  FileResult RenameCategory(const std::wstring& name);
  FileResult DeleteCategory();

  bool deck_changed = false;  // since it was loaded or saved

 private:
  DeckSelection Place(int category, std::optional<std::wstring> deck_name = std::nullopt) const;
  std::wstring FolderOf(int category) const;
  std::wstring PathOf(const DeckSelection& place) const;
  NameList DecksOf(int category) const;
  std::vector<int> DestinationCategories() const;
  DeckSelection AtDestination(int destination) const;
  bool IsEditableDeck() const { return !read_only() && loaded_.deck_name; }

  void EnterCategory(int index);
  bool Load(const DeckSelection& place);
  FileResult CheckFreePlace(const DeckSelection& place);
  FileResult WriteNew(const DeckList& deck, const DeckSelection& place);
  FileResult MoveTo(const DeckSelection& place);
  FileResult CheckFreeCategory(const std::wstring& name, const NameList& decks);
  void AppendCategory(const std::wstring& name);

  DeckList& deck_;
  const SystemConfig& config_;
  const NameList& package_paths_;

  NameList categories_;
  NameList deck_names_;
  DeckSelection loaded_;
};

}  // namespace vantor
