#include "common/safe_file.h"

#include <gtest/gtest.h>

#include "tests/support/files/temp_folder.h"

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

}  // namespace
}  // namespace vantor
