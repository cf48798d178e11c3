// The count of free descriptors, by which the room server keeps its reserve, on a system without /proc.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "host/event_handles.h"
#include "tests/support/files/without_proc.h"
#include "tests/support/host/descriptor_table.h"

namespace vantor {
namespace {

constexpr size_t kRoom = 300;
constexpr size_t kTaken = 40;

TEST(DescriptorCount, CountsTheFreeDescriptorsWithoutProc) {
  const LowDescriptorLimit limit(kRoom);
  std::vector<Socket> taken;
  for (size_t file = 0; file < kTaken; ++file) taken.emplace_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  // Only system calls run in the child.
  const std::optional<size_t> count = AnswerWithoutProc([] { return FreeDescriptors(kRoom); });
  if (!count) GTEST_SKIP() << "this system does not let a test hide /proc";
  EXPECT_EQ(*count, kRoom - kTaken - 1);  // the child holds its end of the answer
}

}  // namespace
}  // namespace vantor
