#include "content/card_database.h"

#include <filesystem>

#include "common/text.h"
#include "content/card_file_pages.h"

#include "tests/content/content_test.h"
#include "tests/support/content/generated_cards.h"

namespace vantor {
namespace {

class CardFiles : public ContentTest {
 protected:
  // Loads a file of one card whose `datas` row is given as SQL values.
  CardRecord LoadRow(uint32_t code, const std::string& other_columns) {
    const std::string id = std::to_string(code);
    WriteCardFile("row.cdb", {});
    RunSql("row.cdb",
           "insert into datas values(" + id + "," + other_columns + "); insert into texts(id) values(" + id + ")");
    EXPECT_TRUE(cards.LoadCardFile(L"row.cdb"));
    const CardRecord* card = cards.FindCardRecord(code);
    return card ? *card : CardRecord{};
  }

  void ExpectHolds(const std::vector<GeneratedCard>& expected) {
    for (const GeneratedCard& card : expected) {
      ASSERT_EQ(cards.all_records().at(card.record.code), card.record);
      ASSERT_EQ(cards.all_texts().at(card.record.code), card.text);
    }
  }

  CardDatabase cards;
};

TEST_F(CardFiles, LoadsAPlainFile) {
  const auto pool = GenerateCards(300);
  WriteCardFile("cartes-été.cdb", pool);
  ASSERT_TRUE(cards.LoadCardFile(L"cartes-été.cdb"));
  EXPECT_EQ(cards.all_records().size(), pool.size());
  ExpectHolds(pool);
}

// A file on the disk is read a page at a time: one of 3 GiB that holds a few cards costs what those cards do. The
// space past them is a hole, as SQLite leaves one that it has not written yet.
TEST_F(CardFiles, AHugeFileWithFewCardsIsReadByItsPages) {
  const auto pool = GenerateCards(30);
  WriteCardFile("sparse.cdb", pool);
  std::filesystem::resize_file(folder.PathOf("sparse.cdb"), uintmax_t{3} << 30);
  ASSERT_TRUE(cards.LoadCardFile(L"sparse.cdb"));
  ExpectHolds(pool);
}

TEST_F(CardFiles, LoadsAFileInsideAnArchive) {
  const auto pool = GenerateCards(50);
  WriteCardFile("source.cdb", pool);
  MountArchive({{"readme.txt", "first"}, {"sets/more.cdb", folder.Read("source.cdb")}});
  EXPECT_FALSE(cards.LoadCardFile(L"more.cdb"));
  ASSERT_TRUE(cards.LoadCardFile(L"sets/more.cdb"));
  ExpectHolds(pool);
}

TEST_F(CardFiles, DecodesEveryColumn) {
  const CardRecord expected = {.code = 7,
                               .alias_code = 6,
                               .set_codes = {0x5678, 0x9234},
                               .type = 0x21,
                               .level = 4,
                               .attribute = 0x20,
                               .race = 0x100,
                               .attack = -2,
                               .defense = 2000,
                               .left_scale = 5,
                               .right_scale = 6,
                               .ot = 3,
                               .category = 0x80000001};
  EXPECT_EQ(LoadRow(7, "3, 6, 0x9234000056780000, 0x21, -2, 2000, 0x05060304, 0x100, 0x20, 0x80000001"), expected);

  const CardRecord link = LoadRow(8, "3, 0, 0, 0x4000001, 1500, 0x25, 3, 1, 1, 0");
  EXPECT_EQ(link.link_marker, 0x25u);
  EXPECT_EQ(link.defense, 0);
}

TEST_F(CardFiles, TheCardWithFiveSetsGetsThemUnlessItsColumnIsEmpty) {
  EXPECT_EQ(LoadRow(8512558, "3, 0, 1, 1, 0, 0, 1, 1, 1, 0").set_codes, (SetCodeList{0x8f, 0x54, 0x59, 0x82, 0x13a}));
  EXPECT_EQ(LoadRow(8512558, "3, 0, 0, 1, 0, 0, 1, 1, 1, 0").set_codes, SetCodeList{});
}

TEST_F(CardFiles, ALaterFileReplacesCardsInPlace) {
  std::vector<GeneratedCard> pool = {{{.code = 1, .attack = 100}, {L"Old", L"Old text", {L"Old hint"}}},
                                     {{.code = 2, .attack = 200}, {L"Kept"}}};
  WriteCardFile("first.cdb", pool);
  ASSERT_TRUE(cards.LoadCardFile(L"first.cdb"));
  const CardRecord* held_by_a_deck = cards.FindCardRecord(1);

  pool[0] = {{.code = 1, .attack = 900}, {L"New"}};
  WriteCardFile("second.cdb", std::span(pool).first(1));
  RunSql("second.cdb", "insert into datas(id) values(3)");
  ASSERT_TRUE(cards.LoadCardFile(L"second.cdb"));
  ExpectHolds(pool);
  EXPECT_EQ(cards.FindCardRecord(1), held_by_a_deck);
  EXPECT_EQ(cards.FindCardRecord(3), nullptr) << "a card without texts is dropped";
}

TEST_F(CardFiles, ABadFileFailsAndLeavesTheStoreUsable) {
  const auto pool = GenerateCards(200);
  WriteCardFile("good.cdb", pool);
  ASSERT_TRUE(cards.LoadCardFile(L"good.cdb"));
  const std::string good = folder.Read("good.cdb");
  folder.Write("empty.cdb", "");
  folder.Write("garbage.cdb", Garbage(9000));
  folder.Write("cut.cdb", good.substr(0, good.size() / 2));
  folder.Write("nearly.cdb", good.substr(0, good.size() - 1));
  folder.Write("folder.cdb/file", "");
  RunSql("other.cdb", "create table datas(id)");
  for (const wchar_t* path :
       {L"missing.cdb", L"empty.cdb", L"garbage.cdb", L"cut.cdb", L"nearly.cdb", L"folder.cdb", L"other.cdb", L""}) {
    EXPECT_FALSE(cards.LoadCardFile(path)) << path;
  }
  ExpectHolds(pool);
  EXPECT_TRUE(cards.LoadCardFile(L"good.cdb"));
}

// What could stand for a table and never end, or take all memory: the file is refused at once, whatever it holds.
TEST_F(CardFiles, RefusesTablesThatAreQueries) {
  const auto pool = GenerateCards(3);
  const std::map<std::string, std::string> hostile = {
      {"a view over a query without end",
       "alter table datas rename to d; create view datas as with recursive n(i) as (select 1 union all select i + 1 "
       "from n) select d.* from n, d"},
      {"a view of a cross join",
       "alter table texts rename to t; create view texts as select t.* from t, t a, t b, t c"},
      {"a computed column of 400 MB", "alter table datas add column huge as (hex(zeroblob(200000000))); "},
      {"a computed column of 10 MB on every card",
       "alter table texts add column huge as (printf('%.*c', 10000000, 'x'))"},
  };
  for (const auto& [kind, sql] : hostile) {
    WriteCardFile("hostile.cdb", pool);
    RunSql("hostile.cdb", sql);
    EXPECT_FALSE(cards.LoadCardFile(L"hostile.cdb")) << kind;
  }
}

// Millions of cards, or the longest text kept on every card, from a small file: past the store's bounds the file is
// refused, and the store stays within them.
TEST_F(CardFiles, TheStoreStopsAtItsBounds) {
  // Rows written before a column was added all take its default, which the file holds once.
  const std::string long_default =
      "alter table texts drop column hint15; alter table texts add column hint15 default '" + std::string(8192, 'x') +
      "'";
  const std::map<std::string, std::pair<size_t, std::string>> hostile = {
      {"more cards than the bound", {CardDatabase::kMaxCards + 1, ""}},
      {"a long text on every card", {5000, long_default}},
  };
  for (const auto& [kind, fixture] : hostile) {
    const auto& [card_count, sql] = fixture;
    CardDatabase store;
    WriteCardFile("many.cdb", {});
    RunSql("many.cdb",
           "with recursive n(i) as (select 1 union all select i + 1 from n limit " + std::to_string(card_count) +
               ") insert into datas(id) select i from n; insert into texts(id) select id from datas; " + sql);
    const CardDatabase::FileRead read = store.LoadCardFile(L"many.cdb");
    EXPECT_EQ(read.end, CardDatabase::FileEnd::kAtBound) << kind;
    EXPECT_FALSE(read) << kind;
    EXPECT_LE(store.all_records().size(), CardDatabase::kMaxCards) << kind;
  }
}

TEST_F(CardFiles, ReadsAFileLeftInWriteAheadMode) {
  const auto pool = GenerateCards(20);
  WriteCardFile("wal.cdb", pool);
  RunSql("wal.cdb", "pragma journal_mode = wal");
  std::filesystem::remove(folder.PathOf("wal.cdb-wal"));
  ASSERT_TRUE(cards.LoadCardFile(L"wal.cdb"));
  ExpectHolds(pool);
  // A log that still holds changes is not read, and says so.
  folder.Write("wal.cdb-wal", "frames");
  const CardDatabase::FileRead read = cards.LoadCardFile(L"wal.cdb");
  EXPECT_EQ(read.end, CardDatabase::FileEnd::kWhole);
  EXPECT_TRUE(read.log_left_out);
  ExpectHolds(pool);
  folder.Write("wal.cdb-wal", "");
  EXPECT_TRUE(cards.LoadCardFile(L"wal.cdb"));
}

TEST_F(CardFiles, AReplacedCardsTextCountsOnceAgainstTheBound) {
  // Long texts on 3,000 cards take three quarters of the bound, so counted twice they would pass it.
  WriteCardFile("long.cdb", {});
  RunSql("long.cdb",
         "with recursive n(i) as (select 1 union all select i + 1 from n limit 3000) insert into datas(id) select i "
         "from n; insert into texts(id, description) select id, printf('%.*c', 8192, 'x') from datas");
  for (int load = 0; load < 3; ++load) EXPECT_EQ(cards.LoadCardFile(L"long.cdb").end, CardDatabase::FileEnd::kWhole);
  EXPECT_EQ(cards.all_texts().size(), 3000);
}

TEST_F(CardFiles, CutsLongTextsBetweenCharacters) {
  WriteCardFile("long.cdb", {});
  RunSql("long.cdb",
         "insert into datas(id) values(9); insert into texts(id, name, description, hint0) values(9, 'a' || "
         "replace(hex(zeroblob(1000000)), '00', 'é'), hex(zeroblob(5000000)), hex(zeroblob(5000)))");
  ASSERT_TRUE(cards.LoadCardFile(L"long.cdb"));
  const CardTextRecord* text = cards.FindCardText(9);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->name, L"a" + std::wstring(127, L'é'));
  EXPECT_EQ(text->description, std::wstring(8192, L'0'));
  EXPECT_EQ(text->hint_strings[0], std::wstring(8192, L'0'));
}

TEST_F(CardFiles, AFileThatFailsHalfWayKeepsTheCardsBeforeTheDamage) {
  const auto pool = GenerateCards(400);
  WriteCardFile("cards.cdb", pool);
  std::string bytes = folder.Read("cards.cdb");
  constexpr size_t kPageSize = 4096;
  bytes.replace(bytes.size() / kPageSize / 2 * kPageSize, kPageSize, kPageSize, '\xff');
  folder.Write("cards.cdb", bytes);

  EXPECT_FALSE(cards.LoadCardFile(L"cards.cdb"));
  const size_t kept = cards.all_records().size();
  ASSERT_THAT(kept, testing::AllOf(testing::Gt(0u), testing::Lt(pool.size())));
  ExpectHolds({pool.begin(), pool.begin() + kept});
}

// A hostile file may let its trees and its records' overflow chains point into the same pages, so that SQLite reads a
// page once for every place that names it: a file of a few KB then costs minutes. Such a file is refused as damaged.
class SharedPages : public CardFiles {
 protected:
  static constexpr size_t kPageSize = 4096;
  // In a new file, the tables are made in this order, and a root never moves.
  static constexpr uint32_t kDataRoot = 2;
  static constexpr uint32_t kTextRoot = 3;
  static constexpr size_t kCellPointersOfLeaf = tree_page::kLeafHeaderSize;
  static constexpr size_t kCellPointersOfInterior = tree_page::kInteriorHeaderSize;
  static constexpr size_t kRightChildAt = tree_page::kRightChildAt;
  static constexpr char kTableInterior = tree_page::kTableInterior;
  static constexpr char kTableLeaf = tree_page::kTableLeaf;

