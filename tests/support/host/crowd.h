// Idle connections to a room server from a process of their own, so that they take none of this process's descriptors,
// as a crowd of strangers on other machines would. They come from several loopback addresses in turn and say nothing.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "host/protocol.h"

namespace vantor {

// Strangers to a room server in a process of their own, until they are destroyed.
class StrangerProcess {
 public:
  StrangerProcess(const StrangerProcess&) = delete;
  StrangerProcess& operator=(const StrangerProcess&) = delete;
  // Ends the process, which closes whatever it still holds.
  ~StrangerProcess();

 protected:
  // Runs `play` in the child, which never returns, and returns once it has written a byte to the descriptor it is
  // given. `who` names the strangers in an error.
  StrangerProcess(const std::function<void(int ready)>& play, const char* who);

 private:
  pid_t child_ = -1;
};

class Crowd : public StrangerProcess {
 public:
  // Returns once every connection has been made; the server may have closed some of them since.
  Crowd(uint16_t port, size_t connections, size_t addresses);
};

// Quiet watchers from a process of their own, one on each of `addresses` loopback addresses from `first_address` on:
// each sends `hello`, then reads all that comes and says nothing more, until the crowd is destroyed.
class QuietWatchers : public StrangerProcess {
 public:
  // Every connection may hold this many, which the process has room for however many the server takes.
  static constexpr size_t kMaxWatchers = 1024;

  // Returns once every connection has been made and has sent its hello.
  QuietWatchers(uint16_t port, size_t addresses, uint32_t first_address, const ByteBuffer& hello);
};

// Watchers that join and leave as fast as they can, from a process of their own: each connects from the next of
// `addresses` loopback addresses, sends `hello`, and closes at once, until the churn is destroyed.
class Churn : public StrangerProcess {
 public:
  Churn(uint16_t port, size_t addresses, uint32_t first_address, const ByteBuffer& hello);
};

}  // namespace vantor
