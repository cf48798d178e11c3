// Coming and going, seats, decks and ready states.

#include <algorithm>
#include <string_view>

#include "content/deck_store.h"
#include "host/room_server.h"
#include "host/rooms/game_room.h"

namespace vantor {
namespace {

// What the members see in a seat that the host keeps; the host's button beside it lets somebody in.
constexpr wchar_t kKeptSeatName[] = L"Kept by the host";
// Costs closer than this are the same: a watcher and a newcomer who each hold one connection and have not knocked.
constexpr double kSameCost = 0.01;
// A line of the host's that begins with this names the watcher it lets into the kept seat. A line of the name alone
// would not do: a stranger named "hi" or "ok" would sit as soon as the host greets the room or answers anybody.
constexpr wchar_t kNamingMark = L'@';

}  // namespace

void GameRoom::JoinAsHost(RoomPlayer& creator) {
  host_ = &creator;
  Admit(creator);
}

void GameRoom::Join(RoomPlayer& player, const EnterRoomMsg& request) {
  if (player.InRoom() || stage_ != STAGE_LOBBY) {
    Refuse(player, REFUSE_JOIN, kJoinNotPossible);
    Leave(player);
  } else if (request.version != PROTOCOL_VERSION) {
    Refuse(player, REFUSE_VERSION, PROTOCOL_VERSION);
    Leave(player);
  } else if (request.password != password_) {
    Refuse(player, REFUSE_JOIN, kJoinWrongPassword);
  } else if (SeatFor(player) == SEAT_NONE && watchers_.size() >= server_.max_watchers() && !MakeWatcherPlace(player)) {
    Refuse(player, REFUSE_JOIN, kJoinNotPossible);
    Leave(player);
  } else {
    Admit(player);
  }
}

// However the watchers filled the room, a newcomer takes the place of the latest watcher of the costliest address
// that holds more than the newcomer's, or costs as much as the newcomer's did before it came. A quiet crowd, whether
// of one on each address or of two, then gives way however long ago it came, and so does a crowd of watchers whose
// address knocks again and again. A crowd that keeps coming back weighs by its knocks: it takes the place of nobody
// who holds as many and costs less, so honest watchers keep their places, and a household behind one address gives
// way only to addresses that hold fewer, as any address that holds the most does.
bool GameRoom::MakeWatcherPlace(const RoomPlayer& newcomer) {
  const auto now = RoomPlayer::Clock::now();
  const uint32_t from = newcomer.peer_address;
  const double newcomer_cost = server_.AddressCostBesides(from, newcomer.arrived, now);
  const size_t newcomer_held = server_.AddressHeld(from);
  const auto gives_way = [&](const RoomPlayer& watcher) {
    return server_.AddressHeld(watcher.peer_address) > newcomer_held ||
           server_.AddressCost(watcher.peer_address, now) + kSameCost >= newcomer_cost;
  };
  double highest = 0;
  RoomPlayer* latest_of_costliest = nullptr;
  for (RoomPlayer* watcher : watchers_) {
    if (watcher == host_ || watcher->peer_address == from || !gives_way(*watcher)) continue;
    const double cost = server_.AddressCost(watcher->peer_address, now);
    if (!latest_of_costliest || cost + kSameCost >= highest) {
      latest_of_costliest = watcher;
      highest = std::max(highest, cost);
    }
  }
  if (!latest_of_costliest) return false;
  server_.SendAwayForNewcomer(*latest_of_costliest);
  Refuse(*latest_of_costliest, REFUSE_JOIN, kJoinNoPlace);
  Leave(*latest_of_costliest);
  return true;
}

// A kicked stranger may still watch, as may its household behind the same address, but none of them takes a seat.
uint8_t GameRoom::SeatFor(const RoomPlayer& player) const {
  return WasKicked(player.peer_address) ? SEAT_NONE : FreeSeatFrom(0);
}

void GameRoom::Admit(RoomPlayer& player) {
  if (const uint8_t seat = SeatFor(player); seat != SEAT_NONE) {
    TellOfSeats({seat}, DOWN_SEAT_TAKEN, RecordBytes(SeatTakenMsg{player.name, seat}));
    SeatPlayer(player, seat);
  } else {
    AddWatcher(player);
    TellWatcherCount();
  }
  DescribeRoomTo(player);
}

void GameRoom::DescribeRoomTo(RoomPlayer& player) {
  SendToRoomPlayer(player, DOWN_ROOM_RULES, RecordBytes(rules_));
  SendYourSeat(player);
  for (uint8_t seat = 0; seat < seats_.size(); ++seat) {
    if (kept_seats_.test(seat)) SendToRoomPlayer(player, DOWN_SEAT_TAKEN, KeptSeat(seat));
  }
  for (const Seat& seat : seats_) {
    if (!seat.player) continue;
    SendToRoomPlayer(player, DOWN_SEAT_TAKEN, RecordBytes(SeatTakenMsg{seat.player->name, seat.player->seat}));
    if (seat.ready) SendToRoomPlayer(player, DOWN_SEAT_STATE, RecordBytes(SeatStateMsg{seat.player->seat, PCHG_READY}));
  }
  if (!watchers_.empty()) SendToRoomPlayer(player, DOWN_WATCHER_COUNT, WatcherCount());
}

ByteBuffer GameRoom::WatcherCount() const {
  return RecordBytes(WatcherCountMsg{static_cast<uint16_t>(watchers_.size())});
}

// A duelist's connection may queue as much as a whole duel sends, in case its player's link is slow for a while; a
// watcher's far less, since there may be many of them. The host and the duelists are served first, whatever a crowd
// of strangers and watchers asks of the server.
void GameRoom::SeatPlayer(RoomPlayer& player, uint8_t seat) {
  seats_[seat].player = &player;
  player.seat = seat;
  player.connection->SetUnsentLimit(server_.options().max_unsent_bytes);
  player.connection->SetUrgent(true);
}

void GameRoom::AddWatcher(RoomPlayer& player) {
  watchers_.push_back(&player);
  player.seat = SEAT_WATCHER;
}

// A duelist's deck goes with it, so that the next one in the seat cannot play with it.
void GameRoom::Release(RoomPlayer& player) {
  if (player.IsDuelist()) seats_[player.seat] = {};
  std::erase(watchers_, &player);
  player.seat = SEAT_NONE;
  player.asked_for_kept_seat.reset();
  player.connection->SetUnsentLimit(server_.options().max_watcher_unsent_bytes);
  player.connection->SetUrgent(&player == host_);
}

void GameRoom::Leave(RoomPlayer& player) {
  if (&player == host_) return server_.Shutdown();
  if (player.IsDuelist() && stage_ != STAGE_LOBBY && stage_ != STAGE_OVER) {
    AnnounceDeparture(player);
    FinishDuel();
    EndGame();
  }
  const uint8_t seat = player.seat;
  Release(player);
  if (stage_ == STAGE_LOBBY && seat == SEAT_WATCHER) TellWatcherCount();
  if (stage_ == STAGE_LOBBY && seat < kMaxSeats) TellOfSeats({seat}, DOWN_SEAT_STATE, SeatState(seat, PCHG_LEFT));
  server_.DropPlayer(player);
}

void GameRoom::TellOfSeats(std::initializer_list<uint8_t> seats, uint8_t type, ByteSpan payload) {
  if (MayTellAtOnce()) return Send(kEveryone, type, payload);
  for (const uint8_t seat : seats) untold_seats_.set(seat);
}

void GameRoom::TellWatcherCount() {
  if (MayTellAtOnce()) return Send(kEveryone, DOWN_WATCHER_COUNT, WatcherCount());
  untold_watcher_count_ = true;
}

// While anything waits, what follows it waits too, so that nothing told at once is undone by what is told later.
bool GameRoom::MayTellAtOnce() {
  const RoomServerOptions& options = server_.options();
  const auto now = Allowance::Clock::now();
  if (untold_seats_.none() && !untold_watcher_count_ &&
      news_.Take(now, options.lobby_news_burst, options.lobby_news_interval)) {
    return true;
  }
  if (!news_timer_.IsArmed()) news_timer_.Arm(options.lobby_news_interval);
  return false;
}

void GameRoom::OnNewsTimer() {
  const RoomServerOptions& options = server_.options();
  if (!news_.Take(Allowance::Clock::now(), options.lobby_news_burst, options.lobby_news_interval)) {
    return news_timer_.Arm(options.lobby_news_interval);
  }
  TellWhatWaited();
}

// Each seat that has changed is told as it is now, and so is the count of watchers.
void GameRoom::TellWhatWaited() {
  for (uint8_t seat = 0; seat < seats_.size(); ++seat) {
    if (!untold_seats_.test(seat)) continue;
    if (const RoomPlayer* seated = seats_[seat].player) {
      Send(kEveryone, DOWN_SEAT_TAKEN, RecordBytes(SeatTakenMsg{seated->name, seat}));
      SendSeatState(kEveryone, seat, seats_[seat].ready ? PCHG_READY : PCHG_NOT_READY);
    } else if (kept_seats_.test(seat)) {
      Send(kEveryone, DOWN_SEAT_TAKEN, KeptSeat(seat));
    } else {
      SendSeatState(kEveryone, seat, PCHG_LEFT);
    }
  }
  if (untold_watcher_count_) Send(kEveryone, DOWN_WATCHER_COUNT, WatcherCount());
  untold_seats_.reset();
  untold_watcher_count_ = false;
  news_timer_.Disarm();
}

void GameRoom::Chat(RoomPlayer& player, const std::wstring& text) {
  Send(kEveryone, DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{player.seat, text}));
  if (&player == host_ && stage_ == STAGE_LOBBY) LetNamedIntoKeptSeat(player, text);
}

