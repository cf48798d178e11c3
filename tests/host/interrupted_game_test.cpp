// Games that do not run their course: players vanish, concede, run out of time or send nonsense.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "content/core_readers.h"
#include "core/constants/cards.h"
#include "host/message_length.h"
#include "host/rooms/game_room.h"
#include "tests/support/duel/refused_reservations.h"
#include "tests/support/host/descriptor_table.h"
#include "tests/support/host/hosted_game.h"
#include "tests/support/host/starter_game.h"

namespace vantor {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

struct Moment {
  uint8_t mode;
  RoomStage stage;
};

constexpr Moment kMoments[] = {
    {kRoomModeMatch, STAGE_HAND_GAME},    {kRoomModeMatch, STAGE_TURN_ORDER}, {kRoomModeMatch, STAGE_DUELING},
    {kRoomModeMatch, STAGE_SIDE_DECKING}, {kRoomModeTag, STAGE_HAND_GAME},    {kRoomModeTag, STAGE_TURN_ORDER},
    {kRoomModeTag, STAGE_DUELING},
};

bool IsQuestionOf(RoomStage stage, const NetPacket& packet) {
  switch (stage) {
    case STAGE_LOBBY: return packet.type == DOWN_SEAT_STATE;
    case STAGE_HAND_GAME: return packet.type == DOWN_ASK_HAND_SIGN;
    case STAGE_TURN_ORDER: return packet.type == DOWN_ASK_TURN_ORDER;
    case STAGE_DUELING: return IsPromptPacket(packet);
    case STAGE_SIDE_DECKING: return packet.type == DOWN_SIDE_DECKING;
    default: return packet.type == DOWN_DUEL_OVER;
  }
}

// Packets of every type in a random order, with payloads that are cut short or noise.
ByteBuffer Garbage(std::mt19937& random, const std::vector<uint8_t>& spared_types) {
  const ByteBuffer samples[] = {RecordBytes(HostRoomMsg{}), RecordBytes(EnterRoomMsg{}),
                                RecordBytes(Submission(StarterSet::Get().decks()[0]))};
  std::vector<ByteBuffer> frames = {{0, 0}};
  for (uint8_t type = 0; type <= UP_BEGIN_DUEL + 1; ++type) {
    if (std::ranges::count(spared_types, type)) continue;
    for (const ByteSpan sample : samples) frames.push_back(BuildFrame(type, sample.first(random() % sample.size())));
    for (const size_t size : {size_t{0}, size_t{1}, size_t{4}, random() % 300}) {
      ByteBuffer noise(size);
      for (uint8_t& byte : noise) byte = random() % 2 ? random() % 4 : random();
      frames.push_back(BuildFrame(type, noise));
    }
  }
  ByteWriter(frames.emplace_back()).U16(UINT16_MAX).Zeros(UINT16_MAX);  // longer than any frame may be
  ByteBuffer stream;
  for (size_t left = frames.size(); left > 0; --left) {
    std::swap(frames[random() % left], frames[left - 1]);
    ByteWriter(stream).Bytes(frames[left - 1]);
  }
  return stream;
}

class InterruptedGame : public testing::Test {
 protected:
  // The host wins the hand game and moves first.
  void Open(const RoomRules& rules, RoomServerOptions options = HostedGame::DefaultOptions()) {
    options.clock = [] { return 1; };
    game_.emplace(rules, 1, options, [](uint8_t seat, NetPlayerSettings& settings) {
      settings.hand_sign = seat == 0 ? 2 : 1;
      settings.moves_first = true;
    });
  }
  // A duel with so few life points is soon over.
  void OpenShortGame(uint8_t mode) { Open({.room_mode = mode, .start_lp = 100}); }

  // Plays until the room asks its next question of that stage, and answers who is asked.
  NetPlayer& StopAt(RoomStage stage) {
    for (NetPlayer& player : players()) player.holds = [stage](const NetPacket& p) { return IsQuestionOf(stage, p); };
    const auto is_asked = [](const NetPlayer& player) { return player.held.has_value(); };
    game_->PlayUntil([&] { return std::ranges::any_of(players(), is_asked); });
    return *std::ranges::find_if(players(), is_asked);
  }

  void Resume() {
    for (NetPlayer& player : players()) {
      player.holds = {};
      if (player.held) player.Resume();
    }
  }

