#include "common/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include "common/descriptor.h"
#include "tests/support/files/ended_process.h"
#include "tests/support/files/full_disk.h"
#include "tests/support/files/locking_process.h"
#include "tests/support/files/refused_locks.h"
#include "tests/support/files/temp_folder.h"
#include "tests/support/files/without_proc.h"

namespace vantor {
namespace {

TEST(SafeFile, AReplacedFileIsReadBackWithinItsLimit) {
  const TempFolder folder;
  const std::string path = folder.Write("file", "a longer old text");
  ASSERT_TRUE(ReplaceFile(path, "new"));
  EXPECT_EQ(ReadWholeFile(path, 3), (ByteBuffer{'n', 'e', 'w'}));
  EXPECT_EQ(ReadWholeFile(path, 2), std::nullopt);
  EXPECT_EQ(ReadWholeFile(folder.path(), SIZE_MAX), std::nullopt);
}

TEST(SafeFile, ARenameNeverOverwrites) {
  const TempFolder folder;
  const std::string from = folder.Write("from", "moved");
  EXPECT_FALSE(RenameWithoutReplacing(from, folder.Write("taken", "kept")));
  EXPECT_TRUE(RenameWithoutReplacing(from, folder.PathOf("free")));
  EXPECT_EQ(folder.Read("taken"), "kept");
  EXPECT_EQ(folder.Read("free"), "moved");
}

// On a local disk, and on a network disk whose locks stand for locks of byte ranges, which gives a sole lock only to a
// file open for writing.
constexpr LockRefusal kDisks[] = {{}, {.by_open_mode = true}};

TEST(SafeFile, StartUpRemovesOnlyTheTemporaryFilesThatNoProgramIsWriting) {
  for (const LockRefusal& disk : kDisks) {
    SCOPED_TRACE(disk.by_open_mode ? "on a network disk" : "on a local disk");
    const TempFolder folder;
    const RefusedLocks file_system(disk);
    const std::string ended = std::to_string(EndedProcess());
    const std::string own = std::to_string(getpid());
    const std::map<std::string, bool> removed = {
        {".saving-" + ended + "-0", true},
        {".saving-" + ended + "-17", true},
        {".saving-" + std::to_string(getppid()) + "-3", true},  // its program runs, but is not writing it
        {".saving-" + own + "-2", true},                        // an earlier program that had this one's id
        {".saving-" + ended, false},
        {".saving-" + ended + "-", false},
        {".saving-" + ended + "-1x", false},
        {".saving-+" + ended + "-1", false},
        {".saving--1-0", false},
        {".saving-0-0", false},
        {"x.saving-" + ended + "-0", false},
        {"deck.ydk", false},
    };
    for (const auto& [name, _] : removed) folder.Write(name, "half a deck");
    folder.Write(".saving-" + ended + "-4/inner", "a folder of the user's");
    std::filesystem::create_symlink("deck.ydk", folder.PathOf(".saving-" + ended + "-5"));
    // Being written by copies of the program whose ids this one cannot see, one of them the same as its own.
    const std::vector<std::string> locked = {".saving-" + ended + "-6", ".saving-" + own + "-7"};
    std::vector<std::unique_ptr<LockingProcess>> writers;
    for (const std::string& name : locked) {
      writers.push_back(std::make_unique<LockingProcess>(folder.Write(name, "being saved")));
      ASSERT_TRUE(writers.back()->locked()) << name;
    }

    RemoveAbandonedTemporaryFiles(folder.path());
    for (const auto& [name, expected] : removed) EXPECT_EQ(folder.Has(name), !expected) << name;
    for (const std::string& name : locked) EXPECT_EQ(folder.Read(name), "being saved") << name;
    EXPECT_TRUE(folder.Has(".saving-" + ended + "-4/inner"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.PathOf(".saving-" + ended + "-5")));
  }
}

TEST(SafeFile, StartUpStaysOutOfLinkedFoldersAndBelowItsDepth) {
  const TempFolder folder;
  const std::string stale = ".saving-" + std::to_string(EndedProcess()) + "-0";
  for (const char* outside : {"outside", "outside_category", "outside/nested"}) {
    folder.Write(std::string(outside) + "/" + stale, "the user's own");
  }
  folder.Write("game/deck/mine/" + stale, "half a deck");
  folder.Write("game/deck/mine/deeper/" + stale, "deeper than decks lie");
  std::filesystem::create_directory_symlink(folder.PathOf("outside_category"), folder.PathOf("game/deck/elsewhere"));
  std::filesystem::create_directory_symlink(folder.PathOf("outside"), folder.PathOf("game/replay"));

  RemoveAbandonedTemporaryFiles(folder.PathOf("game/deck"), 1);
  RemoveAbandonedTemporaryFiles(folder.PathOf("game/replay"), 1);
  EXPECT_FALSE(folder.Has("game/deck/mine/" + stale));
  EXPECT_TRUE(folder.Has("game/deck/mine/deeper/" + stale));
  for (const char* outside : {"outside", "outside_category", "outside/nested"}) {
    EXPECT_TRUE(folder.Has(std::string(outside) + "/" + stale)) << outside;
  }
}

// As when a copy of the program starts, in a namespace where it has the same id, while this one saves.
TEST(SafeFile, ASaveOutlastsTheCleanUpOfAnotherStart) {
  for (const LockRefusal& disk : kDisks) {
    SCOPED_TRACE(disk.by_open_mode ? "on a network disk" : "on a local disk");
    const TempFolder folder;
    const RefusedLocks file_system(disk);
    const std::string path = folder.PathOf("deck.ydk");
    const std::string contents(64 * 1024, 'x');
    std::atomic<bool> saving = true;
    std::thread other_start([&] {
      while (saving) RemoveAbandonedTemporaryFiles(folder.path());
    });
    int failed = 0;
    for (int save = 0; save < 300; ++save) failed += !ReplaceFile(path, contents);
    saving = false;
    other_start.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(folder.Read("deck.ydk"), contents);
  }
}

// A stranger who shares the network disk puts a pipe of theirs in place of the file that the clean-up has found, as
// the clean-up asks for its lock. The pipe gets no writer, whose leaving would end it for its reader.
TEST(SafeFile, OnANetworkDiskTheCleanUpOpensForWritingOnlyTheFileItFound) {
  const TempFolder folder;
  static std::string found;
  static std::string pipe;
  found = folder.Write(".saving-" + std::to_string(EndedProcess()) + "-0", "half a deck");
  pipe = folder.PathOf("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const Descriptor reader(open(pipe.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader);
  const auto swap = [] { ASSERT_EQ(renameat2(AT_FDCWD, found.c_str(), AT_FDCWD, pipe.c_str(), RENAME_EXCHANGE), 0); };
  {
    const RefusedLocks file_system({.by_open_mode = true, .at_first_refusal = swap});
    RemoveAbandonedTemporaryFiles(folder.path());
  }
  pollfd ended = {.fd = reader.get(), .events = POLLIN};
  EXPECT_EQ(poll(&ended, 1, 0), 0) << ended.revents;
  EXPECT_EQ(std::filesystem::status(found).type(), std::filesystem::file_type::fifo);
  EXPECT_EQ(folder.Read("pipe"), "half a deck");
}

// Where the system has no /proc, the clean-up opens a left file again for writing by its name.
TEST(SafeFile, OnANetworkDiskWithoutProcTheCleanUpStillRemovesALeftFile) {
  const TempFolder folder;
  static std::string path;
  path = folder.path();
  folder.Write(".saving-" + std::to_string(EndedProcess()) + "-0", "half a deck");
  const RefusedLocks file_system({.by_open_mode = true});
  const std::optional<size_t> left = AnswerWithoutProc([] {
    RemoveAbandonedTemporaryFiles(path);
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(path), {}));
  });
  if (!left) GTEST_SKIP() << "this system does not let a test hide /proc";
  EXPECT_EQ(*left, 0U);
}

// What is in the folder besides `kept`: a save leaves nothing behind, whether it succeeds or fails.
std::vector<std::string> LeftBeside(const TempFolder& folder, const std::string& kept) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    if (entry.path().filename() != kept) names.push_back(entry.path().filename());
  }
  return names;
}

