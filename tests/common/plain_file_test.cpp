/*
 * Checks on real files in a temporary folder which paths the plain file functions open, how much
 * they read and what a write leaves behind. Refused reads give an empty descriptor or nullopt, and
 * writes are judged by reading the folder afterwards.
 */
#include "common/plain_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/files/temp_folder.h"
#include "tests/support/files/unread_pipe.h"

namespace vantor {
namespace {

TEST(PlainFile, OnlyAPlainFileIsOpened) {
  const TempFolder folder;
  UnreadPipe pipe(folder.PathOf("f.zip"));
  std::filesystem::create_symlink(pipe.path(), folder.PathOf("link.ttf"));
  std::filesystem::create_directory(folder.PathOf("folder"));
  const std::string plain = folder.Write("plain", "bytes");
  // The last path holds a null byte: cut there, as a C string is, it would name the plain file,
  // which does open.
  for (const std::string& path :
       {pipe.path(), folder.PathOf("link.ttf"), folder.PathOf("folder"), std::string("/dev/zero"),
        folder.PathOf("missing"), plain + std::string(1, '\0') + "x"}) {
    EXPECT_FALSE(OpenPlainFile(path)) << path;
    EXPECT_EQ(ReadWholeFile(path, SIZE_MAX), std::nullopt) << path;
    EXPECT_EQ(ReadFileStart(path, 3), std::nullopt) << path;
  }
  EXPECT_FALSE(pipe.HeldAReader());
  EXPECT_EQ(ReadWholeFile(plain, 5), (ByteBuffer{'b', 'y', 't', 'e', 's'}));
  EXPECT_EQ(ReadFileStart(plain, 3), (ByteBuffer{'b', 'y', 't'}));
  const Descriptor opened = OpenPlainFile(plain);
  char byte = 0;
  // Reads on the descriptor handed out must block as usual, whatever flags the opening itself
  // used.
  EXPECT_EQ(fcntl(opened.get(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(read(opened.get(), &byte, 1), 1);
}

TEST(PlainFile, AFileTooLargeIsRefusedByItsSize) {
  const TempFolder folder;
  const std::string path = folder.Write("large", "");
  std::filesystem::resize_file(path, uintmax_t{1} << 40);  // sparse: a terabyte that takes no room
  // The limit is 2^20 bytes and the file has 2^40, so its size alone must settle the refusal.
  EXPECT_EQ(ReadWholeFile(path, 1 << 20), std::nullopt);
  // The start is read whatever the full size, and a hole reads as zeros.
  EXPECT_EQ(ReadFileStart(path, 4), (ByteBuffer(4, 0)));
}

// Neither a symbolic link nor a second name of a file outside lets a write reach that file.
TEST(PlainFile, AWriteReplacesALinkInItsPlace) {
  const TempFolder folder;
  const std::string outside = folder.Write("outside", "the user's own");
  for (const WriteMode mode : {WriteMode::kTruncate, WriteMode::kAppend}) {
    for (const bool hard : {false, true}) {
      const std::string path = folder.PathOf(hard ? "hard.log" : "soft.log");
      // The second mode finds the file that the first left here, and creating a link over a taken
      // name throws. Removing a link leaves its target alone.
      std::filesystem::remove(path);
      hard ? std::filesystem::create_hard_link(outside, path) : std::filesystem::create_symlink(outside, path);
      {
        const Descriptor file = OpenPlainFileToWrite(path, mode);
        ASSERT_TRUE(file) << path;
        EXPECT_EQ(write(file.get(), "new", 3), 3);
      }
      EXPECT_EQ(folder.Read("outside"), "the user's own") << path;
      EXPECT_FALSE(std::filesystem::is_symlink(path));
      EXPECT_EQ(std::filesystem::hard_link_count(path), 1u);
      // This holds for appending too: the new file starts empty, without a copy of the outside
      // text.
      EXPECT_EQ(folder.Read(std::filesystem::path(path).filename().string()), "new");
    }
  }
  const std::string kept = folder.Write("kept.log", "old ");
  // The temporary descriptor lives until the full expression ends, so it outlasts the write.
  EXPECT_EQ(write(OpenPlainFileToWrite(kept, WriteMode::kAppend).get(), "new", 3), 3);
  EXPECT_EQ(write(OpenPlainFileToWrite(folder.Write("cut.log", "a longer text"), WriteMode::kTruncate).get(), "new", 3),
            3);
  EXPECT_EQ(folder.Read("kept.log"), "old new");
  EXPECT_EQ(folder.Read("cut.log"), "new");
}

}  // namespace
}  // namespace vantor
