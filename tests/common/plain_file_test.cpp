#include "common/plain_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "tests/support/files/temp_folder.h"

namespace vantor {
namespace {

using namespace std::chrono_literals;

// Reads `path` as `read` does. A reader that waits for a writer of a pipe is given one, so that the test fails
// instead of hanging.
template <typename Read>
auto ReadWithoutHanging(const std::string& path, const std::string& pipe, Read read) {
  auto reading = std::async(std::launch::async, read, path);
  if (reading.wait_for(10s) == std::future_status::timeout) {
    ADD_FAILURE() << path << " blocks its reader";
    const Descriptor writer(open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
  }
  return reading.get();
}

TEST(PlainFile, OnlyAPlainFileIsOpened) {
  const TempFolder folder;
  const std::string pipe = folder.PathOf("f.zip");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_symlink(pipe, folder.PathOf("link.ttf"));
  std::filesystem::create_directory(folder.PathOf("folder"));
  const std::string plain = folder.Write("plain", "bytes");
  const auto whole = [](const std::string& path) { return ReadWholeFile(path, SIZE_MAX); };
  const auto start = [](const std::string& path) { return ReadFileStart(path, 3); };
  for (const std::string& path : {pipe, folder.PathOf("link.ttf"), folder.PathOf("folder"), std::string("/dev/zero"),
                                  folder.PathOf("missing"), plain + std::string(1, '\0') + "x"}) {
    EXPECT_FALSE(OpenPlainFile(path)) << path;
    EXPECT_EQ(ReadWithoutHanging(path, pipe, whole), std::nullopt) << path;
    EXPECT_EQ(ReadWithoutHanging(path, pipe, start), std::nullopt) << path;
  }
  EXPECT_EQ(ReadWholeFile(plain, 5), (ByteBuffer{'b', 'y', 't', 'e', 's'}));
  EXPECT_EQ(ReadFileStart(plain, 3), (ByteBuffer{'b', 'y', 't'}));
  const Descriptor opened = OpenPlainFile(plain);
  char byte = 0;
  EXPECT_EQ(fcntl(opened.get(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(read(opened.get(), &byte, 1), 1);
}

TEST(PlainFile, AFileTooLargeIsRefusedByItsSize) {
  const TempFolder folder;
  const std::string path = folder.Write("large", "");
  std::filesystem::resize_file(path, uintmax_t{1} << 40);  // sparse: a terabyte that takes no room
  EXPECT_EQ(ReadWholeFile(path, 1 << 20), std::nullopt);
  EXPECT_EQ(ReadFileStart(path, 4), (ByteBuffer(4, 0)));
}

}  // namespace
}  // namespace vantor