// A kicked stranger's other connections may still be among the watchers, and would take the freed seat at once. One who
// asks for a seat that the host keeps is remembered, for the host to let in.
void GameRoom::TakeDuelSeat(RoomPlayer& player) {
  if (player.seat != SEAT_WATCHER || WasKicked(player.peer_address)) return;
  const uint8_t seat = FreeSeatFrom(0);
  if (seat == SEAT_NONE) {
    if (kept_seats_.any() && !player.asked_for_kept_seat) player.asked_for_kept_seat = RoomPlayer::Clock::now();
    return;
  }
  MoveToSeat(player, seat);
}

void GameRoom::MoveToSeat(RoomPlayer& player, uint8_t seat) {
  Release(player);
  SeatPlayer(player, seat);
  TellOfSeats({seat}, DOWN_SEAT_TAKEN, RecordBytes(SeatTakenMsg{player.name, seat}));
  TellWatcherCount();
  SendYourSeat(player);
}

void GameRoom::BecomeWatcher(RoomPlayer& player) {
  if (!player.IsDuelist()) return;
  // Clients count the new watcher themselves; a later telling gives them the count.
  if (MayTellAtOnce()) {
    SendSeatState(kEveryone, player.seat, PCHG_TO_WATCHERS);
  } else {
    untold_seats_.set(player.seat);
    untold_watcher_count_ = true;
  }
  Release(player);
  AddWatcher(player);
  SendYourSeat(player);
}

