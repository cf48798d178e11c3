// The connection itself: its socket, its thread, and what the user is told when it ends.
#include "client/net/server_link.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <utility>

#include "client/field/field_model.h"
#include "client/net/backlog.h"
#include "client/net/hello.h"
#include "client/net/pending_reply.h"
#include "client/net/screen_hold.h"
#include "client/net/start_window.h"
#include "core/constants/cards.h"
#include "core/constants/messages.h"
#include "host/duel_setup.h"
#include "host/event_handles.h"
#include "host/message_length.h"
#include "host/protocol.h"
#include "shell/client_app.h"
#include "shell/system_strings.h"

namespace vantor {
namespace {

constexpr std::chrono::seconds kJoinTimeout(5);

// The end of a duel, with its notice and its replay to save, waits for the player.
void Play(const NetPacket& packet, uint8_t voices, size_t times) {
  if (packet.type != DOWN_DUEL_OVER) return ServerLink::HandlePacket(packet.payload, voices, times);
  const PlayedInFull in_full;
  ServerLink::HandlePacket(packet.payload);
}

// A player sends a few bytes for each of the server's questions, and a deck of a few hundred bytes at most, so anything
// that the socket cannot take at once is gone within one read of the server's. A server that leaves this much unread
// has stopped reading, and the link is lost.
constexpr size_t kMostUnsentBytes = 256 * 1024;

// The bits of `link_state`. Each comes on top of those before it.
constexpr uint32_t LINK_STARTED = 1;
constexpr uint32_t LINK_HELLO_SENT = 2;
constexpr uint32_t LINK_IN_ROOM = 4;

// Guards `active_link`, its unsent bytes and `link_exiting`. Always the last lock taken, and never held across a wait.
std::mutex link_mutex;
bool link_exiting = false;
// Set by the player's click on the main thread, taken by the link's thread when the signs come.
std::atomic<bool> hand_sign_given = false;

bool ShouldTryAgain() { return errno == EAGAIN || errno == EINTR; }

// The room's own prompts, which the player answers before the duel begins.
bool IsRoomPrompt(uint8_t packet_type) {
  return packet_type == DOWN_ASK_HAND_SIGN || packet_type == DOWN_ASK_TURN_ORDER;
}

// The duel's messages and the room's questions before it begins, and what answers those: the room sends none of them
// before the player has answered a prompt of its own.
bool IsOfTheCourse(uint8_t packet_type) {
  return packet_type == DOWN_DUEL_MSG || IsRoomPrompt(packet_type) || packet_type == DOWN_HAND_SIGNS;
}

// What a room packet reads and writes of what the room's settings write (SettingOf).
struct Setting {
  uint32_t reads = 0;
  uint32_t writes = 0;
};

// Sends go straight to the socket, because the loop may be busy with an animation, or with a window that waits for the
// user, for any length of time.
class Link {
 public:
  Link(EventBaseHandle base, Socket socket, bool create);

  void RunLoop() { event_base_dispatch(base_.get()); }

  // These two are called with `link_mutex` held, on any thread.
  void Send(ByteSpan frame);
  void End();

  std::atomic<uint32_t> link_state = LINK_STARTED;
  std::atomic<bool> ending = false;

 private:
  LoopEvent::Callback UntilEnded(void (Link::*callback)());
  void OnConnected();
  void OnReadable();
  void OnWritable();
  void OnJoinTimeout();
  void OnLost(bool closed_by_server);
  void OnUnread() { OnLost(false); }
  void Flush();
  size_t ReadAhead();
  void ReadPastPrompt();
  bool Expects(uint8_t packet_type) const;
  // Whole packets read ahead, so that the link knows how many wait and since when.
  struct Arrived {
    NetPacket packet;
    PacketStamp came;
    std::optional<ChatMute> chat;  // for a chat line, the mute that may hide it
    size_t came_as = 1;            // how many packets it stands for, with those left out for it
    // For a chat line, the senders for whom it sounds (ChatVoiceOf); for a seat taken, its seat's bit, or none where a
    // newer one sounds in its place.
    uint8_t voices = 0;
    bool setting = false;  // one of the room's settings (SettingOf)
    bool again = false;    // a seat taken again after one that is kept, which it changes nothing of: only its sound
    uint32_t reads = 0;    // of what the room's settings write, and what it writes of that itself
    uint32_t writes = 0;
    size_t times = 1;  // how many times in a row it is played (MostTimesInARow)
  };
  // What a packet that waits weighs against the bound of the bytes: its payload and the link's record of it.
  static size_t Weight(const Arrived& arrived) { return sizeof(Arrived) + arrived.packet.payload.size(); }
  void Queue(NetPacket packet, const PacketStamp& came);
  bool ChangesNothingAfterTheRun(const NetPacket& packet, uint32_t writes);
  // What the newest setting stands for of those older, and whether it is a seat taken again.
  struct LeftOut {
    size_t came_as = 0;
    uint8_t voices = 0;
    bool again = false;
  };
  std::optional<LeftOut> LeaveOutWhatItSetsAgain(const NetPacket& packet, const Setting& newest, uint8_t voices);
  bool PlaysAgainInARow(const NetPacket& packet, const PacketStamp& came);
  void FoldRoundOfACycle();
  Arrived Take();
  bool MoreWaiting() const;
  bool CourseWaits() const;
  void KeepUp(const Arrived& next);

