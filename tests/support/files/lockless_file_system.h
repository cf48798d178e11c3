// While one of these lives, every lock that this process asks of a file fails with `error`, as on a network file system
// that has no locks.
#pragma once

namespace vantor {

class LocklessFileSystem {
 public:
  explicit LocklessFileSystem(int error);
  ~LocklessFileSystem();
  LocklessFileSystem(const LocklessFileSystem&) = delete;
  LocklessFileSystem& operator=(const LocklessFileSystem&) = delete;
};

}  // namespace vantor
