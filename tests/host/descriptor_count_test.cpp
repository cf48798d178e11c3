// The count of free descriptors, by which the room server keeps its reserve, on a system without /proc.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

#include "host/event_handles.h"
#include "tests/support/host/descriptor_table.h"

namespace vantor {
namespace {

constexpr size_t kNoProc = static_cast<size_t>(-1);

// Counts in a child process that sees an empty folder at /proc, as where the system has none. Only system calls run in
// the child, which shares the test's threads' memory as it was.
size_t CountWithoutProc(size_t enough) {
  int answer[2];
  if (pipe(answer) != 0) return kNoProc;
  const pid_t child = fork();
  if (child == 0) {
    close(answer[0]);
    size_t count = kNoProc;
    // The folder is hidden in a mount namespace of the child's own, which nothing shares with the rest of the system.
    if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount("none", "/proc", "tmpfs", 0, nullptr) == 0) {
      count = FreeDescriptors(enough);
    }
    _exit(write(answer[1], &count, sizeof(count)) == sizeof(count) ? 0 : 1);
  }
  close(answer[1]);
  size_t count = kNoProc;
  if (child < 0 || read(answer[0], &count, sizeof(count)) != sizeof(count)) count = kNoProc;
  close(answer[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return count;
}

TEST(DescriptorCount, CountsTheFreeDescriptorsWithoutProc) {
  constexpr size_t kRoom = 300;
  constexpr size_t kTaken = 40;
  const LowDescriptorLimit limit(kRoom);
  std::vector<Socket> taken;
  for (size_t file = 0; file < kTaken; ++file) taken.emplace_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const size_t count = CountWithoutProc(kRoom);
  if (count == kNoProc) GTEST_SKIP() << "this system does not let a test hide /proc";
  EXPECT_EQ(count, kRoom - kTaken - 1);  // the child holds its end of the answer
}

}  // namespace
}  // namespace vantor
