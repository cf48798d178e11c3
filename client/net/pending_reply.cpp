/*
 * Keeps one answer at a time for the prompt on screen and carries it to whoever asked.
 * `OpenPrompt` arms the slot, a setter fills and closes it, and `SendPendingReply` empties it,
 * clears the prompt's traces and delivers the bytes to the sink, the puzzle or the server, in that
 * order of preference.
 */
#include "client/net/pending_reply.h"

#include <atomic>

#include "client/field/field_view.h"
#include "client/net/screen_hold.h"
#include "client/net/server_link.h"
#include "common/byte_writer.h"
#include "core/constants/messages.h"
#include "host/protocol.h"
#include "host/puzzle_mode.h"
#include "shell/client_app.h"

namespace vantor {
namespace {

PendingReply pending_reply;
ReplySink reply_sink;
std::atomic<bool> side_swap_requested = false;

// Goes by `message_type`, so it has to run while that still names the prompt being answered.
void ClearPromptFromScreen(ClientApp& app) {
  FieldView& field = *app.field_view;
  const DuelControls& gui = app.controls;
  field.SetCancelFinishButton(CancelFinish::kHidden);
  switch (app.screen_info.message_type) {
    case DMSG_PROMPT_BATTLE:
    case DMSG_PROMPT_MAIN:
      SetVisible({gui.phase_battle_button, gui.phase_main2_button, gui.phase_end_button, gui.shuffle_hand_button},
                 false);
      return field.ResetCommandLists();
    case DMSG_PROMPT_CHAIN: return field.ResetChainMarks();
    case DMSG_PROMPT_CARDS:
    case DMSG_PROMPT_TRIBUTE:
    case DMSG_PROMPT_COUNTERS:
    case DMSG_PROMPT_SUM:
    case DMSG_PROMPT_PICK_UNPICK: return field.ResetSelectMarks();
    default: return;
  }
}

}  // namespace

void OpenPrompt() { pending_reply.Open(); }

void AbandonPrompt() { pending_reply.Abandon(); }

bool IsPromptOpen() { return pending_reply.is_open(); }

void SetPendingReplyInt(int32_t value) {
  ByteBuffer bytes;
  ByteWriter(bytes).I32(value);
  pending_reply.Set(bytes);
}

// Bytes past `kCapacity` are cut off: of 130, the first 128 are kept.
void SetPendingReplyBytes(std::span<const uint8_t> bytes) { pending_reply.Set(bytes); }

void SendPendingReply() {
  const std::optional<ByteBuffer> reply = pending_reply.Take();
  if (!reply) return;
  NotePlayerAnswer();
  ClientApp& app = *client_app;
  ClearPromptFromScreen(app);
  // The clock stands until the room names the next player's time.
  if (!app.screen_info.puzzle_mode) app.screen_info.timer_side = kTimerStopped;
  if (reply_sink) {
    reply_sink(*reply);
  } else if (app.screen_info.puzzle_mode) {
    // Stored before the flag is set, since the flag wakes the thread that reads the reply.
    app.puzzle->SetReply(*reply);
    app.local_reply_flag.Set();
  } else {
    SendToServer(UP_REPLY, *reply);
  }
}

void SetReplySink(ReplySink sink) { reply_sink = std::move(sink); }

void RequestSideSwap() { side_swap_requested = true; }

// Reads and clears in one atomic step, so a request that comes in between is not lost. Two
// requests before a take count as one.
bool TakeSideSwapRequest() { return side_swap_requested.exchange(false); }

}  // namespace vantor
