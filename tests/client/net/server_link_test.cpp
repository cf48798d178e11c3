// The connection and the LAN search, against a server on loopback that the test plays itself.
#include "client/net/server_link.h"

#include <gmock/gmock.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/net/backlog.h"
#include "client/net/lan_search.h"
#include "client/net/pending_reply.h"
#include "content/card_database.h"
#include "core/constants/messages.h"
#include "host/replay_file.h"
#include "shell/audio_player.h"
#include "tests/client/net/net_fixture.h"
#include "tests/support/files/temp_folder.h"
#include "tests/support/host/test_client.h"

namespace vantor {
namespace {

using ::testing::AllOf;
using ::testing::Ge;
using ::testing::HasSubstr;
using ::testing::Le;
using ::testing::SizeIs;

Socket BoundSocket(int type, uint32_t host = kLoopbackAddress) {
  Socket bound(socket(AF_INET, type | SOCK_CLOEXEC, 0));
  const sockaddr_in address = Endpoint{host, 0}.ToSocketAddress();
  EXPECT_EQ(bind(bound.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  return bound;
}

bool AwaitInput(const Socket& socket) {
  pollfd watched = {socket.get(), POLLIN, 0};
  return poll(&watched, 1, kClientPatience.count()) == 1;
}

// A message that shows something and waits for its frames: the life points that the busy field gives the player.
ByteBuffer LifePointsAgain() { return Message(DMSG_LP_SET).U8(0).U32(8000); }

// Notices, the text of the i-th given by `text`. Apart, each waits for a click of its own; in a row, or with messages
// between them that show nothing, they share one.
enum class Between { kNothing, kLifePoints, kCaption };
void AppendNotices(ByteBuffer& stream, int count, const std::function<uint32_t(int)>& text,
                   Between between = Between::kLifePoints) {
  for (int i = 0; i < count; ++i) {
    ByteWriter(stream).Bytes(
        BuildFrame(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_HINT).U8({HINT_NOTICE_TEXT, 0}).U32(text(i)))));
    if (between == Between::kLifePoints) ByteWriter(stream).Bytes(BuildFrame(DOWN_DUEL_MSG, LifePointsAgain()));
    if (between == Between::kCaption) {
      ByteWriter(stream).Bytes(
          BuildFrame(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_HINT).U8({HINT_SELECT_TEXT, 0}).U32(kTextFirstDuelMode))));
    }
  }
}

// A prompt of the player's own, which ends whatever came before it.
void AppendYesNoPrompt(ByteBuffer& stream) {
  ByteWriter(stream).Bytes(
      BuildFrame(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_PROMPT_YESNO).U8(0).U32(kTextAskUseEffect))));
}

// A chain that the player's program passes by itself: there is nothing to chain.
const Message kNothingToChain = Message(DMSG_PROMPT_CHAIN).U8({0, 0, 0, 0}).U32(0).U32(0);

ByteBuffer ChatLine(const wchar_t* text) {
  return BuildFrame(DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{kChatFirstColoured, text}));
}

// Made while the tests are still being listed, too, before any of them has a working folder of its own: a recording
// also writes the last replay beside it.
ByteBuffer SomeReplay() {
  const TempFolder folder;
  ReplayFile replay(folder.path().wstring());
  replay.BeginRecording();
  replay.WriteHeader(ReplayFileHead{});
  replay.WriteSetup(DuelSetup{.names = {L"Ada", L"Ben"}});
  replay.EndRecording();
  return replay.FileBytes();
}

// Five seconds at sixty frames a second. Under the thread sanitizer the link hands the screen its packets more slowly
// than the screen draws its frames, so the same animations take more of them, and the more so the less busy the machine
// is: a pile of messages caught up takes up to about 2,800 frames on an idle one, and played with its animations it
// would take over 6,000.
#ifdef __SANITIZE_THREAD__
constexpr int kFewSecondsOfFrames = 1000;
#else
constexpr int kFewSecondsOfFrames = 300;
#endif

class Link : public NetTest {
 protected:
  ~Link() override { Backlog::longest_lag = Backlog::kLongestLag; }

  bool Join() { return ServerLink::Connect(kLoopbackAddress, LocalPort(listener_.get()), /*create=*/false); }

  // Gives the server's end of a new connection, once the client has asked to be let in.
  TestClient Accept() {
    listen(listener_.get(), 1);
    EXPECT_TRUE(Join());
    TestClient server(AwaitInput(listener_) ? Socket(accept(listener_.get(), nullptr, nullptr)) : Socket());
    EXPECT_TRUE(server.Await(UP_ENTER_ROOM));
    return server;
  }

  TestClient EnterRoom() {
    TestClient server = Accept();
    server.Send(DOWN_ROOM_RULES, RecordBytes(RoomRules()));
    server.Send(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg()));
    EXPECT_TRUE(DrawUntil([this] { return app->lobby.room_window->isVisible(); }));
    return server;
  }

  TestClient EnterDuel() {
    TestClient server = EnterRoom();
    server.Send(DOWN_DUEL_BEGIN);
    EXPECT_TRUE(DrawUntil([this] { return app->screen_info.duel_running; }));
    return server;
  }

  struct PacedDuel {
    TestClient server;
    std::shared_ptr<std::atomic<int64_t>> waited;  // frames, counted on the link's thread
  };
  // Enters a duel on a busy field, with the screen's catch-up bound at `bound` and each frame lasting `each_frame`
  // however fast the machine is, and counts the frames that the link's thread waits for.
  PacedDuel EnterDuelOfPacedFrames(std::chrono::milliseconds bound, std::chrono::microseconds each_frame) {
    const auto waited = std::make_shared<std::atomic<int64_t>>(0);
    Backlog::longest_lag = bound;  // before the link's thread reads it
    PacedDuel duel{EnterDuel(), waited};
    duel.server.Send(DOWN_DUEL_MSG, BusyField());
    app->frame_waiter = [waited, each_frame](int frames) {
      *waited += frames;
      std::this_thread::sleep_for(frames * each_frame);
    };
    return duel;
  }

  static bool HasEnded() { return !ServerLink::IsActive(); }

  void ExpectBackAtTheLanWindow(std::optional<SystemStringId> text) {
    ASSERT_TRUE(DrawUntil(HasEnded));
    Settle();
    if (text) ExpectMessage(*text);
    EXPECT_TRUE(app->lobby.lan_window->isVisible());
    EXPECT_TRUE(app->lobby.lan_join_button->isEnabled());
    EXPECT_FALSE(app->lobby.room_window->isVisible());
    EXPECT_FALSE(app->screen_info.duel_running);
  }

 private:
  Socket listener_ = BoundSocket(SOCK_STREAM);
};

TEST_F(Link, EveryWayOfLosingTheServerEndsAtTheLanWindow) {
  app->lobby.lan_join_button->setEnabled(false);
  ASSERT_TRUE(Join());  // nobody listens yet
  ExpectBackAtTheLanWindow(kTextCannotConnect);

  TestClient refusing = Accept();
  refusing.Send(DOWN_REFUSED, RecordBytes(RefusedMsg{REFUSE_JOIN, kJoinNotPossible}));
  ExpectBackAtTheLanWindow(kTextFirstJoinRefusal);
  Accept().Send(DOWN_REFUSED, RecordBytes(RefusedMsg{REFUSE_JOIN, kJoinNoPlace}));
  ExpectBackAtTheLanWindow(static_cast<SystemStringId>(kTextFirstJoinRefusal + kJoinNoPlace));
  Accept().Send(DOWN_REFUSED, RecordBytes(RefusedMsg{REFUSE_JOIN, kJoinKicked}));
  ExpectBackAtTheLanWindow(kTextKickedFromSeat);
  constexpr uint32_t kReasonOfANewerServer = 40;
  Accept().Send(DOWN_REFUSED, RecordBytes(RefusedMsg{REFUSE_JOIN, kReasonOfANewerServer}));
  ExpectBackAtTheLanWindow(kTextHostRefused);
  Accept().Close();  // without a word
  ExpectBackAtTheLanWindow(kTextConnectionClosed);

  // The room is gone before the LAN window has faded out.
  Accept().Send(DOWN_ROOM_RULES, RecordBytes(RoomRules()));
  ASSERT_TRUE(Eventually(HasEnded));
  ExpectBackAtTheLanWindow(kTextConnectionClosed);

  // A duel that is cut off says so on its own screen, and then offers the replay that came before, as the end of any
  // other duel would.
  TestClient vanishing = EnterDuel();
  vanishing.Send(DOWN_REPLAY_FILE, SomeReplay());
  vanishing.Close();
  // The field takes no click while any window fades, a brief hint of the duel's start among them.
  ASSERT_TRUE(DrawUntil([this] { return app->dialogs.notice_window->isVisible() && app->window_fades.empty(); }));
  EXPECT_STREQ(app->dialogs.notice_text->getText(), card_database.SystemString(kTextConnectionLost));
  EXPECT_FALSE(app->dialogs.text_input_window->isVisible());
  EXPECT_FALSE(app->controls.field_hint_text->isVisible());
  Click(app->dialogs.notice_close_button);
  ASSERT_TRUE(DrawUntil([this] { return app->dialogs.text_input_window->isVisible(); }));
  Settle();
  Click(app->dialogs.text_input_cancel_button);
  ExpectBackAtTheLanWindow(std::nullopt);
}

// Joined from the command line, the program ends once the player has read why, however far the match had come.
TEST_F(Link, ALinkLostWhileSideDeckingEndsAnActionOfTheCommandLine) {
  app->exit_when_done = true;
  TestClient server = EnterDuel();
  server.Send(DOWN_SIDE_DECKING);
  ASSERT_TRUE(DrawUntil([this] { return app->side_editing; }));
  server.Close();
  ASSERT_TRUE(DrawUntil(HasEnded));
  Settle();
  ExpectMessage(kTextConnectionLost);
  EXPECT_FALSE(app->StepFrame());
}

TEST_F(Link, AServerThatNeverAdmitsUsIsGivenUp) {
  TestClient server = Accept();
  EXPECT_FALSE(Join());
  server.Send(DOWN_DUEL_OVER);  // its notice would outlast the join timer
  ExpectBackAtTheLanWindow(kTextCannotConnect);
}

TEST_F(Link, FramesAreFoundHoweverTheyArrive) {
  TestClient server = EnterRoom();
  ByteBuffer stream;
  const auto chat = [](const wchar_t* text) {
    return BuildFrame(DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{kChatFirstColoured, text}));
  };
  ByteWriter(stream).U16(0).U16(UINT16_MAX).Zeros(UINT16_MAX).Bytes(chat(L"one")).Bytes(chat(L"two"));
  server.SendRaw(ByteSpan(stream).first(stream.size() - 3));
  ASSERT_TRUE(DrawUntil([this] { return app->chat_lines[0] == L"one"; }));
  server.SendRaw(ByteSpan(stream).last(3));
  EXPECT_TRUE(DrawUntil([this] { return app->chat_lines[0] == L"two" && app->chat_lines[1] == L"one"; }));
}

// Both players see both signs slide together to the end before the winner is asked who goes first.
TEST_F(Link, TheHandSignsPlayOutBeforeTheTurnOrderIsAsked) {
  constexpr uint8_t kScissors = 1, kRock = 2;
  constexpr int kSignFrames = 60;
  TestClient server = EnterDuel();
  server.Send(DOWN_ASK_HAND_SIGN);
  ASSERT_TRUE(DrawUntil([this] { return app->prompts.hand_game_window->isVisible(); }));
  Click(app->prompts.hand_sign_buttons[kRock - 1]);
  ASSERT_TRUE(server.Await(UP_HAND_SIGN));
  server.Send(DOWN_HAND_SIGNS, RecordBytes(HandSignsMsg{.own = kRock, .opposing = kScissors}));
  server.Send(DOWN_ASK_TURN_ORDER);

  ASSERT_TRUE(DrawUntil([this] { return app->anim_state == AnimationState::kHandSigns; }));
  // The own sign is drawn at the bottom from the low half, the opponent's at the top from the high half.
  EXPECT_EQ(app->anim_code & 0xffff, kRock - 1u);
  EXPECT_EQ(app->anim_code >> 16, kScissors - 1u);
  ASSERT_TRUE(DrawUntil([this] { return app->prompts.first_turn_window->isVisible(); }));
  EXPECT_EQ(app->anim_counter, kSignFrames);
}

// No frame is drawn and no button pressed after the message has begun, so only closing can end its wait.
TEST_F(Link, ClosingEndsAWaitAndDropsWhatFollows) {
  // A notice waits once a message that shows something comes after it, within that message.
  const std::vector<ByteBuffer> waits[] = {{Message(DMSG_NEW_TURN).U8(0)},
                                           {Message(DMSG_HINT).U8({HINT_NOTICE_TEXT, 0}).U32(1), LifePointsAgain()}};
  for (const std::vector<ByteBuffer>& messages : waits) {
    TestClient server = EnterDuel();
    for (const ByteBuffer& message : messages) server.Send(DOWN_DUEL_MSG, message);
    server.Send(DOWN_DUEL_MSG, BusyField());
    ASSERT_TRUE(Eventually([&] {
      const auto lock = app->LockGui();
      return app->screen_info.message_type == messages.back().front();
    }));
    SendToServer(UP_CONCEDE);
    EXPECT_TRUE(server.Await(UP_CONCEDE));

    const std::jthread sender([](std::stop_token stop) {
      while (!stop.stop_requested() && !HasEnded()) SendToServer(UP_TIMER_ACK);
    });
    ServerLink::Close(/*exiting=*/false);
    ASSERT_TRUE(Eventually(HasEnded));
    EXPECT_TRUE(AllCards().empty());
    app->screen_info.duel_running = false;
  }
}

