#include "common/appending_log.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "common/descriptor.h"
#include "common/plain_file.h"
#include "tests/support/files/refused_locks.h"
#include "tests/support/files/temp_folder.h"

namespace vantor {
namespace {

// The log stays open between lines, but each line goes to the file that its name stands for when it is written.
TEST(AppendingLog, EachLineGoesWhereItsNameStandsThen) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void(const TempFolder&)> act;
    const char* old_file;  // Where the first line should be, if not in the log's place.
  };
  const Case kCases[] = {
      {"nothing", nullptr, nullptr},
      {"removed", [](const TempFolder& folder) { fs::remove(folder.PathOf("error.log")); }, nullptr},
      {"emptied", [](const TempFolder& folder) { folder.Write("error.log", ""); }, nullptr},
      {"moved", [](const TempFolder& folder) { fs::rename(folder.PathOf("error.log"), folder.PathOf("old.log")); },
       "old.log"},
      {"linked",
       [](const TempFolder& folder) {
         fs::rename(folder.PathOf("error.log"), folder.PathOf("outside.log"));
         fs::create_symlink(folder.PathOf("outside.log"), folder.PathOf("error.log"));
       },
       "outside.log"},
      {"named twice",
       [](const TempFolder& folder) {
         fs::rename(folder.PathOf("error.log"), folder.PathOf("outside.log"));
         fs::create_hard_link(folder.PathOf("outside.log"), folder.PathOf("error.log"));
       },
       "outside.log"},
  };
  for (const Case& test : kCases) {
    const TempFolder folder;
    AppendingLog log(folder.PathOf("error.log"));
    ASSERT_TRUE(log.Append("first\n"));
    if (test.act) test.act(folder);
    ASSERT_TRUE(log.Append("second\n")) << test.what;
    EXPECT_EQ(folder.Read("error.log"), test.act ? "second\n" : "first\nsecond\n") << test.what;
    if (test.old_file) {
      EXPECT_EQ(folder.Read(test.old_file), "first\n") << test.what;
    }
  }
}

// A disk that takes only part of a line, here by the size a process may write, neither ends the program nor keeps the
// part; the next line that fits is written whole after the ones before.
TEST(AppendingLog, ALineTakenOnlyInPartIsTakenBack) {
  const TempFolder folder;
  AppendingLog log(folder.PathOf("error.log"));
  ASSERT_TRUE(log.Append("first\n"));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 10;  // Room for four more bytes.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = log.Append("second line\n");
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_FALSE(written);
  EXPECT_EQ(folder.Read("error.log"), "first\n");
  EXPECT_TRUE(log.Append("third\n"));
  EXPECT_EQ(folder.Read("error.log"), "first\nthird\n");
}

// Two writers of their own, as two programs in one game folder are, share a log that rolls over again and again:
// every line is whole and written once, the log stays within its size and the older file is a full one, nothing else
// is left beside them, and each writer's lines that are kept are its latest, up to its last.
TEST(AppendingLog, TwoWritersShareALogThatRollsOver) {
  namespace fs = std::filesystem;
  constexpr off_t kSize = 4096;
  constexpr int kLines = 3000;
  const std::string kPadding(30, 'x');
  const size_t kLongestLine = kPadding.size() + 12;  // With "w1 2999 " and the newline.
  constexpr int kAhead = 10;  // The most lines that one writer keeps ahead of the other, so that both write all along.
  const TempFolder folder;
  std::atomic<int> written[2] = {0, 0};
  std::vector<std::thread> writers;
  for (int writer = 0; writer < 2; ++writer) {
    writers.emplace_back([&, writer] {
      AppendingLog log(folder.PathOf("error.log"), kSize);
      for (int line = 0; line < kLines; ++line, ++written[writer]) {
        while (line > written[1 - writer] + kAhead) std::this_thread::yield();
        EXPECT_TRUE(log.Append("w" + std::to_string(writer) + " " + std::to_string(line) + " " + kPadding + "\n"));
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  const std::string newer = folder.Read("error.log");
  const std::string older = folder.Read("error.log.1");
  EXPECT_LE(newer.size(), size_t{kSize} + kLongestLine);  // The other's line may come between the look and the write.
  EXPECT_GT(older.size(), size_t{kSize} - kLongestLine);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
  const std::regex whole("w([01]) ([0-9]+) " + kPadding);
  std::map<int, std::vector<int>> kept;  // Each writer's lines, by their number.
  std::istringstream lines(older + newer);
  for (std::string line; std::getline(lines, line);) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, whole)) << line;
    kept[std::stoi(parts[1])].push_back(std::stoi(parts[2]));
  }
  for (auto& [writer, numbers] : kept) {
    std::ranges::sort(numbers);
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), kLines - 1) << writer;
    EXPECT_EQ(numbers.back() - numbers.front() + 1, static_cast<int>(numbers.size())) << writer;
  }
  EXPECT_EQ(kept.size(), 2u);
}

