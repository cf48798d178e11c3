#include "host/room_server.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "content/deck_store.h"
#include "host/room_player.h"
#include "host/rooms/tag_room.h"
#include "host/rooms/two_player_room.h"

namespace vantor {
namespace {

constexpr uint32_t kDefaultBanListHash = 1;  // asks for the server's first list
// The system's longest queue of connections that wait to be taken: in a shorter one, a crowd's connections would leave
// no place for a player's, which would then wait for the system to try again, a second and more later.
constexpr int kBacklog = SOMAXCONN;
// Connections taken in one go, after which the loop first serves the room's members: a crowd that keeps the system's
// queue full would otherwise be taken for as long as it comes, while a duelist's click waits.
constexpr int kAcceptsPerTurn = 32;
// The room's seated players are served before everybody else in each turn of the loop.
constexpr int kPriorities = 2;
constexpr int kMembersPriority = 0;
// Long enough for the loop not to spin on a caller that it cannot take yet, short enough to go unnoticed by the next.
constexpr std::chrono::milliseconds kAcceptPause{100};

// Enough for the seats of a tag duel, even where the descriptor table is too small to keep its reserve.
constexpr size_t kMinConnections = kMaxSeats;
// Of the connections, this part is kept for those who have not joined: 1 of 4.
constexpr size_t kNewcomersShare = 4;
// A watcher's own chat allowance passes this part of what the watchers share.
constexpr int kWatchersPerAllowance = 4;
// Of the lines that the watchers share at once, these are kept for an address that speaks within its own share.
constexpr int kChatLinesKeptForTheQuiet = 2;
// An address that has connected this often lately is a crowd, not a player whose request is on its way, and its
// connections give way before their grace is over. A household of twenty that each come and go a few times stays below.
constexpr double kCrowdArrivals = 64;
// A newcomer whose address costs as much as the costliest takes one of its own address's places first.
constexpr double kOwnPlacesFirst = 0.5;
// Glibc keeps what is freed for the next allocation; after a crowd's buffers that is held for nothing.
constexpr size_t kTrimAfterBytes = 1 << 20;

ByteBuffer JoinRefusal(uint32_t code) { return BuildFrame(DOWN_REFUSED, RecordBytes(RefusedMsg{REFUSE_JOIN, code})); }

bool IsLobbyMove(uint8_t type) { return type == UP_TO_DUEL_SEAT || type == UP_TO_WATCHERS; }

size_t ConnectionCap(size_t wanted) {
  const size_t free = FreeDescriptors(wanted + kReservedDescriptors);
  const size_t usable = free > kReservedDescriptors ? free - kReservedDescriptors : 0;
  return std::max(std::min(wanted, usable), kMinConnections);
}

void ClampRules(RoomRules& rules) {
  rules.card_pool = std::min<uint8_t>(rules.card_pool, kCardPoolAll);
  if (rules.room_mode > kRoomModeTag) rules.room_mode = kRoomModeSingle;
  const bool known_list = rules.banlist_hash != kDefaultBanListHash && deck_store.BanListLimits(rules.banlist_hash);
  if (!known_list && !deck_store.ban_lists.empty()) rules.banlist_hash = deck_store.ban_lists.front().hash;
}

}  // namespace

RoomServer::RoomServer(RoomServerOptions options) : options_(std::move(options)) {}

RoomServer::~RoomServer() { Stop(); }

bool RoomServer::Start(uint16_t port) {
  if (running_) return false;
  Stop();  // the last run may still be closing its connections
  EventBaseHandle base = MakeEventBase();
  if (!base || event_base_priority_init(base.get(), kPriorities) != 0) return false;

  const auto on_accept = [](evconnlistener*, int socket, sockaddr* peer, int peer_size, void* self) {
    static_cast<RoomServer*>(self)->OnAccept(socket, AddressOf(peer, peer_size));
  };
  const sockaddr_in address = Endpoint{options_.listen_address, port}.ToSocketAddress();
  listener_.reset(evconnlistener_new_bind(base.get(), on_accept, this,
                                          LEV_OPT_CLOSE_ON_FREE | LEV_OPT_CLOSE_ON_EXEC | LEV_OPT_REUSEABLE, kBacklog,
                                          reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
  if (!listener_) return false;
  evconnlistener_set_error_cb(listener_.get(),
                              [](evconnlistener*, void* self) { static_cast<RoomServer*>(self)->OnAcceptFailed(); });
  server_port_ = LocalPort(evconnlistener_get_fd(listener_.get()));
  max_connections_ = ConnectionCap(options_.max_connections);

  event_base_ = std::move(base);
  stop_event_.emplace(loop(), [this](short) { Shutdown(); });
  cleanup_event_.emplace(loop(), [this](short) { ForgetClosedPlayers(); });
  resume_accepting_event_.emplace(loop(), [this](short) { ResumeAccepting(); });
  next_turn_event_.emplace(loop(), [this](short) { ResumeAccepting(); });
  accepting_ = true;
  running_ = true;
  thread_ = std::thread([this] { RunLoop(); });
  return true;
}

void RoomServer::Stop() {
  if (!thread_.joinable()) return;
  running_ = false;  // also breaks off a duel that never comes back to the loop
  stop_event_->Trigger();
  thread_.join();
  stop_event_.reset();
  event_base_.reset();
}

void RoomServer::RunLoop() {
  const ScopedCoreLog log(options_.log);
  event_base_loop(loop(), EVLOOP_NO_EXIT_ON_EMPTY);
  running_ = false;
  StopLanAnswer();
  current_room_.reset();
  players_.clear();
  host_ = nullptr;
  listener_.reset();
  resume_accepting_event_.reset();
  next_turn_event_.reset();
  cleanup_event_.reset();
}

void RoomServer::Shutdown() {
  running_ = false;
  if (current_room_) current_room_->FinishDuel();
  StopLanAnswer();
  listener_.reset();
  for (const auto& player : players_) DropPlayer(*player);
  cleanup_event_->Trigger();
}

size_t RoomServer::max_watchers() const {
  const size_t share = max_connections_ - max_connections_ / kNewcomersShare;
  return share > kMaxSeats ? share - kMaxSeats : 0;
}

// Those who come later are still taken, to be told that they cannot join.
void RoomServer::StopAccepting() {
  accepting_ = false;
  StopLanAnswer();
}

// A failed accept concerns the caller alone: one that gave up while waiting, or one that a full descriptor table or
// memory cannot take yet. The room and its players go on. The caller is still waiting and would fail the listener again
// at once, so it rests for a moment.
void RoomServer::OnAcceptFailed() {
  evconnlistener_disable(listener_.get());
  resume_accepting_event_->Arm(kAcceptPause);
}

void RoomServer::ResumeAccepting() {
  accepted_in_turn_ = 0;
  if (listener_) evconnlistener_enable(listener_.get());
}

void RoomServer::OnAccept(int socket, uint32_t peer_address) {
  Socket accepted(socket);
  if (++accepted_in_turn_ == kAcceptsPerTurn) {
    evconnlistener_disable(listener_.get());
    next_turn_event_->Trigger();
  }
  // Those turned away weigh too: a crowd that comes back faster than it is refused costs more than one that waits.
  const auto now = RoomPlayer::Clock::now();
  load_.Arrive(peer_address, now);
  if (const auto refusal = RefusalAtTheDoor(peer_address)) {
    load_.Depart(peer_address, now, false, now);
    return TurnAway(std::move(accepted), *refusal);
  }
  BufferEventHandle stream(bufferevent_socket_new(loop(), accepted.get(), 0));
  if (!stream) return load_.Depart(peer_address, now, false, now);
  RoomPlayer& player = *players_.emplace_back(std::make_unique<RoomPlayer>());
  player.peer_address = peer_address;
  player.may_host = options_.may_host && options_.may_host(peer_address);
  player.arrived = now;
  const Connection::Limits limits{options_.drain_time, options_.frame_time, options_.stall_time,
                                  options_.max_watcher_unsent_bytes};
  player.connection = std::make_unique<Connection>(
      std::move(accepted), std::move(stream), limits,
      Connection::Handlers{.on_packet = [this, &player](const NetPacket& packet) { HandlePacket(player, packet); },
                           .on_lost = [this, &player] { OnConnectionLost(player); },
                           .on_closed = [this] { cleanup_event_->Trigger(); }});
  player.join_deadline.emplace(loop(), [this, &player](short) {
    if (player.InRoom()) return;
    player.connection->Send(JoinRefusal(kJoinNotPossible));
    DropPlayer(player);
  });
  player.join_deadline->Arm(options_.join_time);
}

// The descriptors are counted at every connection, since the program opens files all the time and may hold more than
// when the server began. Beyond the cap, a newcomer takes the place of a connection that waits without joining.
std::optional<uint32_t> RoomServer::RefusalAtTheDoor(uint32_t peer_address) {
  if (!accepting_) return kJoinNotPossible;
  ForgetClosed();
  // The socket just taken is among the open ones already.
  const size_t free = FreeDescriptors(kReservedDescriptors);
  if (players_.size() < max_connections_ && free >= kReservedDescriptors) return std::nullopt;
  if (free + 1 < kReservedDescriptors || !MakeRoom(peer_address)) return kJoinNoPlace;
  return std::nullopt;
}

// Of the connections that wait without joining, the one whose address costs the most goes, and only to a newcomer that
// costs less, or that comes from the same address once it has waited longer than any client takes to ask: a crowd that
// keeps coming back then takes its own places, a player whose request is slow to come, from an address that holds
// little, keeps its place, and a player who comes in the same moment as a crowd is not kept out by it. A peer that has
// gone already gives its place to anyone: a crowd that has just left is taken from the system's queue all at once, and
// its end is read only at the loop's next turn. What a connection has sent is read before it loses its place, since
// its request may have arrived unread when the crowd's connections were taken in the same turn of the loop as the
// player's.
bool RoomServer::MakeRoom(uint32_t newcomer_address) {
  constexpr int kLooksForTheGone = 4;
  const auto now = RoomPlayer::Clock::now();
  const double newcomer_cost = load_.WaitingCost(newcomer_address, now);
  const auto give_away = [this](RoomPlayer* stranger) {
    stranger->connection->SayLastWords(JoinRefusal(kJoinNoPlace));
    // It is not in the room, so nothing else knows it.
    Forget(std::ranges::find(players_, stranger, &std::unique_ptr<RoomPlayer>::get));
    return true;
  };
  for (RoomPlayer* stranger = CostliestWaiting(newcomer_address); stranger;
       stranger = CostliestWaiting(newcomer_address)) {
    stranger->connection->TakeWaitingInput();
    if (stranger->InRoom()) continue;
    const bool own = stranger->peer_address == newcomer_address;
    if (stranger->connection->IsLeaving() || own) return give_away(stranger);
    // It did not choose to come and go, so what is left of its address at the door weighs no more than before: a
    // friend behind it whose request is on its way keeps its place as a player alone would.
    if (load_.WaitingCost(stranger->peer_address, now) > newcomer_cost) {
      SendAwayForNewcomer(*stranger);
      return give_away(stranger);
    }
    break;
  }
  int looks = 0;
  for (const auto& player : players_) {
    if (player->InRoom() || now - player->arrived >= options_.join_grace) continue;
    if (looks++ >= kLooksForTheGone) break;
    if (!player->connection->TakeWaitingInput() && !player->InRoom()) return give_away(player.get());
  }
  return false;
}

// One that is leaving already first, then the longest waiting of the costliest address; of the newcomer's own address,
// only those past their grace, or a crowd's.
RoomPlayer* RoomServer::CostliestWaiting(uint32_t newcomer_address) {
  const auto now = RoomPlayer::Clock::now();
  RoomPlayer* costliest = nullptr;
  double highest = -1;
  for (const auto& player : players_) {
    if (player->InRoom()) continue;
    if (player->connection->IsLeaving()) return player.get();
    const bool own_address = player->peer_address == newcomer_address;
    const bool in_grace = now - player->arrived < options_.join_grace;
    if (in_grace && own_address && load_.Knocks(player->peer_address, now) < kCrowdArrivals) continue;
    const double own = own_address ? kOwnPlacesFirst : 0;
    const double cost = load_.WaitingCost(player->peer_address, now) + own;
    if (cost > highest) {
      costliest = player.get();
      highest = cost;
    }
  }
  return costliest;
}

RoomServer::Players::iterator RoomServer::Forget(Players::iterator player) {
  freed_since_trim_ += (*player)->connection->HeldBytes();
  const RoomPlayer& gone = **player;
  if (&gone != host_ && !gone.sent_away) {
    load_.Depart(gone.peer_address, gone.arrived, gone.entered, RoomPlayer::Clock::now());
  }
  return players_.erase(player);
}

void RoomServer::SendAwayForNewcomer(RoomPlayer& member) {
  if (std::exchange(member.sent_away, true)) return;
  load_.Exempt(member.peer_address, member.arrived, member.entered, RoomPlayer::Clock::now());
}

// A refused peer hears why.
void RoomServer::TurnAway(Socket socket, uint32_t code) { SayLastWords(socket.get(), JoinRefusal(code)); }

void RoomServer::OnConnectionLost(RoomPlayer& player) {
  if (player.InRoom()) current_room_->Leave(player);
}

void RoomServer::DropPlayer(RoomPlayer& player) { player.connection->Close(); }

void RoomServer::ForgetClosedPlayers() {
  // After Shutdown the room still lists players who are about to be freed, so it goes first.
  const bool shut_down = !listener_;
  if (shut_down) current_room_.reset();
  ForgetClosed();
  if (freed_since_trim_ >= kTrimAfterBytes) {
    malloc_trim(0);
    freed_since_trim_ = 0;
  }
  if (shut_down && players_.empty()) event_base_loopbreak(loop());
}

void RoomServer::ForgetClosed() {
  for (auto player = players_.begin(); player != players_.end();) {
    if (!(*player)->connection->IsClosed()) {
      ++player;
      continue;
    }
    player = Forget(player);
  }
}

void RoomServer::HandlePacket(RoomPlayer& sender, const NetPacket& packet) {
  if (!sender.Accepts(packet.type)) return;
  switch (packet.type) {
    case UP_PLAYER_NAME:
      // Once in the room, a name is what the host may let in by: a watcher cannot take another's after it was said.
      if (sender.entered) return;
      if (auto message = ParseRecord<PlayerNameMsg>(packet.payload)) sender.name = std::move(message->name);
      return;
    case UP_HOST_ROOM:
      // There is one room in a server's life, so this happens once.
      if (const auto request = ParseRecord<HostRoomMsg>(packet.payload); request && sender.may_host && !current_room_) {
        CreateRoom(sender, *request);
      }
      return;
    case UP_ENTER_ROOM:
      if (const auto request = ParseRecord<EnterRoomMsg>(packet.payload); request && current_room_) {
        current_room_->Join(sender, *request);
        if (sender.InRoom() && !std::exchange(sender.entered, true)) {
          sender.joined = RoomPlayer::Clock::now();
          load_.Enter(sender.peer_address, sender.arrived, sender.joined);
        }
      }
      return;
    case UP_EXIT_ROOM:
      if (current_room_) current_room_->Leave(sender);
      return;
    default:
      if (sender.InRoom()) HandleMemberPacket(sender, packet);
  }
}

void RoomServer::HandleMemberPacket(RoomPlayer& sender, const NetPacket& packet) {
  GameRoom& room = *current_room_;
  const ByteSpan payload = packet.payload;
  switch (packet.type) {
    case UP_REPLY: return room.TakeReply(sender, payload);
    case UP_SUBMIT_DECK: return room.SubmitDeck(sender, payload);
    case UP_HAND_SIGN:
      if (!payload.empty()) room.TakeHandSign(sender, payload.front());
      return;
    case UP_TURN_ORDER:
      if (!payload.empty()) room.TakeTurnOrder(sender, payload.front() != 0);
      return;
    case UP_CONCEDE: return room.Concede(sender);
    case UP_TIMER_ACK: return room.AckTimer(sender);
    case UP_CHAT_LINE:
      if (const auto line = ParseRecord<ChatTextMsg>(payload); line && TakeAllowance(sender)) {
        room.Chat(sender, line->text);
      }
      return;
    default:
      if (room.stage() == STAGE_LOBBY) HandleLobbyPacket(sender, packet);
  }
}

// A seat keeps its allowance when its player changes. Each watcher's address has one of its own, a part of what the
// watchers share, so that no watcher can spend it all, neither by opening more connections nor by coming back; a crowd
// of them still chats at that one rate. A sender whose line is held back is told so once, until a line of its passes
// again.
bool RoomServer::TakeAllowance(RoomPlayer& sender) {
  const auto now = Allowance::Clock::now();
  const int burst = options_.chat_burst;
  const auto interval = options_.chat_interval;
  bool passes = false;
  if (sender.IsDuelist()) {
    passes = seats_chat_[sender.seat].Take(now, burst, interval);
  } else {
    passes = TakeWatcherAllowance(sender.peer_address, now);
  }
  if (passes) {
    sender.told_held_back = false;
  } else if (!std::exchange(sender.told_held_back, true)) {
    const ChatLineMsg notice{kChatFromServer, L"Your line was held back: the room passes on a few lines at a time."};
    sender.connection->Send(BuildFrame(DOWN_CHAT_LINE, RecordBytes(notice)));
  }
  return passes;
}

bool RoomServer::TakeWatcherAllowance(uint32_t peer_address, Allowance::Clock::time_point now) {
  const int burst = options_.chat_burst;
  const auto interval = options_.chat_interval;
  // Three lines at once with the default burst, as many as a watcher could say before the allowance was exact.
  const int own_burst = burst / kWatchersPerAllowance + 1;
  // One for each address that has chatted lately. Those that have gone are kept, so that one who comes back to flood
  // finds its part spent, but no more of them than there are places: a crowd that comes and goes from ever new
  // addresses would otherwise fill the book.
  const auto is_here = [this](const auto& entry) { return load_.Held(entry.first) > 0; };
  std::erase_if(watcher_chat_by_address_, [&](const auto& entry) { return entry.second.IsWhole(now); });
  if (watcher_chat_by_address_.size() > max_connections_) {
    std::erase_if(watcher_chat_by_address_, [&](const auto& entry) { return !is_here(entry); });
  }
  const bool was_quiet = !watcher_chat_by_address_.contains(peer_address);
  Allowance& own = watcher_chat_by_address_[peer_address];
  // The addresses here that chat share the watchers' rate evenly, with room for one more: a few that flood then leave
  // a line now and then to one who speaks at a human pace, and a crowd that has gone leaves the rate to those who stay.
  // The last lines of what they share are kept for one who speaks within its share: who has been quiet for its whole
  // share, or has a line of its own burst left besides this one. A flood spends its part as soon as it comes back, so
  // neither its opening nor its lines that race a person's for the rest of the rate can take them.
  const auto here = std::ranges::count_if(watcher_chat_by_address_, is_here);
  const int sharing = std::max<int>(kWatchersPerAllowance, static_cast<int>(here) + 1);
  const auto own_interval = interval * sharing;
  const bool within_share = was_quiet || own.Allows(now, own_burst - 1, own_interval);
  const int shared_burst = within_share ? burst : std::max(1, burst - kChatLinesKeptForTheQuiet);
  // A line held back costs its address's part as one passed on would: a flood that is held back keeps its address
  // among those that share the rate, and never counts as quiet.
  if (!own.Take(now, own_burst, own_interval)) return false;
  return watchers_chat_.Allows(now, shared_burst, interval) && watchers_chat_.Take(now, burst, interval);
}

void RoomServer::HandleLobbyPacket(RoomPlayer& sender, const NetPacket& packet) {
  GameRoom& room = *current_room_;
  if (IsLobbyMove(packet.type) &&
      !sender.moves.Take(Allowance::Clock::now(), options_.move_burst, options_.move_interval)) {
    return;
  }
  switch (packet.type) {
    case UP_TO_DUEL_SEAT: return room.TakeDuelSeat(sender);
    case UP_TO_WATCHERS: return room.BecomeWatcher(sender);
    case UP_READY_ON:
    case UP_READY_OFF: return room.WishReady(sender, packet.type == UP_READY_ON);
    case UP_KICK_SEAT:
      if (!packet.payload.empty()) room.Kick(sender, packet.payload.front());
      return;
    case UP_BEGIN_DUEL: return room.BeginDuel(sender);
  }
}

void RoomServer::CreateRoom(RoomPlayer& creator, HostRoomMsg request) {
  ClampRules(request.rules);
  if (request.rules.room_mode == kRoomModeTag) {
    current_room_ = std::make_unique<TagRoom>(*this, request);
  } else {
    current_room_ = std::make_unique<TwoPlayerRoom>(*this, request);
  }
  StartLanAnswer();  // without it the room can still be joined by address
  host_ = &creator;
  load_.Exempt(creator.peer_address, creator.arrived, false, RoomPlayer::Clock::now());
  current_room_->JoinAsHost(creator);
}

bool RoomServer::StartLanAnswer() {
  lan_socket_ = OpenUdpSocket({options_.listen_address, options_.lan_probe_port});
  if (!lan_socket_) return false;
  lan_answer_event_.emplace(loop(), lan_socket_.get(), EV_READ | EV_PERSIST, [this](short) { OnLanProbe(); });
  lan_answer_event_->Arm();
  lan_port_ = LocalPort(lan_socket_.get());
  return true;
}

void RoomServer::StopLanAnswer() {
  lan_answer_event_.reset();
  lan_socket_ = {};
  lan_port_ = 0;
}

void RoomServer::OnLanProbe() {
  const auto probe = ReceiveDatagram(lan_socket_);
  if (!probe || !ParseRecord<LanProbe>(probe->bytes)) return;
  const LanRoomAnswer answer{server_port_, 0, current_room_->room_name(), current_room_->rules()};
  SendDatagram(lan_socket_, {probe->source.address, options_.lan_answer_port}, RecordBytes(answer));
}

}  // namespace vantor