// Received by a client that the duel has not let in yet.
TEST_F(Link, DuelMessagesBeforeTheDuelAreIgnored) {
  TestClient server = EnterRoom();
  server.Send(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_PROMPT_YESNO).U8(0).U32(kTextAskUseEffect)));
  server.Send(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_REPLY_REJECTED)));
  server.Send(DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{kChatFirstColoured, L"after"}));
  ASSERT_TRUE(DrawUntil([this] { return app->chat_lines[0] == L"after"; }));
  Settle();
  EXPECT_FALSE(app->dialogs.query_window->isVisible());
  EXPECT_FALSE(app->dialogs.notice_window->isVisible());
  EXPECT_TRUE(app->lobby.room_window->isVisible());
  EXPECT_TRUE(ServerLink::IsActive());
}

TEST_F(Link, AHandSignInTheDuelAnswersOnlyTheCoresPrompt) {
  TestClient server = EnterDuel();
  {
    const auto lock = app->LockGui();
    app->screen_info.room_duel_started = true;
    app->prompts.hand_game_window->setVisible(true);
  }
  Click(app->prompts.hand_sign_buttons[0]);
  SendToServer(UP_CONCEDE);
  for (auto packet = server.Receive(); packet; packet = server.Receive()) {
    EXPECT_NE(packet->type, UP_HAND_SIGN);
    if (packet->type == UP_CONCEDE) return;
  }
  FAIL() << "the connection ended";
}

// The host stops reading, and the client goes on acknowledging its clock.
TEST_F(Link, AServerThatNeverReadsIsLost) {
  constexpr int kMostSends = 20'000'000;  // far beyond what the socket's buffers take
  TestClient server = EnterRoom();
  for (int sent = 0; sent < kMostSends && ServerLink::IsActive(); ++sent) SendToServer(UP_TIMER_ACK);
  ExpectBackAtTheLanWindow(kTextNetworkError);
}

// Thousands of messages at once, each of which would be animated for a fraction of a second: life points that grow,
// and a monster that moves to and fro.
TEST_F(Link, APileOfMessagesIsShownWithoutItsAnimations) {
  constexpr int kPile = 3000;
  constexpr PackedLocation kHere = {0, ZONE_MONSTER, 0, FACE_UP_ATTACK}, kThere = {0, ZONE_MONSTER, 3, FACE_UP_ATTACK};
  const auto move = [](PackedLocation from, PackedLocation to) {
    return Message(DMSG_MOVE).U32(0).U32(from.Word()).U32(to.Word()).U32(0);
  };
  TestClient server = EnterDuel();
  server.Send(DOWN_DUEL_MSG, BusyField());
  ByteBuffer stream;
  for (int i = 0; i < kPile; ++i) {
    ByteWriter(stream).Bytes(BuildFrame(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_RECOVER).U8(0).U32(1))));
    ByteWriter(stream).Bytes(BuildFrame(DOWN_DUEL_MSG, ByteBuffer(i % 2 ? move(kThere, kHere) : move(kHere, kThere))));
  }
  AppendYesNoPrompt(stream);
  server.SendRaw(stream);

  int frames = 0;
  ASSERT_TRUE(DrawUntil([&] { return ++frames > 20 * kFewSecondsOfFrames || IsPromptOpen(); }));
  // Animated, the pile takes more than a hundred seconds; caught up, a few seconds at most, also on a slow build that
  // plays fewer messages a frame.
  EXPECT_LT(frames, 4 * kFewSecondsOfFrames);
  const auto lock = app->LockGui();
  const int side = app->ViewSideOf(0);
  EXPECT_EQ(app->screen_info.life_points[side], 8000 + kPile);
  CardView* monster = field().FindCard(side, ZONE_MONSTER, kHere.sequence);
  ASSERT_NE(monster, nullptr);
  const irr::core::vector3df shown = monster->place_xyz;
  field().PlaceCard(*monster);
  EXPECT_TRUE(shown.equals(monster->place_xyz, 0.01f));
}

// Piles of one kind of message, each as many as the link reads ahead without their being crowded: animated, each would
// hold the player for minutes. Each shows its end within a few seconds, however fast the screen draws its frames.
struct Pile {
  const char* name;
  std::function<ByteBuffer(int i)> message;
  std::array<int32_t, 2> life_points;  // of players 0 and 1 at the end
};

void PrintTo(const Pile& pile, std::ostream* out) { *out << pile.name; }

class Piles : public Link, public ::testing::WithParamInterface<Pile> {};

// With the prompt after it, the most that the link reads ahead without their being crowded.
constexpr int kPileSize = Backlog::kMostWaiting - 2;
constexpr PackedLocation kFirstMonster = {0, ZONE_MONSTER, 0, FACE_UP_ATTACK};
constexpr uint32_t kSomeMonster = 71003;

TEST_P(Piles, ShowTheirEndWithinSeconds) {
  TestClient server = EnterDuel();
  server.Send(DOWN_DUEL_MSG, BusyField());
  ByteBuffer stream;
  for (int i = 0; i < kPileSize; ++i) ByteWriter(stream).Bytes(BuildFrame(DOWN_DUEL_MSG, GetParam().message(i)));
  AppendYesNoPrompt(stream);
  server.SendRaw(stream);

  int frames = 0;
  ASSERT_TRUE(DrawUntil([&] { return ++frames > 20 * kFewSecondsOfFrames || IsPromptOpen(); }));
  EXPECT_LT(frames, kFewSecondsOfFrames);
  const auto lock = app->LockGui();
  EXPECT_EQ(app->screen_info.life_points[app->ViewSideOf(0)], GetParam().life_points[0]);
  EXPECT_EQ(app->screen_info.life_points[app->ViewSideOf(1)], GetParam().life_points[1]);
}

INSTANTIATE_TEST_SUITE_P(
    OfOneKind, Piles,
    ::testing::Values(
        Pile{"Recoveries", [](int) { return Message(DMSG_RECOVER).U8(0).U32(1); }, {8000 + kPileSize, 8000}},
        Pile{"Damage", [](int) { return Message(DMSG_DAMAGE).U8(1).U32(1); }, {8000, 8000 - kPileSize}},
        Pile{"Costs", [](int) { return Message(DMSG_LP_COST).U8(0).U32(1); }, {8000 - kPileSize, 8000}},
        Pile{"Counters",
             [](int) {
               return Message(DMSG_COUNTER_ADDED).U8({1, 0, 0, ZONE_MONSTER, 0, 1, 0});
             },
             {8000, 8000}},
        Pile{"MovesToAndFro",
             [](int i) {
               constexpr PackedLocation kThere = {0, ZONE_MONSTER, 3, FACE_UP_ATTACK};
               const auto [from, to] = i % 2 ? std::pair(kThere, kFirstMonster) : std::pair(kFirstMonster, kThere);
               return Message(DMSG_MOVE).U32(kSomeMonster).U32(from.Word()).U32(to.Word()).U32(0);
             },
             {8000, 8000}},
        Pile{"Reveals",
             [](int) {
               return Message(DMSG_REVEAL_CARDS).U8({0, 1}).U32(kSomeMonster).U8({0, ZONE_MONSTER, 0});
             },
             {8000, 8000}},
        Pile{"CoinTosses",
             [](int) {
               return Message(DMSG_COIN_RESULT).U8({0, 1, 1});
             },
             {8000, 8000}},
        Pile{"Activations",
             [](int) {
               return Message(DMSG_CHAIN_ADDING)
                   .U32(kSomeMonster)
                   .U32(kFirstMonster.Word())
                   .U8({0, ZONE_MONSTER, 0})
                   .U32(0);
             },
             {8000, 8000}}),
    [](const ::testing::TestParamInfo<Pile>& info) { return info.param.name; });

// A notice of the room's that the duel screen takes away soon after, with its log, and what comes before it, cut short:
// a pile, or a batch that the screen catches up with, which the bound, none here, lets no packet wait for.
struct NoticeAfter {
  const char* name;
  ByteBuffer notice;
  int count;
  Message message;
  std::chrono::milliseconds bound = Backlog::kLongestLag;
};

void PrintTo(const NoticeAfter& after, std::ostream* out) { *out << after.name; }

class LinkEndNotices : public Link, public ::testing::WithParamInterface<NoticeAfter> {};

// The player reads the notice before anything after it is played.
TEST_P(LinkEndNotices, WaitForThePlayer) {
  Backlog::longest_lag = GetParam().bound;  // before the link's thread reads it
  TestClient server = EnterDuel();
  server.Send(DOWN_DUEL_MSG, BusyField());
  ByteBuffer stream;
  for (int i = 0; i < GetParam().count; ++i) {
    ByteWriter(stream).Bytes(BuildFrame(DOWN_DUEL_MSG, ByteBuffer(GetParam().message)));
  }
  ByteWriter(stream).Bytes(GetParam().notice);
  ByteWriter(stream).Bytes(BuildFrame(DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{kChatFirstColoured, L"after"})));
  server.SendRaw(stream);

  ASSERT_TRUE(DrawUntil([this] { return app->dialogs.notice_window->isVisible() || app->chat_lines[0] == L"after"; }));
  Settle();
  EXPECT_TRUE(app->dialogs.notice_window->isVisible());
  EXPECT_NE(app->chat_lines[0], L"after");
  app->dialogs.notice_window->setVisible(false);
  app->user_reply_flag.Set();
  EXPECT_TRUE(DrawUntil([this] { return app->chat_lines[0] == L"after"; }));
}

const ByteBuffer kClocksStop{0x02, 0x00, DOWN_DUEL_STOPPED, 'X'};

// A replay whose end the room's limit on a packet has cut off, and which was not recorded here.
ByteBuffer CutReplay() {
  ByteBuffer replay = SomeReplay();
  replay.resize(replay.size() - 1);
  return BuildFrame(DOWN_REPLAY_FILE, replay);
}

INSTANTIATE_TEST_SUITE_P(OfAScript, LinkEndNotices,
                         ::testing::Values(NoticeAfter{"TheClocksStopAfterAPile", kClocksStop, kPileSize - 1,
                                                       Message(DMSG_RECOVER).U8(0).U32(1)},
                                           NoticeAfter{"TheClocksStopAfterACatchUp", kClocksStop, 4,
                                                       Message(DMSG_DAMAGE).U8(0).U32(1), std::chrono::milliseconds(0)},
                                           NoticeAfter{"ACutReplayAfterACatchUp", CutReplay(), 4,
                                                       Message(DMSG_DAMAGE).U8(0).U32(1),
                                                       std::chrono::milliseconds(0)}),
                         [](const ::testing::TestParamInfo<NoticeAfter>& info) { return info.param.name; });

// A batch of many kinds, each of its piles as long as the longest of a real duel, takes longer than a pile may, and
// plays every animation.
TEST_F(Link, ARunOfManyKindsPlaysInFull) {
  constexpr int kRounds = 4;
  constexpr int kEachPile = 2;
  constexpr int kFramesOfEachChange = 41, kFramesOfEachCounter = 40;  // a life point change, and a counter
  TestClient server = EnterDuel();
  server.Send(DOWN_DUEL_MSG, BusyField());
  ByteBuffer stream;
  for (int round = 0; round < kRounds; ++round) {
    for (const ByteBuffer& message :
         {ByteBuffer(Message(DMSG_RECOVER).U8(0).U32(1)), ByteBuffer(Message(DMSG_DAMAGE).U8(1).U32(1)),
          ByteBuffer(Message(DMSG_COUNTER_ADDED).U8({1, 0, 0, ZONE_MONSTER, 0, 1, 0}))}) {
      for (int i = 0; i < kEachPile; ++i) ByteWriter(stream).Bytes(BuildFrame(DOWN_DUEL_MSG, message));
    }
  }
  AppendYesNoPrompt(stream);
  server.SendRaw(stream);

  constexpr int kAnimated = kRounds * kEachPile * (2 * kFramesOfEachChange + kFramesOfEachCounter);
  static_assert(kAnimated * Backlog::kFrameTime > 3 * Backlog::kLongestPile);
  int frames = 0;
  ASSERT_TRUE(DrawUntil([&] { return ++frames > 20 * kAnimated || IsPromptOpen(); }));
  EXPECT_GE(frames, kAnimated);
  const auto lock = app->LockGui();
  EXPECT_EQ(app->screen_info.life_points[app->ViewSideOf(0)], 8000 + kRounds * kEachPile);
}

// Two kinds of message in turn, each with its animation, short of what the link reads ahead.
constexpr int kPairsInALongBatch = (Backlog::kMostWaiting - 16) / 2;
constexpr int kFramesOfEachChange = 41;  // a life point change
ByteBuffer LongBatch() {
  ByteBuffer stream;
  for (int i = 0; i < kPairsInALongBatch; ++i) {
    ByteWriter(stream).Bytes(BuildFrame(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_DAMAGE).U8(0).U32(1))));
    ByteWriter(stream).Bytes(BuildFrame(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_RECOVER).U8(0).U32(1))));
  }
  return stream;
}

// How a batch of the room ends short of the player's own prompt: at one that the program answers by itself, or at the
// other player's, whose program may answer it at once; and the room's packets after it, such as the time left in a
// room on the clock, or a chat line.
struct BatchEnd {
  const char* name;
  Message message;
  bool answered_here;
  ByteBuffer after = {};
};

void PrintTo(const BatchEnd& end, std::ostream* out) { *out << end.name; }

class LinkBatches : public Link, public ::testing::WithParamInterface<BatchEnd> {};