TEST(SafeFile, SavesWhereTheFileSystemHasNoLocks) {
  for (const int error : {ENOLCK, EOPNOTSUPP, ENOSYS}) {
    const TempFolder folder;
    const RefusedLocks file_system({.error = error});
    ASSERT_TRUE(ReplaceFile(folder.PathOf("system.conf"), "saved")) << error;
    EXPECT_EQ(folder.Read("system.conf"), "saved");
    EXPECT_TRUE(LeftBeside(folder, "system.conf").empty());
  }
}

// Without locks a writer on another machine, or in another process namespace, cannot be seen: whether its process id
// runs here says nothing. Only the file's age tells a save that died from one under way.
TEST(SafeFile, WithoutLocksTheCleanUpRemovesOnlyFilesTooOldToBeBeingSaved) {
  using std::chrono::minutes;
  const TempFolder folder;
  const std::string ended = std::to_string(EndedProcess());
  const std::string running = std::to_string(getppid());
  const std::tuple<std::string, minutes, bool> cases[] = {
      {".saving-" + ended + "-0", minutes(0), false},  // its writer may be on another machine
      {".saving-" + ended + "-1", minutes(59), false},
      {".saving-" + ended + "-2", minutes(-600), false},  // written by a machine whose clock is ahead
      {".saving-" + ended + "-3", minutes(61), true},
      {".saving-" + running + "-0", minutes(24 * 60), true},  // a process that took the id long after
  };
  for (const auto& [name, age, _] : cases) {
    std::filesystem::last_write_time(folder.Write(name, "half a deck"),
                                     std::filesystem::file_time_type::clock::now() - age);
  }
  const RefusedLocks file_system({.error = ENOLCK});
  RemoveAbandonedTemporaryFiles(folder.path());
  for (const auto& [name, age, removed] : cases) EXPECT_EQ(folder.Has(name), !removed) << name;
}

TEST(SafeFile, AFailedSaveLeavesNoTemporaryFile) {
  const TempFolder folder;
  folder.Write("deck.ydk", "old");
  {
    const RefusedLocks file_system({.error = EIO});
    EXPECT_FALSE(ReplaceFile(folder.PathOf("deck.ydk"), "new"));
  }
  std::filesystem::create_directory(folder.PathOf("folder"));
  EXPECT_FALSE(ReplaceFile(folder.PathOf("folder"), "new"));
  {
    const FullDisk disk;
    EXPECT_FALSE(ReplaceFile(folder.PathOf("deck.ydk"), std::string(64, 'x')));
  }
  EXPECT_EQ(folder.Read("deck.ydk"), "old");
  EXPECT_EQ(LeftBeside(folder, "deck.ydk"), std::vector<std::string>{"folder"});
}

}  // namespace
}  // namespace vantor
