#include "tests/support/host/descriptor_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>

namespace vantor {

size_t OpenDescriptors() {
  const auto entries = std::filesystem::directory_iterator("/proc/self/fd");
  return std::distance(begin(entries), end(entries)) - 1;  // less the one that lists them
}

LowDescriptorLimit::LowDescriptorLimit(size_t room) {
  getrlimit(RLIMIT_NOFILE, &saved_);
  rlimit lowered = saved_;
  // The limit bounds the numbers of new descriptors, and the lowest free number is taken first. One that is open above
  // the limit stays open, and leaves the room as it is.
  lowered.rlim_cur = OpenDescriptors() + room;
  setrlimit(RLIMIT_NOFILE, &lowered);
}

LowDescriptorLimit::~LowDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

FullDescriptorTable::FullDescriptorTable() : limit_(kHeadroom) {
  for (int filler; (filler = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers_.push_back(filler);
}

FullDescriptorTable::~FullDescriptorTable() {
  for (const int filler : fillers_) close(filler);
}

void FullDescriptorTable::GiveBackOne() {
  ASSERT_FALSE(fillers_.empty());
  close(fillers_.back());
  fillers_.pop_back();
}

}  // namespace vantor