// Batches of two kinds of message in turn, each short of what the link reads ahead, and each ending short of the
// player's own prompt, as a script may bring any number of them: once the first batch has held the screen longer than
// the bound, shortened here, the catch-up goes on past their ends up to the player's own prompt. Each batch would
// otherwise hold the screen as long as the bound again.
TEST_P(LinkBatches, ACatchUpGoesOnPastTheEndsOfBatchesThatThePlayerDoesNotAnswer) {
  constexpr int kBatches = 6;
  // Each frame takes at least this long, so that however slow the machine, no more than the bound's worth of them is
  // waited for before the screen catches up.
  static constexpr auto kEachFrame = std::chrono::microseconds(100);
  constexpr auto kBound = std::chrono::milliseconds(500);
  constexpr int64_t kMostWaited = 2 * (kBound / kEachFrame);
  static_assert(2 * kPairsInALongBatch * kFramesOfEachChange > kBound / kEachFrame,
                "each batch, animated, outlasts the bound");
  auto [server, waited] = EnterDuelOfPacedFrames(kBound, kEachFrame);
  // The screen has played a batch to its end once the program has answered, or once it says whom it waits for.
  const auto played_to_its_end = [&] {
    if (GetParam().answered_here) return server.Await(UP_REPLY).has_value();
    for (int polls = 0; polls < 60'000; ++polls) {
      if (const auto lock = app->LockGui(); app->wait_text_counter != kWaitTextOff) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  };
  for (int batch = 0; batch < kBatches; ++batch) {
    ByteBuffer stream = LongBatch();
    ByteWriter(stream).Bytes(BuildFrame(DOWN_DUEL_MSG, ByteBuffer(GetParam().message)));
    ByteWriter(stream).Bytes(GetParam().after);
    {
      const auto lock = app->LockGui();
      app->wait_text_counter = kWaitTextOff;
    }
    server.SendRaw(stream);
    ASSERT_TRUE(played_to_its_end());
  }
  ByteBuffer stream;
  AppendYesNoPrompt(stream);
  server.SendRaw(stream);

  ASSERT_TRUE(DrawUntil([&] { return *waited > kMostWaited || IsPromptOpen(); }));
  EXPECT_LE(waited->load(), kMostWaited);
  const auto lock = app->LockGui();
  EXPECT_EQ(app->screen_info.life_points[app->ViewSideOf(0)], 8000);
}

INSTANTIATE_TEST_SUITE_P(OfAScript, LinkBatches,
                         ::testing::Values(BatchEnd{"ChainsThatTheProgramPasses", kNothingToChain, true},
                                           BatchEnd{"ChainsThatTheProgramPassesAndAChatLine", kNothingToChain, true,
                                                    ChatLine(L"now")},
                                           BatchEnd{"PromptsOfTheOtherPlayer", Message(DMSG_WAITING), false},
                                           BatchEnd{"PromptsOfTheOtherPlayerOnTheClock", Message(DMSG_WAITING), false,
                                                    BuildFrame(DOWN_TIME_LEFT, RecordBytes(TimeLeftMsg{1, 60}))}),
                         [](const ::testing::TestParamInfo<BatchEnd>& info) { return info.param.name; });

// With the pause before passing on, a pass that the program gives waits for it, so that the opponent cannot tell that
// there was nothing to chain: while the screen keeps up with the duel, and as much where a catch-up ends, while the
// catch-up still goes on past each pass with the batch that it brings.
TEST_F(Link, PassesPauseAlsoWhereTheScreenCatchesUp) {
  constexpr int kPasses = 30;
  constexpr int kShortestPause = 20;
  static constexpr auto kEachFrame = std::chrono::microseconds(100);
  constexpr auto kBound = std::chrono::milliseconds(500);
  static_assert(2 * kPairsInALongBatch * kFramesOfEachChange * kEachFrame > kBound, "the batch outlasts the bound");
  auto [server, waited] = EnterDuelOfPacedFrames(kBound, kEachFrame);
  {
    const auto lock = app->LockGui();
    app->options.opt_wait_chain_check->setChecked(true);
  }
  server.Send(DOWN_DUEL_MSG, ByteBuffer(kNothingToChain));
  ASSERT_TRUE(server.Await(UP_REPLY));
  EXPECT_GE(waited->load(), kShortestPause);

  ByteBuffer stream = LongBatch();
  ByteWriter(stream).Bytes(BuildFrame(DOWN_DUEL_MSG, ByteBuffer(kNothingToChain)));
  server.SendRaw(stream);
  ASSERT_TRUE(server.Await(UP_REPLY));
  // Each batch after it, sent at once, brings a change, so that its passes make no pile, which would be cut short by
  // itself.
  ByteBuffer batch = BuildFrame(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_DAMAGE).U8(0).U32(1)));
  ByteWriter(batch).Bytes(BuildFrame(DOWN_DUEL_MSG, ByteBuffer(kNothingToChain)));
  const int64_t caught_up = waited->load();
  for (int pass = 0; pass < kPasses; ++pass) {
    server.SendRaw(batch);
    ASSERT_TRUE(server.Await(UP_REPLY));
  }
  // Most of them, as a loaded machine may find one past the bound.
  EXPECT_GE(waited->load() - caught_up, kPasses / 2 * kShortestPause) << "the passes left at once";
  EXPECT_LT(waited->load() - caught_up, kPasses * (kShortestPause + kFramesOfEachChange)) << "the catch-up ended";
}

// A host sends a pass that the program gives and a flood of long chat lines after it, over and over, each flood longer
// than what the link reads ahead of the duel's messages. Who says the lines, and whether the player has muted the
// players; or another packet of the room's, sent in place of each line or after each of them.
struct Flood {
  const char* name;
  std::function<uint16_t(int line)> sender;
  bool mute_players = false;
  int lines_each_round = 2 * Backlog::kMostWaiting;
  int rounds = 16;
  ByteBuffer instead = {};
  ByteBuffer between = {};
  ByteBuffer first = {};         // sent before the flood
  ByteBuffer end_of_round = {};  // sent after each round's flood
  // Whether the screen shows what the last of a flood of the room's settings set.
  std::function<bool(const ClientApp& app)> shows_the_last = {};
};

// Whether the room names `name` as the player of `seat`; an empty name for a seat that holds nobody.
bool SeatNames(const ClientApp& app, size_t seat, std::wstring_view name) {
  return std::wstring_view(app.lobby.room_player_names[seat]->getToolTipText().c_str()) == name;
}

// Whether the duel is under way again, and the side deck put away.
bool DuelsAgainAfterSideDecking(const ClientApp& app) { return app.screen_info.duel_running && !app.side_editing; }

// Whether the player sits at `seat`, where its ready check may be clicked, and no longer at `left`.
bool SitsAt(const ClientApp& app, int seat, size_t left) {
  return ServerLink::link_seat == seat && app.lobby.room_ready_checks[seat]->isEnabled() &&
         !app.lobby.room_ready_checks[left]->isEnabled();
}

// Lines as long as a chat line may be, enough of them to pass a bound of the bytes.
constexpr int LongLinesPast(size_t bytes) { return static_cast<int>(bytes / (2 * kMaxChatLength)) + 1; }
// More small packets than their records let wait within the bound of the bytes.
constexpr int kManySmallPackets = 20'000;

constexpr uint8_t kPacketOfNoKind = 40;  // which the link takes and leaves unplayed

void PrintTo(const Flood& flood, std::ostream* out) { *out << flood.name; }

// Lets the server's end of the socket hold `bytes` that the client has not read, with room for the kernel's records of
// them: on Linux, root may ask for more than the system's bound.
bool HoldsUnsent(const TestClient& server, size_t bytes) {
  const int asked = static_cast<int>(std::min<size_t>(bytes, INT_MAX / 2));
  bool forced = false;
#ifdef SO_SNDBUFFORCE
  forced = setsockopt(server.socket(), SOL_SOCKET, SO_SNDBUFFORCE, &asked, sizeof(asked)) == 0;
#endif
  if (!forced) setsockopt(server.socket(), SOL_SOCKET, SO_SNDBUF, &asked, sizeof(asked));
  int held = 0;
  socklen_t size = sizeof(held);
  getsockopt(server.socket(), SOL_SOCKET, SO_SNDBUF, &held, &size);
  // The kernel doubles what is asked for its records; half of that is for them.
  return static_cast<size_t>(held) >= 2 * bytes;
}

ByteBuffer SeatState(uint8_t seat, uint8_t change) {
  return BuildFrame(DOWN_SEAT_STATE, RecordBytes(SeatStateMsg{seat, change}));
}

ByteBuffer OwnSeat(uint8_t seat) {
  return BuildFrame(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{.is_host = true, .seat = seat}));
}

ByteBuffer TagRules() { return BuildFrame(DOWN_ROOM_RULES, RecordBytes(RoomRules{.room_mode = kRoomModeTag})); }

ByteBuffer SeatTaken(const wchar_t* name, uint8_t seat) {
  return BuildFrame(DOWN_SEAT_TAKEN, RecordBytes(SeatTakenMsg{name, seat}));
}

