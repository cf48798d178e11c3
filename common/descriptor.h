// The owner of one of the system's file descriptors: a file, a folder or a socket, closed with its owner.
#pragma once

#include <unistd.h>

#include <utility>

namespace vantor {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, kClosed)) {}
  Descriptor& operator=(Descriptor other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
  }
  ~Descriptor() {
    if (*this) close(descriptor_);
  }

  explicit operator bool() const { return descriptor_ >= 0; }
  int get() const { return descriptor_; }
  // Hands the descriptor to a new owner.
  int release() { return std::exchange(descriptor_, kClosed); }

 private:
  static constexpr int kClosed = -1;
  int descriptor_ = kClosed;
};

}  // namespace vantor
