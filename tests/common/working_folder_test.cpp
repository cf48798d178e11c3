// What every test program does around each test.
#include <gtest/gtest.h>

#include <filesystem>

namespace vantor {
namespace {

namespace fs = std::filesystem;

// The program writes some files into its working folder, so a test must not run in the folder it was started in.
TEST(WorkingFolders, AreEmptyTemporaryFoldersOfEachTestsOwn) {
  const fs::path here = fs::current_path();
  EXPECT_TRUE(fs::equivalent(here.parent_path(), fs::temp_directory_path())) << here;
  EXPECT_TRUE(fs::is_empty(here)) << here;
}

}  // namespace
}  // namespace vantor
