#include "tests/support/host/crowd.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "host/event_handles.h"

namespace vantor {
namespace {

// Runs in the child, which shares the test's threads' memory as it was: only system calls from here on.
[[noreturn]] void Gather(uint16_t port, size_t connections, size_t addresses, int ready) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  const sockaddr_in server = Endpoint{kLoopbackAddress, port}.ToSocketAddress();
  for (size_t made = 0; made < connections; ++made) {
    const int tcp = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in local =
        Endpoint{kLoopbackAddress + 1 + static_cast<uint32_t>(made % addresses), 0}.ToSocketAddress();
    if (tcp < 0 || bind(tcp, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) _exit(1);
    connect(tcp, reinterpret_cast<const sockaddr*>(&server), sizeof(server));
  }
  const char done = 1;
  if (write(ready, &done, 1) != 1) _exit(1);
  while (true) pause();
}

[[noreturn]] void Come(uint16_t port, size_t addresses, uint32_t first_address, const ByteBuffer& hello) {
  const sockaddr_in server = Endpoint{kLoopbackAddress, port}.ToSocketAddress();
  for (size_t made = 0;; ++made) {
    const int tcp = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in local = Endpoint{first_address + static_cast<uint32_t>(made % addresses), 0}.ToSocketAddress();
    if (tcp < 0) _exit(1);
    if (bind(tcp, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0 &&
        connect(tcp, reinterpret_cast<const sockaddr*>(&server), sizeof(server)) == 0) {
      send(tcp, hello.data(), hello.size(), MSG_NOSIGNAL);
    }
    close(tcp);
  }
}

}  // namespace

Churn::Churn(uint16_t port, size_t addresses, uint32_t first_address, ByteBuffer hello) {
  child_ = fork();
  if (child_ == 0) Come(port, addresses, first_address, hello);
  if (child_ < 0) throw std::runtime_error("no process for the churn");
}

Churn::~Churn() {
  if (child_ <= 0) return;
  kill(child_, SIGKILL);
  waitpid(child_, nullptr, 0);
}

Crowd::Crowd(uint16_t port, size_t connections, size_t addresses) {
  int ready[2];
  if (pipe(ready) != 0) throw std::runtime_error("no pipe for the crowd");
  child_ = fork();
  if (child_ == 0) Gather(port, connections, addresses, ready[1]);
  close(ready[1]);
  char done = 0;
  const bool gathered = child_ > 0 && read(ready[0], &done, 1) == 1;
  close(ready[0]);
  if (!gathered) throw std::runtime_error("the crowd does not gather");
}

Crowd::~Crowd() {
  if (child_ <= 0) return;
  kill(child_, SIGKILL);
  waitpid(child_, nullptr, 0);
}

}  // namespace vantor
