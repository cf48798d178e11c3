#include "tests/support/files/unread_pipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <utility>

namespace vantor {
namespace {

constexpr auto kLongestRead = std::chrono::seconds(10);

}  // namespace

UnreadPipe::UnreadPipe(std::string path) : path_(std::move(path)) {
  if (mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("cannot make a pipe at " + path_);
  guard_ = std::thread([this] { LetGoWhenStuck(); });
}

UnreadPipe::~UnreadPipe() {
  {
    const std::lock_guard lock(mutex_);
    ended_ = true;
  }
  done_.notify_all();
  guard_.join();
}

bool UnreadPipe::HeldAReader() {
  const std::lock_guard lock(mutex_);
  return held_a_reader_;
}

// A reader that opened the pipe waits for a writer; one that comes and goes ends both its wait and its read.
void UnreadPipe::LetGoWhenStuck() {
  std::unique_lock lock(mutex_);
  while (!ended_) {
    if (done_.wait_for(lock, kLongestRead, [this] { return ended_; })) return;
    const int writer = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) {
      held_a_reader_ = true;
      close(writer);
    }
  }
}

}  // namespace vantor
