// The server's end of one TCP connection: turns its input into packets, and closes it without losing what was sent
// last. Everything here runs on the server's thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "host/event_handles.h"
#include "host/protocol.h"

namespace vantor {

// Sends `frame` on a socket that is about to be closed, without waiting, and takes what the peer has sent. Closing a
// socket over unread input resets the connection, which can wipe out the frame before the peer reads it. A new
// connection has room for a small frame in what the system keeps for it.
void SayLastWords(int socket, ByteSpan frame);

class Connection {
 public:
  // Each is called from the event loop, never from within Send or Close, and must not destroy the connection.
  struct Handlers {
    std::function<void(const NetPacket&)> on_packet;
    std::function<void()> on_lost;    // the peer has gone, does not read or stops in a frame; the connection closes
    std::function<void()> on_closed;  // nothing is left to do
  };
  struct Limits {
    std::chrono::milliseconds drain_time;  // for the peer to take what was sent before closing
    std::chrono::milliseconds frame_time;  // for the rest of a frame that has begun to arrive
    std::chrono::milliseconds stall_time;  // for the peer to take any of what waits for it
    size_t max_unsent_bytes;
  };

  // The stream reads and writes `socket`, which the connection closes as soon as it is destroyed: a stream that closed
  // its own socket would do so only at the loop's next turn, and a crowd could fill the descriptor table in between.
  Connection(Socket socket, BufferEventHandle stream, Limits limits, Handlers handlers);

  void Send(ByteSpan frame);
  // Delivers at once the packets that have arrived but wait to be read, for a caller that must know what the peer has
  // said so far. False when the peer has gone, or the connection is closing.
  bool TakeWaitingInput();
  // A peer that lets more than this pile up unread counts as lost from its next packet on.
  void SetUnsentLimit(size_t bytes) { limits_.max_unsent_bytes = bytes; }
  // An urgent connection is served before the others in each turn of the loop.
  void SetUrgent(bool urgent);
  // From now on no packet is delivered or sent. What was sent before still leaves, within the drain time.
  void Close();
  bool IsClosed() const { return state_ == State::kClosed; }
  // Once it is being closed, however that came about.
  bool IsLeaving() const { return state_ == State::kDraining || state_ == State::kClosed; }
  // For a connection that is destroyed at once: sends what waits for the peer and, unless it is closing already,
  // `frame` after it, as far as the system takes them without waiting.
  void SayLastWords(ByteSpan frame);
  // What its buffers hold in both directions.
  size_t HeldBytes() const;

 private:
  enum class State { kOpen, kChoked, kDraining, kClosed };

  void OnReadable();
  void WatchUnfinishedFrame(bool frame_ended);
  void OnOutputEmpty();
  void OnStreamEvent(short what);
  void LookForAStall();
  void OnDeadline();
  void ReportLoss();
  void FinishClosing();
  size_t UnsentBytes() const;

  Socket socket_;  // outlives the stream
  BufferEventHandle stream_;
  Limits limits_;
  const Handlers handlers_;
  LoopEvent deadline_;
  LoopEvent frame_deadline_;
  LoopEvent stall_look_;
  uint64_t sent_bytes_ = 0;  // all that was queued for the peer
  size_t held_at_last_look_ = 0;
  uint64_t taken_at_last_look_ = 0;
  State state_ = State::kOpen;
  bool input_ended_ = false;
};

}  // namespace vantor
