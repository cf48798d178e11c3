/*
 * Checks the file functions against a real file system: listing, telling files from folders,
 * opening, renaming and removing. Each test builds a small tree in the temporary folder, which is
 * also the working folder, so relative paths lead into it. The awkward cases are links, pipes,
 * devices and paths at the length limit.
 */
#include "content/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <vector>

#include "tests/content/content_test.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;
using Files = ContentTest;

TEST_F(Files, ListsFilesBeforeFoldersInByteOrder) {
  // Byte order puts capitals before small letters and é, whose first UTF-8 byte is 0xc3, after b.
  for (const char* name : {"b.txt", "é.txt", "a.txt", "a", "B.txt", ".hidden", "z/inner", "A/inner"})
    folder.Write(name, "");
  std::vector<std::wstring> names;
  const auto collect = [&](const std::wstring& name, bool is_dir) { names.push_back(is_dir ? name + L"/" : name); };
  FileSystem::WalkDirectoryWide(L".", collect);
  // A missing folder adds no names, so the list below comes from the first walk alone.
  FileSystem::WalkDirectoryWide(L"missing", collect);
  EXPECT_THAT(names, testing::ElementsAre(L".hidden", L"B.txt", L"a", L"a.txt", L"b.txt", L"é.txt", L"A/", L"z/"));
}

TEST_F(Files, TellsFilesFromFolders) {
  ASSERT_TRUE(FileSystem::CreateDirectory(L"été"));
  folder.Write("été/old", "");
  ASSERT_TRUE(FileSystem::RenameFile(L"été/old", L"été/new"));
  EXPECT_TRUE(FileSystem::DirectoryExists(L"été") && FileSystem::FileExists(L"été/new"));
  EXPECT_FALSE(FileSystem::FileExists(L"été"));
  EXPECT_FALSE(FileSystem::DirectoryExists(L"été/new"));
  EXPECT_TRUE(FileSystem::RemoveFile(L"été/new"));
  EXPECT_FALSE(FileSystem::FileExists(L"été/new"));
  EXPECT_FALSE(FileSystem::RemoveFile(L"été"));
}

// A pipe or a device in a file's place would block its reader or never end, and so would a link to either.
TEST_F(Files, PipesAndDevicesAreNeverRead) {
  ASSERT_EQ(mkfifo("pipe.cdb", S_IRUSR | S_IWUSR), 0);
  fs::create_symlink("pipe.cdb", "link.cdb");
  fs::create_symlink("/dev/zero", "zero.conf");
  for (const char* path : {"pipe.cdb", "link.cdb", "zero.conf"}) {
    // The read gets a thread of its own, so that a blocked one shows up as a timeout instead of
    // hanging the test here.
    auto read = std::async(std::launch::async, [path] { return ReadEngineFile(path); });
    if (read.wait_for(std::chrono::seconds(2)) == std::future_status::timeout) {
      ADD_FAILURE() << path << " blocked its reader";
      // A writer that comes and goes lets the blocked reader, and so the test, end.
      close(open("pipe.cdb", O_WRONLY | O_NONBLOCK));
    }
    EXPECT_EQ(read.get(), std::nullopt) << path;
  }
}

TEST_F(Files, APathThatIsTooLongFailsInsteadOfBeingCut) {
  const std::wstring longest(255, L'n');
  folder.Write(std::string(255, 'n'), "deck");
  EXPECT_TRUE(OpenEngineFile(longest));
  // This is the same file, but the prefix brings the path to 257 characters, past the 255 that
  // just passed.
  EXPECT_FALSE(OpenEngineFile(L"./" + longest));
  EXPECT_FALSE(FileSystem::RemoveFile(longest + L"x"));
  // A dot and 1023 slashes name the working folder, which exists, so the refusal comes from the
  // length of 1024.
  EXPECT_FALSE(FileSystem::DirectoryExists(L"." + std::wstring(1023, L'/')));
  EXPECT_TRUE(FileSystem::FileExists(longest));
}

TEST_F(Files, RemovingATreeNeverFollowsALink) {
  folder.Write("precious/deck.vtd", "");
  folder.Write("tree/a/b/file", "");
  // The target is absolute, so the link leads to the real folder from inside the tree, and
  // following it would delete the deck.
  fs::create_directory_symlink(folder.PathOf("precious"), "tree/a/link");
  fs::create_symlink("nowhere", "tree/dangling");
  fs::create_directory_symlink("precious", "link");
  EXPECT_TRUE(FileSystem::RemoveTreeWide(L"tree"));
  // With a slash at its end, a path to a link usually resolves to the folder behind it. Here the
  // link itself has to go and the folder has to stay.
  EXPECT_TRUE(FileSystem::RemoveTreeWide(L"link/"));
  EXPECT_FALSE(folder.Has("tree") || folder.Has("link"));
  EXPECT_TRUE(folder.Has("precious/deck.vtd"));
}

TEST_F(Files, AnEntryThatCannotBeRemovedDoesNotStopTheRest) {
  // The name fits a folder entry, but tree/a/ in front makes the path 262 characters long, too
  // long to remove. So tree/a and tree stay, while tree/b is still emptied and removed.
  folder.Write("tree/a/" + std::string(255, 'n'), "its path is too long");
  folder.Write("tree/b/file", "");
  EXPECT_FALSE(FileSystem::RemoveTreeWide(L"tree"));
  EXPECT_TRUE(folder.Has("tree/a"));
  EXPECT_FALSE(folder.Has("tree/b"));
}

}  // namespace
}  // namespace vantor
