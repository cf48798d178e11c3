// Connections from strangers who do not play: crowds, dawdlers, peers that never read, and chat floods. None of them
// may keep a player out, take the program's descriptors or hold the server's memory.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/constants/messages.h"
#include "host/room_server.h"
#include "tests/support/host/crowd.h"
#include "tests/support/host/descriptor_table.h"
#include "tests/support/host/hosted_game.h"
#include "tests/support/host/starter_game.h"
#include "tests/support/host/test_client.h"

namespace vantor {
namespace {

using std::chrono::milliseconds;

// Short enough for a game to last a few seconds, long enough for the cards' effects to chain.
constexpr RoomRules kShortGame{.start_lp = 2000};

RoomServerOptions FixedOptions() {
  RoomServerOptions options = HostedGame::DefaultOptions();
  options.clock = [] { return 1; };
  return options;
}

// With a receive window this small, what the server sends a peer that does not read soon waits at the server.
Socket ConnectWithSmallWindow(uint16_t port) {
  constexpr int kWindow = 4096;
  Socket tcp(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  setsockopt(tcp.get(), SOL_SOCKET, SO_RCVBUF, &kWindow, sizeof(kWindow));
  const sockaddr_in address = Endpoint{kLoopbackAddress, port}.ToSocketAddress();
  if (connect(tcp.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return {};
  return tcp;
}

// Whether the server closes the connection of `silent`, which reads nothing meanwhile, while the players take all that
// comes for them, so that none of them can be dropped in its place, or close the room. A connection that is closed on
// input it has not read is reset, which shows at once, ahead of all that waits to be read.
bool DroppedUnread(const TestClient& silent, std::deque<NetPlayer>& players) {
  while (true) {
    std::vector<pollfd> sockets{{silent.socket(), 0, 0}};
    for (NetPlayer& player : players) {
      while (player.Step({})) continue;
      if (player.IsConnected()) sockets.push_back({player.socket(), POLLIN, 0});
    }
    if (poll(sockets.data(), sockets.size(), kClientPatience.count()) <= 0) return false;
    if (sockets.front().revents != 0) return true;
  }
}

size_t Count(const std::vector<ByteBuffer>& messages, uint8_t type) {
  return std::ranges::count_if(messages, [&](const ByteBuffer& message) { return message.front() == type; });
}

class Strangers : public testing::Test {
 protected:
  void Open(RoomServerOptions options) {
    server_.emplace(std::move(options));
    ASSERT_TRUE(server_->Start(0));
    Connect().Host(L"host", {{.banlist_hash = 1, .skip_deck_check = true}, L"room", L""});
    ASSERT_TRUE(clients_.back().Await(DOWN_SEAT_TAKEN));
  }
  // With the chat allowance that a real room has, which the loopback options turn off.
  void OpenWithAllowance() {
    RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
    options.chat_interval = RoomServerOptions{}.chat_interval;
    Open(std::move(options));
  }
  TestClient& Connect(uint32_t local_address = kLoopbackAddress) {
    return clients_.emplace_back(server_->server_port(), local_address);
  }
  TestClient& Host() { return clients_.front(); }

  StarterGame folder_;
  std::optional<RoomServer> server_;
  std::deque<TestClient> clients_;
};

testing::AssertionResult TurnedAway(TestClient& client, uint32_t code) {
  const auto refusal = client.AwaitRecord<RefusedMsg>(DOWN_REFUSED);
  if (!refusal) return testing::AssertionFailure() << "no refusal came";
  if (refusal->kind != REFUSE_JOIN || refusal->code != code) {
    return testing::AssertionFailure() << "refused with " << int{refusal->kind} << "/" << refusal->code;
  }
  if (!client.AwaitEnd()) return testing::AssertionFailure() << "the connection stays open";
  return testing::AssertionSuccess();
}

TEST_F(Strangers, ACrowdKeepsNeitherAPlayerOutNorTheScriptsFromTheDuel) {
  constexpr size_t kCrowd = 300;
  constexpr size_t kCrowdAddresses = 100;
  constexpr size_t kConnectionsLeft = 100;
  constexpr size_t kOwnSockets = 16;  // the server's loop and listener, and the players' ends
  constexpr std::chrono::seconds kCrowdCameBefore{3};
  RoomServerOptions options = FixedOptions();
  options.max_connections = kConnectionsLeft;
  options.join_time = std::chrono::minutes(1);  // the crowd stays for the whole game
  std::vector<ByteBuffer> undisturbed;
  {
    HostedGame game(kShortGame, 1, options);
    game.PlayToEnd();
    undisturbed = game.players.front().Payloads(DOWN_DUEL_MSG);
  }
  ASSERT_GT(Count(undisturbed, DMSG_CHAIN_RESOLVED), 0) << "the game shows nothing of the cards' scripts";

  const LowDescriptorLimit limit(kReservedDescriptors + kConnectionsLeft + kOwnSockets);
  std::optional<Crowd> crowd;
  // A loaded server may take the crowd's connections long after they came, and each would then keep its place for its
  // grace, as a player's request on its way does. The crowd has come before the players, so it needs none.
  options.join_grace = milliseconds(0);
  // By the time the players come, what the crowd's arrivals weigh has decayed a little. The watcher's address holds the
  // host and the other player too, who are in the room, and must weigh no more against it than the crowd's connections.
  HostedGame game(kShortGame, 1, options, {}, [&](uint16_t port) {
    crowd.emplace(port, kCrowd, kCrowdAddresses);
    std::this_thread::sleep_for(kCrowdCameBefore);
  });
  game.PlayToEnd();
  EXPECT_TRUE(game.players.front().Payloads(DOWN_DUEL_MSG) == undisturbed);
}

// The program opens files while the room runs, and those come out of what is left to the connections, not out of the
// reserve.
TEST_F(Strangers, FilesOpenedLaterLeaveTheReserveWhole) {
  constexpr size_t kConnectionsLeft = 20;
  constexpr size_t kOwnSockets = 8;  // the server's loop and listener, and the host's end
  constexpr size_t kFilesOpenedLater = 15;
  constexpr size_t kCrowd = 60;
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.join_time = std::chrono::minutes(1);
  const LowDescriptorLimit limit(kReservedDescriptors + kConnectionsLeft + kOwnSockets);
  Open(options);
  std::vector<Socket> files;
  for (size_t file = 0; file < kFilesOpenedLater; ++file) files.emplace_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const Crowd crowd(server_->server_port(), kCrowd, kCrowd);
  {
    TestClient last(server_->server_port(), kLoopbackAddress + kCrowd + 1);  // which the server takes after the crowd
    EXPECT_TRUE(TurnedAway(last, kJoinNoPlace));
  }
  // The server closes its end of a refused connection only after the peer may have read the refusal and its end.
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (FreeDescriptors(kReservedDescriptors) < kReservedDescriptors && std::chrono::steady_clock::now() < patience) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  EXPECT_GE(FreeDescriptors(kReservedDescriptors), kReservedDescriptors);
}

TEST_F(Strangers, ThoseWhoDoNotJoinOrFinishAFrameAreDropped) {
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.join_time = milliseconds(400);
  options.frame_time = milliseconds(400);
  Open(options);
  TestClient& member = Connect();
  member.Enter(L"member");
  ASSERT_TRUE(member.Await(DOWN_YOUR_SEAT));

  const std::pair<const char*, std::function<void(TestClient&)>> cases[] = {
      {"says nothing", [](TestClient&) {}},
      {"gives its name only",
       [](TestClient& client) { client.Send(UP_PLAYER_NAME, RecordBytes(PlayerNameMsg{L"x"})); }},
      {"stays after a wrong password", [](TestClient& client) { client.Enter(L"x", {.password = L"wrong"}); }},
      {"watches and stops in a frame",
       [](TestClient& client) {
         client.Enter(L"x");
         ASSERT_TRUE(client.Await(DOWN_YOUR_SEAT));
         client.SendRaw(ByteBuffer{100, 0, UP_CHAT_LINE});
       }},
      {"trickles a frame",
       [](TestClient& client) {
         client.Enter(L"x");
         ASSERT_TRUE(client.Await(DOWN_YOUR_SEAT));
         client.SendRaw(ByteBuffer{100, 0});
         for (int byte = 0; byte < 20 && client.IsConnected(); ++byte) {
           client.SendRaw(ByteBuffer{UP_CHAT_LINE});
           std::this_thread::sleep_for(milliseconds(50));
         }
       }},
  };
  for (const auto& [what, act] : cases) {
    SCOPED_TRACE(what);
    TestClient& dawdler = Connect();
    act(dawdler);
    EXPECT_TRUE(dawdler.AwaitEnd());
  }
  EXPECT_TRUE(TurnedAway(Connect(), kJoinNotPossible)) << "one that says nothing hears why it goes";
  // A member who has joined may stay silent for as long as it likes.
  while (member.Receive(milliseconds(300))) continue;
  EXPECT_TRUE(member.IsConnected());
}

TEST_F(Strangers, TheAddressThatHoldsTheMostGivesItsLongestWaitingPlaceToANewcomer) {
  constexpr uint32_t kBusyAddress = kLoopbackAddress + 9;
  constexpr milliseconds kQuiet{300};
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.max_connections = 4;
  options.join_grace = kQuiet / 2;
  Open(options);

  TestClient& longest_waiting = Connect(kBusyAddress);
  TestClient& second = Connect(kBusyAddress);
  TestClient& third = Connect(kBusyAddress);  // the fourth connection
  EXPECT_FALSE(longest_waiting.Receive(kQuiet));
  EXPECT_TRUE(longest_waiting.IsConnected());

  TestClient& newcomer = Connect(kLoopbackAddress + 11);
  EXPECT_TRUE(TurnedAway(longest_waiting, kJoinNoPlace));
  newcomer.Enter(L"newcomer");
  EXPECT_EQ(newcomer.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, 1);
  for (TestClient* stays : {&second, &third}) {
    EXPECT_FALSE(stays->Receive(kQuiet));
    EXPECT_TRUE(stays->IsConnected());
  }
}

// Friends behind one address, however many, are no more a crowd than as many from as many addresses.
TEST_F(Strangers, AHouseholdBehindOneAddressGetsInAndTheHostIsNotCounted) {
  constexpr int kFriends = 20;
  const std::pair<const char*, uint32_t> addresses[] = {{"the host's", kLoopbackAddress},
                                                        {"another", kLoopbackAddress + 20}};
  Open(LoopbackOptions(folder_.PathOf("replay")));
  for (const auto& [whose, address] : addresses) {
    SCOPED_TRACE(whose);
    for (int guest = 0; guest < kFriends; ++guest) {
      TestClient& client = Connect(address);
      client.Enter(L"friend");
      EXPECT_TRUE(client.Await(DOWN_YOUR_SEAT));
    }
  }
}

TEST_F(Strangers, ThoseWhoComeDuringTheDuelAreToldSo) {
  Open(LoopbackOptions(folder_.PathOf("replay")));
  TestClient& guest = Connect();
  guest.Enter(L"guest");
  ASSERT_TRUE(guest.Await(DOWN_YOUR_SEAT));
  for (TestClient* duelist : {&Host(), &guest}) duelist->Send(UP_READY_ON);
  ASSERT_TRUE(guest.Await(DOWN_SEAT_STATE));
  ASSERT_TRUE(guest.Await(DOWN_SEAT_STATE));
  Host().Send(UP_BEGIN_DUEL);
  ASSERT_TRUE(Host().Await(DOWN_ASK_HAND_SIGN));
  EXPECT_TRUE(TurnedAway(Connect(kLoopbackAddress + 30), kJoinNotPossible));
}

// A real client asks a few milliseconds after it has connected, so a crowd that comes in between must not take its
// place, however fast it comes.
TEST_F(Strangers, ACrowdCannotPushOutAPlayerWhoseRequestIsOnItsWay) {
  constexpr milliseconds kRequestOnItsWay{20};  // as long as a real client takes at most
  constexpr size_t kCrowd = 8;
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.max_connections = 4;
  Open(options);
  TestClient& player = Connect(kLoopbackAddress + 40);
  for (uint32_t stranger = 0; stranger < kCrowd; ++stranger) Connect(kLoopbackAddress + 41 + stranger);
  std::this_thread::sleep_for(kRequestOnItsWay);
  player.Enter(L"player");
  EXPECT_EQ(player.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value_or(YourSeatMsg{}).seat, 1);
  EXPECT_TRUE(TurnedAway(clients_.back(), kJoinNoPlace));
}

// A crowd that pours in faster than the server takes connections is taken in one turn of its loop, the player's among
// them, before the player's request is read: that has to count before the crowd takes the player's place.
TEST_F(Strangers, APlayerAmidACrowdThatArrivesAtOnceKeepsItsPlace) {
  constexpr uint32_t kLateAddress = kLoopbackAddress + 50;
  constexpr size_t kCrowd = 4;
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.max_connections = 4;
  // Holds up the loop while the player and the crowd come, so that the system queues them all.
  options.may_host = [](uint32_t peer_address) {
    if (peer_address == kLateAddress) std::this_thread::sleep_for(milliseconds(300));
    return peer_address == kLoopbackAddress;
  };
  Open(options);
  Connect(kLateAddress);
  TestClient& player = Connect(kLoopbackAddress + 1);
  player.Enter(L"player");
  for (uint32_t stranger = 0; stranger < kCrowd; ++stranger) Connect(kLoopbackAddress + 2 + stranger);
  EXPECT_EQ(player.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value_or(YourSeatMsg{}).seat, 1);
}

// A friend behind the kicked player's address may watch, but nobody there takes a seat for a while; the kicked player
// hears why it goes.
TEST_F(Strangers, AKickedAddressMayWatchButNotSitForAWhile) {
  constexpr uint32_t kSquatter = kLoopbackAddress + 60;
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.kick_time = milliseconds(1000);
  Open(options);
  TestClient& squatter = Connect(kSquatter);
  squatter.Enter(L"squatter");
  ASSERT_EQ(squatter.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, 1);
  Host().SendByte(UP_KICK_SEAT, 1);
  EXPECT_TRUE(TurnedAway(squatter, kJoinKicked));
  Host().SendByte(UP_KICK_SEAT, 1);  // the host no longer keeps the seat

  TestClient& housemate = Connect(kSquatter);
  housemate.Enter(L"housemate");
  EXPECT_EQ(housemate.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value_or(YourSeatMsg{}).seat, SEAT_WATCHER);
  housemate.Send(UP_TO_DUEL_SEAT);
  TestClient& player = Connect(kLoopbackAddress + 61);
  player.Enter(L"player");
  EXPECT_EQ(player.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, 1);
  player.Close();

  std::this_thread::sleep_for(options.kick_time);
  housemate.Send(UP_TO_DUEL_SEAT);
  EXPECT_EQ(housemate.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value_or(YourSeatMsg{}).seat, 1);
}

// The squatter's other connections, among the watchers, are from the kicked address too: none of them takes the seat.
TEST_F(Strangers, AKickedStrangersWatchersCannotTakeTheFreedSeat) {
  constexpr uint32_t kSquatter = kLoopbackAddress + 62;
  Open(LoopbackOptions(folder_.PathOf("replay")));
  TestClient& squatter = Connect(kSquatter);
  squatter.Enter(L"squatter");
  ASSERT_EQ(squatter.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, 1);
  TestClient& watcher = Connect(kSquatter);
  watcher.Enter(L"squatter");
  ASSERT_EQ(watcher.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
  Host().SendByte(UP_KICK_SEAT, 1);
  ASSERT_TRUE(squatter.AwaitEnd());

  watcher.Send(UP_TO_DUEL_SEAT);
  Host().SendByte(UP_KICK_SEAT, 1);  // lets in whoever asked, but not from the kicked address
  TestClient& player = Connect(kLoopbackAddress + 63);
  player.Enter(L"player");
  EXPECT_EQ(player.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, 1);
}

// A stranger on many addresses comes back through another after each kick. The host keeps the seat it has freed, and
// lets in the guest who asked for it, not the stranger whose connections asked first.
TEST_F(Strangers, TheHostKeepsAKickedSeatAndLetsInTheGuestWhoAsked) {
  constexpr uint32_t kStranger = kLoopbackAddress + 64;
  constexpr int kStrangersWatchers = 2;
  Open(LoopbackOptions(folder_.PathOf("replay")));
  TestClient& squatter = Connect(kStranger);
  squatter.Enter(L"stranger");
  ASSERT_EQ(squatter.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, 1);
  std::vector<TestClient*> strangers;
  for (int watcher = 0; watcher < kStrangersWatchers; ++watcher) {
    strangers.push_back(&Connect(kStranger + 1 + watcher % 2));  // on addresses that were never kicked
    strangers.back()->Enter(L"stranger");
    ASSERT_EQ(strangers.back()->AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
    Connect(kStranger + 1 + watcher % 2).Enter(L"stranger");  // a second connection on each
  }
  TestClient& guest = Connect(kLoopbackAddress + 70);
  guest.Enter(L"guest");
  ASSERT_EQ(guest.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);

  Host().SendByte(UP_KICK_SEAT, 1);
  ASSERT_TRUE(squatter.AwaitEnd());
  for (TestClient* stranger : strangers) stranger->Send(UP_TO_DUEL_SEAT);
  const ByteBuffer mark = RecordBytes(ChatTextMsg{L"asked"});
  strangers.back()->Send(UP_CHAT_LINE, mark);  // which the server reads after the request
  while (auto packet = guest.Receive()) {
    if (packet->type == DOWN_CHAT_LINE) break;
    EXPECT_NE(packet->type, DOWN_YOUR_SEAT);
  }
  std::optional<SeatTakenMsg> kept;
  while ((kept = Host().AwaitRecord<SeatTakenMsg>(DOWN_SEAT_TAKEN)) && kept->name != L"Kept by the host") continue;
  EXPECT_TRUE(kept);
  guest.Send(UP_TO_DUEL_SEAT);
  guest.Send(UP_CHAT_LINE, mark);
  ASSERT_TRUE(guest.Await(DOWN_CHAT_LINE));
  Host().SendByte(UP_KICK_SEAT, 1);
  EXPECT_EQ(guest.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value_or(YourSeatMsg{}).seat, 1);
}

// Strangers who each hold as little as the guest, and asked before it, would take the kept seat at the host's button;
// the host names the guest instead, and it alone is let in.
TEST_F(Strangers, TheHostLetsTheWatcherItNamesIntoTheKeptSeatHoweverManyAsk) {
  constexpr uint32_t kStrangers = 64;
  Open(LoopbackOptions(folder_.PathOf("replay")));
  Host().SendByte(UP_KICK_SEAT, 1);  // keeps the free seat
  std::vector<TestClient*> strangers;
  for (uint32_t stranger = 0; stranger < kStrangers; ++stranger) {
    strangers.push_back(&Connect(kLoopbackAddress + 1 + stranger));
    strangers.back()->Enter(L"stranger");
    ASSERT_EQ(strangers.back()->AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
    strangers.back()->Send(UP_TO_DUEL_SEAT);
  }
  TestClient& guest = Connect(kLoopbackAddress + 100);
  guest.Enter(L"guest");
  ASSERT_EQ(guest.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
  guest.Send(UP_TO_DUEL_SEAT);
  const ByteBuffer mark = RecordBytes(ChatTextMsg{L"asked"});
  guest.Send(UP_CHAT_LINE, mark);  // which the server reads after the request
  ASSERT_TRUE(guest.Await(DOWN_CHAT_LINE));

  // A stranger who took the guest's name beforehand keeps either from being let in, and the host hears why.
  TestClient& namesake = Connect(kLoopbackAddress + 101);
  namesake.Enter(L"guest");
  ASSERT_EQ(namesake.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
  namesake.Send(UP_TO_DUEL_SEAT);
  namesake.Send(UP_CHAT_LINE, mark);
  ASSERT_TRUE(namesake.Await(DOWN_CHAT_LINE));
  Host().Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{L"@guest"}));
  std::optional<ChatLineMsg> line;
  while ((line = Host().AwaitRecord<ChatLineMsg>(DOWN_CHAT_LINE)) && line->sender != kChatFromServer) continue;
  EXPECT_TRUE(line) << "the host hears nothing of the two names";
  namesake.Close();
  ASSERT_TRUE(Host().Await(DOWN_WATCHER_COUNT));

  Host().Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{L"@guest"}));
  EXPECT_EQ(guest.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value_or(YourSeatMsg{}).seat, 1);
  strangers.back()->Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{L"done"}));
  for (auto packet = strangers.back()->Receive(); packet; packet = strangers.back()->Receive()) {
    EXPECT_NE(packet->type, DOWN_YOUR_SEAT);
    if (packet->type == DOWN_CHAT_LINE && packet->payload == RecordBytes(ChatLineMsg{SEAT_WATCHER, L"done"})) break;
  }
}

// Strangers who asked under the words a host says to anybody sit at none of them: only the line that marks a name as
// the one the host lets in does so, and the host's other lines reach the room as they were said.
TEST_F(Strangers, AStrangerNamedAsAGreetingDoesNotSitWhenTheHostGreets) {
  const std::vector<std::wstring> kLines = {L"hi", L"ok", L"guest", L"wait", L" guest"};
  Open(LoopbackOptions(folder_.PathOf("replay")));
  Host().SendByte(UP_KICK_SEAT, 1);  // keeps the free seat
  std::vector<TestClient*> strangers;
  for (size_t stranger = 0; stranger < kLines.size(); ++stranger) {
    strangers.push_back(&Connect(kLoopbackAddress + 1 + static_cast<uint32_t>(stranger)));
    strangers.back()->Enter(kLines[stranger]);
    ASSERT_EQ(strangers.back()->AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
    strangers.back()->Send(UP_TO_DUEL_SEAT);
  }
  TestClient& guest = Connect(kLoopbackAddress + 100);
  guest.Enter(L"guest ");  // the host says what it was told, not what the room shows
  ASSERT_EQ(guest.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
  guest.Send(UP_TO_DUEL_SEAT);
  const ByteBuffer mark = RecordBytes(ChatTextMsg{L"asked"});
  guest.Send(UP_CHAT_LINE, mark);  // which the server reads after the request
  ASSERT_TRUE(guest.Await(DOWN_CHAT_LINE));

  for (const std::wstring& line : kLines) Host().Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{line}));
  Host().Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{L"@guest "}));
  for (const std::wstring& line : kLines) {
    EXPECT_EQ(guest.AwaitRecord<ChatLineMsg>(DOWN_CHAT_LINE).value_or(ChatLineMsg{}).text, line);
  }
  EXPECT_EQ(guest.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value_or(YourSeatMsg{}).seat, 1);
  for (TestClient* stranger : strangers) {
    stranger->Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{L"done"}));
    for (auto packet = stranger->Receive(); packet; packet = stranger->Receive()) {
      EXPECT_NE(packet->type, DOWN_YOUR_SEAT);
      if (packet->type == DOWN_CHAT_LINE && packet->payload == RecordBytes(ChatLineMsg{SEAT_WATCHER, L"done"})) break;
    }
  }
}

