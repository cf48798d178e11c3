// Reading an SQLite card file into the `CardDatabase`.

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/plain_file.h"
#include "common/text.h"
#include "content/card_database.h"
#include "content/card_file_pages.h"
#include "content/file_system.h"
#include "content/mem_vfs.h"
#include "core/constants/cards.h"

namespace vantor {
namespace {

// Each table is read once through, and its rows matched to the other's by their codes here: a join in SQLite would
// read a card's texts again for every row of datas that repeats its code.
constexpr char kDataQuery[] = "select * from datas";
constexpr char kTextQuery[] = "select * from texts";
constexpr char kRootsQuery[] = "select rootpage from sqlite_master";
// A view, a virtual table or a computed column may stand for either table or one of its columns and compute without
// end; a file is read only when both are stored tables of its own whose every column is stored.
constexpr char kStoredTablesQuery[] =
    "select count(*) = 2 from sqlite_master where type = 'table' and lower(name) in ('datas', 'texts') "
    "and sql not like 'create virtual%' "
    "and not exists (select 1 from pragma_table_xinfo('datas') where hidden != 0) "
    "and not exists (select 1 from pragma_table_xinfo('texts') where hidden != 0)";

// Reading a stored table costs about 35 of SQLite's instructions a card, so a database of every printed card takes
// half a million and one of 64 MiB, the largest a package holds, a few million. Past this bound the file is damaged.
constexpr int kInstructionsPerCheck = 1000;
constexpr int64_t kMaxInstructions = 100'000'000;
// SQLite's own memory while a file is read, beside the file itself: a page cache of 2 MB serves any real one.
constexpr int64_t kMaxSqliteHeap = int64_t{256} << 20;

// Where the file's header says that it is kept in write-ahead mode, which a file in memory cannot be opened in. Read
// without its log, which no package carries, it holds what was last written back into it; a log left beside it on disk
// is named in the error log instead.
constexpr std::string_view kWriteAheadLogSuffix = "-wal";
constexpr size_t kWriteVersionAt = 18;
constexpr size_t kReadVersionAt = 19;
constexpr char kWriteAheadVersion = 2;
constexpr char kRollbackVersion = 1;

// The longest name in the game's data has 18 bytes, and the longest text 209. These stand far above them, and keep
// a hostile database from handing the card tip a text that takes minutes to lay out.
constexpr size_t kMaxCardNameSize = 256;
constexpr size_t kMaxCardTextSize = 8192;

// The tables' columns are known by their places, whatever a file calls them.
enum DataColumn {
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
};
enum TextColumn {
  kTextCode,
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
  const auto word = [row](DataColumn column) { return static_cast<uint32_t>(sqlite3_column_int(row, column)); };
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

// Cut between two characters, never inside one.
std::string_view CutOnCharacter(std::string_view text, size_t max_size) {
  if (text.size() <= max_size) return text;
  constexpr unsigned char kContinuationMask = 0xc0;
  constexpr unsigned char kContinuation = 0x80;
  size_t end = max_size;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & kContinuationMask) == kContinuation) --end;
  return text.substr(0, end);
}

CardTextRecord ReadTextRecord(sqlite3_stmt* row) {
  const auto read = [row](int column, size_t max_size, std::wstring& out) {
    // A column's default stands in for every row written before the column was added, so one long default may be
    // handed out for a million rows: only what can be kept of it is looked at.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    if (text && *text) out = Utf8ToWide(CutOnCharacter({text, strnlen(text, max_size + 1)}, max_size));
  };
  CardTextRecord texts;
  read(kName, kMaxCardNameSize, texts.name);
  read(kDescription, kMaxCardTextSize, texts.description);
  int column = kFirstHint;
  for (std::wstring& hint : texts.hint_strings) read(column++, kMaxCardTextSize, hint);
  return texts;
}

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

Statement Prepare(sqlite3* connection, const char* query) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection, query, -1, &statement, nullptr) != SQLITE_OK) statement = nullptr;
  return Statement(statement, sqlite3_finalize);
}

bool HasStoredTables(sqlite3* connection) {
  const Statement check = Prepare(connection, kStoredTablesQuery);
  return check && sqlite3_step(check.get()) == SQLITE_ROW && sqlite3_column_int(check.get(), 0) == 1;
}

// Interrupts a query once it has run past its bound.
int CountInstructions(void* checks) {
  return ++*static_cast<int64_t*>(checks) > kMaxInstructions / kInstructionsPerCheck;
}

// SQLite's memory bound holds for the whole process while one file is read, then the earlier bound is back.
class HeapBound {
 public:
  HeapBound() : previous_(sqlite3_hard_heap_limit64(kMaxSqliteHeap)) {}
  ~HeapBound() { sqlite3_hard_heap_limit64(previous_); }
  HeapBound(const HeapBound&) = delete;
  HeapBound& operator=(const HeapBound&) = delete;

 private:
  int64_t previous_;
};

using FileEnd = CardDatabase::FileEnd;

// The first bytes of a file, where SQLite keeps its header.
constexpr size_t kHeaderSize = 100;

bool IsInWriteAheadMode(const std::string& bytes) {
  return bytes.size() > kReadVersionAt && bytes[kWriteVersionAt] == kWriteAheadVersion &&
         bytes[kReadVersionAt] == kWriteAheadVersion;
}

