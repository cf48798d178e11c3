/*
 * Speaks the room protocol over one blocking TCP socket. Outgoing records are framed and written
 * by SendRaw, while incoming bytes gather in `input_` until Receive can cut a packet from them.
 * Await and AwaitEnd are loops over Receive.
 */
#include "tests/support/host/test_client.h"

#include <poll.h>
#include <sys/socket.h>

#include <utility>

#include "common/text.h"

namespace vantor {
namespace {

Socket ConnectToLoopback(uint16_t port, uint32_t local_address) {
  Socket tcp(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // Port 0 lets the system choose the client's port; only the address is fixed.
  const sockaddr_in local = Endpoint{local_address, 0}.ToSocketAddress();
  const sockaddr_in address = Endpoint{kLoopbackAddress, port}.ToSocketAddress();
  if (bind(tcp.get(), reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0 ||
      connect(tcp.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return {};
  }
  return tcp;
}

}  // namespace

RoomServerOptions LoopbackOptions(const std::string& replay_folder) {
  // Tests wait for their own chat lines to know that the server has read what they sent before them, and for what they
  // are told of the lobby to know what it has done.
  return {.listen_address = kLoopbackAddress,
          .lan_probe_port = 0,
          .replay_folder = Utf8ToWide(replay_folder),
          .chat_interval = std::chrono::milliseconds(0),
          .move_interval = std::chrono::milliseconds(0),
          .lobby_news_interval = std::chrono::milliseconds(0)};
}

TestClient::TestClient(uint16_t port, uint32_t local_address) : TestClient(ConnectToLoopback(port, local_address)) {}

TestClient::TestClient(Socket connected) : socket_(std::move(connected)) {
  DisableSendDelay(socket());
  // Rounded up to whole seconds, because a limit of zero would mean no limit at all.
  const timeval limit{std::chrono::ceil<std::chrono::seconds>(kClientPatience).count(), 0};
  setsockopt(socket(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

void TestClient::SendRaw(ByteSpan bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE, which would end
    // the test. When sending fails or times out, the remaining bytes are dropped silently.
    const ssize_t sent = send(socket(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes = bytes.subspan(sent);
  }
}

void TestClient::Host(const std::wstring& name, const HostRoomMsg& room) {
  Send(UP_PLAYER_NAME, RecordBytes(PlayerNameMsg{name}));
  Send(UP_HOST_ROOM, RecordBytes(room));
}

void TestClient::Enter(const std::wstring& name, const EnterRoomMsg& request) {
  Send(UP_PLAYER_NAME, RecordBytes(PlayerNameMsg{name}));
  Send(UP_ENTER_ROOM, RecordBytes(request));
}

std::optional<NetPacket> TestClient::Receive(std::chrono::milliseconds patience) {
  while (true) {
    // Tried before the connection is checked, so packets that arrived ahead of the end are still
    // handed out.
    if (auto packet = TakePacket(input_.get(), kClientFrameLimit)) return packet;
    pollfd readable{socket(), POLLIN, 0};
    // The patience bounds each wait for bytes, so a packet that arrives in pieces can take longer
    // in total.
    if (!IsConnected() || poll(&readable, 1, static_cast<int>(patience.count())) <= 0) return std::nullopt;
    ended_ = evbuffer_read(input_.get(), socket(), -1) <= 0;
  }
}

std::optional<ByteBuffer> TestClient::Await(uint8_t type) {
  while (auto packet = Receive()) {
    if (packet->type == type) return std::move(packet->payload);
  }
  return std::nullopt;
}

bool TestClient::AwaitEnd() {
  while (Receive()) continue;
  // Silence also ends the loop, but leaves this false.
  return ended_;
}

}  // namespace vantor
