// A blocking client for tests of the room server. It only ever talks to loopback, and every wait is bounded.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/script/budget.h"
#include "host/event_handles.h"
#include "host/protocol.h"
#include "host/room_server.h"

namespace vantor {

// Long enough for a room whose script runs until the clock stops it.
inline constexpr std::chrono::milliseconds kClientPatience = 5 * kScriptTimeLimit;

// A server on loopback with free ports, recording into `replay_folder`, that passes on every chat line.
RoomServerOptions LoopbackOptions(const std::string& replay_folder);

class TestClient {
 public:
  // Connects from `local_address`, which must be one of loopback's.
  explicit TestClient(uint16_t port, uint32_t local_address = kLoopbackAddress);
  explicit TestClient(Socket connected);

  // False when the connection failed, was closed here, or has been seen to end.
  bool IsConnected() const { return socket_ && !ended_; }
  int socket() const { return socket_.get(); }
  void Close() { socket_ = {}; }

  void SendRaw(ByteSpan bytes);
  void Send(uint8_t type, ByteSpan payload = {}) { SendRaw(BuildFrame(type, payload)); }
  void SendByte(uint8_t type, uint8_t value) { Send(type, {&value, 1}); }

  // These send the name and the request, and do not wait for the answer.
  void Host(const std::wstring& name, const HostRoomMsg& room);
  void Enter(const std::wstring& name, const EnterRoomMsg& request = {});

  // Nothing when the connection ends or no packet comes in time.
  std::optional<NetPacket> Receive(std::chrono::milliseconds patience = kClientPatience);
  // Passes over packets of other types, and answers the payload.
  std::optional<ByteBuffer> Await(uint8_t type);
  // Passes over all packets; true when the server then closes the connection.
  bool AwaitEnd();

  template <typename Record>
  std::optional<Record> AwaitRecord(uint8_t type) {
    const auto payload = Await(type);
    return payload ? ParseRecord<Record>(*payload) : std::nullopt;
  }

 private:
  Socket socket_;
  std::unique_ptr<evbuffer, FreeWith<evbuffer_free>> input_{evbuffer_new()};
  bool ended_ = false;
};

}  // namespace vantor
