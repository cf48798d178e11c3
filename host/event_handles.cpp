/*
 * Wraps libevent and the system's socket calls for the code that runs on an event loop.
 * MakeEventBase settles the process-wide switches before it makes a base, and a LoopEvent on that
 * base passes what libevent reports to its own callback. A connection's bytes gather in an
 * evbuffer until TakePacket can cut a whole frame from them, while datagrams bypass libevent and
 * go straight through sendto and recvfrom. Addresses and ports are swapped to network order and
 * back only where they meet a socket structure.
 */
#include "host/event_handles.h"

#include <event2/thread.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <limits>
#include <mutex>
#include <new>

namespace vantor {
namespace {

constexpr size_t kMaxDatagramSize = 256;
// A look at the descriptor table takes this many numbers at once: far fewer than a table's limit, which a look may not
// pass, usually holds.
constexpr size_t kDescriptorsPerLook = 256;

void SwitchOn(int socket, int level, int option) {
  const int on = 1;
  setsockopt(socket, level, option, &on, sizeof(on));
}

}  // namespace

void PrepareNetworking() {
  static std::once_flag once;
  // Locking must be on before the first base is made, since libevent gives no locks to a base that
  // already exists. A second thread that comes here meanwhile waits until the first is done.
  std::call_once(once, [] {
    evthread_use_pthreads();
    std::signal(SIGPIPE, SIG_IGN);
  });
}

EventBaseHandle MakeEventBase() {
  PrepareNetworking();
  return EventBaseHandle(event_base_new());
}

LoopEvent::LoopEvent(event_base* base, int socket, short what, Callback callback) : callback_(std::move(callback)) {
  // libevent takes a plain function pointer, so the lambda captures nothing and gets the object
  // through `self`. The event thus holds this object's address, which is why a LoopEvent can be
  // neither copied nor moved.
  const auto forward = [](int, short happened, void* self) { static_cast<LoopEvent*>(self)->callback_(happened); };
  event_.reset(event_new(base, socket, what, forward, this));
  if (!event_) throw std::bad_alloc();
}

void LoopEvent::Arm() { event_add(event_.get(), nullptr); }

void LoopEvent::Arm(std::chrono::milliseconds timeout) {
  // Rounding down keeps the microseconds from going negative: 1500 ms gives 1 s and 500000 µs.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(timeout);
  const timeval span{seconds.count(), std::chrono::microseconds(timeout - seconds).count()};
  event_add(event_.get(), &span);
}

void LoopEvent::Disarm() { event_del(event_.get()); }

bool LoopEvent::IsArmed() const { return event_pending(event_.get(), EV_TIMEOUT | EV_READ | EV_WRITE, nullptr) != 0; }

// No EV_ bits are passed, so a callback run for this alone gets 0 as `what`. The event need not be
// armed.
void LoopEvent::Trigger() { event_active(event_.get(), 0, 0); }

sockaddr_in Endpoint::ToSocketAddress() const {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_addr.s_addr = htonl(address);
  result.sin_port = htons(port);
  return result;
}

uint32_t AddressOf(const sockaddr* address, size_t size) {
  if (!address || size < sizeof(sockaddr_in) || address->sa_family != AF_INET) return kAnyAddress;
  return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

uint16_t LocalPort(int socket) {
  sockaddr_in address{};
  socklen_t size = sizeof(address);
  return getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0 ? ntohs(address.sin_port) : 0;
}

void DisableSendDelay(int socket) { SwitchOn(socket, IPPROTO_TCP, TCP_NODELAY); }

void LimitSendBuffer(int socket, int bytes) { setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes)); }

size_t FreeDescriptors(size_t enough) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  // The limit may be unlimited, which an int cannot hold, and poll takes descriptors as ints.
  const int top = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<int>::max()));
  std::array<pollfd, kDescriptorsPerLook> look{};
  size_t free = 0;
  for (int end = top; end > 0 && free < enough;) {
    const int first = std::max(0, end - static_cast<int>(look.size()));
    const auto count = static_cast<nfds_t>(end - first);
    // No events are asked for, yet poll still marks a number that is not open with POLLNVAL. With
    // a limit of 1024 the first look covers 768 to 1023.
    for (int number = first; number < end; ++number) look[number - first] = {number, 0, 0};
    // An interrupted look is repeated, since `end` has not moved. Any other failure returns the
    // count so far, which can only be too low.
    if (poll(look.data(), count, 0) < 0) {
      if (errno == EINTR) continue;
      return free;
    }
    free += std::ranges::count_if(look.begin(), look.begin() + count,
                                  [](const pollfd& entry) { return (entry.revents & POLLNVAL) != 0; });
    end = first;
  }
  return free;
}

std::optional<NetPacket> TakePacket(evbuffer* input, size_t frame_limit) {
  while (evbuffer_get_length(input) >= kFrameSizeBytes) {
    std::array<uint8_t, kFrameSizeBytes> size_field{};
    // Copied, not removed: if the frame is still incomplete, the next call must find its size
    // field again.
    evbuffer_copyout(input, size_field.data(), size_field.size());
    const size_t size = ByteReader(size_field).ReadU16();
    if (evbuffer_get_length(input) < kFrameSizeBytes + size) break;

    evbuffer_drain(input, kFrameSizeBytes);
    // The size counts the type byte and the payload, so 5 means a payload of 4. A size of 0 has no
    // type byte and would make `size - 1` below wrap around. Draining the whole frame leaves the
    // input at the next size field.
    if (size == 0 || kFrameSizeBytes + size > frame_limit) {
      evbuffer_drain(input, size);
      continue;
    }
    NetPacket packet{0, ByteBuffer(size - 1)};
    evbuffer_remove(input, &packet.type, sizeof(packet.type));
    evbuffer_remove(input, packet.payload.data(), packet.payload.size());
    return packet;
  }
  return std::nullopt;
}

Socket OpenUdpSocket(Endpoint local) {
  Socket udp(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!udp) return {};
  SwitchOn(udp.get(), SOL_SOCKET, SO_BROADCAST);
  // A socket that asks for any free port must not be given one that another socket shares.
  if (local.port != 0) SwitchOn(udp.get(), SOL_SOCKET, SO_REUSEADDR);
  // With port 0 the system picks a free one, which LocalPort can then tell.
  const sockaddr_in address = local.ToSocketAddress();
  if (bind(udp.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return {};
  return udp;
}

bool SendDatagram(const Socket& socket, Endpoint destination, ByteSpan bytes) {
  const sockaddr_in address = destination.ToSocketAddress();
  const auto* target = reinterpret_cast<const sockaddr*>(&address);
  return sendto(socket.get(), bytes.data(), bytes.size(), 0, target, sizeof(address)) >= 0;
}

std::optional<Datagram> ReceiveDatagram(const Socket& socket) {
  ByteBuffer bytes(kMaxDatagramSize);
  sockaddr_in source{};
  socklen_t size = sizeof(source);
  const ssize_t length =
      recvfrom(socket.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&source), &size);
  // An empty queue ends here like a real error, as the socket does not block. A datagram without
  // content has length 0 and is still returned.
  if (length < 0) return std::nullopt;
  bytes.resize(length);
  return Datagram{{ntohl(source.sin_addr.s_addr), ntohs(source.sin_port)}, std::move(bytes)};
}

}  // namespace vantor