// Readying checks the deck, so it spends the player's allowance of moves. A player who clicks faster than that ends as
// it last asked, once the allowance permits. Withdrawing never waits: the host could start the duel meanwhile.
void GameRoom::WishReady(RoomPlayer& player, bool is_ready) {
  if (!player.IsDuelist()) return;
  Seat& seat = seats_[player.seat];
  seat.ready_wished = false;
  if (!is_ready || seat.ready) return SetReady(player, is_ready);
  const RoomServerOptions& options = server_.options();
  if (player.moves.Take(Allowance::Clock::now(), options.move_burst, options.move_interval)) {
    return SetReady(player, true);
  }
  seat.ready_wished = true;
  ArmReadyTimer();
}

void GameRoom::ArmReadyTimer() {
  const RoomServerOptions& options = server_.options();
  auto first = Allowance::Clock::time_point::max();
  for (const Seat& seat : seats_) {
    if (!seat.ready_wished) continue;
    first = std::min(first, seat.player->moves.AllowsFrom(options.move_burst, options.move_interval));
  }
  if (first == Allowance::Clock::time_point::max()) return ready_timer_.Disarm();
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(first - Allowance::Clock::now());
  ready_timer_.Arm(std::max(wait, std::chrono::milliseconds(1)));
}

void GameRoom::OnReadyTimer() {
  const RoomServerOptions& options = server_.options();
  const auto now = Allowance::Clock::now();
  // A wish leaves with its player, and keeps the duel from starting until it is granted.
  for (Seat& seat : seats_) {
    if (!seat.ready_wished || !seat.player->moves.Take(now, options.move_burst, options.move_interval)) continue;
    seat.ready_wished = false;
    SetReady(*seat.player, true);
  }
  ArmReadyTimer();
}