  static size_t PageAt(uint32_t page) { return (page - 1) * kPageSize; }
  static uint16_t Word(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]));
  }
  static size_t CellAt(const std::string& bytes, uint32_t page, size_t pointers_at, size_t cell) {
    return PageAt(page) + Word(bytes, PageAt(page) + pointers_at + 2 * cell);
  }

  void ExpectRefused(const std::string& name) {
    CardDatabase store;
    EXPECT_EQ(store.LoadCardFile(Utf8ToWide(name)).end, CardDatabase::FileEnd::kDamaged) << name;
    EXPECT_THAT(store.all_records(), testing::IsEmpty()) << name;
  }
};

TEST_F(SharedPages, ATreeThatNamesOnePageTwiceIsRefused) {
  WriteCardFile("tree.cdb", GenerateCards(400));
  std::string bytes = folder.Read("tree.cdb");
  ASSERT_EQ(bytes[PageAt(kDataRoot)], kTableInterior);
  // The first child becomes the last one again, so that a scan reads the last leaf twice.
  const size_t first_child = CellAt(bytes, kDataRoot, kCellPointersOfInterior, 0);
  bytes.replace(first_child, 4, bytes, PageAt(kDataRoot) + kRightChildAt, 4);
  folder.Write("tree.cdb", bytes);
  ExpectRefused("tree.cdb");
}

