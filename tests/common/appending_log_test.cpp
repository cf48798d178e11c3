#include "common/appending_log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <functional>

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

}  // namespace
}  // namespace vantor
