/*
 * Searches the cards through an index that the constructor builds: one entry per searchable card,
 * and one sorted list of entry indexes per result order. ParseKeywords splits the typed text, and
 * CollectMatches turns filter and keywords into one flag per entry. SortResults then walks a
 * sorted list and picks the flagged cards, so a change of order needs no new search. The entries
 * point into `card_database`, whose records must stay in place as long as the search is used.
 */
#include "shell/deck_editor/card_search.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <numeric>
#include <optional>

#include "client/field/deck_order.h"
#include "common/set_code.h"
#include "common/text.h"
#include "content/card_database.h"

namespace vantor {
namespace {

bool Take(std::wstring_view& text, wchar_t symbol) {
  if (!text.starts_with(symbol)) return false;
  text.remove_prefix(1);
  return true;
}

Keyword::Kind TakeKind(std::wstring_view& text) {
  if (Take(text, L'$')) return Keyword::kNameOnly;
  return Take(text, L'@') ? Keyword::kSetOnly : Keyword::kPlain;
}

// Takes the text up to `end`, which is dropped, or all of it.
std::wstring TakeUpTo(std::wstring_view& text, wchar_t end) {
  // Without `end` in the text, `find` gives npos and `substr` takes everything. The text is copied
  // before the view moves on.
  std::wstring taken(text.substr(0, text.find(end)));
  text.remove_prefix(taken.size());
  Take(text, end);
  return taken;
}

// A locale that knows no accented letters still lets the commonest be found.
wchar_t FoldCharacter(wchar_t character) {
  if (std::iswalpha(character)) return static_cast<wchar_t>(std::towupper(character));
  if (character >= L'è' && character <= L'ë') return L'E';
  return character == L'î' || character == L'ï' ? L'I' : character;
}

// Card names and keywords both go through here, so that comparing bytes afterwards ignores case.
std::string Folded(std::wstring text) {
  std::ranges::transform(text, text.begin(), FoldCharacter);
  return WideToUtf8(text);
}

// memmem skips ahead where std::string::find stops at every occurrence of the first letter.
bool Contains(std::string_view text, std::string_view part) {
  return memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
}

std::optional<uint32_t> CodeNamedBy(std::wstring_view text) {
  const std::optional<uint32_t> number = ParseDigits(text);
  // A number that belongs to no card stays ordinary text, so that a value quoted in a description
  // can still be found.
  return number && card_database.FindCardRecord(*number) ? number : std::nullopt;
}

}  // namespace

std::vector<Keyword> ParseKeywords(std::wstring_view text, int multiple_keywords) {
  std::vector<Keyword> keywords;
  // Here the whole text is one keyword, blanks included, and "-" and quotes have no special
  // meaning.
  if (multiple_keywords == 0) {
    const Keyword::Kind kind = TakeKind(text);
    if (!text.empty()) keywords.push_back({std::wstring(text), kind});
    return keywords;
  }
  const wchar_t separator = multiple_keywords == 1 ? L' ' : L'+';
  while (!text.empty()) {
    // Skips runs of separators, which would otherwise yield empty keywords.
    if (Take(text, separator)) continue;
    // The signs are taken in a fixed order: "-", then "$" or "@", then the quote. When split at
    // blanks, -$"red eyes" becomes the text "red eyes", looked for in names only and excluded.
    const bool exclude = Take(text, L'-');
    const Keyword::Kind kind = TakeKind(text);
    // A sign at the very end, as in "dragon -", has no word yet and makes no keyword.
    if (text.empty()) break;
    // A quoted phrase runs to the next quote, separators included, or to the end of the text if
    // the quote is not closed.
    const wchar_t end = Take(text, L'"') ? L'"' : separator;
    keywords.push_back({TakeUpTo(text, end), kind, exclude});
  }
  return keywords;
}

// Holds all that can be worked out from a keyword alone. CollectMatches builds it once per search,
// so the conversions and database lookups are not repeated for every card.
class CardSearch::KeywordTest {
 public:
  explicit KeywordTest(const Keyword& keyword)
      : kind(keyword.kind),
        exclude(keyword.exclude),
        exact(WideToUtf8(keyword.text)),
        folded(Folded(keyword.text)),
        set_code(card_database.SetCodeByName(keyword.text)),
        code(CodeNamedBy(keyword.text)) {}

  // Turns the result around for an excluded keyword: a card passes exactly when it does not match.
  bool Passes(const Entry& entry) const { return KeywordMatch(entry) != exclude; }

 private:
  bool KeywordMatch(const Entry& entry) const {
    if (kind == Keyword::kSetOnly) return IsInSet(entry);
    if (kind == Keyword::kNameOnly) return Contains(entry.folded_name, folded);
    // A keyword that is a card's code finds only that card and those with it as alias; names and
    // descriptions are not looked at.
    if (code) return entry.card->code == *code || entry.card->alias_code == *code;
    return Contains(entry.folded_name, folded) || Contains(entry.description, exact) || IsInSet(entry);
  }

  // 0 stands for a name that no set has; as a query it would match nearly every card.
  bool IsInSet(const Entry& entry) const { return set_code != 0 && MatchSetCode(*entry.card, set_code); }

  Keyword::Kind kind;
  bool exclude;
  std::string exact;
  std::string folded;
  uint32_t set_code;
  std::optional<uint32_t> code;
};

CardSearch::CardSearch() {
  for (const auto& [code, card] : card_database.all_records()) {
    const CardTextRecord* text = card_database.FindCardText(code);
    // Tokens and cards without a text get no entry, so no search can find them.
    if (text && !card.IsToken())
      entries.push_back({&card, text->name, Folded(text->name), WideToUtf8(text->description)});
  }
  constexpr std::array kComparisons = {DeckOrderByKind, DeckOrderByAttack, DeckOrderByDefense, DeckOrderByName};
  // The position in `kComparisons` is the value of ResultOrder, so both must be kept in the same
  // order.
  for (size_t order = 0; order < orders.size(); ++order) {
    orders[order].resize(entries.size());
    std::iota(orders[order].begin(), orders[order].end(), 0);
    // Only the indexes are sorted. The entries stay where they are, so one set of flags serves
    // every order.
    std::ranges::sort(
        orders[order], kComparisons[order], [&](uint32_t index) -> auto& { return *entries[index].card; });
  }
}

CardSearch::Matches CardSearch::CollectMatches(const SearchFilter& filter, std::span<const Keyword> keywords,
                                               const BanList::Limits& limits) const {
  const std::vector<KeywordTest> tests(keywords.begin(), keywords.end());
  Matches matches;
  for (const Entry& entry : entries) {
    // The filter comes first because it compares a few numbers, while the keywords may read whole
    // texts. With no keywords the filter alone decides.
    matches.push_back(filter.Passes(*entry.card, limits) &&
                      std::ranges::all_of(tests, [&](const KeywordTest& test) { return test.Passes(entry); }));
  }
  return matches;
}

DeckList::Cards CardSearch::SortResults(const Matches& matches, ResultOrder order, std::wstring_view first_name) const {
  DeckList::Cards named;
  DeckList::Cards others;
  for (const uint32_t index : orders.at(static_cast<size_t>(order))) {
    // Flags may be missing, as before the first search when there are none; those entries count as
    // not found.
    if (index >= matches.size() || !matches[index]) continue;
    // Compared with the unfolded name, so case matters here. Both groups keep the chosen order
    // among themselves.
    const Entry& entry = entries[index];
    (!first_name.empty() && entry.name == first_name ? named : others).push_back(entry.card);
  }
  others.insert(others.begin(), named.begin(), named.end());
  return others;
}

}  // namespace vantor
