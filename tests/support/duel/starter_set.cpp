/*
 * Loads the starter cards, decks and scripts into memory once and answers lookups from there.
 * `Get` builds the set on first use: the cards come from an SQLite database, the decks and scripts
 * from folders beside it. Cards are kept sorted by code for `Profile`, and scripts under the names
 * the core asks for.
 */
#include "tests/support/duel/starter_set.h"

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

#include "core/constants/cards.h"
#include "tests/support/files/build_paths.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// The columns must stay in the order in which `AddCard` reads them, and the sorting by id is what
// the binary search in `Profile` relies on. One column packs three numbers: the level in its
// lowest byte and the two scales in its upper two.
constexpr char kCardQuery[] =
    "select id, alias, setcode, type, level & 255, attribute, race, atk, def, level >> 24 & 255, level >> 16 & 255 "
    "from datas order by id";

int AddCard(void* cards, int /*columns*/, char** values, char** /*names*/) {
  // Each call reads one column and moves on, so the order of the statements below matters.
  const auto next = [&] { return std::stoll(*values++); };
  CardProfile card;
  card.code = next();
  card.alias_code = next();
  uint16_t* set_code = card.set_codes.data();
  // Up to four set codes of 16 bits, lowest first: 0x00120034 gives 0x34 and then 0x12.
  for (uint64_t packed = next(); packed != 0; packed >>= 16) *set_code++ = static_cast<uint16_t>(packed);
  for (uint32_t* word : {&card.type, &card.level, &card.attribute, &card.race}) *word = next();
  for (int32_t* value : {&card.attack, &card.defense}) *value = next();
  for (uint32_t* scale : {&card.left_scale, &card.right_scale}) *scale = next();
  // Link monsters have no defense; the database keeps their markers in that column.
  if (card.type & CTYPE_LINK) card.link_marker = std::exchange(card.defense, 0);
  static_cast<std::vector<CardProfile>*>(cards)->push_back(card);
  return SQLITE_OK;
}

std::vector<CardProfile> ReadCards(const fs::path& file) {
  sqlite3* opened = nullptr;
  sqlite3_open_v2(file.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> database(opened, sqlite3_close);
  std::vector<CardProfile> cards;
  // A database that could not be opened ends up here too, since the query on it fails.
  if (sqlite3_exec(opened, kCardQuery, AddCard, &cards, nullptr) != SQLITE_OK) {
    throw std::runtime_error("cannot read " + file.string());
  }
  return cards;
}

std::set<fs::path> FilesIn(const std::string& folder) {
  std::error_code missing;
  // The set sorts the paths, as a directory comes in no fixed order and decks are drawn by index.
  // A missing folder gives an empty set.
  return {fs::directory_iterator(StarterDataFolder() / folder, missing), {}};
}

}  // namespace

StarterDeck ReadDeck(const fs::path& file) {
  StarterDeck deck{file.stem()};
  std::vector<uint32_t>* part = &deck.main;
  std::ifstream lines(file);
  for (std::string line; std::getline(lines, line);) {
    if (line == "#extra") part = &deck.extra;
    if (line == "!side") part = &deck.side;
    // Lines that do not start with a digit, such as headings and comments, add no card. Codes
    // before either marker go to the main deck.
    if (!line.empty() && std::isdigit(line[0])) part->push_back(std::stoul(line));
  }
  return deck;
}

const StarterSet& StarterSet::Get() {
  static const StarterSet set;
  return set;
}

StarterSet::StarterSet() : cards_(ReadCards(StarterDataFolder() / "cards.cdb")) {
  for (const fs::path& file : FilesIn("deck")) decks_.push_back(ReadDeck(file));
  for (const std::string folder : {"script", "single"}) {
    for (const fs::path& file : FilesIn(folder)) {
      // Reads up to a zero byte, which a text file does not have, and so takes the file whole.
      std::getline(std::ifstream(file), scripts_["./" + folder + "/" + file.filename().string()], '\0');
    }
  }
}

CardProfile StarterSet::Profile(uint32_t code) const {
  const auto card = std::ranges::lower_bound(cards_, code, {}, &CardProfile::code);
  return card != cards_.end() && card->code == code ? *card : CardProfile{};
}

std::optional<std::string> StarterSet::Script(const std::string& name) const {
  const auto script = scripts_.find(name);
  return script != scripts_.end() ? std::optional(script->second) : std::nullopt;
}

}  // namespace vantor
