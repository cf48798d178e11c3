/*
 * Plays strangers to a room server from a forked child, whose sockets count against its own
 * descriptor limit. The constructor forks, lets Gather, Watch or Come run there, and waits for one
 * byte through a pipe; end of file instead means that the child gave up. None of the three
 * returns, so the child never goes on as a second copy of the test, and the destructor kills it.
 */
#include "tests/support/host/crowd.h"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <string>

#include "host/event_handles.h"

namespace vantor {
namespace {

// Runs in the child, which shares the test's threads' memory as it was: only system calls from here on.
[[noreturn]] void Gather(uint16_t port, size_t connections, size_t addresses, int ready) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  // Every connection stays open and takes a descriptor. The soft limit may rise as far as the hard
  // one without privileges.
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  const sockaddr_in server = Endpoint{kLoopbackAddress, port}.ToSocketAddress();
  for (size_t made = 0; made < connections; ++made) {
    const int tcp = socket(AF_INET, SOCK_STREAM, 0);
    // With 3 addresses, connections 0 to 4 come from kLoopbackAddress + 1, + 2, + 3, + 1 and + 2.
    // Port 0 leaves the local port to the kernel.
    const sockaddr_in local =
        Endpoint{kLoopbackAddress + 1 + static_cast<uint32_t>(made % addresses), 0}.ToSocketAddress();
    if (tcp < 0 || bind(tcp, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) _exit(1);
    connect(tcp, reinterpret_cast<const sockaddr*>(&server), sizeof(server));
  }
  const char done = 1;
  if (write(ready, &done, 1) != 1) _exit(1);
  while (true) pause();
}

// Runs in the child too: the descriptors wait in an array of the child's own stack.
[[noreturn]] void Watch(uint16_t port, size_t addresses, uint32_t first_address, const ByteBuffer& hello, int ready) {
  constexpr int kForever = -1;
  // After a fork from a process with threads, only async-signal-safe calls may be made, which
  // rules out a vector that grows.
  std::array<pollfd, QuietWatchers::kMaxWatchers> watchers{};
  std::array<char, 4096> discard{};
  // The test's own connections are not the crowd's to hold open.
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  // An inherited copy of a socket would keep its connection open after the test has closed its
  // own. `ready` is spared, as the constructor still waits on it.
  for (int inherited = STDERR_FILENO + 1; inherited < static_cast<int>(limit.rlim_cur); ++inherited) {
    if (inherited != ready) close(inherited);
  }
  const sockaddr_in server = Endpoint{kLoopbackAddress, port}.ToSocketAddress();
  for (size_t made = 0; made < addresses; ++made) {
    const int tcp = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in local = Endpoint{first_address + static_cast<uint32_t>(made), 0}.ToSocketAddress();
    if (tcp < 0 || bind(tcp, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0 ||
        connect(tcp, reinterpret_cast<const sockaddr*>(&server), sizeof(server)) != 0) {
      _exit(1);
    }
    // MSG_NOSIGNAL turns a write to a connection that the server has closed into an error; SIGPIPE
    // would end all the watchers.
    send(tcp, hello.data(), hello.size(), MSG_NOSIGNAL);
    watchers[made] = {tcp, POLLIN, 0};
  }
  const char done = 1;
  if (write(ready, &done, 1) != 1) _exit(1);
  while (poll(watchers.data(), addresses, kForever) >= 0) {
    for (size_t watcher = 0; watcher < addresses; ++watcher) {
      if (!watchers[watcher].revents) continue;
      // One that the server has closed is left alone.
      if (recv(watchers[watcher].fd, discard.data(), discard.size(), 0) <= 0) watchers[watcher].fd = -1;
    }
  }
  _exit(1);
}

// Reports before the first connection, so the constructor returns while the coming and going is
// under way. A failed bind or connect only costs that round; the next address follows. `addresses`
// must not be 0, as the remainder is taken by it.
[[noreturn]] void Come(uint16_t port, size_t addresses, uint32_t first_address, const ByteBuffer& hello, int ready) {
  const char started = 1;
  if (write(ready, &started, 1) != 1) _exit(1);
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

// Checked before the process starts, so that the test hears why.
size_t AtMostMaxWatchers(size_t addresses) {
  // Watch writes one array entry for each address, so this bound keeps it inside the array.
  if (addresses > QuietWatchers::kMaxWatchers) throw std::invalid_argument("too many quiet watchers");
  return addresses;
}

}  // namespace

StrangerProcess::StrangerProcess(const std::function<void(int ready)>& play, const char* who) {
  int ready[2];
  if (pipe(ready) != 0) throw std::runtime_error(std::string("no pipe for ") + who);
  child_ = fork();
  if (child_ == 0) play(ready[1]);
  // With this copy closed, the read below ends when the child exits early; otherwise it would wait
  // for ever.
  close(ready[1]);
  char done = 0;
  const bool gathered = child_ > 0 && read(ready[0], &done, 1) == 1;
  close(ready[0]);
  if (!gathered) throw std::runtime_error(std::string(who) + " did not gather");
}

StrangerProcess::~StrangerProcess() {
  // A pid of -1 would make kill signal every process that this one may signal.
  if (child_ <= 0) return;
  kill(child_, SIGKILL);
  waitpid(child_, nullptr, 0);
}

Crowd::Crowd(uint16_t port, size_t connections, size_t addresses)
    : StrangerProcess([&](int ready) { Gather(port, connections, addresses, ready); }, "the crowd") {}

// `count` is worked out as the lambda is made, ahead of the base constructor and its fork, so a
// number too large throws in the test's own process.
QuietWatchers::QuietWatchers(uint16_t port, size_t addresses, uint32_t first_address, const ByteBuffer& hello)
    : StrangerProcess(
          [&, count = AtMostMaxWatchers(addresses)](int ready) { Watch(port, count, first_address, hello, ready); },
          "the watchers") {}

Churn::Churn(uint16_t port, size_t addresses, uint32_t first_address, const ByteBuffer& hello)
    : StrangerProcess([&](int ready) { Come(port, addresses, first_address, hello, ready); }, "the churn") {}

}  // namespace vantor