  const bool create_;
  EventBaseHandle base_;
  Socket socket_;
  std::unique_ptr<evbuffer, FreeWith<evbuffer_free>> received_{evbuffer_new()};
  ByteBuffer unsent_;
  std::deque<Arrived> waiting_;
  size_t bytes_waiting_ = 0;
  size_t course_waiting_ = 0;   // packets of the duel's course
  size_t packets_waiting_ = 0;  // as many as came, those left out among them
  size_t shed_ = 0;             // packets left out since the last that was kept
  // Since the last packet that was kept and is no setting of the room's (SettingOf): whether the duel has begun, and
  // how many cards deck counts have laid at most, those played among them.
  bool begun_in_run_ = false;
  size_t laid_in_run_ = 0;
  // Whether the packet played last ended a catch-up; and whether the last duel message or prompt of the room's played
  // asks another player, or was a prompt that this thread answered by itself at a catch-up's end. The room's other
  // packets after it keep both.
  bool ended_catch_up_ = false;
  bool others_asked_ = false;
  bool answered_here_ = false;
  std::optional<bool> lost_;  // whether the server closed the connection, once it is gone
  bool unread_ = false;       // the server has left too much unread: nothing more is queued
  LoopEvent connected_{base_.get(), socket_.get(), EV_WRITE, UntilEnded(&Link::OnConnected)};
  LoopEvent readable_{base_.get(), socket_.get(), EV_READ | EV_PERSIST, UntilEnded(&Link::OnReadable)};
  LoopEvent writable_{base_.get(), socket_.get(), EV_WRITE, UntilEnded(&Link::OnWritable)};
  LoopEvent join_timer_{base_.get(), UntilEnded(&Link::OnJoinTimeout)};
  LoopEvent unread_found_{base_.get(), UntilEnded(&Link::OnUnread)};
  LoopEvent stop_{base_.get(), [this](short) { event_base_loopbreak(base_.get()); }};
};

std::unique_ptr<Link> active_link;
std::thread link_thread;
thread_local const Link* link_of_this_thread = nullptr;

Link::Link(EventBaseHandle base, Socket socket, bool create)
    : create_(create), base_(std::move(base)), socket_(std::move(socket)) {
  connected_.Arm();
  if (!create) join_timer_.Arm(kJoinTimeout);
}

LoopEvent::Callback Link::UntilEnded(void (Link::*callback)()) {
  return [this, callback](short) {
    try {
      if (!ending) (this->*callback)();
    } catch (const LinkEnded&) {
      // The loop has been told to stop already.
    }
  };
}

// The sender may be any thread, holding the screen's lock or not, so the loss is reported from the loop.
void Link::Send(ByteSpan frame) {
  if (unread_) return;
  if (unsent_.size() + frame.size() > kMostUnsentBytes) {
    unread_ = true;
    unsent_ = {};
    return unread_found_.Trigger();
  }
  unsent_.insert(unsent_.end(), frame.begin(), frame.end());
  Flush();
}

// A socket that has failed is left to OnReadable, which learns of it too.
void Link::Flush() {
  const ssize_t sent = send(socket_.get(), unsent_.data(), unsent_.size(), 0);
  if (sent < 0 && !ShouldTryAgain()) return unsent_.clear();
  if (sent > 0) unsent_.erase(unsent_.begin(), unsent_.begin() + sent);
  if (!unsent_.empty()) writable_.Arm();
}

void Link::End() {
  ending = true;
  stop_.Trigger();
}

void Link::OnConnected() {
  int error = 0;
  socklen_t size = sizeof(error);
  if (getsockopt(socket_.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return OnLost(false);
  const ScreenHold hold;
  SendHello(create_);
  link_state |= LINK_HELLO_SENT;
  readable_.Arm();
}

// The packets that wait are played in order, and the socket is read again after each of them.
void Link::OnReadable() {
  ReadAhead();
  while (!waiting_.empty() && !ending) {
    Arrived next = Take();
    if (!Expects(next.packet.type)) continue;
    next.packet.payload.insert(next.packet.payload.begin(), next.packet.type);
    KeepUp(next);
    Play(next.packet, next.voices, next.times);
    // Outside a room the loop goes back to its timers after each read, so that the join timer can end it.
    if (link_state & LINK_IN_ROOM) ReadAhead();
  }
  if (waiting_.empty() && lost_ && !ending) OnLost(*lost_);
}

// The room's other packets, such as chat lines, the time left or the count of watchers, are no part of the duel's
// course, and however many of them a host sends, the link reads on past them within the bound of the bytes, in which
// each weighs for its record as well; a run of chat lines is bounded where it is queued. Gives the bytes read.
size_t Link::ReadAhead() {
  if (lost_ || course_waiting_ >= Backlog::kMostWaiting || bytes_waiting_ >= Backlog::kMostBytesWaiting) {
    return 0;
  }
  const int count = evbuffer_read(received_.get(), socket_.get(), kClientFrameLimit);
  if (count < 0 && ShouldTryAgain()) return 0;
  if (count <= 0) {
    lost_ = count == 0;
    return 0;
  }
  const PacketStamp came = StampOnThisThread();
  while (auto packet = TakePacket(received_.get(), kClientFrameLimit)) Queue(std::move(*packet), came);
  return static_cast<size_t>(count);
}

// A prompt is decided on all that has come, as far as the link reads ahead, but no further than a bound of its own
// past it, which a host that floods the link cannot stretch. The screen is left to the window meanwhile.
void Link::ReadPastPrompt() {
  for (size_t read = 0; read < Backlog::kMostBytesReadPastAPrompt && !ending;) {
    const size_t count = ReadAhead();
    if (count == 0) return;
    read += count;
  }
}

// The room's packets that show something at once and wait for nothing, of which a run that comes together may keep less
// than it holds: the chat shows only the newest few lines, and the count of watchers or a player's time left only the
// newest. The run goes on past each of them, so that lines cut apart by such packets fold as one run, and past a seat
// taken again, which changes nothing that they show.
bool IsFoldable(uint8_t packet_type) {
  return packet_type == DOWN_CHAT_LINE || packet_type == DOWN_WATCHER_COUNT || packet_type == DOWN_TIME_LEFT;
}

// What the room's settings write, each as a bit: of each seat its readiness, its name in the room window and the name
// of the duelist that it gives; the field's cards, its hint, the moments of the duel, and the duel on screen; and the
// player's own ready buttons and the start button.
constexpr uint32_t SeatBit(int what, size_t seat) { return 1u << (what * kMaxSeats + seat); }
constexpr uint32_t EverySeat(int what) { return SeatBit(what, 0) * ((1u << kMaxSeats) - 1); }
constexpr int kReadiness = 0, kSeatName = 1, kDuelistName = 2;
constexpr uint32_t kFieldCards = 1u << (3 * kMaxSeats);
constexpr uint32_t kFieldHint = kFieldCards << 1;
constexpr uint32_t kDuelMoments = kFieldCards << 2;
constexpr uint32_t kDuelOnScreen = kFieldCards << 3;
constexpr uint32_t kOwnReadiness = kFieldCards << 4;
constexpr uint32_t kStartButton = kFieldCards << 5;

// The room's settings are its packets that leave what they write the same whatever they find there, and read nothing
// else of it; so of two that write the same, the older shows nothing once the newer has come, if neither the newer
// nor anything between them reads what the older wrote. The rules of the room and the player's own seat, which some
// of them read, are told by packets that are none of them. The deck counts, which lay their piles beside those on the
// field, and the beginning of a duel, which does nothing while one is on screen, count among them too, with what they
// read and what they are sure to write. Gives nothing for any other packet; for a packet that shows nothing, a
// setting that writes nothing.
std::optional<Setting> SettingOf(const NetPacket& packet) {
  switch (packet.type) {
    case DOWN_WAIT_OPPONENT: return Setting{.writes = kFieldCards | kFieldHint | kDuelMoments};
    case DOWN_DECK_COUNTS: return Setting{.reads = kFieldCards, .writes = kFieldCards};
    // Only a duel on screen is sure to be there after it. One that it begins is named after the seats.
    case DOWN_DUEL_BEGIN: return Setting{.reads = EverySeat(kSeatName), .writes = kDuelOnScreen};
    case DOWN_SEAT_TAKEN: {
      const std::optional<SeatTakenMsg> taken = ParseRecord<SeatTakenMsg>(packet.payload);
      if (!taken || taken->seat >= kMaxSeats) return Setting{};
      return Setting{.writes = SeatBit(kSeatName, taken->seat) | SeatBit(kDuelistName, taken->seat)};
    }
    case DOWN_SEAT_STATE: {
      const std::optional<SeatStateMsg> state = ParseRecord<SeatStateMsg>(packet.payload);
      if (!state || state->seat >= kMaxSeats) return Setting{};
      // Each works out the start button again. The readiness of a seat switches the ready buttons where the seat is
      // the player's own, which no setting tells, so it is said to write them for any seat: only that of the player's
      // own seat writes all that it does.
      switch (state->change) {
        case PCHG_READY:
        case PCHG_NOT_READY: return Setting{.writes = SeatBit(kReadiness, state->seat) | kOwnReadiness | kStartButton};
        case PCHG_LEFT:
          return Setting{.writes = SeatBit(kSeatName, state->seat) | SeatBit(kReadiness, state->seat) | kStartButton};
        case PCHG_TO_WATCHERS: return std::nullopt;  // which counts the watchers on
        default: return state->change < kMaxSeats ? std::nullopt : std::optional(Setting{.writes = kStartButton});
      }
    }
    // A player's line is said under its seat's name as the chat shows it, which the seat's name in the room window
    // is said to be too, so that nothing older that writes the seat's names can be left out past the line.
    case DOWN_CHAT_LINE: return Setting{.reads = EverySeat(kSeatName) | EverySeat(kDuelistName)};
    case DOWN_WATCHER_COUNT:
    case DOWN_TIME_LEFT: return Setting{};
    default: return std::nullopt;
  }
}

// The bit of a seat taken (Arrived::voices), of what it writes.
uint8_t SeatTakenVoice(uint32_t writes) {
  return static_cast<uint8_t>((writes / SeatBit(kSeatName, 0)) & ((1u << kMaxSeats) - 1));
}

// The cards that deck counts lay at most.
size_t CardsLaid(const NetPacket& packet) {
  const std::optional<DeckCountsMsg> counts = ParseRecord<DeckCountsMsg>(packet.payload);
  if (!counts) return 0;
  size_t cards = 0;
  for (const DeckCountsMsg::Sizes& side : counts->sides) cards += side.main + side.extra;
  return cards;
}

// A setting that changes nothing after those of its run: the beginning of a duel that one before it has begun, or
// deck counts that find the field full or lay nothing.
bool Link::ChangesNothingAfterTheRun(const NetPacket& packet, uint32_t writes) {
  if (packet.type == DOWN_DUEL_BEGIN) {
    if (std::exchange(begun_in_run_, true)) return true;
    laid_in_run_ = 0;  // the field of a duel that it begins
    return false;
  }
  if (packet.type == DOWN_DECK_COUNTS) {
    const size_t laid = CardsLaid(packet);
    if (laid == 0 || laid_in_run_ >= FieldModel::kMostCards) return true;
    laid_in_run_ += laid;
    return false;
  }
  // A wait takes the cards off the field.
  if (writes & kFieldCards) laid_in_run_ = 0;
  return false;
}

// How far a setting looks back over its run: past all that an honest room sends together, and short of the thousands of
// deck counts of a card each that a host may send so that each setting of a flood after them looks back over them all.
constexpr size_t kMostSettingsLookedBack = 64;

// Leaves out each older setting of the run whose every bit the newest writes, unless the newest or a packet between
// that is kept reads one of them, and gives how many packets they stood for and the seats whose taking they sounded
// for. Gives nothing where the newest, which reads nothing, is the same as an older one that is kept, with nothing
// between that writes what they write: then the newest changes nothing. A seat taken again is kept all the same, for
// its sound, which the older one gives up: so a seat taken sounds once for each run of its repeats, where the last of
// them comes, and one taken again after it stands for it.
std::optional<Link::LeftOut> Link::LeaveOutWhatItSetsAgain(const NetPacket& packet, const Setting& newest,
                                                           uint8_t voices) {
  LeftOut left_out;
  size_t& came_as = left_out.came_as;
  uint32_t read_after = newest.reads;
  uint32_t written_after = 0;
  const bool may_repeat = newest.reads == 0;
  size_t looked_at = 0;
  for (auto older = waiting_.end(); older != waiting_.begin() && looked_at < kMostSettingsLookedBack; ++looked_at) {
    --older;
    const bool may_leave_out = (newest.writes & ~read_after) != 0;
    if (!older->setting || (!may_leave_out && (!may_repeat || (newest.writes & written_after) != 0))) break;
    const bool written_over =
        older->writes != 0 && (older->writes & ~newest.writes) == 0 && (older->writes & read_after) == 0;
    if (written_over || (older->again && packet.type == DOWN_SEAT_TAKEN && (older->voices & ~voices) == 0)) {
      bytes_waiting_ -= Weight(*older);
      came_as += older->came_as;
      left_out.voices |= older->voices;
      older = waiting_.erase(older);
      continue;
    }
    if (may_repeat && (newest.writes & written_after) == 0 && older->packet.type == packet.type &&
        older->packet.payload == packet.payload) {
      if (packet.type == DOWN_SEAT_TAKEN) {
        left_out.voices |= std::exchange(older->voices, 0);
        left_out.again = true;
        return left_out;
      }
      shed_ += came_as;  // those it wrote over, as the older one writes over them too
      return std::nullopt;
    }
    read_after |= older->reads;
    written_after |= older->writes;
  }
  return left_out;
}

// A move of a player to the watchers.
bool IsMoveToTheWatchers(const NetPacket& packet) {
  if (packet.type != DOWN_SEAT_STATE) return false;
  const std::optional<SeatStateMsg> state = ParseRecord<SeatStateMsg>(packet.payload);
  return state && state->change == PCHG_TO_WATCHERS;
}

// How many times in a row a packet of the room's that is no setting shows what it would played as often as it came: the
// rules of the room and the side decking once, as each lays out its screen anew; the player's own seat twice, since in
// a tag room the first unchecks the seat that the player leaves and the second the one that it sits in; and a move to
// the watchers as often as it came, since each counts one more watcher. Gives nothing for a packet that plays each
// time it comes.
std::optional<size_t> MostTimesInARow(const NetPacket& packet) {
  if (packet.type == DOWN_ROOM_RULES || packet.type == DOWN_SIDE_DECKING) return 1;
  if (packet.type == DOWN_YOUR_SEAT) return 2;
  if (!IsMoveToTheWatchers(packet)) return std::nullopt;
  return SIZE_MAX;
}

// Stands for the newest of the packets in a row that are the same as the last that waits, which then plays as many
// times as MostTimesInARow lets it, where the newest comes. Moves of several seats to the watchers in a row each count
// one more watcher and empty their own seat, whatever the others do, so each stands for those of its seat among them,
// from where the newest comes.
bool Link::PlaysAgainInARow(const NetPacket& packet, const PacketStamp& came) {
  const std::optional<size_t> most = MostTimesInARow(packet);
  if (!most) return false;
  const auto same = [&packet](const Arrived& arrived) {
    return arrived.packet.type == packet.type && arrived.packet.payload == packet.payload;
  };
  auto older = waiting_.rbegin();
  if (IsMoveToTheWatchers(packet)) {
    while (older != waiting_.rend() && !same(*older) && IsMoveToTheWatchers(older->packet)) ++older;
  }
  if (older == waiting_.rend() || !same(*older)) return false;
  if (older != waiting_.rbegin()) {
    Arrived moved = std::move(*older);
    waiting_.erase(std::next(older).base());
    waiting_.push_back(std::move(moved));
  }
  Arrived& last = waiting_.back();
  last.times = std::min(last.times, *most - 1) + 1;
  const size_t coming = 1 + std::exchange(shed_, 0);
  last.came_as += coming;
  packets_waiting_ += coming;
  last.came = came;
  return true;
}

// The move of a player from one seat to another, if it is one.
std::optional<SeatStateMsg> MoveOf(const NetPacket& packet) {
  if (packet.type != DOWN_SEAT_STATE) return std::nullopt;
  const std::optional<SeatStateMsg> state = ParseRecord<SeatStateMsg>(packet.payload);
  if (!state || state->seat >= kMaxSeats || state->change >= kMaxSeats || state->change == state->seat) {
    return std::nullopt;
  }
  return state;
}

// How a packet may take part in a cycle of packets that comes round again (RoundsThatShowAll).
enum class InCycle { kNone, kMove, kLayout };

// The rules of the room, the player's own seat, side decking and a wait lay out what they show anew, for the most part
// whatever they find (RoundsThatShowAll).
InCycle InCycleOf(const NetPacket& packet) {
  switch (packet.type) {
    case DOWN_ROOM_RULES:
    case DOWN_YOUR_SEAT:
    case DOWN_SIDE_DECKING:
    case DOWN_WAIT_OPPONENT: return InCycle::kLayout;
    default: return MoveOf(packet) ? InCycle::kMove : InCycle::kNone;
  }
}

// The longest cycle looked for: two rounds of two players that move by turns round the free seats of a tag room, after
// which each is back in its seat.
constexpr size_t kLongestCycle = 2 * kMaxSeats;

// How many rounds in a row of a cycle of packets show all that any more of them would, whatever they find; nothing if
// no number of them does.
// - A move empties and unchecks the seat that it leaves, and carries the name found there to the seat that it takes,
//   as a duelist's name too; the rules of the room, where they hold rules, empty every seat. So each round leaves in
//   each seat the name that one seat held as the round began, or none. Where each name that the round carries ends
//   back in the seat that held it, the next round carries the same names and leaves the seats as they were. Where each
//   name that the round leaves in a seat is back in the seat that held it too, the second round finds what the third
//   does. Otherwise the names go one seat further each round.
// - Packets that lay out anew write the same each round once a round of them has played. Only the first may show
//   otherwise: the player's own seat reads the room's mode, which the rules of the round before may set, and in a tag
//   room unchecks the seat where the player sat, which the round before decides; the rules decide which seats give
//   duelists' names; and before the rules have let the player in, none of the room's other packets plays.
// So moves alone that carry each name back to where they found it show all in one round, and any other such cycle in
// two.
template <typename Packets>
std::optional<size_t> RoundsThatShowAll(const Packets& round) {
  constexpr int kNoName = -1;
  std::array<int, kMaxSeats> from{};  // the seat whose name each seat holds, as the round found them
  std::iota(from.begin(), from.end(), 0);
  std::array<bool, kMaxSeats> carried{};
  bool moves_alone = true;
  for (const auto& arrived : round) {
    const InCycle kind = InCycleOf(arrived.packet);
    if (kind == InCycle::kNone) return std::nullopt;
    if (kind == InCycle::kMove) {
      const SeatStateMsg move = *MoveOf(arrived.packet);
      if (from[move.seat] != kNoName) carried[from[move.seat]] = true;
      from[move.change] = std::exchange(from[move.seat], kNoName);
      continue;
    }
    moves_alone = false;
    if (arrived.packet.type == DOWN_ROOM_RULES && ParseRecord<RoomRules>(arrived.packet.payload)) from.fill(kNoName);
  }
  const auto back_where_found = [&](size_t seat) { return from[seat] == static_cast<int>(seat); };
  for (size_t seat = 0; seat < kMaxSeats; ++seat) {
    if (from[seat] != kNoName && !back_where_found(static_cast<size_t>(from[seat]))) return std::nullopt;
  }
  for (size_t seat = 0; seat < kMaxSeats; ++seat) {
    if (carried[seat] && !back_where_found(seat)) return 2;
  }
  return moves_alone ? 1 : 2;
}

// Where the packets that wait end in a cycle of a few of them come round more times in a row than show all that they
// would (RoundsThatShowAll), the newest round is left out, and the last packet of the round before stands for it, where
// the newest comes.
void Link::FoldRoundOfACycle() {
  if (InCycleOf(waiting_.back().packet) == InCycle::kNone) return;
  const auto same = [](const Arrived& one, const Arrived& other) {
    return one.packet.type == other.packet.type && one.packet.payload == other.packet.payload &&
           one.times == other.times;
  };
  for (size_t length = 2; length <= kLongestCycle && length < waiting_.size(); ++length) {
    const auto newest = std::ranges::subrange(waiting_.end() - static_cast<std::ptrdiff_t>(length), waiting_.end());
    const std::optional<size_t> rounds = RoundsThatShowAll(newest);
    if (!rounds || waiting_.size() < (*rounds + 1) * length) continue;
    const auto first = waiting_.end() - static_cast<std::ptrdiff_t>((*rounds + 1) * length);
    if (!std::equal(first, newest.begin(), first + static_cast<std::ptrdiff_t>(length), waiting_.end(), same)) {
      continue;
    }
    Arrived& stands_for_it = newest.begin()[-1];
    for (const Arrived& left_out : newest) {
      stands_for_it.came_as += left_out.came_as;
      bytes_waiting_ -= Weight(left_out);
    }
    stands_for_it.came = waiting_.back().came;
    waiting_.erase(newest.begin(), newest.end());
    return;
  }
}

// Of a run that comes together, the older chat lines past the newest few of each kind that the player may mute could
// never be read, and an older count of watchers or time left of the same player is shown no longer than the newest
// takes to play. So each run keeps only those, each line as long as the chat shows it, and the newest stands for the
// packets left out for it; the newest line of those that may sound sounds for them all, those left out among them. A
// packet that the program plays in no way, or that holds no such record or the time of no player, shows nothing, and
// neither does a setting that changes nothing or that a newer one writes over.
void Link::Queue(NetPacket packet, const PacketStamp& came) {
  // Left out, it still counts among the packets that came, with the next that is kept.
  if (!ServerLink::Plays(packet.type)) return void(++shed_);
  const std::optional<Setting> setting = SettingOf(packet);
  if (setting && setting->writes == 0 && !IsFoldable(packet.type)) return void(++shed_);
  if (!setting) {
    begun_in_run_ = false;
    laid_in_run_ = 0;
    if (PlaysAgainInARow(packet, came)) return FoldRoundOfACycle();
  }
  const auto before = std::ranges::find_if(waiting_.rbegin(), waiting_.rend(), [](const Arrived& arrived) {
    return !IsFoldable(arrived.packet.type) && !arrived.again;
  });
  if (packet.type == DOWN_DUEL_STOPPED && before != waiting_.rend() && before->packet.type == packet.type &&
      before->packet.payload == packet.payload) {
    return void(++shed_);
  }
  if (setting && !IsFoldable(packet.type) && ChangesNothingAfterTheRun(packet, setting->writes)) {
    return void(++shed_);
  }
  std::optional<ChatMute> chat;
  uint8_t voices = 0;
  bool again = false;
  size_t came_as = 1 + std::exchange(shed_, 0);
  const size_t coming = came_as;
  if (IsFoldable(packet.type)) {
    const auto run = before;
    std::function<bool(const Arrived&)> replaced;
    if (packet.type == DOWN_CHAT_LINE) {
      const std::optional<ChatLineMsg> line = ParseRecord<ChatLineMsg>(packet.payload);
      if (!line) return void(shed_ = coming);
      packet.payload = RecordBytes(*line);
      chat = ChatMuteOf(line->sender);
      voices = ChatVoiceOf(line->sender);
      const auto alike = [&](const Arrived& arrived) { return arrived.chat == chat; };
      // The older lines of the run that may sound are heard with this one.
      if (voices != 0) {
        for (auto older = waiting_.rbegin(); older != run; ++older) {
          if (alike(*older)) voices |= std::exchange(older->voices, 0);
        }
      }
      if (std::ranges::count_if(waiting_.rbegin(), run, alike) >= kChatLines) replaced = alike;
    } else if (packet.type == DOWN_WATCHER_COUNT) {
      if (!ParseRecord<WatcherCountMsg>(packet.payload)) return void(shed_ = coming);
      replaced = [](const Arrived& arrived) { return arrived.packet.type == DOWN_WATCHER_COUNT; };
    } else {
      const std::optional<TimeLeftMsg> time = ParseRecord<TimeLeftMsg>(packet.payload);
      if (!time || time->player >= PLAYER_NONE) return void(shed_ = coming);
      packet.payload = RecordBytes(*time);
      replaced = [player = time->player](const Arrived& arrived) {
        return arrived.packet.type == DOWN_TIME_LEFT &&
               ParseRecord<TimeLeftMsg>(arrived.packet.payload)->player == player;
      };
    }
    if (replaced) {
      if (const auto oldest = std::ranges::find_if(run.base(), waiting_.end(), replaced); oldest != waiting_.end()) {
        bytes_waiting_ -= Weight(*oldest);
        came_as += oldest->came_as;
        voices |= oldest->voices;
        waiting_.erase(oldest);
      }
    }
  } else if (setting) {
    if (packet.type == DOWN_SEAT_TAKEN) voices = SeatTakenVoice(setting->writes);
    const std::optional<LeftOut> left_out = LeaveOutWhatItSetsAgain(packet, *setting, voices);
    if (!left_out) return void(shed_ += coming);
    came_as += left_out->came_as;
    voices |= left_out->voices;
    again = left_out->again;
  }
  if (IsOfTheCourse(packet.type)) ++course_waiting_;
  packets_waiting_ += coming;
  const Setting kept = again ? Setting{} : setting.value_or(Setting{});
  waiting_.push_back(
      {std::move(packet), came, chat, came_as, voices, setting.has_value(), again, kept.reads, kept.writes});
  bytes_waiting_ += Weight(waiting_.back());
  FoldRoundOfACycle();
}

Link::Arrived Link::Take() {
  Arrived next = std::move(waiting_.front());
  waiting_.pop_front();
  bytes_waiting_ -= Weight(next);
  packets_waiting_ -= next.came_as;
  if (IsOfTheCourse(next.packet.type)) --course_waiting_;
  return next;
}

// Outside a room the user has no way to leave, so no packet may hold the loop up there and outlast the join timer.
bool Link::Expects(uint8_t packet_type) const {
  return (link_state & LINK_IN_ROOM) || packet_type == DOWN_ROOM_RULES || packet_type == DOWN_REFUSED;
}

bool Link::MoreWaiting() const {
  int unread = 0;
  return !waiting_.empty() || evbuffer_get_length(received_.get()) > 0 ||
         (ioctl(socket_.get(), FIONREAD, &unread) == 0 && unread > 0);
}

bool Link::CourseWaits() const {
  return std::ranges::any_of(waiting_, [](const Arrived& arrived) { return IsOfTheCourse(arrived.packet.type); });
}

// Decides whether the next packet is played with its animations. Those that were not leave their cards wherever they
// stood, so the field is laid out again once the screen has caught up. The last of those that wait is always played in
// full, and its own waits count from then on. Each batch of the room ends at a prompt, and a script may bring any
// number of prompts that the program answers by itself: a catch-up that one of those ends goes on with the batch after
// its answer, or each such batch would hold the screen for as long as the bound again. So it goes on too past a batch
// that ends at the other player's prompt, which a script may bring as often and a player's program answer at once.
// The room's packets that come after a prompt, such as a chat line or the time left to answer it, are no part of its
// batch: the catch-up ends at the prompt all the same, and goes on past them where it went on past the prompt. The
// room's own prompts of the hand game and the turn order are the player's, as the duel's are.
void Link::KeepUp(const Arrived& next) {
  const PacketStamp& came = next.came;
  const ByteBuffer& payload = next.packet.payload;
  const bool duel_message = next.packet.type == DOWN_DUEL_MSG;
  const uint8_t kind = duel_message && payload.size() > 1 ? payload[1] : 0;
  const bool room_prompt = IsRoomPrompt(next.packet.type);
  const bool prompt = room_prompt || (duel_message && (IsPrompt(kind) || kind == DMSG_REPLY_REJECTED));
  if (prompt) ReadPastPrompt();
  const ScreenHold hold;
  answered_here_ |= HurriesOnOnThisThread();
  const bool late = LagOnThisThread(came) > Backlog::longest_lag;
  // A flood of the room's other packets, chat lines among them, is more than any real batch holds as well.
  const bool crowded = packets_waiting_ >= Backlog::kMostWaiting;
  const bool goes_on = ended_catch_up_ && (answered_here_ || others_asked_);
  const bool hurried = IsCatchingUpOnThisThread() || late || crowded || goes_on;
  // The room sends nothing more of the duel before a prompt is answered: one that is followed by a packet of the duel's
  // course among those read ahead is no longer asked, and plays as the batch that it is part of.
  const bool behind = hurried && (prompt ? CourseWaits() : MoreWaiting());
  if (IsCatchingUpOnThisThread() && !behind) hold.field.RelayoutAll();
  ended_catch_up_ = hurried && !behind;
  BeginPacketOnThisThread(behind, late && !behind ? StampOnThisThread() : came, ended_catch_up_);
  if (duel_message || room_prompt) {
    others_asked_ = kind == DMSG_WAITING;
    answered_here_ = false;  // until this message's own answer
  }
}

void Link::OnWritable() {
  const std::lock_guard lock(link_mutex);
  Flush();
}

void Link::OnJoinTimeout() {
  if (link_state & LINK_IN_ROOM) return;
  const ScreenHold hold;
  ReportFailedConnection(SystemText(kTextCannotConnect));
  ServerLink::EndLoop();
}

// The player learns what happened first, and then the duel ends as any other does.
void EndLostDuel(ScreenHold& hold) {
  ClientApp& app = hold.app;
  AbandonPrompt();
  app.controls.field_hint_text->setVisible(false);
  app.HideChainButtons();
  app.engine_device->setEventReceiver(&hold.field);  // only the field's receiver closes a notice
  const PlayedInFull in_full;
  hold.ShowNotice(SystemText(kTextConnectionLost));
  ServerLink::OfferHeldReplay(hold);
  hold.CloseDuelScreen();
  ReturnFromRoomDuel();
  app.ExitIfDone();
}

void Link::OnLost(bool closed_by_server) {
  ScreenHold hold;
  ClientApp& app = hold.app;
  if (link_state == LINK_STARTED) {
    ReportFailedConnection(SystemText(kTextCannotConnect));
  } else if (hold.screen.duel_running) {
    EndLostDuel(hold);
  } else if (app.deck_editing) {
    hold.CloseDuelScreen();
    ReturnFromRoomDuel();
    ReportFailedConnection(SystemText(kTextConnectionLost));
  } else {
    ReportFailedConnection(SystemText(closed_by_server ? kTextConnectionClosed : kTextNetworkError));
  }
  ServerLink::EndLoop();
}

// A closed socket when the attempt fails at once.
Socket StartConnecting(Endpoint server) {
  Socket tcp(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!tcp) return {};
  DisableSendDelay(tcp.get());
  const sockaddr_in address = server.ToSocketAddress();
  const bool connected = connect(tcp.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  return connected || errno == EINPROGRESS ? std::move(tcp) : Socket();
}

void RunLinkThread(Link& running) {
  link_of_this_thread = &running;
  ServerLink::ForgetLastDuel();
  running.RunLoop();
  const std::lock_guard lock(link_mutex);
  active_link.reset();
  if (!link_exiting) SkipMessageWaits(false);
}

// Called with `link_mutex` held. The waits stay off until the thread has ended, so it cannot slip into a new one.
void Interrupt(bool exiting) {
  link_exiting |= exiting;
  active_link->End();
  SkipMessageWaits(true);
}

}  // namespace

bool ServerLink::Connect(uint32_t address, uint16_t port, bool create) {
  const std::lock_guard lock(link_mutex);
  if (active_link) return false;
  // The last thread has let go of its link, and needs no lock to finish.
  if (link_thread.joinable()) link_thread.join();
  EventBaseHandle base = MakeEventBase();
  Socket tcp = base ? StartConnecting({address, port}) : Socket();
  if (!tcp) return false;

  active_link = std::make_unique<Link>(std::move(base), std::move(tcp), create);
  link_exiting = false;
  client_rng.seed(SeedFromRandomDevice());
  link_thread = std::thread(RunLinkThread, std::ref(*active_link));
  return true;
}

void ServerLink::Close(bool exiting) {
  const std::lock_guard lock(link_mutex);
  if (active_link && (active_link->link_state & LINK_IN_ROOM)) Interrupt(exiting);
}

void ServerLink::Shutdown() {
  if (const std::lock_guard lock(link_mutex); active_link) Interrupt(/*exiting=*/true);
  if (link_thread.joinable()) link_thread.join();
}

bool ServerLink::IsActive() {
  const std::lock_guard lock(link_mutex);
  return active_link != nullptr;
}

void ServerLink::MarkInRoom() {
  const std::lock_guard lock(link_mutex);
  if (active_link) active_link->link_state |= LINK_IN_ROOM;
}

void ServerLink::EndLoop() {
  const std::lock_guard lock(link_mutex);
  if (active_link) active_link->End();
}

bool ServerLink::TakeGivenHandSign() { return hand_sign_given.exchange(false); }

bool ServerLink::IsEndingOnThisThread() { return link_of_this_thread && link_of_this_thread->ending; }

void SendToServer(uint8_t type, std::span<const uint8_t> payload) {
  if (type == UP_REPLY || type == UP_HAND_SIGN || type == UP_TURN_ORDER) NotePlayerAnswer();
  if (type == UP_HAND_SIGN) hand_sign_given = true;
  const std::lock_guard lock(link_mutex);
  if (active_link) active_link->Send(BuildFrame(type, payload));
}

}  // namespace vantor