void GameRoom::SetReady(RoomPlayer& player, bool is_ready) {
  if (!player.IsDuelist() || seats_[player.seat].ready == is_ready) return;
  Seat& seat = seats_[player.seat];
  if (const uint32_t error = is_ready ? DeckError(seat) : 0) {
    SendSeatState(AudienceOf(player.seat), player.seat, PCHG_NOT_READY);
    return Refuse(player, REFUSE_DECK, error);
  }
  seat.ready = is_ready;
  TellOfSeats({player.seat}, DOWN_SEAT_STATE, SeatState(player.seat, is_ready ? PCHG_READY : PCHG_NOT_READY));
}

uint32_t GameRoom::DeckError(const Seat& seat) const {
  if (rules_.skip_deck_check) return 0;
  if (seat.unknown_code != 0) return DeckErrorWord(DeckErrorKind::kUnknownCard, seat.unknown_code);
  return deck_store.ValidateDeck(seat.deck, rules_.banlist_hash, rules_.card_pool);
}

// Whoever is kicked could come back at once and take the seat again, so its address stays away from the seats for a
// while, unless it is the host's own, whose other clients the host sees to. The host alone kicks, which bounds the
// list, and the oldest may sit again first. A stranger with many addresses would still come back through another, so
// the seat is then kept, until the host lets somebody in.
void GameRoom::Kick(const RoomPlayer& player, uint8_t seat) {
  if (&player != host_ || seat >= seats_.size()) return;
  RoomPlayer* seated = seats_[seat].player;
  if (seated == host_) return;
  if (!seated) return kept_seats_.test(seat) ? LetIntoKeptSeat(seat) : KeepSeat(seat);
  if (seated->peer_address != host_->peer_address) KeepFromSeats(seated->peer_address);
  Refuse(*seated, REFUSE_JOIN, kJoinKicked);
  Leave(*seated);
  KeepSeat(seat);
}

ByteBuffer GameRoom::KeptSeat(uint8_t seat) { return RecordBytes(SeatTakenMsg{kKeptSeatName, seat}); }

void GameRoom::KeepSeat(uint8_t seat) {
  kept_seats_.set(seat);
  TellOfSeats({seat}, DOWN_SEAT_TAKEN, KeptSeat(seat));
}