// Another program has begun to roll the full log over, and holds its sole lock: a line waits, and then goes into the
// new log that the other began, which it neither rolls over nor takes aside, and not into the full one while it is
// taken aside. So does a line that would not roll the log over on a network disk whose locks stand for locks of byte
// ranges, where a shared lock is refused to the log, which is open for writing alone.
TEST(AppendingLog, ALineWaitsForARolloverThatAnotherProgramHasBegun) {
  struct Case {
    const char* what;
    size_t length;  // Of the line, after the 40 bytes that the log of 64 holds.
    bool network_disk;
  };
  for (const Case& test :
       {Case{"a line that rolls the log over", 30, false}, Case{"a line on a network disk", 5, true}}) {
    SCOPED_TRACE(test.what);
    const TempFolder folder;
    const std::string path = folder.PathOf("error.log");
    const std::string first(40, 'a');
    const std::string line = std::string(test.length - 1, 'b') + "\n";
    AppendingLog log(path, 64);
    ASSERT_TRUE(log.Append(first));
    const RefusedLocks locks({.by_open_mode = test.network_disk});
    Descriptor others = OpenPlainFileToWrite(path, WriteMode::kAppend);
    ASSERT_EQ(flock(others.get(), LOCK_EX), 0);
    std::thread writer([&] { EXPECT_TRUE(log.Append(line)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(folder.Has("error.log.1"));
    EXPECT_EQ(folder.Read("error.log"), first);
    ASSERT_EQ(std::rename(path.c_str(), (path + ".1").c_str()), 0);
    folder.Write("error.log", "other's\n");
    flock(others.get(), LOCK_UN);
    writer.join();
    EXPECT_EQ(folder.Read("error.log.1"), first);
    EXPECT_EQ(folder.Read("error.log"), "other's\n" + line);
  }
}

// Another program stopped while it held the log's sole lock: the first line waits for it as long as any rollover
// takes, and then the writer no longer waits, but tries once for each lock until it has one again. Each line is
// written once, in order.
TEST(AppendingLog, ALockThatAnotherProgramKeepsDelaysOneLineNotEach) {
  const TempFolder folder;
  const std::string path = folder.PathOf("error.log");
  AppendingLog log(path);
  ASSERT_TRUE(log.Append("first\n"));
  Descriptor others = OpenPlainFileToWrite(path, WriteMode::kAppend);
  ASSERT_EQ(flock(others.get(), LOCK_EX), 0);
  ASSERT_TRUE(log.Append("second\n"));
  const int tried = LockAsksSoFar().tries;
  ASSERT_TRUE(log.Append("third\n"));
  ASSERT_TRUE(log.Append("fourth\n"));
  EXPECT_EQ(LockAsksSoFar().tries - tried, 2);
  flock(others.get(), LOCK_UN);
  ASSERT_TRUE(log.Append("fifth\n"));
  EXPECT_EQ(folder.Read("error.log"), "first\nsecond\nthird\nfourth\nfifth\n");
}

// A writer that rolls the log over lets go of the sole lock before it closes the full log, never of a descriptor that
// it closed, whose number may stand for another file of the program's by then.
TEST(AppendingLog, ARolloverLetsGoOfItsLockBeforeClosingTheFullLog) {
  const TempFolder folder;
  AppendingLog log(folder.PathOf("error.log"), 4096);
  ASSERT_TRUE(log.Append(std::string(3000, 'a')));
  const int closed_before = LockAsksSoFar().unlocks_of_closed;
  ASSERT_TRUE(log.Append(std::string(2000, 'b')));
  EXPECT_EQ(LockAsksSoFar().unlocks_of_closed, closed_before);
  EXPECT_EQ(folder.Read("error.log.1"), std::string(3000, 'a'));
  EXPECT_EQ(folder.Read("error.log"), std::string(2000, 'b'));
}

// A folder in the older log's place keeps the log from rolling over: the two writers keep the full log as it is, whole
// lines each once, and leave out the lines past its size, each saying so once on the standard error. Once the folder
// is gone, the next line rolls the log over.
TEST(AppendingLog, ALogThatCannotRollOverKeepsWhatItHolds) {
  namespace fs = std::filesystem;
  constexpr off_t kSize = 4096;
  constexpr int kLines = 500;
  const std::string kPadding(30, 'x');
  const TempFolder folder;
  fs::create_directory(folder.PathOf("error.log.1"));
  testing::internal::CaptureStderr();
  {
    std::vector<std::thread> writers;
    for (int writer = 0; writer < 2; ++writer) {
      writers.emplace_back([&, writer] {
        AppendingLog log(folder.PathOf("error.log"), kSize);
        for (int line = 0; line < kLines; ++line) {
          log.Append("w" + std::to_string(writer) + " " + std::to_string(line) + " " + kPadding + "\n");
        }
      });
    }
    for (std::thread& writer : writers) writer.join();
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::ranges::count(said, '\n'), 2) << said;
  const std::string kept = folder.Read("error.log");
  EXPECT_GT(kept.size(), size_t{kSize} - 2 * (kPadding.size() + 12));
  EXPECT_LE(kept.size(), size_t{kSize} + kPadding.size() + 12);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
  const std::regex whole("w([01]) ([0-9]+) " + kPadding);
  std::map<int, std::vector<int>> numbers;  // Each writer's first lines, in the order they were written.
  std::istringstream lines(kept);
  for (std::string line; std::getline(lines, line);) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, whole)) << line;
    numbers[std::stoi(parts[1])].push_back(std::stoi(parts[2]));
  }
  for (const auto& [writer, written] : numbers) {
    for (size_t line = 0; line < written.size(); ++line) EXPECT_EQ(written[line], static_cast<int>(line)) << writer;
  }
  fs::remove(folder.PathOf("error.log.1"));
  AppendingLog log(folder.PathOf("error.log"), kSize);
  const std::string after(kSize / 2, 'a');
  EXPECT_TRUE(log.Append(after));
  EXPECT_TRUE(folder.Read("error.log.1") == kept);
  EXPECT_EQ(folder.Read("error.log"), after);
}

}  // namespace
}  // namespace vantor
