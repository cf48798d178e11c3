// Reading an SQLite card file into the `CardDatabase`.

#include <sqlite3.h>

#include <memory>
#include <utility>

#include "common/text.h"
#include "content/card_database.h"
#include "content/file_system.h"
#include "content/mem_vfs.h"
#include "core/constants/cards.h"

namespace vantor {
namespace {

constexpr char kCardQuery[] = "select * from datas,texts where datas.id=texts.id";

// The query's columns are known by their places, whatever a file calls them.
enum Column {
  kCode,
  kPools,
  kAlias,
  kSetCodes,
  kType,
  kAttack,
  kDefense,  // a link monster keeps its markers here
  kLevelWord,
  kRace,
  kAttribute,
  kCategory,
  kTextsCode,
  kName,
  kDescription,
  kFirstHint,
};

constexpr int kBitsPerSetCode = 16;
constexpr int kRightScaleShift = 16;
constexpr int kLeftScaleShift = 24;

// The cards that belong to more sets than the four which their column can hold.
constexpr std::pair<uint32_t, SetCodeList> extra_setcodes[] = {
    {8512558, {0x8f, 0x54, 0x59, 0x82, 0x13a}},
};

SetCodeList UnpackSetCodes(uint32_t code, uint64_t packed) {
  for (const auto& [listed_code, set_codes] : extra_setcodes) {
    if (listed_code == code && packed != 0) return set_codes;
  }
  SetCodeList set_codes{};
  for (size_t used = 0; packed != 0; packed >>= kBitsPerSetCode) {
    if (const auto set_code = static_cast<uint16_t>(packed)) set_codes[used++] = set_code;
  }
  return set_codes;
}

CardRecord ReadRecord(sqlite3_stmt* row) {
  const auto word = [row](Column column) { return static_cast<uint32_t>(sqlite3_column_int(row, column)); };
  CardRecord card;
  card.code = word(kCode);
  card.ot = word(kPools);
  card.alias_code = word(kAlias);
  card.set_codes = UnpackSetCodes(card.code, sqlite3_column_int64(row, kSetCodes));
  card.type = word(kType);
  card.attack = sqlite3_column_int(row, kAttack);
  if (card.type & CTYPE_LINK) {
    card.link_marker = word(kDefense);
  } else {
    card.defense = sqlite3_column_int(row, kDefense);
  }
  const uint32_t level_word = word(kLevelWord);
  card.level = static_cast<uint8_t>(level_word);
  card.right_scale = static_cast<uint8_t>(level_word >> kRightScaleShift);
  card.left_scale = static_cast<uint8_t>(level_word >> kLeftScaleShift);
  card.race = word(kRace);
  card.attribute = word(kAttribute);
  card.category = word(kCategory);
  return card;
}

CardTextRecord ReadTexts(sqlite3_stmt* row) {
  const auto read = [row](int column, std::wstring& out) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    if (text && *text) out = Utf8ToWide(text);
  };
  CardTextRecord texts;
  read(kName, texts.name);
  read(kDescription, texts.description);
  int column = kFirstHint;
  for (std::wstring& hint : texts.hint_strings) read(column++, hint);
  return texts;
}

bool ReadCards(const std::string& name, std::string bytes, CardDatabase& cards) {
  MemVfsDatabase file;
  if (MemVfsOpenDatabase(file, name, std::make_unique<MemVfsBuffer>(std::move(bytes))) != SQLITE_OK) return false;
  sqlite3_stmt* row = nullptr;
  if (sqlite3_prepare_v2(file.connection.get(), kCardQuery, -1, &row, nullptr) != SQLITE_OK) return false;
  const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(row, sqlite3_finalize);
  int result;
  while ((result = sqlite3_step(row)) == SQLITE_ROW) cards.StoreCard(ReadRecord(row), ReadTexts(row));
  return result == SQLITE_DONE;
}

}  // namespace

bool CardDatabase::LoadCardFile(std::wstring_view path) {
  const std::string name = WideToUtf8(path);
  auto bytes = ReadEngineFile(name);
  if (!bytes || MemVfsInit() != SQLITE_OK) return false;
  const bool complete = ReadCards(name, std::move(*bytes), *this);
  MemVfsShutdown();
  return complete;
}

}  // namespace vantor
