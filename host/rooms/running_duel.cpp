// Driving the duel core: replies, the turn clock and the end of a duel.

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "core/constants/cards.h"
#include "host/duel_setup.h"
#include "host/room_server.h"
#include "host/rooms/game_room.h"
#include "host/rooms/hidden_cards.h"

namespace vantor {
namespace {

// A client acknowledges its clock when it has played the animations before a prompt. Those are not thinking time.
constexpr int kMaxForgivenSeconds = 9;

constexpr std::string_view kHiddenCard = "a hidden card";

// A card that waits with a tag partner may never have been shown even to that partner, such as its first hand.
std::string_view StoppedScriptSeenBy(const DuelStop& stop, bool (*may_know)(uint8_t, PackedLocation), uint8_t viewer) {
  if (stop.with_partner) return kHiddenCard;
  return !stop.card_place || may_know(viewer, *stop.card_place) ? std::string_view(stop.script) : kHiddenCard;
}

}  // namespace

void GameRoom::Pump() {
  for (bool over = false; !over && server_.IsRunning();) {
    const uint32_t run_word = CoreAdvance(duel_.get());
    if (const auto script = TakeUnreadScript()) return AbandonDuel(UnreadScriptNotice(*script));
    if (auto stop = stops_.AfterAdvance(run_word, [this] { return CoreGetStopReason(duel_.get()); })) {
      stop->card_place = CoreGetStoppedCardPlace(duel_.get());
      stop->with_partner = CoreIsStoppedCardWithPartner(duel_.get());
      return StopDuel(*stop);
    }
    over = (run_word & RUN_DUEL_OVER) != 0;
    const ByteBuffer batch = CoreTakeMessages(duel_.get());
    if (batch.empty()) continue;
    if (const auto& audit = server_.options().on_batch) audit(duel_.get(), batch);
    if (!RelayMessages(batch)) return;
  }
}

void GameRoom::NotifyWaiting(uint8_t player) {
  answering_player_ = player;
  SendMessage(kDuelists & ~ActiveDuelist(player), std::array{DMSG_WAITING});
  const bool timed = rules_.turn_time != 0;
  if (timed)
    Send(kDuelists, DOWN_TIME_LEFT, RecordBytes(TimeLeftMsg{player, static_cast<uint16_t>(time_left_[player])}));
  seats_[active_seat_[player]].player->accepted_type = timed ? UP_TIMER_ACK : UP_REPLY;
}

bool GameRoom::IsAnswering(const RoomPlayer& player) const {
  return duel_ && player.seat == active_seat_[answering_player_];
}

void GameRoom::TakeReply(RoomPlayer& player, ByteSpan reply) {
  if (!IsAnswering(player) || !WasAsked(player, STAGE_DUELING, UP_REPLY)) return;
  replay_.WriteReply(reply);
  CoreSetReplyBytes(duel_.get(), reply);
  stops_.CountReply();
  player.accepted_type = kAcceptNone;
  int& time_left = time_left_[answering_player_];
  time_left = std::max(time_left - std::exchange(elapsed_, 0), 0);
  Pump();
}

void GameRoom::AckTimer(RoomPlayer& player) {
  if (!IsAnswering(player) || !WasAsked(player, STAGE_DUELING, UP_TIMER_ACK)) return;
  player.accepted_type = UP_REPLY;
  if (elapsed_ <= kMaxForgivenSeconds) elapsed_ = 0;
}

void GameRoom::RestartTurnClocks() { time_left_.fill(rules_.turn_time); }

void GameRoom::OnTurnTimer() {
  if (++elapsed_ < time_left_[answering_player_]) return;
  const uint8_t winner = 1 - answering_player_;
  SendWin(TimeoutAudience(), winner, WIN_TIME_OUT);
  EndDuel(winner);
}

// Nobody wins a duel that could not go on.
void GameRoom::StopDuel(const DuelStop& stop) {
  if (const LogSink& log = server_.options().log) log(StopLogLine(stop));
  replay_.WriteStop(stop);
  for (const uint8_t player : {0, 1}) {
    const Audience holder = ActiveDuelist(player);
    SendStop(holder, StoppedScriptSeenBy(stop, MayKnowCardAt, player));
    SendStop(Team(player) & ~holder, StoppedScriptSeenBy(stop, WaitingPartnerMayKnowCardAt, player));
  }
  SendStop(kWatchers, StoppedScriptSeenBy(stop, MayKnowCardAt, PLAYER_NONE));
  EndDuel(PLAYER_NONE);
}

void GameRoom::EndDuel(uint8_t winner) {
  FinishDuel();
  ContinueAfterDuel(winner);
}

void GameRoom::FinishDuel() {
  if (!duel_) return;
  replay_.EndRecording();
  Send(kEveryone, DOWN_REPLAY_FILE, replay_.FileBytes());
  duel_.reset();
  held_caption_.reset();
  turn_timer_.Disarm();
}

// Playing on without a card's script would be another game than the cards say, which nobody could replay, so the game
// ends and everybody is told why. The host has the reason in its log as well.
std::wstring GameRoom::UnreadScriptNotice(const std::string& script) {
  return L"The duel cannot go on: the host cannot read " + Utf8ToWide(script);
}

void GameRoom::AbandonDuel(const std::wstring& notice) {
  Send(kEveryone, DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{kChatFromServer, notice}));
  FinishDuel();
  EndGame();
}

void GameRoom::EndGame() {
  Send(kEveryone, DOWN_DUEL_OVER);
  stage_ = STAGE_OVER;
}

}  // namespace vantor
