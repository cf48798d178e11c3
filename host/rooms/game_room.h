// A hosted game: who sits where, their decks, and the duel that they play. Everything that the two kinds of room share
// is here, told for two teams of one or two seats each. Once a duel runs, team 0 is duel player 0, who moves first.
//
// The bodies are by topic: lobby.cpp, duel_start.cpp, running_duel.cpp, relay.cpp (who gets each duel message),
// refreshes.cpp (the card descriptions that follow them) and, for sending, game_room.cpp.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/deck_list.h"
#include "core/objects/core_api.h"
#include "host/event_handles.h"
#include "host/protocol.h"
#include "host/replay_file.h"
#include "host/room_player.h"

namespace vantor {

class RoomServer;

enum RoomStage { STAGE_LOBBY, STAGE_HAND_GAME, STAGE_TURN_ORDER, STAGE_DUELING, STAGE_SIDE_DECKING, STAGE_OVER };

// The receivers of a packet: a bit for each seat, and bit SEAT_WATCHER for all the watchers.
using Audience = uint32_t;

constexpr Audience AudienceOf(uint8_t seat) { return Audience{1} << seat; }
inline constexpr Audience kNobody = 0;
inline constexpr Audience kEveryone = ~kNobody;
inline constexpr Audience kWatchers = AudienceOf(SEAT_WATCHER);
inline constexpr Audience kDuelists = ~kWatchers;

class GameRoom {
 public:
  virtual ~GameRoom() = default;

  RoomStage stage() const { return stage_; }
  const RoomRules& rules() const { return rules_; }
  const std::wstring& room_name() const { return room_name_; }

  // An operation that the player may not ask for, or not now, is ignored.
  void JoinAsHost(RoomPlayer& creator);
  void Join(RoomPlayer& player, const EnterRoomMsg& request);
  void Leave(RoomPlayer& player);
  // A line of the host's may name the watcher it lets into the seat it keeps.
  void Chat(RoomPlayer& player, const std::wstring& text);
  void SubmitDeck(RoomPlayer& player, ByteSpan payload);

  // Only in STAGE_LOBBY.
  virtual void TakeDuelSeat(RoomPlayer& player);
  void BecomeWatcher(RoomPlayer& player);
  // The player's latest wish counts: past the player's allowance of moves, it waits until the allowance permits.
  void WishReady(RoomPlayer& player, bool is_ready);
  void Kick(const RoomPlayer& player, uint8_t seat);
  void BeginDuel(const RoomPlayer& player);

  void TakeHandSign(const RoomPlayer& player, uint8_t sign);
  void TakeTurnOrder(RoomPlayer& player, bool moves_first);
  void TakeReply(RoomPlayer& player, ByteSpan reply);
  void AckTimer(RoomPlayer& player);
  virtual void Concede(const RoomPlayer& player) = 0;
  // Sends the replay and destroys the duel, if one runs.
  void FinishDuel();

 protected:
  struct Seat {
    RoomPlayer* player = nullptr;
    bool ready = false;
    bool ready_wished = false;  // and waits for the player's allowance
    DeckList deck;
    uint32_t unknown_code = 0;  // of the last submitted card that the database does not have
  };

  GameRoom(RoomServer& server, const HostRoomMsg& settings, uint8_t team_size);

  // Where the rooms differ.

  // A duelist leaves between the lobby and the end of the game, which then ends.
  virtual void AnnounceDeparture(const RoomPlayer&) {}
  virtual void TakeSideDeck(RoomPlayer&, const SubmitDeckMsg&) {}
  // After a duel that `winner`, a duel player or PLAYER_NONE, has won.
  virtual void ContinueAfterDuel(uint8_t winner) = 0;
  virtual Audience TimeoutAudience() const = 0;
  virtual void RelayNewTurn(ByteSpan message) = 0;
  virtual void RelayPartnerSwap(ByteSpan) {}
  virtual void RelayMatchWin(ByteSpan) {}
  // A DMSG_CARD_UPDATE that describes the card at `place`.
  virtual void SendCardUpdate(PackedLocation place, ByteSpan message) = 0;

  // Seats and teams.
  uint8_t TeamOf(const RoomPlayer& duelist) const { return duelist.seat / team_size_; }
  uint8_t FirstSeatOf(uint8_t team) const { return team * team_size_; }
  // Both are empty for a value that is no duel player.
  Audience Team(uint8_t player) const;
  Audience ActiveDuelist(uint8_t player) const;
  // Looks once around the table, past the seats that the host keeps; SEAT_NONE when it is full.
  uint8_t FreeSeatFrom(uint8_t first) const;
  bool AllReady() const;
  void ExchangeTeams();

  // Sending.
  void Send(Audience audience, uint8_t type, ByteSpan payload = {});
  static void SendToRoomPlayer(RoomPlayer& player, uint8_t type, ByteSpan payload = {});
  static void Refuse(RoomPlayer& player, uint8_t kind, uint32_t code);
  static ByteBuffer SeatState(uint8_t seat, uint8_t change) { return RecordBytes(SeatStateMsg{seat, change}); }
  void SendSeatState(Audience audience, uint8_t seat, uint8_t change);
  void SendYourSeat(RoomPlayer& player);
  // What everybody is told of the lobby. Past the room's allowance, it waits and is told as the latest state instead.
  void TellOfSeats(std::initializer_list<uint8_t> seats, uint8_t type, ByteSpan payload);

