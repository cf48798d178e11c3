/*
 * Runs a real room server on the loopback address and talks to it through client sockets, from
 * making the room and taking seats to the start of the duel, and on to peers that leave or stop
 * reading. A test opens a room, which makes the first client its host, then joins guests one at a
 * time, checking the seat that each is given. The server works on its own, so Settle is used
 * wherever one client's packets must be handled before another client acts. The later tests starve
 * the server of descriptors or leave its data unread to see who is dropped and who stays.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "content/ban_list.h"
#include "core/constants/messages.h"
#include "host/room_server.h"
#include "tests/support/host/descriptor_table.h"
#include "tests/support/host/net_player.h"
#include "tests/support/host/starter_game.h"
#include "tests/support/host/test_client.h"

namespace vantor {
namespace {

// Holds one server and its clients. Members are destroyed in reverse order, so the clients close
// first, then the server stops, and the folder that its replay path points into goes last.
class Lobby : public testing::Test {
 protected:
  // Replaces any server from an earlier round. Port 0 lets the system choose a free port, which
  // the clients then ask for through server_port().
  void Serve(const RoomServerOptions& options) {
    server_.emplace(options);
    ASSERT_TRUE(server_->Start(0));
  }
  // The host must be the first client, since Host() answers the front of the list. A test that
  // opens several rooms therefore clears clients_ before each. Waiting for the seat makes sure
  // that the room exists before anybody joins.
  void Open(uint8_t mode, const RoomServerOptions& options, const std::wstring& password = L"") {
    Serve(options);
    const RoomRules rules{.banlist_hash = 1, .room_mode = mode, .skip_deck_check = skip_deck_check_};
    Connect().Host(L"host", {rules, L"room", password});
    ASSERT_TRUE(clients_.back().Await(DOWN_SEAT_TAKEN));
  }
  void Open(uint8_t mode = kRoomModeSingle, const std::wstring& password = L"") { Open(mode, Options(), password); }
  RoomServerOptions Options() const { return LoopbackOptions(folder_.PathOf("replay")); }
  // A deque keeps references to its elements valid while more are added at the end, so a test may
  // hold one client while others connect.
  TestClient& Connect() { return clients_.emplace_back(server_->server_port()); }
  TestClient& Host() { return clients_.front(); }

  // Waits for the seat before returning, so guests are seated in the order of the calls and
  // clients_[n] can be matched with its seat.
  TestClient& Join(uint8_t expected_seat) {
    Connect().Enter(L"guest");
    EXPECT_EQ(clients_.back().AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, expected_seat);
    return clients_.back();
  }

  // Returns once the server has handled all that the client sent.
  static void Settle(TestClient& client) {
    // Each call sends another character, the first being 0x101, so a line left over from an
    // earlier call is not taken for this one. The room sends a line back to its sender too, and
    // handles a client's packets in order, so the echo proves that what came before is done.
    static wchar_t mark = 0x100;
    const std::wstring text(1, ++mark);
    client.Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{text}));
    while (client.AwaitRecord<ChatLineMsg>(DOWN_CHAT_LINE).value().text != text) continue;
  }

  // Readies the clients one by one and settles each, because the start comes over the host's
  // connection and could otherwise overtake a guest's ready. The duel seats must be filled before
  // this is called.
  void Begin() {
    for (TestClient& client : clients_) {
      client.Send(UP_READY_ON);
      Settle(client);
    }
    Host().Send(UP_BEGIN_DUEL);
    ASSERT_TRUE(Host().Await(DOWN_ASK_HAND_SIGN));
  }

  StarterGame folder_;
  // On by default, so that a test about seats need not care for decks; it is read when the room is
  // opened.
  bool skip_deck_check_ = true;
  std::optional<RoomServer> server_;
  std::deque<TestClient> clients_;
};

TEST_F(Lobby, RefusalsArriveBeforeTheConnectionCloses) {
  Open(kRoomModeSingle, L"secret");
  TestClient& old = Connect();
  old.Enter(L"old", {.version = 0x1350, .password = L"secret"});
  // This second entry gets no answer: the refusal of the first must still arrive, and then the
  // connection ends.
  old.Enter(L"old", {.password = L"secret"});
  // The refusal carries the version that the room asks for, 0x1360, against the 0x1350 that was
  // sent.
  EXPECT_EQ(old.Receive(), (NetPacket{DOWN_REFUSED, RecordBytes(RefusedMsg{REFUSE_VERSION, 0x1360})}));
  EXPECT_FALSE(old.Receive());
  EXPECT_FALSE(old.IsConnected());

  TestClient& guest = Connect();
  guest.Enter(L"guest", {.password = L"wrong"});
  EXPECT_EQ(guest.Await(DOWN_REFUSED), RecordBytes(RefusedMsg{REFUSE_JOIN, kJoinWrongPassword}));
  // A wrong password, unlike a wrong version, leaves the connection open for another try.
  guest.Enter(L"guest", {.password = L"secret"});
  EXPECT_EQ(guest.Await(DOWN_YOUR_SEAT), ByteBuffer{1});
}

TEST_F(Lobby, OnlyTheHostsOwnClientCreatesTheRoom) {
  constexpr uint32_t kElsewhere = kLoopbackAddress + 1;  // stands for a peer on another machine
  constexpr std::chrono::milliseconds kQuiet{500};
  constexpr int32_t kHostsLife = 4000;
  RoomServerOptions options = Options();
  options.may_host = [](uint32_t peer) { return peer == kLoopbackAddress; };
  Serve(options);

  // Quicker than the host's own client, and with rules of its own.
  TestClient stranger(server_->server_port(), kElsewhere);
  ASSERT_TRUE(stranger.IsConnected());
  stranger.Host(L"stranger", {{.start_lp = 1}, L"trap", L"mine"});
  // Nothing may come back, not even a refusal, so the test can only wait a while and find silence.
  EXPECT_FALSE(stranger.Receive(kQuiet));

  Connect().Host(L"host", {{.start_lp = kHostsLife}, L"room", L"pass"});
  ASSERT_TRUE(Host().Await(DOWN_SEAT_TAKEN));
  stranger.Enter(L"stranger", {.password = L"pass"});
  // The life points tell whose rules the room has: 1 would be the stranger's, 4000 the host's. The
  // stranger is still connected and may join like any guest.
  EXPECT_EQ(stranger.AwaitRecord<RoomRules>(DOWN_ROOM_RULES).value().start_lp, kHostsLife);
  EXPECT_EQ(stranger.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, 1);

  // From this machine too, a room is made only once.
  TestClient& second = Connect();
  second.Host(L"second", {{.start_lp = 1}, L"again", L""});
  second.Enter(L"second", {.password = L"pass"});
  EXPECT_EQ(second.AwaitRecord<RoomRules>(DOWN_ROOM_RULES).value().start_lp, kHostsLife);
  // Both duel seats are taken by now, so the second client becomes a watcher.
  EXPECT_EQ(second.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
}

TEST_F(Lobby, AnIllegalDeckIsRefusedOnReadying) {
  constexpr uint32_t kBanned = 70008;
  constexpr uint32_t kUnknown = 12345;
  skip_deck_check_ = false;
  Open();
  const StarterDeck legal = StarterSet::Get().decks().front();
  // Swaps the last main deck card for the given one, or leaves it out, which makes 39 cards of 40.
  // It then submits, readies and returns the next seat state; a refusal that follows is left for
  // the caller to read.
  const auto ready_with = [&](std::optional<uint32_t> last_card) {
    StarterDeck deck = legal;
    deck.main.pop_back();
    if (last_card) deck.main.push_back(*last_card);
    Host().Send(UP_SUBMIT_DECK, RecordBytes(Submission(deck)));
    Host().Send(UP_READY_ON);
    return Host().Await(DOWN_SEAT_STATE);
  };
  const std::pair<std::optional<uint32_t>, uint32_t> cases[] = {
      {kBanned, DeckErrorWord(DeckErrorKind::kOverBanLimit, kBanned)},
      {kUnknown, DeckErrorWord(DeckErrorKind::kUnknownCard, kUnknown)},
      {std::nullopt, DeckErrorWord(DeckErrorKind::kMainSize, 39)},
  };
  for (const auto& [last_card, error] : cases) {
    EXPECT_EQ(ready_with(last_card), ByteBuffer{PCHG_NOT_READY});
    EXPECT_EQ(Host().Receive(), (NetPacket{DOWN_REFUSED, RecordBytes(RefusedMsg{REFUSE_DECK, error})}));
  }
  // The counts claim far more cards than the message holds. This is refused at once, without a
  // click on Ready, and with 0 in place of a deck error.
  Host().Send(UP_SUBMIT_DECK, RecordBytes(SubmitDeckMsg{UINT32_MAX, 2, {kBanned}}));
  EXPECT_EQ(Host().Await(DOWN_REFUSED), RecordBytes(RefusedMsg{REFUSE_DECK, 0}));
  // Putting the deck's own last card back gives the legal deck, which shows that the refusals
  // before it have not spoiled the seat.
  EXPECT_EQ(ready_with(legal.main.back()), ByteBuffer{PCHG_READY});

  // The deck leaves the seat with its player.
  for (const uint8_t type : {UP_TO_WATCHERS, UP_TO_DUEL_SEAT, UP_READY_ON}) Host().Send(type);
  EXPECT_TRUE(Host().Await(DOWN_REFUSED));
}

// A player clicks Ready and Not ready faster than the room's allowance of moves. The room follows its last click,
// once the allowance permits, and the host can start the duel only when that was Ready.
TEST_F(Lobby, APlayersLastReadyClickCountsHoweverFastItClicks) {
  const RoomServerOptions real;
  // Works like Settle but keeps the types of the packets that come before the mark, so that the
  // absence of a packet can be checked too.
  const auto packets_until_settled = [](TestClient& client) {
    const std::wstring mark = L"settled";
    client.Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{mark}));
    std::vector<uint8_t> types;
    for (auto packet = client.Receive(); packet; packet = client.Receive()) {
      const auto line = packet->type == DOWN_CHAT_LINE ? ParseRecord<ChatLineMsg>(packet->payload) : std::nullopt;
      if (line && line->text == mark) break;
      types.push_back(packet->type);
    }
    return types;
  };
  // Both counts go beyond the burst. With a burst of 4 they would be 6 clicks, ending on Not
  // ready, and 11, ending on Ready; the second count is odd for any burst.
  for (const int clicks : {real.move_burst + 2, 2 * real.move_burst + 3}) {
    SCOPED_TRACE(clicks);
    // The old clients and their server go before the next round, so that Host() is the new room's
    // host.
    clients_.clear();
    server_.reset();
    RoomServerOptions options = Options();
    options.move_interval = real.move_interval;
    Open(kRoomModeSingle, options);
    TestClient& guest = Join(1);
    Host().Send(UP_READY_ON);
    Settle(Host());
    // Clicks 0, 2, 4 and so on are Ready, so an odd number of clicks ends on Ready.
    for (int click = 0; click < clicks; ++click) guest.Send(click % 2 ? UP_READY_OFF : UP_READY_ON);
    const bool last_wish = clicks % 2 == 1;
    // What the host is told of the guest's seat, until nothing has come for longer than the allowance takes to refill.
    bool shown_ready = false;
    while (const auto packet = Host().Receive(2 * real.move_interval)) {
      const auto state = packet->type == DOWN_SEAT_STATE ? ParseRecord<SeatStateMsg>(packet->payload) : std::nullopt;
      if (state && state->seat == 1) shown_ready = state->change == PCHG_READY;
    }
    EXPECT_EQ(shown_ready, last_wish);
    Host().Send(UP_BEGIN_DUEL);
    // The host's start must lead to the hand game exactly when the guest's last click was Ready.
    EXPECT_EQ(std::ranges::count(packets_until_settled(Host()), DOWN_ASK_HAND_SIGN), last_wish ? 1 : 0);
  }
}

TEST_F(Lobby, SeatsAreVacatedAndTakenAgain) {
  Open(kRoomModeTag);
  for (const uint8_t seat : {uint8_t{1}, uint8_t{2}, uint8_t{3}, SEAT_WATCHER}) Join(seat);
  clients_[2].SendByte(UP_KICK_SEAT, 3);  // only the host may, and not itself
  Settle(clients_[2]);
  // Neither 0, the host's own seat, nor 4, beyond the four seats of a tag room, may have any
  // effect; only 1 names a guest who can be sent away.
  for (const uint8_t seat : {0, 4, 1}) Host().SendByte(UP_KICK_SEAT, seat);
  EXPECT_TRUE(clients_[1].AwaitEnd());
  // The seat stands in the high four bits and the change in the low ones. This is the next seat
  // state the host reads, so an earlier kick of seat 3 that had worked would show here instead.
  EXPECT_EQ(Host().Await(DOWN_SEAT_STATE), ByteBuffer{0x10 | PCHG_LEFT});
  Host().SendByte(UP_KICK_SEAT, 1);  // which the host kept
  EXPECT_EQ(Host().Await(DOWN_SEAT_STATE), ByteBuffer{0x10 | PCHG_LEFT});

  clients_[3].Send(UP_TO_DUEL_SEAT);
  // A low half that names a seat means a move: 0x31 says that seat 3 has gone to seat 1, the one
  // just vacated.
  EXPECT_EQ(Host().Await(DOWN_SEAT_STATE), ByteBuffer{0x31});
  clients_[4].Send(UP_TO_DUEL_SEAT);
  // The watcher gets seat 3, which the move before has freed.
  EXPECT_EQ(clients_[4].Await(DOWN_YOUR_SEAT), ByteBuffer{3});
  EXPECT_EQ(Host().Await(DOWN_WATCHER_COUNT), RecordBytes(WatcherCountMsg{0}));
  Host().Send(UP_TO_WATCHERS);
  // The flag is still true: the host keeps its role among the watchers, and its duel seat 0 is
  // free for the next guest.
  EXPECT_EQ(Host().Await(DOWN_YOUR_SEAT), RecordBytes(YourSeatMsg{true, SEAT_WATCHER}));
  Join(0);
}

TEST_F(Lobby, TheHostLeavingEndsTheServerWhichCanStartAgain) {
  Open();
  TestClient& guest = Join(1);
  Join(SEAT_WATCHER);
  // A server that is running refuses to start again.
  EXPECT_FALSE(server_->Start(0));
  Host().Close();
  EXPECT_TRUE(guest.AwaitEnd());
  // The same object starts anew on the port it had, so the closed room must have let go of it.
  EXPECT_TRUE(server_->Start(server_->server_port()));
}

TEST_F(Lobby, ALeaverLosesAndNobodyTakesItsSeat) {
  Open();
  // Connects while a seat is still free but enters only after the game has ended, so the refusal
  // answers the entry and not the connection.
  TestClient late(server_->server_port());
  TestClient& guest = Join(1);
  Begin();
  guest.SendByte(UP_HAND_SIGN, 1);
  guest.Close();
  EXPECT_EQ(Host().Await(DOWN_DUEL_MSG), (ByteBuffer{DMSG_WIN, 0, WIN_PLAYER_LEFT}));
  EXPECT_TRUE(Host().Await(DOWN_DUEL_OVER));
  // An answer to the hand game that comes after the end must not set the room going again; the
  // entry below is still refused.
  Host().SendByte(UP_HAND_SIGN, 2);
  Settle(Host());
  late.Enter(L"late");
  EXPECT_EQ(late.Await(DOWN_REFUSED), RecordBytes(RefusedMsg{REFUSE_JOIN, kJoinNotPossible}));
}

TEST_F(Lobby, OnlyTheFirstSeatOfATeamPlaysTheHandGame) {
  Open(kRoomModeTag);
  for (const uint8_t seat : {1, 2, 3}) Join(seat);
  Begin();
  // Seat 3 is the second of its team, so neither its sign nor its turn order may count. Settling
  // here makes sure that they reach the room before the signs that do.
  clients_[3].SendByte(UP_HAND_SIGN, 3);
  clients_[3].SendByte(UP_TURN_ORDER, 1);
  Settle(clients_[3]);
  Host().SendByte(UP_HAND_SIGN, 1);
  Settle(Host());
  clients_[2].SendByte(UP_HAND_SIGN, 2);
  // The signs come with the reader's own team first. Seat 2 has sent 2 and the host 1; had seat 3
  // been heard, the first would be 3.
  EXPECT_EQ(clients_[3].Await(DOWN_HAND_SIGNS), (ByteBuffer{2, 1}));
  // Sign 2 beats 1, so seat 2 is asked for the turn order.
  EXPECT_TRUE(clients_[2].Await(DOWN_ASK_TURN_ORDER));
}

TEST_F(Lobby, APeerThatNeverReadsIsDropped) {
  using Limit = void (*)(RoomServerOptions&);
  // Either limit must suffice alone. The first allows 64 KiB of unsent data; the second lifts that
  // bound and leaves only the 200 ms without progress.
  const Limit limits[] = {
      [](RoomServerOptions& options) { options.max_unsent_bytes = 0x10000; },
      [](RoomServerOptions& options) {
        options.max_unsent_bytes = SIZE_MAX;
        options.stall_time = std::chrono::milliseconds(200);
      },
  };
  for (const Limit limit : limits) {
    clients_.clear();
    RoomServerOptions options = Options();
    limit(options);
    Open(kRoomModeSingle, options);
    Join(1);
    const ByteBuffer line = RecordBytes(ChatTextMsg{std::wstring(255, L'a')});
    // Far more than the system holds for the guest, after which the host only waits for the guest to be dropped: how
    // many lines that takes is no measure, since the system may find room for a peer that reads nothing again and
    // again while lines come, each time giving it the stall time afresh.
    constexpr int kFillingLines = 4000;
    bool dropped = false;
    const auto is_drop = [](const NetPacket& packet) {
      // Seat 1, the guest's, has been left.
      return packet == NetPacket{DOWN_SEAT_STATE, {0x10 | PCHG_LEFT}};
    };
    for (int sent = 0; sent < kFillingLines && !dropped; ++sent) {
      Host().Send(UP_CHAT_LINE, line);
      // The host takes all that has come for it, or it would fall behind on a slow build and be dropped itself.
      for (auto packet = Host().Receive(); packet; packet = Host().Receive(std::chrono::milliseconds(0))) {
        dropped = dropped || is_drop(*packet);
      }
    }
    while (!dropped) {
      const std::optional<NetPacket> packet = Host().Receive();
      // Silence for as long as Receive waits ends the loop, so a guest that is not dropped fails
      // the test instead of hanging it.
      if (!packet) break;
      dropped = is_drop(*packet);
    }
    EXPECT_TRUE(dropped);
  }
}

TEST_F(Lobby, TheRoomOutlastsAFullDescriptorTable) {
  Open();
  TestClient& guest = Join(1);
  std::optional<FullDescriptorTable> full(std::in_place);
  // The server shares this process and its descriptor table. The one descriptor given back goes to
  // the new client's own socket, which leaves the server none to accept it with.
  full->GiveBackOne();
  TestClient& crowd = Connect();
  // The system completes the connection in the listening queue, before the server accepts it.
  ASSERT_TRUE(crowd.IsConnected());
  crowd.Enter(L"crowd");
  // The host and the guest are still served while the newcomer waits.
  Settle(Host());
  Settle(guest);

  full.reset();
  // The entry sent while the table was full is answered now, without being sent again.
  EXPECT_EQ(crowd.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
  Join(SEAT_WATCHER);
}

TEST_F(Lobby, AnswersProbesUntilTheDuelBegins) {
  const Socket searcher = OpenUdpSocket({kLoopbackAddress, 0});
  RoomServerOptions options = Options();
  // Answers go to this port, not to wherever the probe came from, so the searcher's own port is
  // set before the server starts.
  options.lan_answer_port = LocalPort(searcher.get());
  // Mode 7 is none that the room knows; the answer below shows that it was opened as a single
  // duel.
  Open(7, options);
  SendDatagram(searcher, {kLoopbackAddress, server_->lan_port()}, RecordBytes(LanProbe{}));
  pollfd readable{searcher.get(), POLLIN, 0};
  ASSERT_EQ(poll(&readable, 1, kClientPatience.count()), 1);
  const auto answer = ParseRecord<LanRoomAnswer>(ReceiveDatagram(searcher).value().bytes).value();
  EXPECT_EQ(answer.port, server_->server_port());
  EXPECT_EQ(answer.room_name, L"room");
  EXPECT_EQ(answer.rules.room_mode, kRoomModeSingle);
  Join(1);
  Begin();
  // Port 0 says that the room no longer listens for probes.
  EXPECT_EQ(server_->lan_port(), 0);
}

// Peers that never read, a guest and two watchers, are dropped within a few of their stall times while the host talks
// on, however often the system finds a little room for more. A watcher that reads slowly, always behind, and the host,
// all behind the same address, stay; the watcher has every line in the end.
TEST_F(Lobby, APeerThatNeverReadsIsDroppedWhileTheHostTalksOn) {
  constexpr auto kStallTime = std::chrono::milliseconds(200);
  RoomServerOptions options = Options();
  options.max_unsent_bytes = SIZE_MAX;
  options.max_watcher_unsent_bytes = SIZE_MAX;
  options.stall_time = kStallTime;
  Open(kRoomModeSingle, options);
  Join(1);
  // The raw socket is handed to the reading thread. From here on the test must not receive through
  // this client, or the two would take bytes from each other.
  const int watcher = Join(SEAT_WATCHER).socket();
  for (int never_reading = 0; never_reading < 2; ++never_reading) Join(SEAT_WATCHER);
  const std::wstring last = L"last";
  const ByteBuffer last_line = BuildFrame(DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{0, last}));
  std::atomic<bool> behind = true;
  std::atomic<bool> heard_last = false;
  // What the thread refers to is declared before it and so outlives it; its destructor asks it to
  // stop and joins it, also when the test ends early.
  std::jthread slow_reader([&](const std::stop_token& stop) {
    ByteBuffer watched;  // the end of what it has read
    std::array<uint8_t, 16384> chunk;
    while (!stop.stop_requested() && !heard_last) {
      pollfd readable{watcher, POLLIN, 0};
      // The short wait lets the thread look at the stop request even when nothing comes.
      if (poll(&readable, 1, 10) != 1) continue;
      const ssize_t count = recv(watcher, chunk.data(), chunk.size(), 0);
      if (count <= 0) return;
      // Keeps as many old bytes as the last line has, so that the line is found even when two
      // reads cut it apart, and the buffer does not grow with the talk.
      watched.erase(watched.begin(), watched.end() - std::min(watched.size(), last_line.size()));
      watched.insert(watched.end(), chunk.begin(), chunk.begin() + count);
      heard_last = !std::ranges::search(watched, last_line).empty();
      // At most 16384 bytes in 10 ms makes about 1.6 MB a second, which keeps the watcher behind.
      if (behind) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });

  const ByteBuffer line = RecordBytes(ChatTextMsg{std::wstring(255, L'a')});
  const auto start = std::chrono::steady_clock::now();
  const auto talked = [&] { return std::chrono::steady_clock::now() - start; };
  bool dropped = false;
  std::optional<WatcherCountMsg> watchers;
  // Waits up to the given time for the first packet and then takes what is already there, so the
  // host does not fall behind itself. It notes the guest's leaving and the latest count of
  // watchers.
  const auto take_all = [&](std::chrono::milliseconds patience) {
    for (auto packet = Host().Receive(patience); packet; packet = Host().Receive(std::chrono::milliseconds(0))) {
      dropped = dropped || *packet == NetPacket{DOWN_SEAT_STATE, {0x10 | PCHG_LEFT}};
      if (packet->type == DOWN_WATCHER_COUNT) watchers = ParseRecord<WatcherCountMsg>(packet->payload);
    }
  };
  // No count may have come yet, which must not pass for one. Three watchers joined, so 1 means
  // that two of them are gone.
  const auto only_the_slow_watcher = [&] { return watchers && watchers->count == 1; };
  // Four lines a millisecond, a little more than the watcher reads.
  while (!(dropped && only_the_slow_watcher()) && talked() < 100 * kStallTime) {
    for (int each = 0; each < 4; ++each) Host().Send(UP_CHAT_LINE, line);
    take_all(kClientPatience);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(dropped && only_the_slow_watcher());
  // The loop itself gives up only after 100 stall times, 20 seconds; the drops must come within
  // 15, which is 3 seconds.
  EXPECT_LT(talked(), 15 * kStallTime);

  // The watcher, still behind, is given a few stall times more before it catches up.
  for (int look = 0; look < 5; ++look) {
    // Five rounds of at least one stall time each give the server ample occasion to drop the slow
    // watcher wrongly.
    Host().Send(UP_CHAT_LINE, line);
    std::this_thread::sleep_for(kStallTime);
    take_all(kStallTime);
  }
  Host().Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{last}));
  // Ends the pauses, so that the watcher can work off what has piled up and reach the last line.
  behind = false;
  for (auto waited = talked(); !heard_last && talked() - waited < kClientPatience;) take_all(kStallTime);
  EXPECT_TRUE(heard_last);
  // Catching up must not have cost the watcher its place.
  EXPECT_TRUE(only_the_slow_watcher());
  EXPECT_TRUE(Host().IsConnected());
}

}  // namespace
}  // namespace vantor
