#include "common/safe_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "tests/support/files/ended_process.h"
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

TEST(SafeFile, StartUpRemovesOnlyTheTemporaryFilesOfEndedPrograms) {
  const TempFolder folder;
  const std::string ended = std::to_string(EndedProcess());
  const std::string running = std::to_string(getppid());
  const std::map<std::string, bool> removed = {
      {".saving-" + ended + "-0", true},
      {".saving-" + ended + "-17", true},
      {".saving-" + running + "-3", false},
      {".saving-" + std::to_string(getpid()) + "-2", true},  // an earlier program that had this one's id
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

  RemoveAbandonedTemporaryFiles(folder.path());
  for (const auto& [name, expected] : removed) EXPECT_EQ(folder.Has(name), !expected) << name;
  EXPECT_TRUE(folder.Has(".saving-" + ended + "-4/inner"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.PathOf(".saving-" + ended + "-5")));
}

}  // namespace
}  // namespace vantor
