#include "host/event_handles.h"

#include <event2/thread.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <new>

namespace vantor {
namespace {

constexpr size_t kMaxDatagramSize = 256;

void SwitchOn(int socket, int level, int option) {
  const int on = 1;
  setsockopt(socket, level, option, &on, sizeof(on));
}

}  // namespace

void PrepareNetworking() {
  static std::once_flag once;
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
  const auto forward = [](int, short happened, void* self) { static_cast<LoopEvent*>(self)->callback_(happened); };
  event_.reset(event_new(base, socket, what, forward, this));
  if (!event_) throw std::bad_alloc();
}

void LoopEvent::Arm() { event_add(event_.get(), nullptr); }

void LoopEvent::Arm(std::chrono::milliseconds timeout) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(timeout);
  const timeval span{seconds.count(), std::chrono::microseconds(timeout - seconds).count()};
  event_add(event_.get(), &span);
}

void LoopEvent::Disarm() { event_del(event_.get()); }

bool LoopEvent::IsArmed() const { return event_pending(event_.get(), EV_TIMEOUT | EV_READ | EV_WRITE, nullptr) != 0; }

void LoopEvent::Trigger() { event_active(event_.get(), 0, 0); }

Socket::~Socket() {
  if (*this) close(descriptor_);
}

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

size_t FreeDescriptors() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  size_t open = 0;
  std::error_code error;
  // Listing the folder takes a descriptor of its own, which is counted among the open ones.
  for (std::filesystem::directory_iterator entry("/proc/self/fd", error);
       !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    ++open;
  }
  if (error) return 0;
  return limit.rlim_cur > open ? limit.rlim_cur - open : 0;
}

std::optional<NetPacket> TakePacket(evbuffer* input, size_t frame_limit) {
  while (evbuffer_get_length(input) >= kFrameSizeBytes) {
    std::array<uint8_t, kFrameSizeBytes> size_field{};
    evbuffer_copyout(input, size_field.data(), size_field.size());
    const size_t size = ByteReader(size_field).ReadU16();
    if (evbuffer_get_length(input) < kFrameSizeBytes + size) break;

    evbuffer_drain(input, kFrameSizeBytes);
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
  if (length < 0) return std::nullopt;
  bytes.resize(length);
  return Datagram{{ntohl(source.sin_addr.s_addr), ntohs(source.sin_port)}, std::move(bytes)};
}

}  // namespace vantor