TEST_F(SharedPages, RecordsThatShareAnOverflowChainAreRefused) {
  WriteCardFile("chain.cdb", {});
  RunSql("chain.cdb",
         "insert into datas(id) values(1), (2); insert into texts(id, description) values(1, printf('%.*c', 5000, "
         "'a')), (2, printf('%.*c', 5000, 'b'))");
  std::string bytes = folder.Read("chain.cdb");
  ASSERT_EQ(bytes[PageAt(kTextRoot)], kTableLeaf);
  // A new page is filled from its end: the first record's cell ends the page, and the second's comes just before it.
  // Each ends with the first page of its chain.
  const size_t page_end = PageAt(kTextRoot + 1);
  const size_t first_cell = CellAt(bytes, kTextRoot, kCellPointersOfLeaf, 0);
  ASSERT_EQ(first_cell - CellAt(bytes, kTextRoot, kCellPointersOfLeaf, 1), page_end - first_cell);
  bytes.replace(first_cell - 4, 4, bytes, page_end - 4, 4);
  folder.Write("chain.cdb", bytes);
  ExpectRefused("chain.cdb");
}

// SQLite's scan of a table ends at its first missing page, so the walk ends there too: a tree that names a million
// holes of a sparse file then costs one page, and the cards before the damage are kept whatever lies past it.
TEST_F(SharedPages, TheWalkEndsWhereTheScanMeetsDamage) {
  const auto pool = GenerateCards(400);
  WriteCardFile("holes.cdb", pool);
  std::string bytes = folder.Read("holes.cdb");
  ASSERT_EQ(bytes[PageAt(kDataRoot)], kTableInterior);
  const auto child = [&](size_t cell) { return CellAt(bytes, kDataRoot, kCellPointersOfInterior, cell); };
  // The second leaf is a page past the end, and the third is named again as the last.
  bytes.replace(child(1), 4, "\xff\xff\xff\xff", 4);
  bytes.replace(PageAt(kDataRoot) + kRightChildAt, 4, bytes, child(2), 4);
  folder.Write("holes.cdb", bytes);

  EXPECT_EQ(cards.LoadCardFile(L"holes.cdb").end, CardDatabase::FileEnd::kDamaged);
  const size_t kept = cards.all_records().size();
  ASSERT_THAT(kept, testing::AllOf(testing::Gt(0u), testing::Lt(pool.size())));
  ExpectHolds({pool.begin(), pool.begin() + kept});
}