// The host names its guest before the guest has asked; a stranger who heard it takes the name, by a new connection or
// by renaming its watcher that asked long ago, and asks first. The host's next line is still for the guest alone.
TEST_F(Strangers, AStrangerWhoTakesTheNameTheHostSaidDoesNotSit) {
  const ByteBuffer named = RecordBytes(ChatTextMsg{L"@guest"});
  for (const bool renames : {false, true}) {
    SCOPED_TRACE(renames ? "renames" : "comes anew");
    clients_.clear();
    Open(LoopbackOptions(folder_.PathOf("replay")));
    Host().SendByte(UP_KICK_SEAT, 1);  // keeps the free seat
    TestClient& stranger = Connect(kLoopbackAddress + 1);
    stranger.Enter(L"stranger");
    ASSERT_EQ(stranger.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
    stranger.Send(UP_TO_DUEL_SEAT);
    TestClient& guest = Connect(kLoopbackAddress + 100);
    guest.Enter(L"guest");
    ASSERT_EQ(guest.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
    Host().Send(UP_CHAT_LINE, named);
    std::optional<ChatLineMsg> line;
    while ((line = Host().AwaitRecord<ChatLineMsg>(DOWN_CHAT_LINE)) && line->sender != kChatFromServer) continue;
    EXPECT_TRUE(line) << "the host hears nothing of a name that nobody who asked has";

    TestClient& namesake = renames ? stranger : Connect(kLoopbackAddress + 2);
    if (renames) {
      stranger.Send(UP_PLAYER_NAME, RecordBytes(PlayerNameMsg{L"guest"}));
    } else {
      namesake.Enter(L"guest");
      ASSERT_EQ(namesake.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
      namesake.Send(UP_TO_DUEL_SEAT);
    }
    // Each line is read after the request before it.
    const auto asked = [](TestClient& watcher, const std::wstring& line) {
      watcher.Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{line}));
      const ByteBuffer heard = RecordBytes(ChatLineMsg{SEAT_WATCHER, line});
      for (auto packet = watcher.Receive(); packet; packet = watcher.Receive()) {
        if (packet->type == DOWN_CHAT_LINE && packet->payload == heard) return true;
      }
      return false;
    };
    ASSERT_TRUE(asked(namesake, L"me first"));
    Host().Send(UP_CHAT_LINE, named);
    guest.Send(UP_TO_DUEL_SEAT);
    ASSERT_TRUE(asked(guest, L"me too"));
    Host().Send(UP_CHAT_LINE, named);
    EXPECT_EQ(guest.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value_or(YourSeatMsg{}).seat, 1);
    namesake.Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{L"done"}));
    for (auto packet = namesake.Receive(); packet; packet = namesake.Receive()) {
      EXPECT_NE(packet->type, DOWN_YOUR_SEAT);
      if (packet->type == DOWN_CHAT_LINE && packet->payload == RecordBytes(ChatLineMsg{SEAT_WATCHER, L"done"})) break;
    }
  }
}