// The seat goes to the watcher who asked for it from the cheapest address, the first to ask among equals: a stranger's
// many connections cost more than a guest's one. Without such a watcher the seat is free for whoever comes first.
void GameRoom::LetIntoKeptSeat(uint8_t seat) {
  kept_seats_.reset(seat);
  const auto now = RoomPlayer::Clock::now();
  const auto claim = [&](const RoomPlayer* watcher) {
    return std::pair(server_.AddressCost(watcher->peer_address, now), *watcher->asked_for_kept_seat);
  };
  RoomPlayer* chosen = nullptr;
  for (RoomPlayer* watcher : watchers_) {
    if (!watcher->asked_for_kept_seat || WasKicked(watcher->peer_address)) continue;
    if (!chosen || claim(watcher) < claim(chosen)) chosen = watcher;
  }
  if (chosen) return MoveToSeat(*chosen, seat);
  TellOfSeats({seat}, DOWN_SEAT_STATE, SeatState(seat, PCHG_LEFT));
}

// However many strangers ask for the kept seat, and from however many addresses, only the host knows whom it keeps it
// for. A line of the host's that is the mark and that watcher's name lets it in at once. One who joined under the name
// only after the host first said it heard the line and took the name, so it is not the one the host means; nor can two
// who asked under the same name both be, so neither is let in.
void GameRoom::LetNamedIntoKeptSeat(RoomPlayer& host, const std::wstring& line) {
  if (line.size() < 2 || line.front() != kNamingMark) return;
  const std::wstring_view name = std::wstring_view(line).substr(1);
  uint8_t seat = 0;
  while (seat < seats_.size() && !kept_seats_.test(seat)) ++seat;
  if (seat == seats_.size()) return;
  const auto first_said = FirstSaid(name);
  RoomPlayer* named = nullptr;
  for (RoomPlayer* watcher : watchers_) {
    if (!watcher->asked_for_kept_seat || watcher->name != name || watcher->joined > first_said ||
        WasKicked(watcher->peer_address)) {
      continue;
    }
    if (named) {
      const ChatLineMsg notice{kChatFromServer,
                               L"Two watchers who asked for the seat have that name: the seat stays kept."};
      return SendToRoomPlayer(host, DOWN_CHAT_LINE, RecordBytes(notice));
    }
    named = watcher;
  }
  if (!named) {
    const ChatLineMsg notice{kChatFromServer,
                             L"Nobody who came before that name was said has asked for the seat: it stays kept."};
    return SendToRoomPlayer(host, DOWN_CHAT_LINE, RecordBytes(notice));
  }
  kept_seats_.reset(seat);
  MoveToSeat(*named, seat);
}

RoomPlayer::Clock::time_point GameRoom::FirstSaid(std::wstring_view name) {
  const auto said = std::ranges::find(names_said_, name, &NameSaid::name);
  if (said != names_said_.end()) return said->first;
  if (names_said_.size() >= kMaxNamesSaid) names_said_.pop_front();
  return names_said_.emplace_back(std::wstring(name), RoomPlayer::Clock::now()).first;
}

void GameRoom::KeepFromSeats(uint32_t address) {
  const auto now = RoomPlayer::Clock::now();
  std::erase_if(kicked_, [&](const Kicked& kicked) { return kicked.until <= now; });
  if (kicked_.size() >= kMaxKickedAddresses) kicked_.erase(kicked_.begin());
  kicked_.push_back({address, now + server_.options().kick_time});
}

bool GameRoom::WasKicked(uint32_t address) const {
  const auto now = RoomPlayer::Clock::now();
  return std::ranges::any_of(kicked_,
                             [&](const Kicked& kicked) { return kicked.address == address && kicked.until > now; });
}

void GameRoom::SubmitDeck(RoomPlayer& player, ByteSpan payload) {
  if (stage_ != STAGE_LOBBY && stage_ != STAGE_SIDE_DECKING) return;
  if (!player.IsDuelist() || seats_[player.seat].ready) return;
  const auto deck = ParseRecord<SubmitDeckMsg>(payload);
  if (!deck) return Refuse(player, REFUSE_DECK, 0);
  if (stage_ == STAGE_SIDE_DECKING) return TakeSideDeck(player, *deck);
  Seat& seat = seats_[player.seat];
  seat.unknown_code = DeckStore::DeckFromCodes(seat.deck, deck->codes, deck->main_count, deck->side_count);
}

}  // namespace vantor
