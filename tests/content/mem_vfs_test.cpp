/*
 * Checks the SQLite file system that serves databases from memory. A database is first made as a
 * real file, its bytes are moved into a buffer, and SQLite then opens that buffer by name. The
 * file system is registered for the whole process, so it is set up before each test and shut down
 * after it.
 */
#include "content/mem_vfs.h"

#include <vector>

#include "tests/content/content_test.h"
#include "tests/support/content/generated_cards.h"

namespace vantor {
namespace {

class MemVfs : public ContentTest {
 protected:
  void SetUp() override { ASSERT_EQ(MemVfsInit(), SQLITE_OK); }
  void TearDown() override { MemVfsShutdown(); }

  MemVfsDatabase OpenHolding(const std::string& name, int number) {
    RunSql(name, "create table t(n); insert into t values(" + std::to_string(number) + ")");
    MemVfsDatabase database;
    EXPECT_EQ(MemVfsOpenDatabase(database, name, std::make_unique<MemVfsBuffer>(folder.Read(name))), SQLITE_OK);
    return database;
  }

  static int NumberIn(const MemVfsDatabase& database) {
    sqlite3_stmt* row = nullptr;
    sqlite3_prepare_v2(database.connection.get(), "select n from t", -1, &row, nullptr);
    // If the statement could not be prepared, row stays null; stepping it then gives no row and
    // the answer is -1.
    const int number = sqlite3_step(row) == SQLITE_ROW ? sqlite3_column_int(row, 0) : -1;
    sqlite3_finalize(row);
    return number;
  }
};

TEST_F(MemVfs, EachDatabaseReadsItsOwnBuffer) {
  const MemVfsDatabase first = OpenHolding("first", 1);
  const MemVfsDatabase second = OpenHolding("second", 2);
  EXPECT_EQ(NumberIn(first), 1);
  EXPECT_EQ(NumberIn(second), 2);

  sqlite3* again = nullptr;
  // The open database has its buffer already, and its name does not open a second time.
  EXPECT_EQ(sqlite3_open_v2("first", &again, SQLITE_OPEN_READONLY, kMemVfsName), SQLITE_ERROR);
  // SQLite can hand out a connection even when opening fails, and that has to be closed too.
  sqlite3_close(again);
}

TEST_F(MemVfs, OneShutdownUndoesAnyNumberOfInits) {
  // SetUp has already registered it once, so this is the second call, and a single shutdown below
  // has to undo both.
  EXPECT_EQ(MemVfsInit(), SQLITE_OK);
  EXPECT_STRNE(sqlite3_vfs_find(nullptr)->zName, kMemVfsName);
  MemVfsShutdown();
  EXPECT_EQ(sqlite3_vfs_find(kMemVfsName), nullptr);
}

TEST_F(MemVfs, AFailedOpenLeavesNoBufferBehind) {
  // Without the registered file system the open must fail, after the buffer has been handed over.
  // TearDown then shuts down a second time.
  MemVfsShutdown();
  MemVfsDatabase database;
  EXPECT_NE(MemVfsOpenDatabase(database, "cards", std::make_unique<MemVfsBuffer>("bytes")), SQLITE_OK);
  EXPECT_EQ(MemVfsLoadBuffer("cards"), nullptr);
}

TEST_F(MemVfs, ANamelessTemporaryFileGrowsWithZeroedGaps) {
  sqlite3_vfs* vfs = sqlite3_vfs_find(kMemVfsName);
  // SQLite leaves the file object's memory to the caller. Counting szOsFile in units of
  // max_align_t gives more than enough bytes, suitably aligned.
  std::vector<std::max_align_t> storage(vfs->szOsFile);
  auto* file = reinterpret_cast<sqlite3_file*>(storage.data());
  ASSERT_EQ(vfs->xOpen(vfs, nullptr, file, SQLITE_OPEN_TEMP_JOURNAL, nullptr), SQLITE_OK);
  const sqlite3_io_methods& io = *file->pMethods;

  EXPECT_EQ(io.xWrite(file, "abcdef", 6, 0), SQLITE_OK);
  EXPECT_EQ(io.xTruncate(file, 2), SQLITE_OK);
  // The file was cut to ab, so writing at 5 leaves a gap at 2 to 4. It must read as zeros, not as
  // the old cde.
  EXPECT_EQ(io.xWrite(file, "z", 1, 5), SQLITE_OK);
  std::string bytes(6, '?');
  EXPECT_EQ(io.xRead(file, bytes.data(), 6, 0), SQLITE_OK);
  EXPECT_EQ(bytes, std::string("ab\0\0\0z", 6));
  // Only five bytes follow offset 1, so the read is short, and the buffer comes back all zeros,
  // without even those five.
  EXPECT_EQ(io.xRead(file, bytes.data(), 6, 1), SQLITE_IOERR_SHORT_READ);
  EXPECT_EQ(bytes, std::string(6, '\0'));
  EXPECT_EQ(io.xClose(file), SQLITE_OK);
}

}  // namespace
}  // namespace vantor