// However quiet watchers fill the room, a newcomer from an address that holds little gets in, in the place of the
// latest watcher of the address that holds the most.
TEST_F(Strangers, QuietWatchersGiveWayToANewcomerFromTheAddressThatHoldsTheMost) {
  constexpr size_t kConnections = 16;
  constexpr size_t kWatchers = kConnections * 3 / 4 - kMaxSeats;
  constexpr uint32_t kBusy = kLoopbackAddress + 80;
  constexpr uint32_t kQuieter = kLoopbackAddress + 81;
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.max_connections = kConnections;
  Open(options);
  TestClient& guest = Connect();
  guest.Enter(L"guest");
  ASSERT_EQ(guest.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, 1);
  std::vector<TestClient*> busy;
  for (size_t watcher = 0; watcher < kWatchers; ++watcher) {
    TestClient& client = Connect(watcher < kWatchers / 3 ? kQuieter : kBusy);
    client.Enter(L"watcher");
    ASSERT_EQ(client.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
    if (watcher >= kWatchers / 3) busy.push_back(&client);
  }
  TestClient& newcomer = Connect(kLoopbackAddress + 82);
  newcomer.Enter(L"newcomer");
  EXPECT_EQ(newcomer.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value_or(YourSeatMsg{}).seat, SEAT_WATCHER);
  EXPECT_TRUE(TurnedAway(*busy.back(), kJoinNoPlace));
  // One from the busy address itself has no claim on another's place.
  TestClient& another = Connect(kBusy);
  another.Enter(L"watcher");
  EXPECT_TRUE(TurnedAway(another, kJoinNotPossible));
}

// Whether a member is still in the room once the host has said `line`, or was sent away before.
bool StaysFor(TestClient& member, const std::wstring& line) {
  const ByteBuffer said = RecordBytes(ChatLineMsg{0, line});
  for (auto packet = member.Receive(); packet; packet = member.Receive()) {
    if (packet->type == DOWN_REFUSED) return false;
    if (packet->type == DOWN_CHAT_LINE && packet->payload == said) return true;
  }
  return false;
}

// A crowd that comes from ever new addresses takes the places of the household's watchers beyond one, as the address
// that holds the most gives way; but a watcher that the room sent away has not knocked, so the one it leaves behind
// weighs no more than any other, and it and an honest watcher keep their places while the crowd's own latest go.
TEST_F(Strangers, ACrowdFromEverNewAddressesLeavesAHouseholdOneWatcher) {
  constexpr uint32_t kHousehold = kLoopbackAddress + 60;
  constexpr size_t kHouseholdWatchers = 3;
  constexpr uint32_t kCrowd = kLoopbackAddress + 100;
  constexpr size_t kNewcomers = 6;
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.max_connections = 16;
  Open(options);
  Connect().Enter(L"guest");
  ASSERT_EQ(clients_.back().AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, 1);
  TestClient& honest = Connect(kLoopbackAddress + 50);
  honest.Enter(L"watcher");
  ASSERT_EQ(honest.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
  std::vector<TestClient*> household;
  for (size_t friend_ = 0; friend_ < kHouseholdWatchers; ++friend_) {
    household.push_back(&Connect(kHousehold));
    household.back()->Enter(L"friend");
    ASSERT_EQ(household.back()->AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
  }
  uint32_t next = kCrowd;
  for (size_t watcher = 1 + kHouseholdWatchers; watcher < server_->max_watchers(); ++watcher) {
    Connect(next++).Enter(L"crowd");
    ASSERT_EQ(clients_.back().AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
  }
  for (size_t newcomer = 0; newcomer < kNewcomers; ++newcomer) {
    TestClient& client = Connect(next++);
    client.Enter(L"crowd");
    ASSERT_EQ(client.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value_or(YourSeatMsg{}).seat, SEAT_WATCHER);
  }
  Host().Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{L"still here?"}));
  EXPECT_TRUE(StaysFor(honest, L"still here?"));
  EXPECT_EQ(std::ranges::count_if(household, [](TestClient* member) { return StaysFor(*member, L"still here?"); }), 1);
}

// Each address of the crowd holds two, and has connected less often than a player whose link dropped twice on the way.
TEST_F(Strangers, APlayerWhoReconnectedTakesTheLatestPlaceOfACrowdThatKeepsTwoOnEachAddress) {
  constexpr uint32_t kCrowd = kLoopbackAddress + 110;
  constexpr uint32_t kPlayer = kLoopbackAddress + 130;
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.max_connections = 16;
  Open(options);
  Connect().Enter(L"guest");
  ASSERT_EQ(clients_.back().AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, 1);
  for (size_t watcher = 0; watcher < server_->max_watchers(); ++watcher) {
    Connect(kCrowd + watcher / 2).Enter(L"watcher");
    ASSERT_EQ(clients_.back().AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
  }
  TestClient& latest = clients_.back();
  for (int drop = 0; drop < 2; ++drop) Connect(kPlayer).Close();
  std::this_thread::sleep_for(milliseconds(300));  // for the server to see them go
  TestClient& player = Connect(kPlayer);
  player.Enter(L"player");
  EXPECT_EQ(player.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value_or(YourSeatMsg{}).seat, SEAT_WATCHER);
  EXPECT_TRUE(TurnedAway(latest, kJoinNoPlace));
}

// A crowd that has just gone is taken from the system's queue with the player, before the loop has read its end: its
// places are the player's all the same.
TEST_F(Strangers, ACrowdThatHasGoneAlreadyDoesNotKeepAPlayerOut) {
  constexpr uint32_t kLateAddress = kLoopbackAddress + 110;
  constexpr size_t kCrowd = 4;
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.max_connections = 4;
  options.join_grace = std::chrono::minutes(1);
  // Holds up the loop while the crowd comes and goes and the player comes, so that the system queues them all.
  options.may_host = [](uint32_t peer_address) {
    if (peer_address == kLateAddress) std::this_thread::sleep_for(milliseconds(300));
    return peer_address == kLoopbackAddress;
  };
  Open(options);
  Connect(kLateAddress);
  for (uint32_t stranger = 0; stranger < kCrowd; ++stranger) Connect(kLoopbackAddress + 111 + stranger).Close();
  TestClient& player = Connect(kLoopbackAddress + 120);
  player.Enter(L"player");
  EXPECT_EQ(player.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value_or(YourSeatMsg{}).seat, 1);
}

// A refusal waits in the connection's output until the loop's next turn. A newcomer that takes the place of that
// connection in the same turn sends it first.
TEST_F(Strangers, ARefusalWaitingToBeSentGoesBeforeItsConnectionGivesWay) {
  constexpr uint32_t kLateAddress = kLoopbackAddress + 130;
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.max_connections = kMaxSeats;  // the fewest the server takes
  // Holds up the loop while the refused peer asks and the newcomer comes, so that the server reads both in one turn.
  options.may_host = [](uint32_t peer_address) {
    if (peer_address == kLateAddress) std::this_thread::sleep_for(milliseconds(300));
    return peer_address == kLoopbackAddress;
  };
  Open(options);
  TestClient& refused = Connect(kLoopbackAddress + 131);
  Connect(kLoopbackAddress + 133);
  std::this_thread::sleep_for(2 * options.join_grace);
  Connect(kLateAddress);  // the last place
  refused.Enter(L"old", {.version = PROTOCOL_VERSION - 1});
  Connect(kLoopbackAddress + 132);
  EXPECT_EQ(refused.AwaitRecord<RefusedMsg>(DOWN_REFUSED).value_or(RefusedMsg{}).kind, REFUSE_VERSION);
}

// A lost first segment comes again a few hundred milliseconds later. A crowd that comes back all the while takes its
// own places, not that of the player waiting for it.
TEST_F(Strangers, APlayerWhoseRequestComesLateKeepsItsPlaceAmidACrowd) {
  constexpr milliseconds kLostSegment{300};
  constexpr size_t kCrowd = 60;
  constexpr size_t kCrowdAddresses = 3;
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.max_connections = 8;
  Open(options);
  TestClient& player = Connect(kLoopbackAddress + 140);
  std::this_thread::sleep_for(2 * options.join_grace);
  const Crowd crowd(server_->server_port(), kCrowd, kCrowdAddresses);
  std::this_thread::sleep_for(kLostSegment);
  player.Enter(L"player");
  EXPECT_EQ(player.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value_or(YourSeatMsg{}).seat, 1);
}

// Two friends behind one address on a slow link, whose requests come late, amid a crowd of one fresh connection on
// each of many addresses: their address waits the most and gives way once, but the friend it sent away did not knock,
// and the other gets in as a player alone would.
TEST_F(Strangers, ALateHouseholdAmidACrowdOfManyAddressesGivesWayOnceAndTheOtherGetsIn) {
  constexpr milliseconds kLostSegment{300};
  constexpr uint32_t kHousehold = kLoopbackAddress + 140;
  constexpr size_t kFriends = 2;
  constexpr size_t kCrowd = 60;
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.max_connections = 8;
  Open(options);
  std::vector<TestClient*> friends;
  for (size_t friend_ = 0; friend_ < kFriends; ++friend_) friends.push_back(&Connect(kHousehold));
  std::this_thread::sleep_for(2 * options.join_grace);
  const Crowd crowd(server_->server_port(), kCrowd, kCrowd);
  std::this_thread::sleep_for(kLostSegment);
  for (TestClient* member : friends) member->Enter(L"friend");
  EXPECT_EQ(
      std::ranges::count_if(friends, [](TestClient* member) { return member->Await(DOWN_YOUR_SEAT).has_value(); }), 1);
}

// A crowd that connects a hundred times from one address is no player whose request is on its way, however fresh its
// connections are; nor is a crowd that has come from many addresses in the same moment as the player, each of which
// has come more often than the player's.
TEST_F(Strangers, ACrowdsFreshConnectionsGiveWayToAPlayer) {
  const std::pair<size_t, size_t> crowds[] = {{100, 1}, {3 * kMaxSeats, kMaxSeats}};
  uint32_t player_address = kLoopbackAddress + 145;
  for (const auto& [connections, addresses] : crowds) {
    SCOPED_TRACE(std::to_string(connections) + " from " + std::to_string(addresses));
    RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
    options.max_connections = kMaxSeats;
    options.join_grace = std::chrono::minutes(1);
    clients_.clear();
    Open(options);
    const Crowd crowd(server_->server_port(), connections, addresses);
    TestClient& player = Connect(player_address++);
    player.Enter(L"player");
    EXPECT_EQ(player.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value_or(YourSeatMsg{}).seat, 1);
  }
}

// Watchers take no more places than leave some to newcomers; one more watcher takes the place of the latest.
TEST_F(Strangers, WatchersLeavePlacesForNewcomersAndAPlayerTakesTheFreeSeat) {
  constexpr size_t kConnections = 12;
  constexpr size_t kWatchers = kConnections * 3 / 4 - kMaxSeats;
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.max_connections = kConnections;
  Open(options);
  TestClient& guest = Connect();
  guest.Enter(L"guest");
  ASSERT_EQ(guest.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, 1);
  std::vector<TestClient*> watchers;
  for (size_t watcher = 0; watcher <= kWatchers; ++watcher) {
    TestClient& client = Connect(kLoopbackAddress + 1 + watcher);
    client.Enter(L"watcher");
    EXPECT_EQ(client.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value_or(YourSeatMsg{}).seat, SEAT_WATCHER);
    watchers.push_back(&client);
  }
  EXPECT_TRUE(TurnedAway(*watchers[kWatchers - 1], kJoinNoPlace));
  guest.Close();
  EXPECT_EQ(Host().Await(DOWN_SEAT_STATE), ByteBuffer{0x10 | PCHG_LEFT});
  TestClient& player = Connect(kLoopbackAddress + 100);
  player.Enter(L"player");
  EXPECT_EQ(player.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, 1);
}

// A crowd of quiet watchers, one on each address, holds as little on each as a newcomer's address: each newcomer gets
// in all the same, however long ago the crowd came.
TEST_F(Strangers, AQuietCrowdOfOneWatcherOnEachAddressLetsEveryNewcomerIn) {
  constexpr size_t kNewcomers = 4;
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.max_connections = 32;
  Open(options);
  TestClient& guest = Connect();
  guest.Enter(L"guest");
  ASSERT_EQ(guest.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, 1);
  ByteBuffer hello = BuildFrame(UP_PLAYER_NAME, RecordBytes(PlayerNameMsg{L"crowd"}));
  const ByteBuffer enter = BuildFrame(UP_ENTER_ROOM, RecordBytes(EnterRoomMsg{}));
  hello.insert(hello.end(), enter.begin(), enter.end());
  const QuietWatchers crowd(server_->server_port(), server_->max_watchers(), kLoopbackAddress + 1, hello);
  for (auto count = Host().AwaitRecord<WatcherCountMsg>(DOWN_WATCHER_COUNT);
       count && count->count < server_->max_watchers(); count = Host().AwaitRecord<WatcherCountMsg>(DOWN_WATCHER_COUNT))
    continue;
  for (uint32_t newcomer = 0; newcomer < kNewcomers; ++newcomer) {
    TestClient& client = Connect(kLoopbackAddress + 100 + newcomer);
    client.Enter(L"newcomer");
    EXPECT_EQ(client.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value_or(YourSeatMsg{}).seat, SEAT_WATCHER);
  }
}

// Whether the free seat holds somebody, as a member follows the lobby from what it is told.
struct SeatView {
  bool taken = false;
  void Follow(const NetPacket& packet, uint8_t seat) {
    if (packet.type == DOWN_SEAT_TAKEN) taken |= ParseRecord<SeatTakenMsg>(packet.payload).value().seat == seat;
    const auto state = packet.type == DOWN_SEAT_STATE ? ParseRecord<SeatStateMsg>(packet.payload) : std::nullopt;
    if (state && state->seat == seat && (state->change == PCHG_LEFT || state->change == PCHG_TO_WATCHERS))
      taken = false;
  }
};

TEST_F(Strangers, OnePlayerFlippingBetweenTheSeatAndTheWatchersIsToldToTheOthersAtTheRoomsRate) {
  constexpr int kFlips = 2000;
  constexpr size_t kWatchers = 3;
  constexpr uint8_t kFreeSeat = 1;
  const RoomServerOptions real;
  const size_t frames_per_telling = 2 * 2 + 1;  // both seats, each with its ready state, and the count of watchers
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.move_interval = real.move_interval;
  options.lobby_news_interval = real.lobby_news_interval;
  Open(options);
  TestClient& flipper = Connect(kLoopbackAddress + 90);
  flipper.Enter(L"flipper");
  ASSERT_EQ(flipper.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, kFreeSeat);
  std::vector<TestClient*> watchers;
  for (size_t watcher = 0; watcher < kWatchers; ++watcher) {
    watchers.push_back(&Connect(kLoopbackAddress + 80 + watcher));
    watchers.back()->Enter(L"watcher");
    ASSERT_EQ(watchers.back()->AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
  }

  const auto began = std::chrono::steady_clock::now();
  for (int flip = 0; flip < kFlips; ++flip) flipper.Send(flip % 2 ? UP_TO_DUEL_SEAT : UP_TO_WATCHERS);
  const ByteBuffer mark = RecordBytes(ChatTextMsg{L"done"});
  flipper.Send(UP_CHAT_LINE, mark);  // which the server reads after every flip
  uint8_t flipper_seat = kFreeSeat;
  int moves = 0;
  for (auto packet = flipper.Receive(); packet && packet->type != DOWN_CHAT_LINE; packet = flipper.Receive()) {
    if (packet->type != DOWN_YOUR_SEAT) continue;
    flipper_seat = ParseRecord<YourSeatMsg>(packet->payload).value().seat;
    ++moves;
  }
  const auto refills = (std::chrono::steady_clock::now() - began) / real.move_interval;
  EXPECT_LE(moves, real.move_burst + refills + 1);
  for (TestClient* watcher : watchers) {
    SeatView view{.taken = true};
    size_t packets = 0;
    for (auto packet = watcher->Receive(); packet && packet->type != DOWN_CHAT_LINE; packet = watcher->Receive()) {
      view.Follow(*packet, kFreeSeat);
      ++packets;
    }
    const auto tellings = (std::chrono::steady_clock::now() - began) / real.lobby_news_interval + 1;
    EXPECT_LE(packets, real.lobby_news_burst + tellings * frames_per_telling);
    // What was held back is told once the room's allowance allows, as it is then.
    while (auto packet = watcher->Receive(2 * real.lobby_news_interval)) view.Follow(*packet, kFreeSeat);
    EXPECT_EQ(view.taken, flipper_seat == kFreeSeat);
  }
}

TEST_F(Strangers, ACrowdComingAndGoingIsToldToTheMembersAtTheRoomsRate) {
  constexpr size_t kCrowd = 40;
  const RoomServerOptions real;
  const size_t frames_per_telling = 2 * 2 + 1;
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.lobby_news_interval = real.lobby_news_interval;
  Open(options);
  TestClient& guest = Connect();
  guest.Enter(L"guest");
  ASSERT_TRUE(guest.Await(DOWN_YOUR_SEAT));
  const auto began = std::chrono::steady_clock::now();
  for (size_t stranger = 0; stranger < kCrowd; ++stranger) {
    TestClient& client = Connect(kLoopbackAddress + 100 + stranger);
    client.Enter(L"stranger");
    client.Send(UP_EXIT_ROOM);
    ASSERT_TRUE(client.AwaitEnd());
  }
  guest.Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{L"done"}));
  size_t packets = 0;
  std::optional<uint16_t> watchers;
  const auto follow = [&](const NetPacket& packet) {
    if (packet.type == DOWN_WATCHER_COUNT) watchers = ParseRecord<WatcherCountMsg>(packet.payload).value().count;
  };
  for (auto packet = Host().Receive(); packet && packet->type != DOWN_CHAT_LINE; packet = Host().Receive()) {
    follow(*packet);
    ++packets;
  }
  const auto tellings = (std::chrono::steady_clock::now() - began) / real.lobby_news_interval + 1;
  EXPECT_LE(packets, real.lobby_news_burst + tellings * frames_per_telling);
  // What was held back is told once the room's allowance allows, as it is then.
  while (auto packet = Host().Receive(2 * real.lobby_news_interval)) follow(*packet);
  EXPECT_EQ(watchers, 0);
}

TEST_F(Strangers, AFloodOfChatFromOnePeerIsPassedOnAtItsAllowance) {
  constexpr int kFloodLines = 50;
  OpenWithAllowance();
  TestClient& flooder = Connect();
  flooder.Enter(L"flooder");
  ASSERT_TRUE(flooder.Await(DOWN_YOUR_SEAT));
  const ByteBuffer line = RecordBytes(ChatTextMsg{L"spam"});
  const auto began = std::chrono::steady_clock::now();
  for (int sent = 0; sent < kFloodLines; ++sent) flooder.Send(UP_CHAT_LINE, line);
  flooder.Send(UP_TO_WATCHERS);  // which the server reads after every line

  int passed_on = 0;
  for (auto packet = Host().Receive(); packet; packet = Host().Receive()) {
    passed_on += packet->type == DOWN_CHAT_LINE;
    if (packet->type == DOWN_SEAT_STATE) break;
  }
  // However slowly the server came to them, one more line for each interval since the first.
  const auto refills = (std::chrono::steady_clock::now() - began) / RoomServerOptions{}.chat_interval;
  EXPECT_GE(passed_on, RoomServerOptions{}.chat_burst);
  EXPECT_LE(passed_on, RoomServerOptions{}.chat_burst + refills + 1);
}

// The chat lines that reach the host until `last` has come.
int ChatLinesUntil(TestClient& host, const std::function<bool(const NetPacket&)>& last) {
  int lines = 0;
  for (auto packet = host.Receive(); packet && !last(*packet); packet = host.Receive()) {
    lines += packet->type == DOWN_CHAT_LINE;
  }
  return lines;
}

testing::AssertionResult WithinOneAllowance(int lines, std::chrono::steady_clock::time_point began) {
  const auto refills = (std::chrono::steady_clock::now() - began) / RoomServerOptions{}.chat_interval;
  const auto most = RoomServerOptions{}.chat_burst + refills + 1;
  if (lines >= RoomServerOptions{}.chat_burst && lines <= most) return testing::AssertionSuccess();
  return testing::AssertionFailure() << lines << " lines reached the host, for at most " << most;
}

void ChatBurstAndLeave(TestClient& client) {
  const ByteBuffer line = RecordBytes(ChatTextMsg{L"spam"});
  for (int sent = 0; sent < RoomServerOptions{}.chat_burst; ++sent) client.Send(UP_CHAT_LINE, line);
  client.Send(UP_EXIT_ROOM);  // which the server reads after the lines
}

// Were each watcher's allowance its own, the host would hear every watcher's burst: many times the room's.
TEST_F(Strangers, ACrowdOfWatchersChatsAtOneAllowance) {
  constexpr size_t kWatchers = 12;
  OpenWithAllowance();
  TestClient& guest = Connect();
  guest.Enter(L"guest");
  ASSERT_EQ(guest.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, 1);
  std::vector<TestClient*> watchers;
  for (size_t watcher = 0; watcher < kWatchers; ++watcher) {
    TestClient& client = Connect(kLoopbackAddress + 1 + watcher);
    client.Enter(L"watcher");
    ASSERT_EQ(client.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
    watchers.push_back(&client);
  }
  const auto began = std::chrono::steady_clock::now();
  for (TestClient* watcher : watchers) ChatBurstAndLeave(*watcher);
  // Once nobody watches, every line has been judged.
  const int lines = ChatLinesUntil(Host(), [](const NetPacket& packet) {
    return packet.type == DOWN_WATCHER_COUNT && ParseRecord<WatcherCountMsg>(packet.payload).value().count == 0;
  });
  EXPECT_TRUE(WithinOneAllowance(lines, began));
  // A duelist keeps an allowance of its own, which the watchers have not used.
  guest.Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{L"hello"}));
  EXPECT_TRUE(Host().Await(DOWN_CHAT_LINE));
}

bool IsHeldBackNotice(const NetPacket& packet) {
  return packet.type == DOWN_CHAT_LINE && ParseRecord<ChatLineMsg>(packet.payload).value().sender == kChatFromServer;
}

TEST_F(Strangers, AWatcherWhoFloodsChatLeavesTheOthersTheirLinesAndHearsOnce) {
  constexpr int kFloodLines = 50;
  constexpr int kLines = 3;
  OpenWithAllowance();
  TestClient& flooder = Connect(kLoopbackAddress + 70);
  TestClient& other = Connect(kLoopbackAddress + 71);
  TestClient& guest = Connect(kLoopbackAddress + 72);
  for (TestClient* client : {&guest, &flooder, &other}) {
    client->Enter(L"member");
    ASSERT_TRUE(client->Await(DOWN_YOUR_SEAT));
  }
  const ByteBuffer spam = RecordBytes(ChatTextMsg{L"spam"});
  for (int sent = 0; sent < kFloodLines; ++sent) flooder.Send(UP_CHAT_LINE, spam);
  int notices = 0;
  for (auto packet = flooder.Receive(); packet && !(notices += IsHeldBackNotice(*packet));) packet = flooder.Receive();
  ASSERT_EQ(notices, 1) << "the flooder hears nothing of its lines held back";

  const ByteBuffer hello = RecordBytes(ChatTextMsg{L"hello"});
  for (int sent = 0; sent < kLines; ++sent) other.Send(UP_CHAT_LINE, hello);
  other.Send(UP_EXIT_ROOM);
  // Once the other watcher has gone, all its lines have been judged.
  int heard = 0;
  uint16_t watchers = 0;
  for (auto packet = Host().Receive(); packet; packet = Host().Receive()) {
    heard += packet->type == DOWN_CHAT_LINE && packet->payload == RecordBytes(ChatLineMsg{SEAT_WATCHER, L"hello"});
    if (packet->type != DOWN_WATCHER_COUNT) continue;
    const uint16_t count = ParseRecord<WatcherCountMsg>(packet->payload).value().count;
    if (std::exchange(watchers, count) > count) break;
  }
  EXPECT_EQ(heard, kLines);
  flooder.Send(UP_EXIT_ROOM);
  while (auto packet = flooder.Receive()) notices += IsHeldBackNotice(*packet);
  EXPECT_EQ(notices, 1);
}

// Were a watcher's part its connection's, a flooder would take a new one each time it came back.
TEST_F(Strangers, AWatcherWhoComesBackToFloodChatLeavesTheOthersTheirLines) {
  constexpr uint32_t kFlooder = kLoopbackAddress + 73;
  constexpr int kComebacks = 6;
  constexpr int kFloodLines = 20;
  constexpr int kLines = 3;
  OpenWithAllowance();
  TestClient& guest = Connect(kLoopbackAddress + 74);
  TestClient& other = Connect(kLoopbackAddress + 75);
  for (TestClient* client : {&guest, &other}) {
    client->Enter(L"member");
    ASSERT_TRUE(client->Await(DOWN_YOUR_SEAT));
  }
  const ByteBuffer spam = RecordBytes(ChatTextMsg{L"spam"});
  for (int comeback = 0; comeback < kComebacks; ++comeback) {
    TestClient& flooder = Connect(kFlooder);
    flooder.Enter(L"flooder");
    ASSERT_EQ(flooder.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
    for (int sent = 0; sent < kFloodLines; ++sent) flooder.Send(UP_CHAT_LINE, spam);
    bool told = false;
    for (auto packet = flooder.Receive(); packet && !(told = IsHeldBackNotice(*packet));) packet = flooder.Receive();
    ASSERT_TRUE(told);
    flooder.Close();
  }

  const ByteBuffer hello = RecordBytes(ChatTextMsg{L"hello"});
  for (int sent = 0; sent < kLines; ++sent) other.Send(UP_CHAT_LINE, hello);
  other.Send(UP_EXIT_ROOM);
  // Once the other watcher has gone, all its lines have been judged.
  int heard = 0;
  for (auto packet = Host().Receive(); packet; packet = Host().Receive()) {
    heard += packet->type == DOWN_CHAT_LINE && packet->payload == RecordBytes(ChatLineMsg{SEAT_WATCHER, L"hello"});
    if (packet->type == DOWN_WATCHER_COUNT && ParseRecord<WatcherCountMsg>(packet->payload).value().count == 0) break;
  }
  EXPECT_EQ(heard, kLines);
}

struct FloodCase {
  int flooders;  // each from an address of its own
  int gone;      // watchers from ever new addresses who said a line each and left before the flood
  int heard;     // at least, of the six lines: a few flooders leave all of them, many leave the human an even share
};

class WatchersFlood : public Strangers, public testing::WithParamInterface<FloodCase> {};

// The watchers' rate, ten times quicker than a real room's so that the test is short: a line every 500 ms is a line
// every 5 s in a real room, as a person types.
TEST_P(WatchersFlood, AWatcherWhoChatsAtAHumanPaceIsHeardWhileOthersFlood) {
  const int kFlooders = GetParam().flooders;
  constexpr int kLines = 6;
  constexpr milliseconds kHumanPace{500};
  static constexpr milliseconds kFloodPace{2};
  RoomServerOptions options = LoopbackOptions(folder_.PathOf("replay"));
  options.chat_interval = RoomServerOptions{}.chat_interval / 10;
  Open(options);
  TestClient& guest = Connect(kLoopbackAddress + 150);
  std::vector<TestClient*> flooders;
  for (int flooder = 0; flooder < kFlooders; ++flooder) flooders.push_back(&Connect(kLoopbackAddress + 200 + flooder));
  TestClient& human = Connect(kLoopbackAddress + 160);
  for (TestClient* client : {&guest, &human}) client->Enter(L"member");
  for (TestClient* client : flooders) client->Enter(L"flooder");
  for (TestClient* client : {&guest, &human}) ASSERT_TRUE(client->Await(DOWN_YOUR_SEAT));
  for (TestClient* client : flooders) ASSERT_TRUE(client->Await(DOWN_YOUR_SEAT));
  for (int gone = 0; gone < GetParam().gone; ++gone) {
    TestClient passer_by(server_->server_port(), kLoopbackAddress + 1000 + gone);
    passer_by.Enter(L"passer-by");
    ASSERT_TRUE(passer_by.Await(DOWN_YOUR_SEAT));
    passer_by.Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{L"hi"}));
  }

  std::atomic<bool> flooding = true;
  std::vector<std::thread> floods;
  for (TestClient* flooder : flooders) {
    floods.emplace_back([&flooding, flooder] {
      const ByteBuffer spam = RecordBytes(ChatTextMsg{L"spam"});
      while (flooding) {
        flooder->Send(UP_CHAT_LINE, spam);
        std::this_thread::sleep_for(kFloodPace);
      }
    });
  }
  const ByteBuffer hello = RecordBytes(ChatTextMsg{L"hello"});
  for (int line = 0; line < kLines; ++line) {
    std::this_thread::sleep_for(kHumanPace);
    human.Send(UP_CHAT_LINE, hello);
  }
  std::this_thread::sleep_for(kHumanPace);
  flooding = false;
  for (std::thread& flood : floods) flood.join();
  int heard = 0;
  while (auto packet = Host().Receive(kHumanPace)) {
    heard += packet->type == DOWN_CHAT_LINE && packet->payload == RecordBytes(ChatLineMsg{SEAT_WATCHER, L"hello"});
  }
  EXPECT_GE(heard, GetParam().heard);
}

