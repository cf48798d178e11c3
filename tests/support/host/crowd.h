// Idle connections to a room server from a process of their own, so that they take none of this process's descriptors,
// as a crowd of strangers on other machines would. They come from several loopback addresses in turn and say nothing.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace vantor {

class Crowd {
 public:
  // Returns once every connection has been made; the server may have closed some of them since.
  Crowd(uint16_t port, size_t connections, size_t addresses);
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;
  // Ends the process, which closes whatever it still holds.
  ~Crowd();

 private:
  pid_t child_ = -1;
};

}  // namespace vantor
