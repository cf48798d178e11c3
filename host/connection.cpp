#include "host/connection.h"

#include <sys/socket.h>

#include <utility>

namespace vantor {

Connection::Connection(BufferEventHandle stream, Limits limits, Handlers handlers)
    : stream_(std::move(stream)),
      limits_(limits),
      handlers_(std::move(handlers)),
      deadline_(bufferevent_get_base(stream_.get()), [this](short) { OnDeadline(); }) {
  DisableSendDelay(bufferevent_getfd(stream_.get()));
  bufferevent_setcb(
      stream_.get(), [](bufferevent*, void* self) { static_cast<Connection*>(self)->OnReadable(); },
      [](bufferevent*, void* self) { static_cast<Connection*>(self)->OnOutputEmpty(); },
      [](bufferevent*, short what, void* self) {
        static_cast<Connection*>(self)->OnStreamEnded(what & BEV_EVENT_ERROR);
      },
      this);
  bufferevent_enable(stream_.get(), EV_READ);
}

void Connection::Send(ByteSpan frame) {
  if (state_ != State::kOpen) return;
  if (UnsentBytes() + frame.size() <= limits_.max_unsent_bytes &&
      bufferevent_write(stream_.get(), frame.data(), frame.size()) == 0) {
    return;
  }
  // The sender is in the middle of addressing its players, so it hears of the loss afterwards.
  state_ = State::kChoked;
  deadline_.Trigger();
}

void Connection::Close() {
  if (state_ != State::kOpen && state_ != State::kChoked) return;
  state_ = State::kDraining;
  deadline_.Disarm();
  deadline_.Arm(limits_.drain_time);
  if (UnsentBytes() == 0) OnOutputEmpty();
}

void Connection::OnReadable() {
  evbuffer* input = bufferevent_get_input(stream_.get());
  while (state_ == State::kOpen) {
    const auto packet = TakePacket(input, kMaxFrameSize);
    if (!packet) return;
    handlers_.on_packet(*packet);
  }
  evbuffer_drain(input, evbuffer_get_length(input));
}

// Closing a socket that still receives resets it, which can wipe out packets that the peer has yet to read. So only our
// half is shut, and the peer is given time to shut its own.
void Connection::OnOutputEmpty() {
  if (state_ != State::kDraining) return;
  shutdown(bufferevent_getfd(stream_.get()), SHUT_WR);
  if (input_ended_) deadline_.Trigger();
}

void Connection::OnStreamEnded(bool failed) {
  input_ended_ = true;
  ReportLoss();
  if (failed || UnsentBytes() == 0) FinishClosing();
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
  bufferevent_disable(stream_.get(), EV_READ | EV_WRITE);
  handlers_.on_closed();
}

size_t Connection::UnsentBytes() const { return evbuffer_get_length(bufferevent_get_output(stream_.get())); }

}  // namespace vantor