// Sixteen flooders' share is a line every 8.5 s in a real room, five of the six lines here; the flooders' held-back
// lines must not let them count as quiet and take what is kept for one who is. Those who have gone share nothing.
INSTANTIATE_TEST_SUITE_P(Strangers, WatchersFlood,
                         testing::Values(FloodCase{4, 0, 6}, FloodCase{16, 0, 4}, FloodCase{0, 300, 6}));

// Flooders who have spent their own parts race for what is left of the watchers' rate; a person's second line, within
// its own part, still has the lines kept for it.
TEST_F(Strangers, AWatcherWithinItsShareIsHeardBeforeFloodersWhoSpentTheirs) {
  constexpr int kFlooders = 16;
  constexpr int kLinesEachBefore = 3;  // the whole of a flooder's own burst
  OpenWithAllowance();
  const auto interval = RoomServerOptions{}.chat_interval;
  TestClient& guest = Connect(kLoopbackAddress + 150);
  guest.Enter(L"guest");
  ASSERT_EQ(guest.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, 1);
  std::vector<TestClient*> flooders;
  for (int flooder = 0; flooder < kFlooders; ++flooder) flooders.push_back(&Connect(kLoopbackAddress + 200 + flooder));
  TestClient& human = Connect(kLoopbackAddress + 160);
  for (TestClient* client : flooders) client->Enter(L"flooder");
  human.Enter(L"human");
  for (TestClient* client : flooders) ASSERT_TRUE(client->Await(DOWN_YOUR_SEAT));
  ASSERT_TRUE(human.Await(DOWN_YOUR_SEAT));
  const ByteBuffer spam = RecordBytes(ChatTextMsg{L"spam"});
  // Each flooder is counted among those who share first, so that each part is as small as the others' once spent.
  for (int flooder = 0; flooder < kFlooders; ++flooder) {
    const std::wstring own = L"spam " + std::to_wstring(flooder);
    flooders[flooder]->Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{own}));
    const auto judged = [&](const NetPacket& packet) {
      return IsHeldBackNotice(packet) ||
             (packet.type == DOWN_CHAT_LINE && packet.payload == RecordBytes(ChatLineMsg{SEAT_WATCHER, own}));
    };
    for (auto packet = flooders[flooder]->Receive(); packet && !judged(*packet);) {
      packet = flooders[flooder]->Receive();
    }
  }
  for (int line = 0; line < kLinesEachBefore; ++line) {
    for (TestClient* client : flooders) client->Send(UP_CHAT_LINE, spam);
  }
  // Until the watchers' rate is whole again, while each flooder's part stays spent.
  std::this_thread::sleep_for(interval * (RoomServerOptions{}.chat_burst + 1));

  human.Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{L"first"}));
  for (TestClient* client : flooders) client->Send(UP_CHAT_LINE, spam);
  std::this_thread::sleep_for(interval / 4);  // for the server to read the flood first, well within an interval
  const ByteBuffer second = RecordBytes(ChatTextMsg{L"second"});
  human.Send(UP_CHAT_LINE, second);
  human.Send(UP_EXIT_ROOM);  // which the server reads after the line
  bool heard = false;
  uint16_t watchers = 0;
  for (auto packet = Host().Receive(); packet; packet = Host().Receive()) {
    heard |= packet->type == DOWN_CHAT_LINE && packet->payload == RecordBytes(ChatLineMsg{SEAT_WATCHER, L"second"});
    if (packet->type != DOWN_WATCHER_COUNT) continue;
    const uint16_t count = ParseRecord<WatcherCountMsg>(packet->payload).value().count;
    if (std::exchange(watchers, count) > count) break;  // the human has gone
  }
  EXPECT_TRUE(heard);
}

