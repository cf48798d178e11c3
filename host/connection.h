// The server's end of one TCP connection: turns its input into packets, and closes it without losing what was sent
// last. Everything here runs on the server's thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "host/event_handles.h"
#include "host/protocol.h"

namespace vantor {

class Connection {
 public:
  // Each is called from the event loop, never from within Send or Close, and must not destroy the connection.
  struct Handlers {
    std::function<void(const NetPacket&)> on_packet;
    std::function<void()> on_lost;    // the peer has gone or does not read; the connection then closes
    std::function<void()> on_closed;  // nothing is left to do
  };
  struct Limits {
    std::chrono::milliseconds drain_time;
    size_t max_unsent_bytes;
  };

  Connection(BufferEventHandle stream, Limits limits, Handlers handlers);

  void Send(ByteSpan frame);
  // From now on no packet is delivered or sent. What was sent before still leaves, within the drain time.
  void Close();
  bool IsClosed() const { return state_ == State::kClosed; }

 private:
  enum class State { kOpen, kChoked, kDraining, kClosed };

  void OnReadable();
  void OnOutputEmpty();
  void OnStreamEnded(bool failed);
  void OnDeadline();
  void ReportLoss();
  void FinishClosing();
  size_t UnsentBytes() const;

  BufferEventHandle stream_;
  const Limits limits_;
  const Handlers handlers_;
  LoopEvent deadline_;
  State state_ = State::kOpen;
  bool input_ended_ = false;
};

}  // namespace vantor