// The log that SQLite keeps beside a file in write-ahead mode, when it holds anything.
bool HasLogBeside(const std::string& name) {
  const Descriptor log = OpenPlainFile(std::string(name).append(kWriteAheadLogSuffix));
  return log && SizeOf(log).value_or(0) > 0;
}

// A member of an archive is unpacked into memory, within the package's bounds. A file on the disk is read in place, a
// page at a time, so that a large file with little in it costs little; only its header is held, to be patched.
std::unique_ptr<MemVfsBuffer> OpenCardFile(const std::string& name) {
  if (IsArchiveMember(name)) {
    auto bytes = ReadEngineFile(name);
    return bytes ? std::make_unique<MemVfsBuffer>(std::move(*bytes)) : nullptr;
  }
  Descriptor file = OpenPlainFile(name);
  const auto size = file ? SizeOf(file) : std::nullopt;
  if (!size) return nullptr;
  std::string head(std::min(*size, kHeaderSize), '\0');
  if (pread(file.get(), head.data(), head.size(), 0) != static_cast<ssize_t>(head.size())) return nullptr;
  return std::make_unique<MemVfsBuffer>(std::move(file), *size, std::move(head));
}

// Whether the schema's tree and every tree that it names, with the overflow chains of their records, use each page of
// the file once. The schema is walked before SQLite reads it to find the others.
bool UsesEachPageOnce(sqlite3* connection) {
  const MemVfsBuffer* buffer = MemVfsBufferOf(connection);
  if (!buffer) return false;
  CardFilePages pages(*buffer);
  if (!pages.WalkTree(CardFilePages::kSchemaRoot)) return false;
  const Statement roots = Prepare(connection, kRootsQuery);
  if (!roots) return false;
  int result;
  while ((result = sqlite3_step(roots.get())) == SQLITE_ROW) {
    const int64_t root = sqlite3_column_int64(roots.get(), 0);
    if (root > 0 && root <= UINT32_MAX && !pages.WalkTree(static_cast<uint32_t>(root))) return false;
  }
  return result == SQLITE_DONE;
}

std::optional<int64_t> CodeOf(sqlite3_stmt* row, int column) {
  if (sqlite3_column_type(row, column) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(row, column);
}

// The printed data of at most as many cards as the store holds, by their codes.
using DataRows = std::unordered_map<int64_t, CardRecord>;

FileEnd ReadDataTable(sqlite3* connection, DataRows& records) {
  const Statement row = Prepare(connection, kDataQuery);
  if (!row) return FileEnd::kDamaged;
  int result;
  while ((result = sqlite3_step(row.get())) == SQLITE_ROW) {
    const auto code = CodeOf(row.get(), kCode);
    if (!code) continue;
    if (records.size() >= CardDatabase::kMaxCards && !records.contains(*code)) return FileEnd::kAtBound;
    records.insert_or_assign(*code, ReadRecord(row.get()));
  }
  return result == SQLITE_DONE ? FileEnd::kWhole : FileEnd::kDamaged;
}

FileEnd ReadTextTable(sqlite3* connection, const DataRows& records, CardDatabase& cards) {
  const Statement row = Prepare(connection, kTextQuery);
  if (!row) return FileEnd::kDamaged;
  int result;
  while ((result = sqlite3_step(row.get())) == SQLITE_ROW) {
    const auto code = CodeOf(row.get(), kTextCode);
    const auto record = code ? records.find(*code) : records.end();
    if (record == records.end()) continue;
    if (!cards.StoreCard(record->second, ReadTextRecord(row.get()))) return FileEnd::kAtBound;
  }
  return result == SQLITE_DONE ? FileEnd::kWhole : FileEnd::kDamaged;
}

// `buffer->data` begins with the file's header.
FileEnd ReadCards(const std::string& name, std::unique_ptr<MemVfsBuffer> buffer, CardDatabase& cards) {
  std::string& head = buffer->data;
  if (IsInWriteAheadMode(head)) head[kWriteVersionAt] = head[kReadVersionAt] = kRollbackVersion;
  const HeapBound heap_bound;
  MemVfsDatabase file;
  if (MemVfsOpenDatabase(file, name, std::move(buffer)) != SQLITE_OK) return FileEnd::kDamaged;
  sqlite3* connection = file.connection.get();
  int64_t checks = 0;
  sqlite3_progress_handler(connection, kInstructionsPerCheck, CountInstructions, &checks);
  if (!UsesEachPageOnce(connection) || !HasStoredTables(connection)) return FileEnd::kDamaged;
  DataRows records;
  const FileEnd data_end = ReadDataTable(connection, records);
  const FileEnd text_end = ReadTextTable(connection, records, cards);
  return text_end != FileEnd::kWhole ? text_end : data_end;
}

}  // namespace

CardDatabase::FileRead CardDatabase::LoadCardFile(std::wstring_view path) {
  const std::string name = WideToUtf8(path);
  auto buffer = OpenCardFile(name);
  if (!buffer || MemVfsInit() != SQLITE_OK) return {.end = FileEnd::kDamaged};
  const bool log_left_out = IsInWriteAheadMode(buffer->data) && HasLogBeside(name);
  const FileEnd end = ReadCards(name, std::move(buffer), *this);
  MemVfsShutdown();
  return {.end = end, .log_left_out = log_left_out};
}

}  // namespace vantor