TEST_F(SharedPages, PagesNamedTwiceBeforeTheDamageAreRefused) {
  WriteCardFile("late.cdb", GenerateCards(400));
  std::string bytes = folder.Read("late.cdb");
  ASSERT_EQ(bytes[PageAt(kDataRoot)], kTableInterior);
  const auto child = [&](size_t cell) { return CellAt(bytes, kDataRoot, kCellPointersOfInterior, cell); };
  const size_t last = Word(bytes, PageAt(kDataRoot) + 3) - 1;
  // The scan reads the first leaf twice before it meets the missing page.
  bytes.replace(child(1), 4, bytes, child(0), 4);
  bytes.replace(child(last), 4, "\xff\xff\xff\xff", 4);
  folder.Write("late.cdb", bytes);
  ExpectRefused("late.cdb");
}

// Without keys, both tables may repeat a code; matched in SQLite, 2,500 rows of each would make 6.25 million.
TEST_F(CardFiles, ACodeThatBothTablesRepeatIsReadOnceForEachRow) {
  std::string hints;
  for (size_t hint = 0; hint < CardTextRecord::kHintCount; ++hint) hints += ", hint" + std::to_string(hint);
  RunSql("repeats.cdb",
         "create table datas(id, ot, alias, setcode, type, atk, def, level, race, attribute, category);"
         "create table texts(id, name, description" +
             hints +
             ");"
             "with recursive n(i) as (select 1 union all select i + 1 from n limit 2500) "
             "insert into datas(id, atk) select 7, i from n; insert into texts(id, name) select 7, 'Copy ' || atk from "
             "datas");
  ASSERT_TRUE(cards.LoadCardFile(L"repeats.cdb"));
  EXPECT_EQ(cards.FindCardRecord(7)->attack, 2500);
  EXPECT_STREQ(cards.CardName(7), L"Copy 2500");
}

TEST_F(CardFiles, TextLookupsNeverFail) {
  cards.StoreCard({.code = 500}, {L"Warden", L"", {L"", L"", L"", L"Draw"}});
  cards.ParseStringLine("!system 2047 Last");
  EXPECT_STREQ(cards.CardName(500), L"Warden");
  EXPECT_STREQ(cards.DescriptionText(500 * 16 + 3), L"Draw");
  EXPECT_STREQ(cards.DescriptionText(2047), L"Last");
  for (const wchar_t* text : {cards.CardName(501), cards.CardDescription(500), cards.CardDescription(501),
                              cards.DescriptionText(500 * 16 + 2), cards.DescriptionText(501 * 16)}) {
    EXPECT_STREQ(text, L"???");
  }

  CardTextRecord copy;
  EXPECT_TRUE(cards.CopyCardText(500, copy));
  EXPECT_FALSE(cards.CopyCardText(501, copy));
  EXPECT_EQ(copy, (CardTextRecord{L"???", L"???", {L"", L"", L"", L"Draw"}}));
}

}  // namespace
}  // namespace vantor
