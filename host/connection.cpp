#include "host/connection.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <utility>

namespace vantor {
namespace {

// Twice this is what the system keeps for a peer that reads slowly: far more than a duel sends in one go, and small
// enough that what waits beyond it is queued here, where the limits see it.
constexpr int kSocketSendBuffer = 64 << 10;

// The bytes that the system holds for the peer and the peer has yet to take. Where the system cannot say, it holds
// none, and only the limit of what may wait unsent here ends a stalled peer.
size_t HeldForThePeer(int socket) {
  int bytes = 0;
#ifdef __APPLE__
  socklen_t length = sizeof(bytes);
  const bool told = getsockopt(socket, SOL_SOCKET, SO_NWRITE, &bytes, &length) == 0;
#else
  const bool told = ioctl(socket, TIOCOUTQ, &bytes) == 0;
#endif
  return told && bytes > 0 ? static_cast<size_t>(bytes) : 0;
}

void TakeUnreadAndShut(int socket) {
  constexpr int kUnreadLooks = 4;
  std::array<uint8_t, kMaxFrameSize> unread;
  for (int look = 0; look < kUnreadLooks && recv(socket, unread.data(), unread.size(), MSG_DONTWAIT) > 0;) ++look;
  shutdown(socket, SHUT_WR);
}

}  // namespace

void SayLastWords(int socket, ByteSpan frame) {
  if (send(socket, frame.data(), frame.size(), MSG_DONTWAIT) != static_cast<ssize_t>(frame.size())) return;
  TakeUnreadAndShut(socket);
}

Connection::Connection(Socket socket, BufferEventHandle stream, Limits limits, Handlers handlers)
    : socket_(std::move(socket)),
      stream_(std::move(stream)),
      limits_(limits),
      handlers_(std::move(handlers)),
      deadline_(bufferevent_get_base(stream_.get()), [this](short) { OnDeadline(); }),
      frame_deadline_(bufferevent_get_base(stream_.get()), [this](short) { OnDeadline(); }),
      stall_look_(bufferevent_get_base(stream_.get()), [this](short) { LookForAStall(); }) {
  DisableSendDelay(bufferevent_getfd(stream_.get()));
  LimitSendBuffer(bufferevent_getfd(stream_.get()), kSocketSendBuffer);
  bufferevent_setcb(
      stream_.get(), [](bufferevent*, void* self) { static_cast<Connection*>(self)->OnReadable(); },
      [](bufferevent*, void* self) { static_cast<Connection*>(self)->OnOutputEmpty(); },
      [](bufferevent*, short what, void* self) { static_cast<Connection*>(self)->OnStreamEvent(what); }, this);
  // Only writing is timed: a duelist who thinks, or a watcher, may send nothing for as long as it likes.
  stall_look_.Arm(limits_.stall_time);
  bufferevent_enable(stream_.get(), EV_READ);
}

void Connection::Send(ByteSpan frame) {
  if (state_ != State::kOpen) return;
  if (UnsentBytes() + frame.size() <= limits_.max_unsent_bytes &&
      bufferevent_write(stream_.get(), frame.data(), frame.size()) == 0) {
    sent_bytes_ += frame.size();
    return;
  }
  // The sender is in the middle of addressing its players, so it hears of the loss afterwards.
  state_ = State::kChoked;
  deadline_.Trigger();
}

void Connection::SetUrgent(bool urgent) {
  constexpr int kUrgent = 0;
  constexpr int kUsual = 1;
  bufferevent_priority_set(stream_.get(), urgent ? kUrgent : kUsual);
}

void Connection::Close() {
  if (state_ != State::kOpen && state_ != State::kChoked) return;
  state_ = State::kDraining;
  frame_deadline_.Disarm();
  deadline_.Disarm();
  deadline_.Arm(limits_.drain_time);
  if (UnsentBytes() == 0) OnOutputEmpty();
}

bool Connection::TakeWaitingInput() {
  if (state_ != State::kOpen) return false;
  // The stream keeps the end of its input closed to all but its own reading, which this does in its place. An end of
  // the stream or an error is left for the loop to report, as it would have been without this.
  evbuffer* input = bufferevent_get_input(stream_.get());
  evbuffer_unfreeze(input, 0);
  const int taken = evbuffer_read(input, bufferevent_getfd(stream_.get()), kMaxFrameSize);
  const bool peer_left = taken == 0 || (taken < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
  evbuffer_freeze(input, 0);
  OnReadable();
  return !peer_left;
}

// One that is closing already may still hold its own last words, such as a refusal, which go before it does.
void Connection::SayLastWords(ByteSpan frame) {
  if (state_ == State::kClosed) return;
  evbuffer* output = bufferevent_get_output(stream_.get());
  if (state_ == State::kOpen && evbuffer_add(output, frame.data(), frame.size()) == 0) sent_bytes_ += frame.size();
  // The stream keeps the start of its output closed to all but its own writing, which this does in its place.
  evbuffer_unfreeze(output, 1);
  while (evbuffer_get_length(output) > 0 && evbuffer_write(output, socket_.get()) > 0) continue;
  evbuffer_freeze(output, 1);
  if (evbuffer_get_length(output) == 0) TakeUnreadAndShut(socket_.get());
}

size_t Connection::HeldBytes() const {
  return UnsentBytes() + evbuffer_get_length(bufferevent_get_input(stream_.get()));
}

void Connection::OnReadable() {
  evbuffer* input = bufferevent_get_input(stream_.get());
  const size_t arrived = evbuffer_get_length(input);
  while (state_ == State::kOpen) {
    const auto packet = TakePacket(input, kMaxFrameSize);
    if (!packet) return WatchUnfinishedFrame(evbuffer_get_length(input) < arrived);
    handlers_.on_packet(*packet);
  }
  evbuffer_drain(input, evbuffer_get_length(input));
}

// The rest of a frame has to follow within the frame time, however its bytes trickle in: otherwise a peer could keep a
// connection, and the frame's buffer, for as long as it likes by sending a byte now and then.
void Connection::WatchUnfinishedFrame(bool frame_ended) {
  if (evbuffer_get_length(bufferevent_get_input(stream_.get())) == 0) return frame_deadline_.Disarm();
  if (frame_ended) frame_deadline_.Disarm();
  if (!frame_deadline_.IsArmed()) frame_deadline_.Arm(limits_.frame_time);
}

// Closing a socket that still receives resets it, which can wipe out packets that the peer has yet to read. So only our
// half is shut, and the peer is given time to shut its own.
void Connection::OnOutputEmpty() {
  if (state_ != State::kDraining) return;
  shutdown(bufferevent_getfd(stream_.get()), SHUT_WR);
  if (input_ended_) deadline_.Trigger();
}

void Connection::OnStreamEvent(short what) {
  input_ended_ = true;
  ReportLoss();
  if ((what & BEV_EVENT_ERROR) || UnsentBytes() == 0) FinishClosing();
}

// Once each stall time, the connection looks at what the peer has taken since it looked last, and a peer that has
// taken none of what the system held for it all that while is lost. The room that the system may find for more is no
// sign: it finds some now and then for a peer that reads nothing. What waits here is not counted either, since the
// server may have been too busy to hand it over: the stall time runs by the wall clock, also while a script runs until
// the duel's clock stops it, which on a busy machine takes far longer.
void Connection::LookForAStall() {
  const size_t held = HeldForThePeer(bufferevent_getfd(stream_.get()));
  const uint64_t taken = sent_bytes_ - UnsentBytes() - held;
  if (std::exchange(held_at_last_look_, held) > 0 && held > 0 && std::exchange(taken_at_last_look_, taken) == taken) {
    return OnDeadline();
  }
  taken_at_last_look_ = taken;
  stall_look_.Arm(limits_.stall_time);
}

void Connection::OnDeadline() {
  ReportLoss();
  FinishClosing();
}

void Connection::ReportLoss() {
  if (state_ == State::kOpen || state_ == State::kChoked) handlers_.on_lost();
  Close();
}

void Connection::FinishClosing() {
  if (std::exchange(state_, State::kClosed) == State::kClosed) return;
  frame_deadline_.Disarm();
  stall_look_.Disarm();
  bufferevent_disable(stream_.get(), EV_READ | EV_WRITE);
  handlers_.on_closed();
}

size_t Connection::UnsentBytes() const { return evbuffer_get_length(bufferevent_get_output(stream_.get())); }

}  // namespace vantor