// The packets before, then a round of them so many times, then those after.
std::vector<ByteBuffer> Rounds(std::vector<ByteBuffer> before, const std::vector<ByteBuffer>& round, int times,
                               const std::vector<ByteBuffer>& after) {
  for (int time = 0; time < times; ++time) before.insert(before.end(), round.begin(), round.end());
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

// Frames sent as one, to be sent in place of one.
ByteBuffer Frames(std::initializer_list<ByteBuffer> frames) {
  ByteBuffer joined;
  for (const ByteBuffer& frame : frames) ByteWriter(joined).Bytes(frame);
  return joined;
}

class LinkFloods : public Link, public ::testing::WithParamInterface<Flood> {};

// The catch-up sees past the flood to the next pass, so that no pass of the flood waits for its pause but the last, and
// the player's own prompt after them opens with the newest lines of the chat that the player has not muted.
TEST_P(LinkFloods, LeaveTheCatchUpItsSightPastThem) {
  const int rounds = GetParam().rounds;
  const int lines_each_round = GetParam().lines_each_round;
  constexpr int kShortestPause = 20;
  auto [server, waited] = EnterDuelOfPacedFrames(std::chrono::hours(1), std::chrono::milliseconds(1));
  {
    const auto lock = app->LockGui();
    app->options.opt_wait_chain_check->setChecked(true);
    app->options.opt_mute_opponent_check->setChecked(GetParam().mute_players);
    app->options.opt_mute_spectators_check->setChecked(false);
  }
  server.Send(DOWN_DUEL_MSG, ByteBuffer(kNothingToChain));
  ASSERT_TRUE(server.Await(UP_REPLY));
  const int64_t keeping_up = waited->load();
  // As long as a chat line may be, so that one read of the link's holds few of them.
  const auto text = [](int round, int line) {
    const std::wstring tag = std::to_wstring(round) + L"." + std::to_wstring(line);
    return std::wstring(kMaxChatLength - tag.size(), L'-') + tag;
  };
  // A line that the link's thread stops at, while the test holds the screen, before it comes to the first pass.
  ByteBuffer stream = ChatLine(L"flood");
  ByteWriter(stream).Bytes(GetParam().first);
  for (int round = 0; round < rounds; ++round) {
    ByteWriter(stream).Bytes(BuildFrame(DOWN_DUEL_MSG, ByteBuffer(kNothingToChain)));
    for (int line = 0; line < lines_each_round; ++line) {
      ByteWriter(stream).Bytes(
          GetParam().sender
              ? BuildFrame(DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{GetParam().sender(line), text(round, line)}))
              : GetParam().instead);
      ByteWriter(stream).Bytes(GetParam().between);
    }
    ByteWriter(stream).Bytes(GetParam().end_of_round);
  }
  AppendYesNoPrompt(stream);
  // The link sees past a pass only what has come by then. Sent while it reads, a flood longer than the socket holds
  // would come no faster than this thread is given the processor to send it, and the link would find the end of what
  // had come short of the next pass whenever the machine is busy. So the whole stream waits in the kernel, held up at
  // its first line, before the link may read on. Where the system lets the socket hold less, the stream is sent as the
  // link reads, and a busy machine may then make a pass wait.
  if (HoldsUnsent(server, stream.size())) {
    const auto lock = app->LockGui();
    server.SendRaw(stream);
  } else {
    server.SendRaw(stream);
  }
  for (int round = 0; round < rounds; ++round) ASSERT_TRUE(server.Await(UP_REPLY)) << "round " << round;

  ASSERT_TRUE(DrawUntil([] { return IsPromptOpen(); }));
  EXPECT_LT(waited->load() - keeping_up, rounds * kShortestPause / 4) << "the passes waited for their pauses";
  const auto lock = app->LockGui();
  if (GetParam().shows_the_last) {
    EXPECT_TRUE(GetParam().shows_the_last(*app));
  }
  if (!GetParam().sender) return;
  std::vector<std::wstring> newest;
  for (int line = lines_each_round - 1; line >= 0 && std::ssize(newest) < kChatLines; --line) {
    if (!GetParam().mute_players || ChatMuteOf(GetParam().sender(line)) != ChatMute::kPlayers) {
      newest.push_back(text(rounds - 1, line));
    }
  }
  ASSERT_THAT(newest, SizeIs(kChatLines));
  for (int shown = 0; shown < kChatLines; ++shown) {
    EXPECT_THAT(app->chat_lines[shown], ::testing::EndsWith(newest[shown])) << "line " << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(
    OfAHost, LinkFloods,
    ::testing::Values(
        Flood{"OfTheServer", [](int) -> uint16_t { return kChatFirstColoured; }},
        Flood{"OfWatchersAmongMutedPlayers", [](int line) -> uint16_t { return line % 60 == 0 ? SEAT_WATCHER : 1; },
              true},
        Flood{"LongerThanTheLinkHolds", [](int) -> uint16_t { return kChatFirstColoured; }, false,
              LongLinesPast(Backlog::kMostBytesWaiting), 8},
        Flood{"CutApartByWatcherCounts",
              [](int) -> uint16_t { return kChatFirstColoured; },
              false,
              LongLinesPast(Backlog::kMostBytesWaiting),
              8,
              {},
              BuildFrame(DOWN_WATCHER_COUNT, RecordBytes(WatcherCountMsg{1}))},
        Flood{"ManyTimesLongerThanTheLinkHolds", [](int) -> uint16_t { return kChatFirstColoured; }, false,
              LongLinesPast(4 * Backlog::kMostBytesWaiting), 5},
        Flood{.name = "OfWatcherCounts", .instead = BuildFrame(DOWN_WATCHER_COUNT, RecordBytes(WatcherCountMsg{1}))},
        Flood{.name = "OfManyWatcherCounts",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = BuildFrame(DOWN_WATCHER_COUNT, RecordBytes(WatcherCountMsg{1}))},
        Flood{.name = "OfTheOpponentsTimeLeft", .instead = BuildFrame(DOWN_TIME_LEFT, RecordBytes(TimeLeftMsg{1, 60}))},
        Flood{.name = "OfManyTimesLeft",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = BuildFrame(DOWN_TIME_LEFT, RecordBytes(TimeLeftMsg{1, 60}))},
        Flood{.name = "OfPacketsOfNoKind", .instead = BuildFrame(kPacketOfNoKind)},
        Flood{.name = "OfManyBeginningsOfTheDuelOnScreen",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = BuildFrame(DOWN_DUEL_BEGIN)},
        Flood{.name = "OfManyPacketsOfNoKind",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = BuildFrame(kPacketOfNoKind)},
        Flood{.name = "OfASeatReadyAndNotReadyByTurns",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = BuildFrame(DOWN_SEAT_STATE, RecordBytes(SeatStateMsg{1, PCHG_NOT_READY})),
              .between = BuildFrame(DOWN_SEAT_STATE, RecordBytes(SeatStateMsg{1, PCHG_READY})),
              .shows_the_last = [](const ClientApp& app) { return app.lobby.room_ready_checks[1]->isChecked(); }},
        // A seat's name is many times the size of its readiness: fewer of them fill the link's hold as well, and
        // reading them all takes the link no longer than the others take.
        Flood{.name = "OfASeatTakenByTurns",
              .lines_each_round = kManySmallPackets / 4,
              .rounds = 8,
              .instead = BuildFrame(DOWN_SEAT_TAKEN, RecordBytes(SeatTakenMsg{L"Ada", 1})),
              .between = BuildFrame(DOWN_SEAT_TAKEN, RecordBytes(SeatTakenMsg{L"Ben", 1})),
              .shows_the_last = [](const ClientApp& app) { return SeatNames(app, 1, L"Ben"); }},
        Flood{.name = "OfASeatTakenAgainBetweenTheLinesOfItsPlayer",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = BuildFrame(DOWN_SEAT_TAKEN, RecordBytes(SeatTakenMsg{L"Ada", 1})),
              .between = BuildFrame(DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{1, L"hi"})),
              .shows_the_last = [](const ClientApp& app) { return SeatNames(app, 1, L"Ada"); }},
        Flood{.name = "OfDeckCountsByTurns",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = BuildFrame(DOWN_DECK_COUNTS, RecordBytes(DeckCountsMsg{{{{40, 15, 0}, {30, 5, 0}}}})),
              .between = BuildFrame(DOWN_DECK_COUNTS, RecordBytes(DeckCountsMsg{{{{1, 0, 0}, {0, 0, 0}}}})),
              .shows_the_last = [](const ClientApp& app) { return app.field_view->IsFull(); }},
        Flood{.name = "OfDeckCountsOfACardAndReadinessByTurns",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = BuildFrame(DOWN_DECK_COUNTS, RecordBytes(DeckCountsMsg{{{{1, 0, 0}, {0, 0, 0}}}})),
              .between = BuildFrame(DOWN_SEAT_STATE, RecordBytes(SeatStateMsg{1, PCHG_READY})),
              .shows_the_last =
                  [](const ClientApp& app) {
                    return app.lobby.room_ready_checks[1]->isChecked() && app.field_view->IsFull();
                  }},
        Flood{.name = "OfThePlayersOwnSeat",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = BuildFrame(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{.is_host = true, .seat = 0})),
              .shows_the_last = [](const ClientApp& app) { return app.lobby.room_start_button->isVisible(); }},
        Flood{.name = "OfTheRoomsRules",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = BuildFrame(DOWN_ROOM_RULES, RecordBytes(RoomRules{.start_lp = 4000})),
              .shows_the_last = [](const ClientApp& app) { return app.screen_info.start_life_points == 4000; }},
        // Each round begins the duel that its flood ends, so that its pass and the next are played.
        Flood{.name = "OfSideDeckings",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = BuildFrame(DOWN_SIDE_DECKING),
              .end_of_round = BuildFrame(DOWN_DUEL_BEGIN),
              .shows_the_last = DuelsAgainAfterSideDecking},
        Flood{.name = "OfMovesToTheWatchers",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = BuildFrame(DOWN_SEAT_STATE, RecordBytes(SeatStateMsg{1, PCHG_TO_WATCHERS})),
              .shows_the_last =
                  [](const ClientApp& app) {
                    return std::wstring_view(app.lobby.room_observer_text->getText())
                        .ends_with(std::to_wstring(8 * kManySmallPackets));
                  }},
        Flood{.name = "OfMovesOfTwoSeatsToTheWatchersByTurns",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = BuildFrame(DOWN_SEAT_STATE, RecordBytes(SeatStateMsg{1, PCHG_TO_WATCHERS})),
              .between = BuildFrame(DOWN_SEAT_STATE, RecordBytes(SeatStateMsg{2, PCHG_TO_WATCHERS})),
              .shows_the_last =
                  [](const ClientApp& app) {
                    return std::wstring_view(app.lobby.room_observer_text->getText())
                        .ends_with(std::to_wstring(2 * 8 * kManySmallPackets));
                  }},
        Flood{.name = "OfTheRoomsRulesAndThePlayersOwnSeatByTurns",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = BuildFrame(DOWN_ROOM_RULES, RecordBytes(RoomRules{.start_lp = 4000})),
              .between = BuildFrame(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{.is_host = true, .seat = 0})),
              .shows_the_last =
                  [](const ClientApp& app) {
                    return app.screen_info.start_life_points == 4000 && app.lobby.room_start_button->isVisible();
                  }},
        Flood{
            .name = "OfMovesBetweenTwoSeatsByTurns",
            .lines_each_round = kManySmallPackets,
            .rounds = 8,
            .instead = BuildFrame(DOWN_SEAT_STATE, RecordBytes(SeatStateMsg{1, 2})),
            .between = BuildFrame(DOWN_SEAT_STATE, RecordBytes(SeatStateMsg{2, 1})),
            .first = BuildFrame(DOWN_SEAT_TAKEN, RecordBytes(SeatTakenMsg{L"Ada", 1})),
            .shows_the_last = [](const ClientApp& app) { return SeatNames(app, 1, L"Ada") && SeatNames(app, 2, L""); }},
        Flood{.name = "OfBeginningsOfTheDuelAndWaitsByTurns",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = BuildFrame(DOWN_DUEL_BEGIN),
              .between = BuildFrame(DOWN_WAIT_OPPONENT),
              .shows_the_last =
                  [](const ClientApp& app) {
                    return app.screen_info.duel_running && std::wstring_view(app.controls.field_hint_text->getText()) ==
                                                               card_database.SystemString(kTextWaitForSideDecking);
                  }},
        Flood{.name = "OfThePlayersOwnSeatsByTurnsInATagRoom",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = OwnSeat(0),
              .between = OwnSeat(1),
              .first = TagRules(),
              .shows_the_last = [](const ClientApp& app) { return SitsAt(app, 1, 0); }},
        Flood{.name = "OfSideDeckingsAndWaitsByTurns",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = BuildFrame(DOWN_SIDE_DECKING),
              .between = BuildFrame(DOWN_WAIT_OPPONENT),
              .end_of_round = BuildFrame(DOWN_DUEL_BEGIN),
              .shows_the_last = DuelsAgainAfterSideDecking},
        // As a host sends them when the player moves on to the free seat and back, two others sitting between.
        Flood{.name = "OfThePlayersOwnMovesInATagRoom",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = Frames({SeatState(0, 3), OwnSeat(3)}),
              .between = Frames({SeatState(3, 0), OwnSeat(0)}),
              .first = TagRules(),
              .shows_the_last = [](const ClientApp& app) { return SitsAt(app, 0, 3); }},
        // Two players in a tag room that move on by turns to the free seat: each is back in its seat every six moves.
        Flood{.name = "OfTwoPlayersMovingOnByTurns",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = Frames({SeatState(1, 3), SeatState(2, 1), SeatState(3, 2)}),
              .between = Frames({SeatState(1, 3), SeatState(2, 1), SeatState(3, 2)}),
              .first = Frames({TagRules(), SeatTaken(L"Ada", 1), SeatTaken(L"Ben", 2)}),
              .shows_the_last =
                  [](const ClientApp& app) {
                    return SeatNames(app, 1, L"Ada") && SeatNames(app, 2, L"Ben") && SeatNames(app, 3, L"");
                  }},
        Flood{.name = "OfMovesRoundThreeSeats",
              .lines_each_round = kManySmallPackets,
              .rounds = 8,
              .instead = SeatState(1, 2),
              .between = Frames({SeatState(2, 3), SeatState(3, 1)}),
              .first = SeatTaken(L"Ada", 1),
              .shows_the_last =
                  [](const ClientApp& app) {
                    return SeatNames(app, 1, L"Ada") && SeatNames(app, 2, L"") && SeatNames(app, 3, L"");
                  }}),
    [](const ::testing::TestParamInfo<Flood>& info) { return info.param.name; });

// Chat lines read together with a notice wait for its click, and meanwhile the player mutes the players and unmutes the
// watchers: the chat then shows the newest lines that those mutes let through, as it would have without the wait.
TEST_F(Link, ChatLinesBehindANoticeMeetTheMutesChosenBeforeTheClick) {
  struct Sender {
    uint16_t seat;
    bool muted_with_the_players;
  };
  constexpr Sender kSenders[] = {
      {SEAT_WATCHER, false}, {1, true}, {kChatSystem, true}, {kChatFirstColoured, false}, {7, false}};
  constexpr int kLines = 6 * kChatLines;
  const auto text = [](int line) { return L"#" + std::to_wstring(line); };
  TestClient server = EnterDuel();
  {
    const auto lock = app->LockGui();
    app->options.opt_mute_opponent_check->setChecked(false);
    app->options.opt_mute_spectators_check->setChecked(true);
  }
  ByteBuffer stream = kClocksStop;
  for (int line = 0; line < kLines; ++line) {
    const ChatLineMsg chat{kSenders[line % std::size(kSenders)].seat, text(line)};
    ByteWriter(stream).Bytes(BuildFrame(DOWN_CHAT_LINE, RecordBytes(chat)));
  }
  server.SendRaw(stream);
  ASSERT_TRUE(DrawUntil([this] { return app->dialogs.notice_window->isVisible(); }));
  {
    const auto lock = app->LockGui();
    ASSERT_THAT(app->chat_lines[0], ::testing::Not(HasSubstr(L"#"))) << "a line came before the click";
    app->options.opt_mute_opponent_check->setChecked(true);
    app->options.opt_mute_spectators_check->setChecked(false);
    app->dialogs.notice_window->setVisible(false);
  }
  app->user_reply_flag.Set();

  std::vector<std::wstring> newest;
  for (int line = kLines - 1; line >= 0 && std::ssize(newest) < kChatLines; --line) {
    if (!kSenders[line % std::size(kSenders)].muted_with_the_players) newest.push_back(text(line));
  }
  ASSERT_TRUE(DrawUntil([&] { return app->chat_lines[0].ends_with(newest[0]); }));
  Settle();
  const auto lock = app->LockGui();
  for (int shown = 0; shown < kChatLines; ++shown) {
    EXPECT_THAT(app->chat_lines[shown], ::testing::EndsWith(newest[shown])) << "line " << shown;
  }
}

// Chat lines that wait behind a notice come as one run, which sounds once, with the newest line, if any line of it
// would, those left out for the newest among them: the player's own lines do not.
struct LinesBehindANotice {
  const char* name;
  std::vector<uint16_t> senders;  // oldest first
  int sounds;
};

void PrintTo(const LinesBehindANotice& lines, std::ostream* out) { *out << lines.name; }

class LinkChatSounds : public Link, public ::testing::WithParamInterface<LinesBehindANotice> {};

TEST_P(LinkChatSounds, AreOneForTheirRun) {
  TestClient server = EnterDuel();
  {
    const auto lock = app->LockGui();
    app->options.opt_mute_opponent_check->setChecked(false);
  }
  const std::vector<uint16_t>& senders = GetParam().senders;
  ByteBuffer stream = kClocksStop;
  for (size_t line = 0; line < senders.size(); ++line) {
    ByteWriter(stream).Bytes(
        BuildFrame(DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{senders[line], L"#" + std::to_wstring(line)})));
  }
  server.SendRaw(stream);
  ASSERT_TRUE(DrawUntil([this] { return app->dialogs.notice_window->isVisible(); }));
  const int sounded = audio_player.TimesTriggered(SFX_CHAT);
  {
    const auto lock = app->LockGui();
    app->dialogs.notice_window->setVisible(false);
  }
  app->user_reply_flag.Set();
  const std::wstring last = L"#" + std::to_wstring(senders.size() - 1);
  ASSERT_TRUE(DrawUntil([&] { return app->chat_lines[0].ends_with(last); }));
  EXPECT_EQ(audio_player.TimesTriggered(SFX_CHAT) - sounded, GetParam().sounds);
}

