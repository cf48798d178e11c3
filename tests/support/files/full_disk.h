// While one of these lives, writes fail as on a full disk: no file of this process can grow beyond a few bytes.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace vantor {

class FullDisk {
 public:
  FullDisk() : previous_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &previous_limit_);
    const rlimit limit = {kBytesLeft, previous_limit_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &previous_limit_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  static constexpr rlim_t kBytesLeft = 4;

  void (*previous_handler_)(int);
  rlimit previous_limit_{};
};

}  // namespace vantor
