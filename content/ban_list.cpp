// Loading the ban lists of a `DeckStore` and finding them by their hashes.

#include "content/ban_list.h"

#include <algorithm>
#include <bit>

#include "common/text.h"
#include "content/deck_store.h"
#include "content/string_table.h"
#include "content/text_lines.h"

namespace vantor {
namespace {

constexpr int64_t kMaxListedCode = 99999999;

// Hosts and clients must agree on a list's hash, so these never change.
constexpr uint32_t kEmptyListHash = 0x7dfcee6a;
constexpr int kCodeRotation = 18;
constexpr int kCountRotation = 27;

void AddEntry(BanList& list, std::string_view line) {
  LineScanner scanner(line);
  const auto code = scanner.Decimal();
  if (!code || *code < 1 || *code > kMaxListedCode) return;
  const auto count = scanner.Decimal();
  // A count of 3 is what an unlisted card gets anyway, so such a line enters neither the limits
  // nor the hash.
  if (!count || *count < 0 || *count >= kMaxCardCopies) return;
  const auto card = static_cast<uint32_t>(*code);
  const auto copies = static_cast<int>(*count);
  list.limits[card] = copies;
  // XOR makes the hash independent of the order of the lines. A count of 0 to 2 turns the card by
  // 27 to 29 bits, so another count gives another hash. For card 1 with count 0 the terms are
  // 0x00040000 and 0x08000000, which take 0x7dfcee6a to 0x75f8ee6a.
  list.hash ^= std::rotl(card, kCodeRotation) ^ std::rotl(card, kCountRotation + copies);
}

}  // namespace

DeckStore deck_store;

std::vector<std::string> DeckStore::LoadBanLists() {
  ban_lists.clear();
  std::vector<std::string> cut;
  for (const char* path : {"expansions/lflist.conf", "lflist.conf"}) {
    if (ParseBanListFile(path) == TextFileEnd::kAtBound) cut.emplace_back(path);
  }
  // Added last and outside the bound of `kMaxBanLists`, so a load leaves at least this entry,
  // which limits no card.
  ban_lists.push_back({.hash = 0, .name = L"N/A"});
  return cut;
}

TextFileEnd DeckStore::ParseBanListFile(const std::string& path) {
  // Still null for lines ahead of the first '!' line, which are therefore ignored.
  BanList* current = nullptr;
  return ForEachLineOfFile(path, [this, &current](std::string_view line) {
    if (line.starts_with('!') && ban_lists.size() >= kMaxBanLists) {
      current = nullptr;  // the entries of a list left out go with it
    } else if (line.starts_with('!')) {
      current = &ban_lists.emplace_back(BanList{.hash = kEmptyListHash, .name = Utf8ToWide(line.substr(1))});
    } else if (current) {
      AddEntry(*current, line);
    }
  });
}

const wchar_t* DeckStore::BanListName(uint32_t hash) const {
  const BanList* list = FindBanList(hash);
  return list ? list->name.c_str() : MISSING_TEXT;
}

const BanList::Limits* DeckStore::BanListLimits(uint32_t hash) const {
  const BanList* list = FindBanList(hash);
  return list ? &list->limits : nullptr;
}

// Of two lists with the same hash the one loaded first is found. The pointer holds only until the
// lists are loaded again.
const BanList* DeckStore::FindBanList(uint32_t hash) const {
  const auto list = std::ranges::find(ban_lists, hash, &BanList::hash);
  return list != ban_lists.end() ? &*list : nullptr;
}

}  // namespace vantor