INSTANTIATE_TEST_SUITE_P(
    OfTheRoom, LinkChatSounds,
    ::testing::Values(LinesBehindANotice{"TheOpponentsLineBeforeThePlayersOwn", {1, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
                      LinesBehindANotice{"TheOpponentsLines", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1},
                      LinesBehindANotice{"FewerOfTheOpponentsLinesThanTheChatShows", {1, 1, 1}, 1},
                      LinesBehindANotice{"TheOpponentsLinesAndTheServers", {1, 1, kChatSystem, 1}, 1},
                      LinesBehindANotice{"ThePlayersOwnLines", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0}),
    [](const ::testing::TestParamInfo<LinesBehindANotice>& info) { return info.param.name; });

// Seats taken in one batch, after one that the screen catches up with or not, and how often they sound: once for each
// seat taken, and once for a run of a seat's repeats. The newest of a run stands for the older where it comes, so that
// where it ends a catch-up the screen has caught up by then and the seat sounds as it is taken.
struct SeatsTaken {
  const char* name;
  std::vector<ByteBuffer> packets;
  bool after_a_catch_up;
  int sounds;
  std::function<bool(const ClientApp& app)> shown;
};

void PrintTo(const SeatsTaken& seats, std::ostream* out) { *out << seats.name; }

class LinkSeatSounds : public Link, public ::testing::WithParamInterface<SeatsTaken> {};

TEST_P(LinkSeatSounds, AreOneForEachSeatAndRunOfRepeats) {
  static constexpr auto kEachFrame = std::chrono::microseconds(100);
  constexpr auto kBound = std::chrono::milliseconds(300);
  static_assert(2 * kPairsInALongBatch * kFramesOfEachChange * kEachFrame > kBound, "the batch outlasts the bound");
  auto [server, waited] = EnterDuelOfPacedFrames(kBound, kEachFrame);
  const int sounded = audio_player.TimesTriggered(SFX_SEAT_TAKEN);
  const auto sounds = [&] { return audio_player.TimesTriggered(SFX_SEAT_TAKEN) - sounded; };
  ByteBuffer stream = GetParam().after_a_catch_up ? LongBatch() : ByteBuffer();
  for (const ByteBuffer& packet : GetParam().packets) ByteWriter(stream).Bytes(packet);
  server.SendRaw(stream);
  ASSERT_TRUE(DrawUntil([&] { return GetParam().shown(*app); }));
  // A seat taken again may come after what shows.
  int frames = 0;
  ASSERT_TRUE(DrawUntil([&] { return ++frames > kFewSecondsOfFrames || sounds() >= GetParam().sounds; }));
  for (int more = 0; more < 30; ++more) app->StepFrame();
  EXPECT_EQ(sounds(), GetParam().sounds);
}

bool ChatEndsWith(const ClientApp& app, std::wstring_view line) { return app.chat_lines[0].ends_with(line); }

INSTANTIATE_TEST_SUITE_P(
    InOneBatch, LinkSeatSounds,
    ::testing::Values(
        SeatsTaken{"AgainWithACountOfWatchersBetweenWhereACatchUpEnds",
                   {SeatTaken(L"Ada", 1), BuildFrame(DOWN_WATCHER_COUNT, RecordBytes(WatcherCountMsg{3})),
                    SeatTaken(L"Ada", 1)},
                   true,
                   1,
                   [](const ClientApp& app) {
                     return SeatNames(app, 1, L"Ada") &&
                            std::wstring_view(app.lobby.room_observer_text->getText()).ends_with(L"3");
                   }},
        SeatsTaken{"AgainAfterALineOfItsPlayerWhereACatchUpEnds",
                   {SeatTaken(L"Ada", 1), BuildFrame(DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{1, L"hi"})),
                    SeatTaken(L"Ada", 1)},
                   true,
                   1,
                   [](const ClientApp& app) { return SeatNames(app, 1, L"Ada") && ChatEndsWith(app, L"hi"); }},
        SeatsTaken{"AgainAfterALineOfItsPlayer",
                   {SeatTaken(L"Ada", 1), BuildFrame(DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{1, L"hi"})),
                    SeatTaken(L"Ada", 1)},
                   false,
                   1,
                   [](const ClientApp& app) { return SeatNames(app, 1, L"Ada") && ChatEndsWith(app, L"hi"); }},
        SeatsTaken{"ByTwoPlayersInTurn",
                   {SeatTaken(L"Ada", 1), SeatTaken(L"Ben", 1), SeatTaken(L"Ada", 1)},
                   false,
                   1,
                   [](const ClientApp& app) { return SeatNames(app, 1, L"Ada"); }},
        SeatsTaken{"TwoSeats",
                   {SeatTaken(L"Ben", 0), SeatTaken(L"Ada", 1)},
                   false,
                   2,
                   [](const ClientApp& app) { return SeatNames(app, 1, L"Ada") && SeatNames(app, 0, L"Ben"); }}),
    [](const ::testing::TestParamInfo<SeatsTaken>& info) { return info.param.name; });

// Deck counts lay their piles beside those on the field, so the same counts again, read together with the first, lay
// as many cards again, with only a line of the chat between them.
TEST_F(Link, DeckCountsThatComeAgainLayTheirPilesAgain) {
  TestClient server = EnterDuel();
  const ByteBuffer counts = BuildFrame(DOWN_DECK_COUNTS, RecordBytes(DeckCountsMsg{{{{40, 15, 0}, {30, 5, 0}}}}));
  ByteBuffer stream = counts;
  ByteWriter(stream).Bytes(ChatLine(L"between")).Bytes(counts).Bytes(ChatLine(L"laid"));
  server.SendRaw(stream);
  ASSERT_TRUE(DrawUntil([this] { return app->chat_lines[0] == L"laid"; }));
  const auto lock = app->LockGui();
  EXPECT_EQ(field().CardCount(kLocalSide, ZONE_DECK), 80);
  EXPECT_EQ(field().CardCount(kLocalSide, ZONE_EXTRA), 30);
  EXPECT_EQ(field().CardCount(kOpponentSide, ZONE_DECK), 60);
  EXPECT_EQ(field().CardCount(kOpponentSide, ZONE_EXTRA), 10);
}

// Seat packets that a host sends together, after what it sent before them, and what the room window shows once each is
// played as it would be alone. The player hosts the room and sits in the first seat.
struct SeatsTogether {
  const char* name;
  std::vector<ByteBuffer> before;
  std::vector<ByteBuffer> together;
  std::function<bool(const LobbyWindows& gui)> shows;
};

void PrintTo(const SeatsTogether& seats, std::ostream* out) { *out << seats.name; }

class LinkSeats : public Link, public ::testing::WithParamInterface<SeatsTogether> {};

TEST_P(LinkSeats, ShowWhatEachWouldAlone) {
  TestClient server = EnterRoom();
  server.Send(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{.is_host = true, .seat = 0}));
  const auto sent = [&](const std::vector<ByteBuffer>& packets, const wchar_t* then) {
    ByteBuffer stream;
    for (const ByteBuffer& packet : packets) ByteWriter(stream).Bytes(packet);
    ByteWriter(stream).Bytes(ChatLine(then));
    server.SendRaw(stream);
    return DrawUntil([&] { return app->chat_lines[0] == then; });
  };
  ASSERT_TRUE(sent(GetParam().before, L"before"));
  ASSERT_TRUE(sent(GetParam().together, L"after"));
  const auto lock = app->LockGui();
  EXPECT_TRUE(GetParam().shows(app->lobby));
}

// A seat of no player's changes nothing but the start button, which it works out again from the ready checks: here
// after the room's rules have cleared them.
constexpr uint8_t kChangeOfNoKind = 12;

INSTANTIATE_TEST_SUITE_P(
    OfAHost, LinkSeats,
    ::testing::Values(
        SeatsTogether{"ThePlayersOwnMarkedReadyAndThenLeft",
                      {},
                      {SeatState(0, PCHG_READY), SeatState(0, PCHG_LEFT)},
                      [](const LobbyWindows& gui) {
                        return !gui.room_ready_checks[0]->isChecked() && !gui.room_ready_button->isVisible() &&
                               gui.room_not_ready_button->isVisible();
                      }},
        SeatsTogether{"ThatChangesNothingAfterTheRules",
                      {SeatState(0, PCHG_READY), SeatState(1, PCHG_READY)},
                      {BuildFrame(DOWN_ROOM_RULES, RecordBytes(RoomRules())), SeatState(0, kChangeOfNoKind)},
                      [](const LobbyWindows& gui) { return !gui.room_start_button->isEnabled(); }},
        SeatsTogether{"ThatChangesNothingAfterTheRulesTwice",
                      {SeatState(0, PCHG_READY), SeatState(1, PCHG_READY)},
                      {BuildFrame(DOWN_ROOM_RULES, RecordBytes(RoomRules())), SeatState(0, kChangeOfNoKind),
                       SeatState(0, kChangeOfNoKind)},
                      [](const LobbyWindows& gui) { return !gui.room_start_button->isEnabled(); }},
        // The first unchecks the seat that the player leaves, and the second the one that it sits in.
        SeatsTogether{"ThePlayersOwnInATagRoomAgainAndAgain",
                      {BuildFrame(DOWN_ROOM_RULES, RecordBytes(RoomRules{.room_mode = kRoomModeTag})),
                       BuildFrame(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{.seat = 0})), SeatState(1, PCHG_READY)},
                      std::vector(3, BuildFrame(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{.seat = 1}))),
                      [](const LobbyWindows& gui) {
                        return !gui.room_ready_checks[1]->isChecked() && gui.room_ready_checks[1]->isEnabled();
                      }}),
    [](const ::testing::TestParamInfo<SeatsTogether>& info) { return info.param.name; });

// Seat packets that a host sends together, after a room of four named seats whose first the player hosts and sits in.
struct SeatBatch {
  const char* name;
  std::vector<ByteBuffer> packets;
  uint8_t room_mode = kRoomModeSingle;
};

void PrintTo(const SeatBatch& batch, std::ostream* out) { *out << batch.name; }

// All that the room window shows of its seats, the names of the duelists that they give, the player's own seat,
// whether a seat sounded, and whether the side deck, the field or its hint is on screen. The hint's text is left out,
// as the waiting text that the frames cycle through writes over it.
std::vector<std::wstring> SeatsShown(const ClientApp& app, bool sounded) {
  const LobbyWindows& gui = app.lobby;
  const auto flags = [](std::initializer_list<bool> shown) {
    std::wstring text;
    for (const bool flag : shown) text += flag ? L'1' : L'0';
    return text;
  };
  std::vector<std::wstring> shown;
  for (size_t seat = 0; seat < kMaxSeats; ++seat) {
    shown.push_back(std::wstring(gui.room_player_names[seat]->getText()) + L"|" +
                    gui.room_player_names[seat]->getToolTipText().c_str() + L"|" +
                    flags({gui.room_ready_checks[seat]->isChecked(), gui.room_ready_checks[seat]->isEnabled(),
                           gui.room_kick_buttons[seat]->isVisible()}) +
                    L"|" + app.screen_info.player_names[seat]);
  }
  shown.push_back(gui.room_observer_text->getText());
  shown.push_back(flags({gui.room_ready_button->isVisible(), gui.room_not_ready_button->isVisible(),
                         gui.room_start_button->isVisible(), gui.room_start_button->isEnabled(),
                         gui.room_to_duelist_button->isEnabled(), gui.room_to_observer_button->isEnabled(), sounded}) +
                  L"|" + std::to_wstring(ServerLink::link_seat));
  shown.push_back(flags(
      {app.side_editing, app.deck_editing, app.screen_info.duel_running, app.controls.field_hint_text->isVisible()}));
  return shown;
}

class LinkSeatBatches : public Link, public ::testing::WithParamInterface<SeatBatch> {};

TEST_P(LinkSeatBatches, ShowTogetherWhatTheyShowOneByOne) {
  TestClient server = EnterRoom();
  int lines = 0;
  const auto sent = [&](const std::vector<ByteBuffer>& packets) {
    ByteBuffer stream;
    for (const ByteBuffer& packet : packets) ByteWriter(stream).Bytes(packet);
    const std::wstring line = std::to_wstring(++lines);
    ByteWriter(stream).Bytes(ChatLine(line.c_str()));
    server.SendRaw(stream);
    return DrawUntil([&] { return app->chat_lines[0] == line; });
  };
  const auto shown_after = [&](bool one_by_one) {
    std::vector<ByteBuffer> room = {
        BuildFrame(DOWN_ROOM_RULES, RecordBytes(RoomRules{.room_mode = GetParam().room_mode})),
        BuildFrame(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{.is_host = true, .seat = 0}))};
    for (const uint8_t seat : {0, 1, 2, 3}) room.push_back(SeatTaken(std::to_wstring(seat).c_str(), seat));
    EXPECT_TRUE(sent(room));
    const int sounded = audio_player.TimesTriggered(SFX_SEAT_TAKEN);
    if (one_by_one) {
      for (const ByteBuffer& packet : GetParam().packets) EXPECT_TRUE(sent({packet}));
    } else {
      EXPECT_TRUE(sent(GetParam().packets));
    }
    const auto lock = app->LockGui();
    return SeatsShown(*app, audio_player.TimesTriggered(SFX_SEAT_TAKEN) > sounded);
  };
  const std::vector<std::wstring> alone = shown_after(true);
  EXPECT_EQ(shown_after(false), alone);
}

