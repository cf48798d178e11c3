#include "tests/support/host/descriptor_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace vantor {
namespace {

// The numbers of closed descriptors below it are taken first, so this is what a lower limit has to leave room for.
rlim_t HighestOpenDescriptor() {
  rlim_t highest = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    highest = std::max<rlim_t>(highest, std::stoul(entry.path().filename().string()));
  }
  return highest;
}

}  // namespace

size_t OpenDescriptors() {
  const auto entries = std::filesystem::directory_iterator("/proc/self/fd");
  return std::distance(begin(entries), end(entries)) - 1;  // less the one that lists them
}

LowDescriptorLimit::LowDescriptorLimit(size_t room) {
  getrlimit(RLIMIT_NOFILE, &saved_);
  rlimit lowered = saved_;
  lowered.rlim_cur = HighestOpenDescriptor() + 1 + room;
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
