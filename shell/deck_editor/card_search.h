// Finds cards of `card_database` by filter and keywords, fast enough to search again at every keystroke: the texts are
// prepared, and the cards put in every order, only once.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/deck_list.h"
#include "shell/deck_editor/card_filter.h"

namespace vantor {

struct Keyword {
  enum Kind { kPlain, kNameOnly, kSetOnly };

  std::wstring text;
  Kind kind = kPlain;
  bool exclude = false;
};

// "$" before a keyword looks at names only, and "@" at sets only. With the setting `search_multiple_keywords` the text
// is split at blanks (1) or at "+" (any other value but 0); then "-" excludes, and quotes keep a phrase together.
std::vector<Keyword> ParseKeywords(std::wstring_view text, int multiple_keywords);

// In the order of their combo box.
enum class ResultOrder { kKind, kAttack, kDefense, kName };

class CardSearch {
 public:
  // One flag for each searchable card.
  using Matches = std::vector<bool>;

  // Cards that the database gains afterwards are not found.
  CardSearch();

  Matches CollectMatches(const SearchFilter& filter, std::span<const Keyword> keywords,
                         const BanList::Limits& limits) const;
  // Cards that are named exactly `first_name` come first.
  DeckList::Cards SortResults(const Matches& matches, ResultOrder order, std::wstring_view first_name) const;

 private:
  // As UTF-8 the texts take a quarter of the memory, and a search is as fast as it can read them.
  struct Entry {
    const CardRecord* card;
    std::wstring_view name;
    std::string folded_name;
    std::string description;
  };
  class KeywordTest;

  std::vector<Entry> entries;
  std::array<std::vector<uint32_t>, 4> orders;  // indexes of `entries`, by ResultOrder
};

}  // namespace vantor