INSTANTIATE_TEST_SUITE_P(
    OfAHost, LinkSeatBatches,
    ::testing::Values(
        SeatBatch{"ThePlayersOwnReadyLeftAndTakenAgain",
                  {SeatState(0, PCHG_READY), SeatState(0, PCHG_LEFT), SeatTaken(L"Ada", 0), SeatTaken(L"Ada", 0)}},
        SeatBatch{"ReadyByTurnsWithChangesOfNoKind",
                  {SeatState(0, PCHG_READY), SeatState(1, PCHG_READY), SeatState(1, 12), SeatState(1, PCHG_NOT_READY),
                   SeatState(0, 15), SeatState(1, PCHG_READY)}},
        SeatBatch{"TakenLeftAndTakenByTurns",
                  {SeatTaken(L"Ada", 1), SeatState(1, PCHG_LEFT), SeatTaken(L"Ben", 1), SeatState(1, PCHG_LEFT),
                   SeatTaken(L"Ada", 1), SeatTaken(L"Ada", 1)}},
        SeatBatch{"MovedToTheWatchersAgainAndAgain",
                  {SeatState(1, PCHG_READY), SeatState(1, PCHG_TO_WATCHERS), SeatState(1, PCHG_TO_WATCHERS),
                   SeatState(1, PCHG_TO_WATCHERS), SeatTaken(L"Ada", 1), SeatState(1, PCHG_TO_WATCHERS),
                   SeatState(0, PCHG_TO_WATCHERS), SeatState(0, PCHG_TO_WATCHERS)}},
        SeatBatch{"OfSeveralSeatsMovedToTheWatchersByTurns",
                  {SeatState(0, PCHG_READY), SeatState(1, PCHG_TO_WATCHERS), SeatState(2, PCHG_TO_WATCHERS),
                   SeatState(1, PCHG_TO_WATCHERS), SeatState(3, PCHG_TO_WATCHERS), SeatState(2, PCHG_TO_WATCHERS),
                   SeatTaken(L"Ada", 1), SeatState(3, PCHG_TO_WATCHERS), SeatState(1, PCHG_TO_WATCHERS),
                   SeatState(3, PCHG_TO_WATCHERS), SeatState(1, PCHG_READY), SeatState(3, PCHG_TO_WATCHERS),
                   BuildFrame(DOWN_WATCHER_COUNT, RecordBytes(WatcherCountMsg{5})), SeatState(2, PCHG_TO_WATCHERS),
                   SeatState(3, PCHG_TO_WATCHERS), SeatState(2, PCHG_TO_WATCHERS)},
                  kRoomModeTag},
        SeatBatch{"MovedAnOddNumberOfTimesBetweenTwoSeats",
                  {SeatState(1, PCHG_READY), SeatState(1, 3), SeatState(3, 1), SeatState(1, 3), SeatState(3, 1),
                   SeatState(1, 3), SeatState(3, 1), SeatState(1, 3)},
                  kRoomModeTag},
        SeatBatch{"MovedBetweenTwoSeatsAndAThird",
                  {SeatState(1, 2), SeatState(2, 1), SeatState(1, 2), SeatState(2, 3), SeatState(3, 2), SeatState(2, 1),
                   SeatState(1, 2), SeatState(2, 1)},
                  kRoomModeTag},
        SeatBatch{"ThePlayersOwnMovedInATagRoom",
                  {SeatState(0, PCHG_READY), SeatState(1, PCHG_READY), SeatState(0, 2),
                   BuildFrame(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{.seat = 1})),
                   BuildFrame(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{.seat = 1})),
                   BuildFrame(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{.seat = 1})), SeatState(3, PCHG_READY),
                   BuildFrame(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{.seat = 3})),
                   BuildFrame(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{.seat = 3}))},
                  kRoomModeTag},
        SeatBatch{
            "ThePlayersOwnAmongTheWatchers",
            {SeatState(0, PCHG_TO_WATCHERS), BuildFrame(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{.seat = SEAT_WATCHER})),
             BuildFrame(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{.seat = SEAT_WATCHER})),
             BuildFrame(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{.seat = SEAT_WATCHER})), SeatState(1, PCHG_READY)}},
        // The player's own seat is read in the room that the rules before it lay out.
        SeatBatch{
            "TheRoomsRulesAndThePlayersOwnSeatByTurns",
            {SeatState(1, PCHG_READY), SeatState(0, 1), OwnSeat(1), TagRules(), OwnSeat(1), TagRules(), OwnSeat(1),
             TagRules(), SeatState(2, PCHG_READY), BuildFrame(DOWN_ROOM_RULES, RecordBytes(RoomRules())), OwnSeat(1),
             TagRules(), OwnSeat(1), TagRules()},
            kRoomModeTag},
        SeatBatch{"OfSeatsThatDoNotExist",
                  {SeatState(1, PCHG_READY), SeatState(0, PCHG_READY), SeatTaken(L"Ada", 5), SeatState(5, PCHG_LEFT),
                   SeatState(6, PCHG_TO_WATCHERS), SeatState(6, PCHG_TO_WATCHERS), SeatState(1, 6), SeatState(1, 6),
                   SeatState(4, 1), SeatState(1, PCHG_TO_WATCHERS)}},
        // In a tag room the first round unchecks the seat that the player sat in before and the first of the round,
        // and only the second the last of the round.
        SeatBatch{"ThePlayersOwnSeatsByTurnsInATagRoom",
                  Rounds({SeatState(0, PCHG_READY), SeatState(1, PCHG_READY), SeatState(2, PCHG_READY)},
                         {OwnSeat(2), OwnSeat(1)}, 3, {}),
                  kRoomModeTag},
        SeatBatch{"SideDeckingAndWaitsByTurns",
                  Rounds({SeatState(1, PCHG_READY)}, {BuildFrame(DOWN_SIDE_DECKING), BuildFrame(DOWN_WAIT_OPPONENT)}, 3,
                         {SeatState(0, PCHG_READY)})},
        SeatBatch{"MovedRoundThreeSeats",
                  Rounds({SeatState(1, PCHG_READY), SeatState(3, PCHG_READY)},
                         {SeatState(1, 2), SeatState(2, 3), SeatState(3, 1)}, 3, {SeatState(1, 2)}),
                  kRoomModeTag},
        // Each round carries the names one seat further, until every seat of the chain is empty.
        SeatBatch{"MovedAlongAChainThatIsNoRing", Rounds({}, {SeatState(1, 2), SeatState(3, 1)}, 4, {}), kRoomModeTag},
        // The rules in the ring empty the seats that it carries from.
        SeatBatch{"MovedBetweenTwoSeatsByTurnsWithThePlayersOwnSeatAndTheRules",
                  {SeatState(0, PCHG_READY),
                   SeatState(3, PCHG_READY),
                   SeatState(1, 2),
                   OwnSeat(3),
                   SeatState(2, 1),
                   SeatState(1, 2),
                   OwnSeat(3),
                   SeatState(2, 1),
                   SeatState(1, 2),
                   OwnSeat(3),
                   SeatState(2, 1),
                   SeatState(1, 2),
                   TagRules(),
                   SeatState(2, 1),
                   SeatState(1, 2),
                   TagRules(),
                   SeatState(2, 1),
                   SeatState(1, 2),
                   TagRules(),
                   SeatState(2, 1)},
                  kRoomModeTag},
        // As a host sends them: the player moves on to the free seat and back, the seats between ready.
        SeatBatch{"ThePlayersOwnMovesInATagRoom",
                  {SeatState(1, PCHG_READY), SeatState(2, PCHG_READY), SeatState(0, 3), OwnSeat(3), SeatState(3, 0),
                   OwnSeat(0), SeatState(0, 3), OwnSeat(3), SeatState(3, 0), OwnSeat(0), SeatState(0, 3), OwnSeat(3),
                   SeatState(3, 0), OwnSeat(0), SeatState(0, 3)},
                  kRoomModeTag},
        // The names change places every three moves, and are back every six.
        SeatBatch{"TwoPlayersMovingOnByTurns",
                  {SeatState(3, PCHG_LEFT), SeatState(1, 3), SeatState(2, 1), SeatState(3, 2), SeatState(1, 3),
                   SeatState(2, 1), SeatState(3, 2), SeatState(1, 3), SeatState(2, 1), SeatState(3, 2), SeatState(1, 3),
                   SeatState(2, 1), SeatState(3, 2), SeatState(1, 3), SeatState(2, 1), SeatState(3, 2), SeatState(1, 3),
                   SeatState(2, 1)},
                  kRoomModeTag},
        // The first round names the second seat's duelist after the first seat, which is empty from then on.
        SeatBatch{"MovedOnAndEmptiedByTurns",
                  {SeatState(0, 1), SeatState(1, 2), SeatState(1, 2), SeatState(0, 1), SeatState(1, 2), SeatState(1, 2),
                   SeatState(0, 1), SeatState(1, 2), SeatState(1, 2)}},
        // Rules that are no rules lay out nothing, and empty no seat.
        SeatBatch{"MovedAlongAChainWithRulesOfNoRecord",
                  {SeatState(1, 2), SeatState(3, 1), BuildFrame(DOWN_ROOM_RULES), SeatState(1, 2), SeatState(3, 1),
                   BuildFrame(DOWN_ROOM_RULES), SeatState(1, 2), SeatState(3, 1), BuildFrame(DOWN_ROOM_RULES)},
                  kRoomModeTag},
        // The moves give the duelists' names as the rules of the round before lay out the room, and the player's own
        // seat is read there too: only the second round shows what the rest do.
        SeatBatch{"MovedRoundThreeSeatsWithRulesOfTheOtherModeAndThePlayersOwnSeat",
                  Rounds({SeatState(1, PCHG_READY)},
                         {SeatState(1, 3), SeatState(2, 1), SeatState(3, 2), TagRules(), OwnSeat(2), SeatState(0, 1)},
                         4, {SeatState(1, 3)})},
        SeatBatch{"TheRoomsRulesAgainBetweenSeats",
                  {SeatState(1, PCHG_READY), BuildFrame(DOWN_ROOM_RULES, RecordBytes(RoomRules())),
                   BuildFrame(DOWN_ROOM_RULES, RecordBytes(RoomRules())), SeatState(1, PCHG_TO_WATCHERS),
                   SeatTaken(L"Ada", 1), BuildFrame(DOWN_ROOM_RULES, RecordBytes(RoomRules())),
                   BuildFrame(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{.is_host = true, .seat = 1})),
                   SeatState(1, PCHG_READY)}}),
    [](const ::testing::TestParamInfo<SeatBatch>& info) { return info.param.name; });

// The room's own prompts before a duel, with the player's answer, and what the room may send after one of them.
struct RoomPrompt {
  const char* name;
  uint8_t packet;
  uint8_t answer;
  irr::gui::IGUIWindow* PromptWindows::*window;
  ByteBuffer after = {};
};

void PrintTo(const RoomPrompt& prompt, std::ostream* out) { *out << prompt.name; }

class LinkRoomPrompts : public Link, public ::testing::WithParamInterface<RoomPrompt> {};

// A batch that holds the screen longer than the bound, shortened here, ends at the other player's prompt, past which
// the catch-up would go on; then the room asks the player a prompt of its own. The catch-up ends there whatever the
// room sends after it, so that the player answers it, and the short batch after the answer plays with its animations.
TEST_P(LinkRoomPrompts, EndACatchUpAsThePlayersOwnDo) {
  static constexpr auto kEachFrame = std::chrono::microseconds(100);
  constexpr auto kBound = std::chrono::milliseconds(300);
  constexpr int kChanges = 4;
  static_assert(2 * kPairsInALongBatch * kFramesOfEachChange * kEachFrame > kBound, "the batch outlasts the bound");
  static_assert(kChanges * kFramesOfEachChange * std::chrono::milliseconds(1) < kBound,
                "the short batch plays within the bound even at a millisecond a frame");
  auto [server, waited] = EnterDuelOfPacedFrames(kBound, kEachFrame);
  {
    const auto lock = app->LockGui();
    app->wait_text_counter = kWaitTextOff;
  }
  ByteBuffer stream = LongBatch();
  ByteWriter(stream).Bytes(BuildFrame(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_WAITING))));
  server.SendRaw(stream);
  ASSERT_TRUE(DrawUntil([this] { return app->wait_text_counter != kWaitTextOff; }));
  stream = BuildFrame(GetParam().packet);
  ByteWriter(stream).Bytes(GetParam().after);
  server.SendRaw(stream);
  ASSERT_TRUE(DrawUntil([this] { return (app->prompts.*GetParam().window)->isVisible(); }));
  SendToServer(GetParam().answer, std::array<uint8_t, 1>{1});
  ASSERT_TRUE(server.Await(GetParam().answer));
  const int64_t answered = waited->load();
  {
    const auto lock = app->LockGui();
    EXPECT_TRUE((app->prompts.*GetParam().window)->isVisible()) << "the prompt closed before the room went on";
  }

  stream.clear();
  for (int i = 0; i < kChanges; ++i) {
    ByteWriter(stream).Bytes(BuildFrame(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_DAMAGE).U8(0).U32(1))));
  }
  AppendYesNoPrompt(stream);
  server.SendRaw(stream);
  ASSERT_TRUE(DrawUntil([] { return IsPromptOpen(); }));
  EXPECT_GE(waited->load() - answered, kChanges * kFramesOfEachChange) << "the batch after the answer was caught up";
}

INSTANTIATE_TEST_SUITE_P(
    BeforeADuel, LinkRoomPrompts,
    ::testing::Values(RoomPrompt{"TheHandGame", DOWN_ASK_HAND_SIGN, UP_HAND_SIGN, &PromptWindows::hand_game_window},
                      RoomPrompt{"TheHandGameAndAChatLine", DOWN_ASK_HAND_SIGN, UP_HAND_SIGN,
                                 &PromptWindows::hand_game_window, ChatLine(L"now")},
                      RoomPrompt{"TheTurnOrder", DOWN_ASK_TURN_ORDER, UP_TURN_ORDER, &PromptWindows::first_turn_window},
                      RoomPrompt{"TheTurnOrderOnTheClock", DOWN_ASK_TURN_ORDER, UP_TURN_ORDER,
                                 &PromptWindows::first_turn_window,
                                 BuildFrame(DOWN_TIME_LEFT, RecordBytes(TimeLeftMsg{0, 60}))}),
    [](const ::testing::TestParamInfo<RoomPrompt>& info) { return info.param.name; });

