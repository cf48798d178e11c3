// Tests of what the room server does when this process runs short of file descriptors. Each object puts the limit back
// as it was when it ends.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <vector>

namespace vantor {

// The descriptors that this process has open.
size_t OpenDescriptors();

// Lowers this process's descriptor limit to what it has open and `room` more.
class LowDescriptorLimit {
 public:
  explicit LowDescriptorLimit(size_t room);
  LowDescriptorLimit(const LowDescriptorLimit&) = delete;
  LowDescriptorLimit& operator=(const LowDescriptorLimit&) = delete;
  ~LowDescriptorLimit();

 private:
  rlimit saved_{};
};

// Lowers the limit to little more than is open and takes what is left, so that nothing more can be opened; puts both
// back at its end. The server shares the process with its clients, so a descriptor that is given back goes to the
// next client's socket, and the server then has none to accept that client with.
class FullDescriptorTable {
 public:
  FullDescriptorTable();
  FullDescriptorTable(const FullDescriptorTable&) = delete;
  FullDescriptorTable& operator=(const FullDescriptorTable&) = delete;
  ~FullDescriptorTable();

  void GiveBackOne();

 private:
  static constexpr size_t kHeadroom = 4;

  LowDescriptorLimit limit_;
  std::vector<int> fillers_;
};

}  // namespace vantor