  void SendMessage(Audience audience, ByteSpan message);
  // The insiders get the message, and everybody else its public copy.
  void SendPrivately(Audience insiders, ByteSpan message);
  void SendWin(Audience audience, uint8_t winner, uint8_t reason);
  // The name of the card whose script the clock stopped, or that it is hidden.
  void SendStop(Audience audience, std::string_view named);

  void AskTurnOrder(uint8_t team);
  void RestartTurnClocks();
  void EndDuel(uint8_t winner);
  void EndGame();

  void ResendZones(uint8_t location, uint32_t query_mask, bool use_cache);
  void ResendZone(uint8_t player, uint8_t location, uint32_t query_mask, bool use_cache);
  void ResendFieldAndHands();

  const RoomRules rules_;
  RoomStage stage_ = STAGE_LOBBY;
  std::vector<Seat> seats_;
  bool teams_exchanged_ = false;          // since the lobby
  uint8_t turn_order_chooser_ = 0;        // the team last asked, by its place in the lobby
  std::array<uint8_t, 2> active_seat_{};  // who plays for each duel player now

 private:
  template <typename Visit>
  void ForEachReceiver(Audience audience, Visit visit);

  bool MakeWatcherPlace(const RoomPlayer& newcomer);
  uint8_t SeatFor(const RoomPlayer& player) const;
  void Admit(RoomPlayer& player);
  void TellWatcherCount();
  bool MayTellAtOnce();
  void OnNewsTimer();
  void SetReady(RoomPlayer& player, bool is_ready);
  void ArmReadyTimer();
  void OnReadyTimer();
  // At once: before the duel begins, everybody has to know who plays it.
  void TellWhatWaited();
  void KeepFromSeats(uint32_t address);
  bool WasKicked(uint32_t address) const;
  static ByteBuffer KeptSeat(uint8_t seat);
  void KeepSeat(uint8_t seat);
  void LetIntoKeptSeat(uint8_t seat);
  void LetNamedIntoKeptSeat(RoomPlayer& host, const std::wstring& line);
  RoomPlayer::Clock::time_point FirstSaid(std::wstring_view name);
  void MoveToSeat(RoomPlayer& player, uint8_t seat);
  void SeatPlayer(RoomPlayer& player, uint8_t seat);
  void AddWatcher(RoomPlayer& player);
  void Release(RoomPlayer& player);
  void DescribeRoomTo(RoomPlayer& player);
  ByteBuffer WatcherCount() const;
  uint32_t DeckError(const Seat& seat) const;

  void SendDeckCounts();
  void AskHandSigns();
  void JudgeHandSigns();
  bool WasAsked(const RoomPlayer& player, RoomStage stage, uint8_t answer_type) const;
  DuelSetup DealDecks(uint32_t seed) const;
  void StartDuel();
  void SendDuelStart();

  void Pump();
  void StopDuel(const DuelStop& stop);
  void AbandonDuel(const std::wstring& notice);
  static std::wstring UnreadScriptNotice(const std::string& script);
  static constexpr wchar_t kNoRoomForDuelNotice[] = L"The duel cannot begin: the host has no room for it";
  void NotifyWaiting(uint8_t player);
  bool IsAnswering(const RoomPlayer& player) const;
  void OnTurnTimer();

  // False when the duel has ended or waits for a reply.
  bool RelayMessages(ByteSpan batch);
  void RelayPrompt(ByteSpan prompt);
  void RelayReport(ByteSpan message);
  Audience HintAudience(ByteSpan hint) const;
  void SendHeldCaption(ByteSpan next_message);
  void RelayCardSwap(ByteSpan message);
  void RefreshAfter(ByteSpan message);
  void ResendField();
  // Unless its controller may not know the card there, which then learns no more than everybody else.
  void ResendCard(PackedLocation place, bool controller_may_know = true);

  RoomServer& server_;
  const std::wstring room_name_;
  const std::wstring password_;
  const uint8_t team_size_;
  const RoomPlayer* host_ = nullptr;
  std::vector<RoomPlayer*> watchers_;
  struct Kicked {
    uint32_t address;
    RoomPlayer::Clock::time_point until;
  };
  static constexpr size_t kMaxKickedAddresses = 64;
  std::vector<Kicked> kicked_;         // oldest first
  std::bitset<kMaxSeats> kept_seats_;  // empty seats that the host keeps, which nobody takes
  struct NameSaid {
    std::wstring name;
    RoomPlayer::Clock::time_point first;
  };
  // A host names few watchers; the oldest of these is forgotten first.
  static constexpr size_t kMaxNamesSaid = 16;
  std::deque<NameSaid> names_said_;  // by the host for the kept seat
  Allowance news_;
  std::bitset<kMaxSeats> untold_seats_;
  bool untold_watcher_count_ = false;
  LoopEvent news_timer_;
  LoopEvent ready_timer_;                // for the wishes that wait
  std::array<uint8_t, 2> hand_signs_{};  // by team; 0 until shown

  DuelHandle duel_;
  struct HeldCaption {
    Audience audience;
    ByteBuffer message;
  };
  std::optional<HeldCaption> held_caption_;  // until the message after it comes
  ReplayFile replay_;
  ClockStops stops_;  // of `duel_`
  uint8_t answering_player_ = 0;

  LoopEvent turn_timer_;
  std::array<int, 2> time_left_{};  // seconds, by duel player
  int elapsed_ = 0;                 // seconds since the last reply
};

}  // namespace vantor