// The room's packets that may come right after the player's own prompt, before a chat line.
struct AfterThePrompt {
  const char* name;
  ByteBuffer first;
};

void PrintTo(const AfterThePrompt& after, std::ostream* out) { *out << after.name; }

class LinkPrompts : public Link, public ::testing::WithParamInterface<AfterThePrompt> {};

// A batch that holds the screen longer than the bound, shortened here, ends with a notice and the player's own prompt:
// the catch-up ends at the prompt whatever the room sends after it, so that the notice is read before the prompt opens,
// as at the end of any batch, and the chat line after them is shown.
TEST_P(LinkPrompts, EndACatchUpWhateverFollowsThem) {
  static constexpr auto kEachFrame = std::chrono::microseconds(100);
  constexpr auto kBound = std::chrono::milliseconds(300);
  static_assert(2 * kPairsInALongBatch * kFramesOfEachChange * kEachFrame > kBound, "the batch outlasts the bound");
  Backlog::longest_lag = kBound;  // before the link's thread reads it
  TestClient server = EnterDuel();
  server.Send(DOWN_DUEL_MSG, BusyField());
  app->frame_waiter = [](int frames) { std::this_thread::sleep_for(frames * kEachFrame); };
  ByteBuffer stream = LongBatch();
  AppendNotices(
      stream, 1, [](int) { return kTextFirstDuelMode; }, Between::kNothing);
  AppendYesNoPrompt(stream);
  ByteWriter(stream).Bytes(GetParam().first);
  ByteWriter(stream).Bytes(ChatLine(L"after"));
  server.SendRaw(stream);

  ASSERT_TRUE(DrawUntil(
      [this] { return (app->dialogs.notice_window->isVisible() && app->window_fades.empty()) || IsPromptOpen(); }));
  Settle();
  EXPECT_TRUE(app->dialogs.notice_window->isVisible());
  EXPECT_FALSE(IsPromptOpen()) << "the prompt opened before the notice was read";
  app->dialogs.notice_window->setVisible(false);
  app->user_reply_flag.Set();
  EXPECT_TRUE(DrawUntil([this] { return IsPromptOpen() && app->chat_lines[0] == L"after"; }));
}

INSTANTIATE_TEST_SUITE_P(OfTheRoom, LinkPrompts,
                         ::testing::Values(AfterThePrompt{"AChatLine", {}},
                                           AfterThePrompt{"ChatLines", ChatLine(L"now")},
                                           AfterThePrompt{"TheTimeLeftAndAChatLine",
                                                          BuildFrame(DOWN_TIME_LEFT, RecordBytes(TimeLeftMsg{0, 60}))}),
                         [](const ::testing::TestParamInfo<AfterThePrompt>& info) { return info.param.name; });

// One effect moves a pile of banished cards into the deck, one card at a time, and shuffles it. However long the screen
// would let such a batch play, its end is shown at once.
TEST_F(Link, AMoveOfAWholePileIntoTheDeckShowsItsEndAtOnce) {
  constexpr int kPile = 2 * Backlog::kMostWaiting;
  constexpr int kFramesOfEachMove = 15;  // its move from the pile, and a short wait
  constexpr PackedLocation kNowhere = {}, kBanished = {0, ZONE_REMOVED, 0, FACE_UP_ATTACK},
                           kDeckTop = {0, ZONE_DECK, 0, FACE_DOWN_DEFENSE};
  const auto move = [](PackedLocation from, PackedLocation to) {
    return BuildFrame(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_MOVE).U32(0).U32(from.Word()).U32(to.Word()).U32(0)));
  };
  Backlog::longest_lag = std::chrono::hours(1);
  TestClient server = EnterDuel();
  ByteBuffer stream;
  for (int i = 0; i < kPile; ++i) ByteWriter(stream).Bytes(move(kNowhere, kBanished));
  for (int i = 0; i < kPile; ++i) ByteWriter(stream).Bytes(move(kBanished, kDeckTop));
  ByteWriter(stream).Bytes(BuildFrame(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_DECK_SHUFFLED).U8(0))));
  AppendYesNoPrompt(stream);
  server.SendRaw(stream);

  constexpr int kAnimated = kPile * kFramesOfEachMove;
  int frames = 0;
  ASSERT_TRUE(DrawUntil([&] { return ++frames > kAnimated || IsPromptOpen(); }));
  EXPECT_LT(frames, kAnimated / 4);
  const auto lock = app->LockGui();
  const int side = app->ViewSideOf(0);
  EXPECT_EQ(field().CardCount(side, ZONE_DECK), kPile);
  EXPECT_EQ(field().CardCount(side, ZONE_REMOVED), 0);
}

// One message that names a card again and again, each time to be shown with a wait of its own.
TEST_F(Link, AMessageThatWaitsForEachOfItsCardsIsCutShort) {
  constexpr uint8_t kMostListed = UINT8_MAX;
  constexpr int kFramesOfEachCard = 30;
  Backlog::longest_lag = std::chrono::milliseconds(500);
  TestClient server = EnterDuel();
  server.Send(DOWN_DUEL_MSG, BusyField());
  Message targeted = Message(DMSG_CARDS_TARGETED).U8(kMostListed);
  for (int i = 0; i < kMostListed; ++i) targeted.U8({0, ZONE_MONSTER, 0, FACE_UP_ATTACK});
  server.Send(DOWN_DUEL_MSG, ByteBuffer(targeted));
  server.Send(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_PROMPT_YESNO).U8(0).U32(kTextAskUseEffect)));

  constexpr int kAnimated = kMostListed * kFramesOfEachCard;
  int frames = 0;
  ASSERT_TRUE(DrawUntil([&] { return ++frames > kAnimated || IsPromptOpen(); }));
  EXPECT_LT(frames, kAnimated / 2);
}

// Notices that each ask for a click, piled up: the player closes a few of them and then meets the duel behind them.
TEST_F(Link, APileOfNoticesHoldsThePlayerForAFewClicks) {
  constexpr int kPile = 2000;
  TestClient server = EnterDuel();
  server.Send(DOWN_DUEL_MSG, BusyField());
  ByteBuffer stream;
  AppendNotices(stream, kPile, [](int i) { return static_cast<uint32_t>(i); });
  AppendYesNoPrompt(stream);
  server.SendRaw(stream);

  // The player closes a few dozen at most, then no more: the prompt behind the pile opens all the same.
  constexpr int kMostClicks = 50;
  int clicks = 0;
  const auto close_or_done = [&] {
    if (IsPromptOpen()) return true;
    if (app->dialogs.notice_window->isVisible() && clicks < kMostClicks) {
      ++clicks;
      app->dialogs.notice_window->setVisible(false);
      app->user_reply_flag.Set();
    }
    return false;
  };
  EXPECT_TRUE(DrawUntil(close_or_done));
  // Those that were not waited for are in the duel log.
  EXPECT_GE(app->log_codes.size(), ClientApp::kDuelLogLines);
}

// A hostile card's notices in a row, more than the read-ahead takes, or with a caption between each two, which shows
// nothing: the player closes them all with a click, or two if it closed the window while they still came. The window
// shows the first and counts the rest, and the duel log keeps them.
class LinkNotices : public Link, public ::testing::WithParamInterface<Between> {};

TEST_P(LinkNotices, InARowAreClosedWithAClickOrTwo) {
  constexpr int kNotices = 2000;
  TestClient server = EnterDuel();
  server.Send(DOWN_DUEL_MSG, BusyField());
  ByteBuffer stream;
  AppendNotices(
      stream, kNotices, [](int) { return kTextFirstDuelMode; }, GetParam());
  AppendYesNoPrompt(stream);
  server.SendRaw(stream);

  const std::vector<std::wstring> closed = CloseNoticesUntil(IsPromptOpen, 2);
  ASSERT_THAT(closed, SizeIs(AllOf(Ge(1u), Le(2u))));
  EXPECT_EQ(closed.front().find(card_database.DescriptionText(kTextFirstDuelMode)), 0u);
  EXPECT_THAT(closed.back(), HasSubstr(L"more; the duel log keeps the newest."));
  EXPECT_GE(app->log_codes.size(), ClientApp::kDuelLogLines);
}

INSTANTIATE_TEST_SUITE_P(OrWithCaptionsBetween, LinkNotices, ::testing::Values(Between::kNothing, Between::kCaption),
                         [](const ::testing::TestParamInfo<Between>& info) {
                           return info.param == Between::kNothing ? "InARow" : "WithCaptionsBetween";
                         });

// A notice waits for its click before the message after it shows anything: the recovery's figure comes once it is read.
TEST_F(Link, WhatFollowsANoticeShowsOnceItIsRead) {
  TestClient server = EnterDuel();
  server.Send(DOWN_DUEL_MSG, BusyField());
  server.Send(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_HINT).U8({HINT_NOTICE_TEXT, 0}).U32(kTextFirstDuelMode)));
  server.Send(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_RECOVER).U8(0).U32(1000)));
  ASSERT_TRUE(DrawUntil([this] {
    return app->dialogs.notice_window->isVisible() && app->window_fades.empty() &&
           app->screen_info.message_type == DMSG_RECOVER;
  }));
  Settle();
  EXPECT_TRUE(app->lp_change_text.empty());
  Click(app->dialogs.notice_close_button);
  EXPECT_TRUE(DrawUntil([this] { return !app->lp_change_text.empty(); }));
}

// A host's notices that each ask for a click, fewer than the read-ahead takes and sent as fast as the player closes
// them, so that none of them waits behind the screen: past a few dozen the player is not made to click again until
// it has answered something, and those it did not close are in the duel log.
TEST_F(Link, NoticesWithoutAnAnswerBetweenThemHoldThePlayerForAFewDozenClicks) {
  constexpr int kNotices = Backlog::kMostWaiting - 16;
  TestClient server = EnterDuel();
  server.Send(DOWN_DUEL_MSG, BusyField());
  ByteBuffer stream;
  AppendNotices(stream, kNotices, [](int) { return kTextFirstDuelMode; });
  AppendYesNoPrompt(stream);
  server.SendRaw(stream);

  int clicks = 0;
  const auto close_or_done = [&] {
    if (IsPromptOpen()) return true;
    if (app->dialogs.notice_window->isVisible() && app->window_fades.empty()) {
      ++clicks;
      app->dialogs.notice_window->setVisible(false);
      app->user_reply_flag.Set();
    }
    return false;
  };
  ASSERT_TRUE(DrawUntil(close_or_done));
  EXPECT_LE(clicks, static_cast<int>(Backlog::kMostClicksPerAnswer));
  EXPECT_GE(app->log_codes.size(), size_t{kNotices} - clicks);

  // Once the player has answered, a notice waits for its click again. The last notice that the messages went past is
  // still open, and is closed first so that only the new one can show.
  ASSERT_TRUE(DrawUntil([this] { return app->window_fades.empty(); }));
  Click(app->dialogs.notice_close_button);
  Click(app->dialogs.query_yes_button);
  ASSERT_TRUE(server.Await(UP_REPLY));
  server.Send(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_HINT).U8({HINT_NOTICE_TEXT, 0}).U32(kTextFirstDuelMode)));
  server.Send(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_PROMPT_YESNO).U8(0).U32(kTextAskUseEffect)));
  ASSERT_TRUE(DrawUntil([this] { return app->dialogs.notice_window->isVisible() && app->window_fades.empty(); }));
  Settle();
  const auto lock = app->LockGui();
  EXPECT_FALSE(IsPromptOpen());
}

// An honest batch comes at once: every notice in it waits behind the screen for as long as the player reads those
// before it, which is not lag.
TEST_F(Link, ABatchOfNoticesShowsEachOfThemHoweverLongThePlayerReads) {
  constexpr int kNotices = 12;
  constexpr auto kReading = std::chrono::milliseconds(500);
  Backlog::longest_lag = std::chrono::seconds(3);  // half the reading of them all
  TestClient server = EnterDuel();
  server.Send(DOWN_DUEL_MSG, BusyField());
  ByteBuffer stream;
  AppendNotices(stream, kNotices, [](int i) { return kTextFirstDuelMode + i; });
  AppendYesNoPrompt(stream);
  server.SendRaw(stream);

  std::vector<std::wstring> seen;
  const auto read_and_close = [&] {
    if (IsPromptOpen()) return true;
    // A notice still fading in would show itself again.
    if (!app->dialogs.notice_window->isVisible() || !app->window_fades.empty()) return false;
    seen.emplace_back(app->dialogs.notice_text->getText());
    app->dialogs.notice_window->setVisible(false);
    std::this_thread::sleep_for(kReading);
    app->user_reply_flag.Set();
    return false;
  };
  ASSERT_TRUE(DrawUntil(read_and_close));
  ASSERT_EQ(seen.size(), size_t{kNotices});
  for (int i = 0; i < kNotices; ++i) EXPECT_EQ(seen[i], card_database.DescriptionText(kTextFirstDuelMode + i));
}

