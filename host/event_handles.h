// Owners for libevent's objects and for sockets, and the socket chores that the room server, the client's link and the
// LAN search have in common. Addresses are IPv4 in host byte order.
#pragma once

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/listener.h>
#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "common/descriptor.h"
#include "host/protocol.h"

namespace vantor {

template <auto Free>
struct FreeWith {
  template <typename Handle>
  void operator()(Handle* handle) const {
    Free(handle);
  }
};

// A base must outlive everything that was made on it.
using EventBaseHandle = std::unique_ptr<event_base, FreeWith<event_base_free>>;
using BufferEventHandle = std::unique_ptr<bufferevent, FreeWith<bufferevent_free>>;
using ListenerHandle = std::unique_ptr<evconnlistener, FreeWith<evconnlistener_free>>;

// Switches on libevent's locking and ignores SIGPIPE, so that writing to a lost peer is an error and not the end of the
// program. Only the first call does anything.
void PrepareNetworking();

// A loop that other threads may wake; null on failure. Calls PrepareNetworking.
EventBaseHandle MakeEventBase();

// A timer, a watched socket or a wake-up call, with its callback. The callback must not destroy its own event.
class LoopEvent {
 public:
  using Callback = std::function<void(short what)>;
  static constexpr int kNoSocket = -1;

  // `what` holds libevent's EV_ bits.
  LoopEvent(event_base* base, int socket, short what, Callback callback);
  LoopEvent(event_base* base, Callback callback) : LoopEvent(base, kNoSocket, 0, std::move(callback)) {}
  LoopEvent(const LoopEvent&) = delete;
  LoopEvent& operator=(const LoopEvent&) = delete;

  void Arm();
  void Arm(std::chrono::milliseconds timeout);
  void Disarm();
  bool IsArmed() const;
  // Has the loop run the callback soon. Safe on any thread and, unlike a loop break, not lost when the loop has yet to
  // start.
  void Trigger();

 private:
  Callback callback_;
  std::unique_ptr<event, FreeWith<event_free>> event_;
};

// A socket is closed like any other descriptor.
using Socket = Descriptor;

inline constexpr uint32_t kAnyAddress = 0;
inline constexpr uint32_t kLoopbackAddress = 0x7f000001;
inline constexpr uint32_t kBroadcastAddress = 0xffffffff;

// All of 127.0.0.0/8 loops back to this machine, not only 127.0.0.1.
inline constexpr uint32_t kLoopbackNetwork = 0x7f000000;
inline constexpr uint32_t kLoopbackNetmask = 0xff000000;

constexpr bool IsLoopbackAddress(uint32_t address) { return (address & kLoopbackNetmask) == kLoopbackNetwork; }

struct Endpoint {
  uint32_t address = kAnyAddress;
  uint16_t port = 0;

  sockaddr_in ToSocketAddress() const;
  auto operator<=>(const Endpoint&) const = default;
};

// The IPv4 address of a socket address; kAnyAddress when it is of another family.
uint32_t AddressOf(const sockaddr* address, size_t size);

// The port that a socket is bound to; 0 on failure.
uint16_t LocalPort(int socket);

// Prompts and replies are small and each waits for the other, so holding them back to fill a segment stalls the duel.
void DisableSendDelay(int socket);

// Caps what the system holds for a socket while its peer has yet to take it. Unset, that grows with the connection's
// speed to megabytes, for a peer that never reads as much as for any other.
void LimitSendBuffer(int socket, int bytes);

// How many more descriptors this process may open, counted up to `enough`. The system hands out the lowest free number,
// so the free ones lie mostly at the top of the table, where the count begins: it looks at every number only when the
// table is nearly full, and needs no listing of the open ones, which not every system has.
size_t FreeDescriptors(size_t enough);

// Removes the next whole frame from a connection's input. Empty frames, and frames of more than `frame_limit` bytes,
// are passed over.
std::optional<NetPacket> TakePacket(evbuffer* input, size_t frame_limit);

struct Datagram {
  Endpoint source;
  ByteBuffer bytes;  // the first 256 at most
};

// A non-blocking UDP socket that may broadcast and share its port; closed when it cannot be bound.
Socket OpenUdpSocket(Endpoint local);
bool SendDatagram(const Socket& socket, Endpoint destination, ByteSpan bytes);
std::optional<Datagram> ReceiveDatagram(const Socket& socket);

}  // namespace vantor
