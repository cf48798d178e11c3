// Preloaded into the real program when a test runs it.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

// What would listen on every interface listens on loopback only.
extern "C" int bind(int socket, const sockaddr* address, socklen_t length) noexcept {
  if (address->sa_family != AF_INET) return static_cast<int>(syscall(SYS_bind, socket, address, length));
  sockaddr_in local = *reinterpret_cast<const sockaddr_in*>(address);
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return static_cast<int>(syscall(SYS_bind, socket, &local, sizeof(local)));
}

#ifdef __SANITIZE_ADDRESS__
// The OpenGL driver stays loaded, or the blocks in its globals would pass for leaks of the program.
extern "C" int dlclose(void*) { return 0; }
#endif