// A rejection before the duel has asked anything ends it, and takes the duel log with the screen: its notice waits for
// the player, however much has piled up around it.
TEST_F(Link, TheNoticeOfADuelThatCannotGoOnWaitsBehindAPile) {
  constexpr int kPile = 4 * Backlog::kMostWaiting;
  TestClient server = EnterDuel();
  ByteBuffer stream;
  for (int i = 0; i < kPile; ++i) {
    ByteWriter(stream).Bytes(BuildFrame(DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{kChatFirstColoured, L"line"})));
  }
  ByteWriter(stream).Bytes(BuildFrame(DOWN_DUEL_MSG, ByteBuffer(Message(DMSG_REPLY_REJECTED))));
  for (int i = 0; i < kPile; ++i) {
    ByteWriter(stream).Bytes(BuildFrame(DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{kChatFirstColoured, L"line"})));
  }
  server.SendRaw(stream);

  ASSERT_TRUE(DrawUntil([this] { return app->dialogs.notice_window->isVisible() || HasEnded(); }));
  Settle();
  EXPECT_TRUE(app->dialogs.notice_window->isVisible());
  EXPECT_FALSE(HasEnded());
  app->dialogs.notice_window->setVisible(false);
  app->user_reply_flag.Set();
  ASSERT_TRUE(DrawUntil(HasEnded));
}

// The room window has nothing that closes the clock's notice, and no duel to stop.
TEST_F(Link, AClockStopInTheRoomIsIgnored) {
  TestClient server = EnterRoom();
  server.SendRaw(ByteBuffer{0x02, 0x00, DOWN_DUEL_STOPPED, 'X'});
  server.Send(DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{kChatFirstColoured, L"after"}));
  ASSERT_TRUE(DrawUntil([this] { return app->chat_lines[0] == L"after"; }));
  Settle();
  EXPECT_FALSE(app->dialogs.notice_window->isVisible());
  EXPECT_TRUE(app->lobby.room_window->isVisible());
}

// Packets that belong to one moment of a duel, sent again and again after it: each is shown once at most, and the turn
// order is asked within a few seconds.
TEST_F(Link, RepeatsOutsideTheirMomentAreDropped) {
  constexpr int kRepeats = 60;
  constexpr int kSignFrames = 60;
  struct Case {
    const char* name;
    ByteBuffer first;  // the moment itself, if any
    ByteBuffer repeated;
    int most_clicks;
  };
  const Case cases[] = {
      {"hand signs never asked for", {}, ByteBuffer{0x03, 0x00, DOWN_HAND_SIGNS, 0x01, 0x02}, 0},
      {"hand signs after the one asked for", BuildFrame(DOWN_ASK_HAND_SIGN, {}),
       ByteBuffer{0x03, 0x00, DOWN_HAND_SIGNS, 0x01, 0x02}, 0},
      {"hand signs asked for again and again, and never shown",
       {},
       [] {
         ByteBuffer asked_and_drawn = BuildFrame(DOWN_ASK_HAND_SIGN, {});
         ByteWriter(asked_and_drawn).Bytes(ByteBuffer{0x03, 0x00, DOWN_HAND_SIGNS, 0x01, 0x02});
         return asked_and_drawn;
       }(),
       0},
      {"the duel's beginning", {}, BuildFrame(DOWN_DUEL_BEGIN, {}), 0},
      {"the clock's stop", {}, ByteBuffer{0x02, 0x00, DOWN_DUEL_STOPPED, 'X'}, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TestClient server = EnterDuel();
    ByteBuffer stream = test.first;
    for (int i = 0; i < kRepeats; ++i) ByteWriter(stream).Bytes(test.repeated);
    ByteWriter(stream).Bytes(BuildFrame(DOWN_ASK_TURN_ORDER, {}));
    server.SendRaw(stream);

    int frames = 0, clicks = 0;
    const auto close_or_done = [&] {
      if (app->prompts.first_turn_window->isVisible() || ++frames > kRepeats * kSignFrames) return true;
      // A notice still fading in would show itself again.
      if (app->dialogs.notice_window->isVisible() && app->window_fades.empty()) {
        ++clicks;
        app->dialogs.notice_window->setVisible(false);
        app->user_reply_flag.Set();
      }
      return false;
    };
    ASSERT_TRUE(DrawUntil(close_or_done));
    EXPECT_LT(frames, 4 * kSignFrames);
    EXPECT_LE(clicks, test.most_clicks);
    ServerLink::Close(/*exiting=*/false);
    ASSERT_TRUE(DrawUntil(HasEnded));
    Settle();
    const auto lock = app->LockGui();
    app->prompts.first_turn_window->setVisible(false);
    app->screen_info.duel_running = false;
  }
}

// A watcher of a match stays on the field from duel to duel: the clock may stop each of them, and each stop is told.
// Each duel's replay is offered once, however often the host sends it.
TEST_F(Link, AWatcherIsToldOfTheClocksStopInEachDuelOfAMatch) {
  constexpr int kDuels = 2;
  const ByteBuffer stop{0x02, 0x00, DOWN_DUEL_STOPPED, 'X'};
  const ByteBuffer replay = BuildFrame(DOWN_REPLAY_FILE, SomeReplay());
  const ByteBuffer chat = BuildFrame(DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{kChatFirstColoured, L"now"}));
  TestClient server = Accept();
  server.Send(DOWN_ROOM_RULES, RecordBytes(RoomRules()));
  server.Send(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg{.seat = SEAT_WATCHER}));
  server.Send(DOWN_DUEL_BEGIN);
  ASSERT_TRUE(DrawUntil([this] { return app->screen_info.duel_running; }));
  ByteBuffer stream;
  for (int duel = 0; duel < kDuels; ++duel) {
    for (const ByteBuffer* packet : {&stop, &replay, &chat, &replay, &chat}) ByteWriter(stream).Bytes(*packet);
    ByteWriter(stream).Bytes(BuildFrame(DOWN_WAIT_OPPONENT, {}));
  }
  ByteWriter(stream).Bytes(BuildFrame(DOWN_CHAT_LINE, RecordBytes(ChatLineMsg{kChatFirstColoured, L"after"})));
  server.SendRaw(stream);

  int notices = 0, offers = 0;
  const auto close_or_done = [&] {
    if (app->chat_lines[0] == L"after") return true;
    if (!app->window_fades.empty()) return false;
    if (app->dialogs.notice_window->isVisible()) {
      ++notices;
      app->dialogs.notice_window->setVisible(false);
      app->user_reply_flag.Set();
    }
    if (app->dialogs.text_input_window->isVisible()) {
      ++offers;
      app->dialogs.text_input_window->setVisible(false);
      app->save_prompt_flag.Set();
    }
    return false;
  };
  ASSERT_TRUE(DrawUntil(close_or_done));
  EXPECT_EQ(notices, kDuels);
  EXPECT_EQ(offers, kDuels);
}

TEST_F(Link, ARoomsNumbersPastTheirTextsReadAsUnknown) {
  constexpr uint8_t kNoSuchMode = 7;
  TestClient server = Accept();
  server.Send(DOWN_ROOM_RULES, RecordBytes(RoomRules{.room_mode = kNoSuchMode}));
  server.Send(DOWN_YOUR_SEAT, RecordBytes(YourSeatMsg()));
  ASSERT_TRUE(DrawUntil([this] { return app->lobby.room_window->isVisible(); }));
  const std::wstring_view rules = app->lobby.room_info_text->getText();
  EXPECT_EQ(rules.find(card_database.SystemString(kTextFirstDuelMode + kNoSuchMode)), std::wstring_view::npos);
  EXPECT_NE(rules.find(MISSING_TEXT), std::wstring_view::npos);
}

class Lan : public NetTest {
 protected:
  Lan() {
    LanSearch::options = {.destination = {kLoopbackAddress, LocalPort(room.get())},
                          .answer_port = LocalPort(port_taker.get()),
                          .source_port = 0,
                          .search_time = std::chrono::seconds(1)};
  }
  ~Lan() override { LanSearch::options = {}; }

  Socket room = BoundSocket(SOCK_DGRAM);
  Socket port_taker = BoundSocket(SOCK_DGRAM);
};

// A stranger on the network answers without end, with noise and with rooms of its own making.
TEST_F(Lan, NoStrangerKeepsTheSearchGoingOrFillsTheList) {
  port_taker = {};
  const auto answer = [this](ByteSpan bytes) {
    SendDatagram(room, {kLoopbackAddress, LanSearch::options.answer_port}, bytes);
  };
  LanSearch::Probe();
  std::atomic<bool> gave_up = false;
  std::jthread noise([&](std::stop_token stop) {
    const auto end = std::chrono::steady_clock::now() + 20 * LanSearch::options.search_time;
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < end) {
      answer(ByteBuffer{1, 2, 3});
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    gave_up = true;
  });
  ASSERT_TRUE(DrawUntil([] { return !LanSearch::IsSearching(); }));
  EXPECT_FALSE(gave_up);
  noise.request_stop();

  // Each stranger answers for many ports, from an address of its own, one after another. The search ends as the list
  // fills, so it is given all the time that it could need on a loaded machine, which may also drop the datagrams that
  // come faster than the search reads them: each stranger answers again until the search has heard it.
  LanSearch::options.search_time = std::chrono::duration_cast<std::chrono::milliseconds>(kClientPatience);
  LanSearch::Probe();
  constexpr uint8_t kNoSuchMode = 7;
  constexpr uint32_t kStrangers = 2 * LanSearch::kMostRooms / LanSearch::kMostRoomsPerAddress;
  constexpr uint16_t kPorts = 2 * LanSearch::kMostRooms;
  for (uint32_t stranger = 1; stranger <= kStrangers; ++stranger) {
    const Socket socket = BoundSocket(SOCK_DGRAM, kLoopbackAddress + stranger);
    const size_t heard = std::min<size_t>(stranger * LanSearch::kMostRoomsPerAddress, LanSearch::kMostRooms);
    const auto heard_or_ended = [this, heard] {
      const auto lock = app->LockGui();
      return !LanSearch::IsSearching() || LanSearch::lan_rooms.size() >= heard;
    };
    // Those after the list is full answer once, to a search that has ended.
    for (int round = 0; round == 0 || (round < 50 && !heard_or_ended()); ++round) {
      for (uint16_t port = 1; port <= kPorts; ++port) {
        const LanRoomAnswer fake = {.port = port, .rules = {.room_mode = kNoSuchMode}};
        SendDatagram(socket, {kLoopbackAddress, LanSearch::options.answer_port}, RecordBytes(fake));
      }
      for (int look = 0; look < 100 && !heard_or_ended(); ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
  }
  ASSERT_TRUE(DrawUntil([] { return !LanSearch::IsSearching(); }));
  ASSERT_EQ(app->lobby.lan_room_list->getItemCount(), LanSearch::kMostRooms);
  std::map<uint32_t, ptrdiff_t> rooms_by_address;
  for (const LanRoomAnswer& listed : LanSearch::lan_rooms) ++rooms_by_address[listed.address];
  EXPECT_EQ(std::ranges::max(rooms_by_address | std::views::values), LanSearch::kMostRoomsPerAddress);
  const std::wstring_view line = app->lobby.lan_room_list->getListItem(0);
  EXPECT_EQ(line.find(card_database.SystemString(kTextFirstDuelMode + kNoSuchMode)), std::wstring_view::npos);
}

TEST_F(Lan, AStrangerAnsweringForManyPortsLeavesRoomForTheRealHost) {
  port_taker = {};
  LanSearch::Probe();
  const Socket stranger = BoundSocket(SOCK_DGRAM, kLoopbackAddress + 1);
  for (uint16_t port = 1; port <= 2 * LanSearch::kMostRooms; ++port) {
    SendDatagram(stranger, {kLoopbackAddress, LanSearch::options.answer_port},
                 RecordBytes(LanRoomAnswer{.port = port}));
  }
  SendDatagram(room, {kLoopbackAddress, LanSearch::options.answer_port}, RecordBytes(LanRoomAnswer{.port = 1}));
  ASSERT_TRUE(DrawUntil([] { return !LanSearch::IsSearching(); }));
  ASSERT_EQ(LanSearch::lan_rooms.size(), LanSearch::kMostRoomsPerAddress + 1);
  EXPECT_EQ(LanSearch::lan_rooms.back().address, kLoopbackAddress);
}

TEST_F(Lan, AFailedSearchCanBeTriedAgainAndListsEachJoinableRoomOnce) {
  LanSearch::Probe();
  ASSERT_FALSE(LanSearch::IsSearching());
  EXPECT_TRUE(app->lobby.lan_rescan_button->isEnabled());

  port_taker = {};
  LanSearch::Probe();
  ASSERT_TRUE(AwaitInput(room));
  EXPECT_TRUE(ParseRecord<LanProbe>(ReceiveDatagram(room).value().bytes));
  const ByteBuffer first = RecordBytes(LanRoomAnswer{.port = 1, .room_name = L"first"});
  const ByteBuffer second = RecordBytes(LanRoomAnswer{.port = 2, .room_name = L"second"});
  ByteBuffer other_version = RecordBytes(LanRoomAnswer{.port = 3});
  ++other_version[2];
  const ByteBuffer no_port = RecordBytes(LanRoomAnswer{.port = 0, .room_name = L"nowhere"});
  for (const ByteBuffer& answer :
       {first, first, other_version, no_port, ByteBuffer(second.begin(), second.end() - 1), second}) {
    SendDatagram(room, {kLoopbackAddress, LanSearch::options.answer_port}, answer);
  }

  ASSERT_TRUE(DrawUntil([] { return !LanSearch::IsSearching(); }));
  ASSERT_EQ(app->lobby.lan_room_list->getItemCount(), 2u);
  EXPECT_TRUE(std::wstring_view(app->lobby.lan_room_list->getListItem(1)).ends_with(L"]second"));
  EXPECT_EQ(LanSearch::lan_rooms.at(1).address, kLoopbackAddress);
  EXPECT_TRUE(app->lobby.lan_rescan_button->isEnabled());
}

}  // namespace
}  // namespace vantor
