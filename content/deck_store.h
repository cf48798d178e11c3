// The current deck and the ban lists, with everything that is done to decks: building them from card codes, checking
// them, and keeping them as files in category folders. Cards come from `card_database`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/ban_list.h"
#include "content/deck_list.h"
#include "content/text_lines.h"

namespace vantor {

struct SystemConfig;

// The places in the category list. The folders under "./deck" follow the four fixed entries.
inline constexpr int kPackCategory = 0;
inline constexpr int kBotCategory = 1;
inline constexpr int kUnsortedCategory = 2;
inline constexpr int kSeparatorCategory = 3;
inline constexpr int kFirstFolderCategory = 4;

// What a category list and a deck list on the screen have selected.
struct DeckSelection {
  int category = -1;
  std::wstring category_name;
  std::optional<std::wstring> deck_name;
};

class DeckStore {
 public:
  // Loads the expansions' lists, then the stock ones, and ends with the empty list "N/A" (hash 0). Each file is read a
  // line at a time, up to kMaxTextFileSize; answers those whose rest was left out.
  std::vector<std::string> LoadBanLists();
  TextFileEnd ParseBanListFile(const std::string& path);
  // `MISSING_TEXT` and null when no list has the hash.
  const wchar_t* BanListName(uint32_t hash) const;
  const BanList::Limits* BanListLimits(uint32_t hash) const;

  // The deck error word: 0 for a legal deck, and for any deck when no list has the hash.
  uint32_t ValidateDeck(const DeckList& deck, uint32_t hash, uint32_t pool) const;
  // Whether the codes only rearrange `deck`, which then takes the new arrangement.
  static bool IsSideSwapValid(DeckList& deck, std::span<const uint32_t> codes, size_t main_count, size_t side_count);

  // `codes` holds the main and extra deck together, then the side deck. Unknown cards, tokens and cards beyond a
  // part's size are dropped; a pack keeps all its cards in the main deck. Answers the last unknown code, or 0.
  static uint32_t DeckFromCodes(DeckList& deck, std::span<const uint32_t> codes, size_t main_count, size_t side_count,
                                bool pack = false);

  // `path` may also be the bare name of a deck in "./deck". A failed read leaves `deck` alone.
  static bool ReadDeckFile(DeckList& deck, std::wstring_view path, bool pack = false);
  static bool ParseDeckText(DeckList& deck, std::string_view text, bool pack = false);
  // A failed write leaves the old file whole.
  static bool WriteDeckFile(const DeckList& deck, std::wstring_view path);

  static std::wstring CategoryFolder(int index, std::wstring_view name, const SystemConfig& config);
  // Empty when no deck is selected.
  static std::wstring SelectedDeckPath(const DeckSelection& selection, const SystemConfig& config);
  static bool LoadSelectedDeck(DeckList& deck, const DeckSelection& selection, const SystemConfig& config);

  // These take the name of one folder in "./deck" and refuse anything that could lead elsewhere.
  static bool AddCategoryFolder(std::wstring_view name);
  static bool RenameCategoryFolder(std::wstring_view old_name, std::wstring_view new_name);
  static bool RemoveCategoryFolder(std::wstring_view name);

  DeckList current_deck;           // the deck that the menus and the deck editor work on
  std::vector<BanList> ban_lists;  // in load order; never changed after start-up

 private:
  const BanList* FindBanList(uint32_t hash) const;
};

extern DeckStore deck_store;

}  // namespace vantor