// Were the allowance the player's, each newcomer to the free seat would bring a whole burst.
TEST_F(Strangers, NewcomersInTurnInTheFreeSeatChatAtItsOneAllowance) {
  constexpr size_t kNewcomers = 12;
  OpenWithAllowance();
  const auto began = std::chrono::steady_clock::now();
  int lines = 0;
  for (size_t newcomer = 0; newcomer < kNewcomers; ++newcomer) {
    TestClient& client = Connect(kLoopbackAddress + 1 + newcomer);
    client.Enter(L"newcomer");
    ASSERT_EQ(client.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, 1);
    ChatBurstAndLeave(client);
    // Then the seat is free for the next.
    lines += ChatLinesUntil(Host(), [](const NetPacket& packet) {
      return packet.type == DOWN_SEAT_STATE && packet.payload == ByteBuffer{0x10 | PCHG_LEFT};
    });
  }
  EXPECT_TRUE(WithinOneAllowance(lines, began));
}

TEST_F(Strangers, ASilentWatcherUnderAChatFloodIsDroppedWhileTheDuelGoesOn) {
  constexpr int kFloodLines = 2000;  // a megabyte for each member
  HostedGame game(kShortGame, 1, FixedOptions());
  TestClient silent(ConnectWithSmallWindow(game.port()));
  silent.Enter(L"silent");
  ASSERT_EQ(silent.AwaitRecord<YourSeatMsg>(DOWN_YOUR_SEAT).value().seat, SEAT_WATCHER);
  const ByteBuffer line = RecordBytes(ChatTextMsg{std::wstring(kMaxChatLength, L'a')});
  for (int sent = 0; sent < kFloodLines; ++sent) silent.Send(UP_CHAT_LINE, line);

  game.PlayToEnd();
  for (const uint8_t seat : {0, 1}) EXPECT_TRUE(game.players[seat].game_over());
  // The seated players are served first, so on a busy machine the duel may end before the server has read much of the
  // flood. A watcher that began to read then would be taken for a slow one, and kept.
  EXPECT_TRUE(DroppedUnread(silent, game.players));
}

}  // namespace
}  // namespace vantor
