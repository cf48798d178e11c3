// A pipe that nobody writes to, at a path where the program expects a file. Should a reader wait on it for longer than
// any read of a file takes, the pipe lets it go, so that a test fails instead of hanging.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace vantor {

class UnreadPipe {
 public:
  explicit UnreadPipe(std::string path);
  ~UnreadPipe();
  UnreadPipe(const UnreadPipe&) = delete;
  UnreadPipe& operator=(const UnreadPipe&) = delete;

  const std::string& path() const { return path_; }
  // Whether a reader waited on the pipe until it was let go.
  bool HeldAReader();

 private:
  void LetGoWhenStuck();

  std::string path_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool ended_ = false;
  bool held_a_reader_ = false;
  std::thread guard_;
};

}  // namespace vantor