  // Returns once the server has handled all that the player sent, or has dropped it.
  void Settle(NetPlayer& player) {
    const std::wstring mark = L"mark " + std::to_wstring(++marks_);
    player.Send(UP_CHAT_LINE, RecordBytes(ChatTextMsg{mark}));
    const auto is_mark = [&](const ByteBuffer& line) { return ParseRecord<ChatLineMsg>(line)->text == mark; };
    game_->PlayUntil(
        [&] { return !player.IsConnected() || std::ranges::any_of(player.Payloads(DOWN_CHAT_LINE), is_mark); });
  }

  static std::string Name(Moment moment) {
    return "mode " + std::to_string(moment.mode) + ", stage " + std::to_string(moment.stage);
  }
  static size_t DuelsBegunBy(RoomStage stage) { return stage >= STAGE_DUELING ? 1 : 0; }
  std::deque<NetPlayer>& players() { return game_->players; }
  NetPlayer& host() { return players()[0]; }
  NetPlayer& watcher() { return game_->watcher(); }

  StarterGame folder_;
  std::optional<HostedGame> game_;
  int marks_ = 0;
};

TEST_F(InterruptedGame, ADuelistWhoVanishesEndsTheGame) {
  for (const Moment moment : kMoments) {
    SCOPED_TRACE(Name(moment));
    OpenShortGame(moment.mode);
    StopAt(moment.stage);
    players()[1].Close();
    game_->PlayToEnd();
    for (const NetPlayer* stayer : {&host(), &watcher()}) {
      EXPECT_TRUE(stayer->game_over());
      EXPECT_EQ(stayer->Payloads(DOWN_REPLAY_FILE).size(), DuelsBegunBy(moment.stage));
      if (moment.mode == kRoomModeTag) {
        EXPECT_THAT(stayer->Messages(DMSG_WIN), IsEmpty());
      } else {
        EXPECT_THAT(stayer->Messages(DMSG_WIN), testing::Contains(ByteBuffer{DMSG_WIN, 0, WIN_PLAYER_LEFT}));
      }
    }
    // The second one closes the side-deck editor.
    EXPECT_EQ(host().Payloads(DOWN_DUEL_BEGIN).size(), moment.stage == STAGE_SIDE_DECKING ? 2 : 1);

    Resume();
    Settle(host());
    EXPECT_EQ(host().received.end()[-2].type, DOWN_DUEL_OVER) << "a late answer has set the room going again";
  }
}

TEST_F(InterruptedGame, AHostWhoVanishesClosesTheRoomAfterTheReplay) {
  for (const Moment moment : kMoments) {
    SCOPED_TRACE(Name(moment));
    OpenShortGame(moment.mode);
    StopAt(moment.stage);
    host().Close();
    game_->PlayToEnd();
    for (const NetPlayer* stayer : {&players()[1], &watcher()}) {
      EXPECT_FALSE(stayer->game_over());
      EXPECT_EQ(stayer->Payloads(DOWN_REPLAY_FILE).size(), DuelsBegunBy(moment.stage));
    }
  }
}

TEST_F(InterruptedGame, ThinkingTooLongLoses) {
  RoomServerOptions options = HostedGame::DefaultOptions();
  options.turn_clock_second = std::chrono::milliseconds(2);
  for (const uint8_t mode : {kRoomModeSingle, kRoomModeTag}) {
    Open({.room_mode = mode, .turn_time = 20}, options);
    const uint8_t slow = PromptedPlayer(StopAt(STAGE_DUELING).held->payload);
    game_->PlayToEnd();
    EXPECT_THAT(players()[1].Payloads(DOWN_TIME_LEFT), ElementsAre(RecordBytes(TimeLeftMsg{slow, 20})));
    EXPECT_THAT(players()[1].Messages(DMSG_WIN), ElementsAre(ElementsAre(DMSG_WIN, 1 - slow, WIN_TIME_OUT)));
    EXPECT_EQ(watcher().Messages(DMSG_WIN).size(), mode == kRoomModeTag ? 0 : 1);
    EXPECT_EQ(watcher().Payloads(DOWN_REPLAY_FILE).size(), 1);
  }
}

// A shared script too long to load is the script's own fault, met alike by every run of the duel: it is logged, and
// the duel goes on without it.
TEST_F(InterruptedGame, AGameWhoseSharedScriptIsTooLongGoesOn) {
  const std::string utility = folder_.Read("script/utility.lua");
  folder_.Write("script/utility.lua", std::string(kMaxScriptFileSize + 1, '-'));
  RoomRecord room;
  Open({.room_mode = kRoomModeSingle}, room.Gather(HostedGame::DefaultOptions()));
  game_->PlayToEnd();
  game_->Stop();
  folder_.Write("script/utility.lua", utility);
  EXPECT_THAT(room.errors(), Contains("the script ./script/utility.lua is too long to load"));
  EXPECT_THAT(room.errors(), testing::Not(Contains(testing::StartsWith("cannot read the script"))));
  EXPECT_TRUE(std::ranges::any_of(players()[0].received, IsPromptPacket));
}

// When the host cannot read a script that is there, the duel does not go on without it; nor does it begin where the
// system gives no room for its scripts' objects on a boundary, where they would lie as the process's allocator puts
// them, and its replay would go another way.
TEST_F(InterruptedGame, AGameWhoseDuelCannotBeSetUpOrWhoseScriptsCannotBeReadEndsAndSaysWhy) {
  const std::string utility = folder_.Read("script/utility.lua");
  // The script watchdog's thread starts with the first duel of the process, and the sanitizers' check of a new thread
  // needs a descriptor of its own.
  const DuelHandle first_duel(CoreCreateDuel(0));
  // What keeps the host from its duel, for as long as it lives.
  struct Keeping {
    std::optional<FullDescriptorTable> table;
    std::optional<RefusedReservations> refused;
  };
  struct Cause {
    const char* name;
    std::function<void(Keeping&)> keep_from_duel;
    const wchar_t* notice;
    const char* error;
  };
  const Cause causes[] = {
      {"no descriptor is left to read with", [](Keeping& keeping) { keeping.table.emplace(); },
       L"The duel cannot go on: the host cannot read ./script/", "cannot read the script ./script/"},
      {"no room for the arena", [](Keeping& keeping) { keeping.refused.emplace(ObjectArena::Refusal::kAll); },
       L"The duel cannot begin: the host has no room for it", "the duel cannot be set up"},
  };
  for (const auto& [cause, keep_from_duel, notice_text, error] : causes) {
    SCOPED_TRACE(cause);
    RoomRecord room;
    Open({.room_mode = kRoomModeMatch}, room.Gather(HostedGame::DefaultOptions()));
    StopAt(STAGE_TURN_ORDER);
    std::optional<Keeping> keeping(std::in_place);
    keep_from_duel(*keeping);
    Resume();
    game_->PlayToEnd();
    keeping.reset();
    game_->Stop();
    folder_.Write("script/utility.lua", utility);

    for (const NetPlayer& player : players()) {
      EXPECT_TRUE(player.game_over());
      EXPECT_FALSE(std::ranges::any_of(player.received, IsPromptPacket));
      const auto notice = ParseRecord<ChatLineMsg>(player.Payloads(DOWN_CHAT_LINE).at(0)).value();
      EXPECT_EQ(notice.sender, kChatFromServer);
      EXPECT_THAT(notice.text, testing::StartsWith(notice_text));
    }
    EXPECT_THAT(room.errors(), Contains(testing::StartsWith(error)));
  }
}

TEST_F(InterruptedGame, TheLoserChoosesTheNextTurnOrderUntilSomebodyHasWonTwice) {
  for (const std::vector<int>& conceders : {std::vector{1, 1}, {1, 0, 1}, {0, 1, 1}}) {
    Open({.room_mode = kRoomModeMatch});
    int chooser = 0;
    for (const int conceder : conceders) {
      ASSERT_EQ(StopAt(STAGE_TURN_ORDER).lobby_seat(), chooser);
      Resume();
      StopAt(STAGE_DUELING).held.reset();
      players()[conceder].Send(UP_CONCEDE);
      chooser = conceder;
    }
    game_->PlayToEnd();
    EXPECT_EQ(watcher().Payloads(DOWN_REPLAY_FILE).size(), conceders.size());
  }
}

TEST_F(InterruptedGame, AfterADrawTheOtherDuelistChooses) {
  folder_.Write("script/procedure.lua", folder_.Read("script/procedure.lua") + R"(
    local doom = Effect.GlobalEffect()
    doom:SetType(EFT_AREA | EFT_CONTINUOUS)
    doom:SetCode(EVC_TURN_END)
    doom:SetOperation(function() Duel.SetLP(0, 0) Duel.SetLP(1, 0) end)
    Duel.RegisterEffect(doom, 0))");
  Open({.room_mode = kRoomModeMatch});
  game_->PlayToEnd();
  EXPECT_EQ(watcher().Messages(DMSG_WIN), std::vector(3, ByteBuffer{DMSG_WIN, PLAYER_NONE, WIN_LIFE_POINTS}));
  EXPECT_EQ(host().Payloads(DOWN_ASK_TURN_ORDER).size(), 2);
  EXPECT_EQ(players()[1].Payloads(DOWN_ASK_TURN_ORDER).size(), 1);
}

TEST_F(InterruptedGame, SideDeckingBringsInNoNewCards) {
  OpenShortGame(kRoomModeMatch);
  NetPlayer& cheat = StopAt(STAGE_SIDE_DECKING);
  StarterDeck deck = cheat.deck();
  deck.main.front() = deck.main.back();
  cheat.Send(UP_SUBMIT_DECK, RecordBytes(Submission(deck)));
  Resume();
  StopAt(STAGE_TURN_ORDER);
  Settle(cheat);
  EXPECT_THAT(cheat.Payloads(DOWN_REFUSED), ElementsAre(RecordBytes(RefusedMsg{REFUSE_SIDE, 0})));
}

// In a tag room that includes a partner, whose packets the server's gate lets through, and who may not concede.
TEST_F(InterruptedGame, NonsenseFromThoseWhoAreNotAskedChangesNothing) {
  std::mt19937 random(1);
  std::map<uint8_t, std::vector<ByteBuffer>> undisturbed;
  for (const uint8_t mode : {kRoomModeMatch, kRoomModeTag}) {
    OpenShortGame(mode);
    game_->PlayToEnd();
    undisturbed[mode] = host().Payloads(DOWN_REPLAY_FILE);
  }
  for (const Moment moment : kMoments) {
    SCOPED_TRACE(Name(moment));
    OpenShortGame(moment.mode);
    TestClient stranger(game_->port());
    stranger.Enter(L"stranger", {.password = L"wrong"});
    ASSERT_TRUE(stranger.Await(DOWN_REFUSED));
    StopAt(moment.stage);
    stranger.SendRaw(Garbage(random, {UP_EXIT_ROOM, UP_ENTER_ROOM}));
    stranger.Send(UP_EXIT_ROOM);
    EXPECT_TRUE(stranger.AwaitEnd());
    for (NetPlayer* idler : {&watcher(), moment.mode == kRoomModeTag ? &players()[1] : &watcher()}) {
      idler->SendRaw(Garbage(random, {UP_EXIT_ROOM, UP_ENTER_ROOM, UP_PLAYER_NAME}));
      Settle(*idler);
    }
    watcher().SendRaw(ByteBuffer{100, 0, UP_CHAT_LINE});  // and it is gone in the middle of a frame
    watcher().Close();
    Resume();
    game_->PlayToEnd();
    EXPECT_TRUE(host().Payloads(DOWN_REPLAY_FILE) == undisturbed[moment.mode]);
  }
}

TEST_F(InterruptedGame, NonsenseFromDuelistsNeverStopsTheServerAnswering) {
  std::mt19937 random(2);
  for (const uint8_t mode : {kRoomModeMatch, kRoomModeTag}) {
    for (int stage = STAGE_LOBBY; stage <= STAGE_OVER; ++stage) {
      if (mode == kRoomModeTag && stage == STAGE_SIDE_DECKING) continue;
      SCOPED_TRACE(Name({mode, static_cast<RoomStage>(stage)}));
      OpenShortGame(mode);
      StopAt(static_cast<RoomStage>(stage));
      for (NetPlayer& player : players()) player.holds = [](const NetPacket&) { return true; };
      for (const auto& spared : {std::vector{UP_EXIT_ROOM, UP_ENTER_ROOM, UP_CONCEDE}, {}}) {
        for (auto player = players().rbegin(); player != players().rend(); ++player) {
          player->SendRaw(Garbage(random, spared));
          EXPECT_NO_THROW(Settle(*player));
        }
      }
    }
  }
}

}  // namespace
}  // namespace vantor
