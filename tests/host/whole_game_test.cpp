// Random players play whole games over loopback, under the eyes of the secrecy audit.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/constants/cards.h"
#include "tests/host/recording_screen.h"
#include "tests/host/secrecy_audit.h"
#include "tests/support/duel/prompt.h"
#include "tests/support/duel/test_clock.h"
#include "tests/support/host/hosted_game.h"
#include "tests/support/host/starter_game.h"

namespace vantor {
namespace {

using testing::IsEmpty;
using testing::Not;
using testing::UnorderedElementsAreArray;

class WholeGame : public testing::Test {
 protected:
  void Open(const RoomRules& rules, uint32_t seed, const HostedGame::Adjust& adjust = {}) {
    game_.reset();
    audit_.emplace(rules.room_mode == kRoomModeTag);
    RoomServerOptions options = HostedGame::DefaultOptions();
    audit_->Attach(options);
    options.log = [this](const std::string& error) {
      const bool stop = error.starts_with("The duel was stopped: ") || error.ends_with("and the duel stops");
      if (!stops_expected_ || !stop) ADD_FAILURE() << error;
    };
    game_.emplace(rules, seed, options, adjust);
  }

  // Plays seeds `first_seed` to `last_seed`, in single, tag and match rooms by turns, with decks around the card that
  // `script` makes of code 70001; `check` looks at each game after the audit.
  void PlayAroundScriptedCard(const char* script, uint32_t first_seed, uint32_t last_seed,
                              const std::function<void()>& check);

  void PlayAndCheck() {
    game_->PlayToEnd();
    game_->Stop();
    audit_->leaks.resize(std::min<size_t>(audit_->leaks.size(), 5));
    EXPECT_THAT(audit_->leaks, IsEmpty());
    size_t received = 0;
    for (const NetPlayer& player : game_->players) {
      EXPECT_TRUE(player.game_over());
      EXPECT_THAT(player.Payloads(DOWN_REFUSED), IsEmpty());
      EXPECT_EQ(player.Payloads(DOWN_REPLAY_FILE), Replays());
      // Each duel ends with a win, or with the clock's stop.
      EXPECT_EQ(player.Messages(DMSG_WIN).size() + player.Payloads(DOWN_DUEL_STOPPED).size(), audit_->duels.size());
      received += player.Payloads(DOWN_DUEL_MSG).size();
    }
    EXPECT_EQ(received, audit_->messages_checked);
    CheckReplays();
  }

  void CheckReplays() {
    const std::vector<ByteBuffer> replays = Replays();
    ASSERT_EQ(replays.size(), audit_->duels.size());
    for (size_t duel = 0; duel < replays.size(); ++duel) {
      RecordingScreen screen;
      ASSERT_TRUE(PlayBack(replays[duel], screen));
      EXPECT_THAT(screen.notices, IsEmpty());
      EXPECT_TRUE(screen.messages == WithoutPrompts(audit_->duels[duel])) << "duel " << duel << " plays back otherwise";
    }
  }

  std::vector<ByteBuffer> Replays() { return game_->watcher().Payloads(DOWN_REPLAY_FILE); }

  static DuelSetup SetupOf(const ByteBuffer& file) {
    ReplayFile replay;
    EXPECT_TRUE(replay.Load(file));
    return replay.ReadSetup().value();
  }

  size_t Rejections() {
    size_t count = 0;
    for (const NetPlayer& player : game_->players) count += player.Messages(DMSG_REPLY_REJECTED).size();
    return count;
  }

  StarterGame folder_;
  bool stops_expected_ = false;
  std::optional<SecrecyAudit> audit_;
  std::optional<HostedGame> game_;
};

TEST_F(WholeGame, SingleDuelsKeepSecretsAndPlayBack) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    Open({.rule_version = static_cast<uint8_t>(3 + seed % 3), .turn_time = static_cast<uint16_t>(seed % 2 * 40000)},
         seed);
    PlayAndCheck();
    EXPECT_EQ(Rejections(), 0);
    EXPECT_THAT(game_->watcher().Messages(DMSG_WIN).at(0).back(), testing::AnyOf(WIN_LIFE_POINTS, WIN_DECK_OUT));
    EXPECT_TRUE(std::ranges::none_of(game_->watcher().received, IsPromptPacket));
  }
}

TEST_F(WholeGame, AMatchGoesToThreeDuelsWithSideDecking) {
  for (uint32_t seed = 1; seed == 1 || Replays().size() < 3; ++seed) {
    ASSERT_LT(seed, 12) << "no match went to a third duel";
    Open({.room_mode = kRoomModeMatch}, seed);
    PlayAndCheck();
  }
  const DuelSetup last = SetupOf(Replays().back());
  for (const uint8_t player : {0, 1}) {
    const NetPlayer& duelist = game_->players[last.names[player] == L"P0" ? 0 : 1];
    EXPECT_THAT(last.decks[player].main_deck, UnorderedElementsAreArray(duelist.deck().main));
    EXPECT_EQ(duelist.Payloads(DOWN_SIDE_DECKING).size(), 2);
  }
  EXPECT_EQ(game_->watcher().Payloads(DOWN_WAIT_OPPONENT).size(), 2);
}

TEST_F(WholeGame, TagPartnersTakeTurnsWithTheirOwnCards) {
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    const bool exchanged = seed % 2;
    Open({.room_mode = kRoomModeTag}, seed, [&](uint8_t seat, NetPlayerSettings& settings) {
      settings.hand_sign = seat == 0 ? 2 : 1;
      settings.moves_first = !exchanged;
    });
    PlayAndCheck();
    EXPECT_EQ(Rejections(), 0);
    EXPECT_EQ(game_->watcher().Messages(DMSG_DUEL_START).at(0)[1], kWatcherStartType + exchanged);

    const DuelSetup setup = SetupOf(Replays().at(0));
    constexpr int kTurnOfSeat[] = {0, 2, 1, 3};
    constexpr int kDeckOfSeat[] = {0, 1, 3, 2};
    for (int seat = 0; seat < kMaxSeats; ++seat) {
      const NetPlayer& duelist = game_->players[exchanged ? seat ^ 2 : seat];
      EXPECT_THAT(setup.decks[kDeckOfSeat[seat]].main_deck, UnorderedElementsAreArray(duelist.deck().main));
      int turn = -1;
      for (const ByteBuffer& message : duelist.Payloads(DOWN_DUEL_MSG)) {
        turn += message.front() == DMSG_NEW_TURN;
        if (message.front() != DMSG_PROMPT_MAIN) continue;
        ASSERT_EQ(turn % kMaxSeats, kTurnOfSeat[seat]);
      }
    }
  }
}

// Decks of many copies of one scripted card, and one of each starter card. With none in both teams' decks, a known card
// seldom excuses a hidden one.
HostedGame::Adjust DecksAround(const RoomRules& rules, uint32_t scripted_code) {
  const bool tag = rules.room_mode == kRoomModeTag;
  return [tag, scripted_code](uint8_t seat, NetPlayerSettings& settings) {
    const uint8_t team = tag ? seat / 2 : seat;
    std::vector<uint32_t> codes;
    for (const CardProfile& card : StarterSet::Get().cards()) {
      if (!(card.type & CTYPE_TOKEN) && card.code % 2 == team) codes.push_back(card.code);
    }
    codes.insert(codes.end(), 15, scripted_code);
    settings.deck = StarterDeck{.main = codes};
  };
}

void WholeGame::PlayAroundScriptedCard(const char* script, uint32_t first_seed, uint32_t last_seed,
                                       const std::function<void()>& check) {
  constexpr uint32_t kScriptedCode = 70001;
  folder_.Write("script/c70001.lua", script);
  for (uint32_t seed = first_seed; seed <= last_seed; ++seed) {
    SCOPED_TRACE(seed);
    constexpr uint8_t kModes[] = {kRoomModeMatch, kRoomModeSingle, kRoomModeTag};
    const RoomRules rules{.room_mode = kModes[seed % 3], .skip_deck_check = true};
    Open(rules, seed, DecksAround(rules, kScriptedCode));
    PlayAndCheck();
    check();
  }
}

// The starter cards do little with face-down cards, so here one of them is given every trick that there is.
constexpr char kTrickster[] = R"(
  local function Some(act, query, count) return query:Cards(act):RandomSelect(act.player, count or 1) end
  local function FaceDown(card) return card:IsFacedown() and card:GetSequence() < 5 end
  local tricks = {
    function(act) act:Summon(Some(act, Own(ZONE_DECK, CanBeSummoned), 2), FACE_DOWN_DEFENSE) end,
    function(act) Duel.SSet(act.player, Some(act, Own(ZONE_DECK, OfType(CTYPE_TRAP))), act.player, false) end,
    function(act) Duel.ChangePosition(Some(act, Either(ZONE_MONSTER, FaceDown)), FACE_DOWN_ATTACK) end,
    function(act) Duel.ChangePosition(Some(act, Either(ZONE_MONSTER, FaceUp)), FACE_DOWN_DEFENSE) end,
    function(act) Duel.ShuffleSetCard(Own(ZONE_MONSTER, FaceDown):Cards(act)) end,
    function(act) Duel.Remove(Some(act, Either(ZONE_HAND | ZONE_DECK | ZONE_EXTRA)), FACE_DOWN, WHY_EFFECT) end,
    function(act) Duel.SendtoDeck(Some(act, Either(ZONE_HAND | ZONE_ONFIELD), 2), nil, SEQ_DECK_TOP, WHY_EFFECT) end,
    function(act) Duel.SendtoHand(Some(act, Either(ZONE_DECK | ZONE_ONFIELD)), nil, WHY_EFFECT) end,
    function(act) Theirs(ZONE_HAND | ZONE_ONFIELD):Choose(act, CHOOSE_TARGET) end,
    function(act) Duel.SortDecktop(act.player, act.player, 3) end,
    function(act) Duel.ShuffleExtra(act.player) Duel.ShuffleHand(act.rival) end,
    function(act)
      local pair = Some(act, Own(ZONE_MONSTER, FaceDown), 2)
      if #pair == 2 then Duel.SwapSequence(pair:GetFirst(), pair:GetNext()) end
    end,
    function(act)
      local own, theirs = Some(act, Own(ZONE_MONSTER, FaceDown)), Some(act, Theirs(ZONE_MONSTER, FaceDown))
      if #own + #theirs == 2 then Duel.SwapControl(own:GetFirst(), theirs:GetFirst()) end
    end,
    function(act)
      local monster = Some(act, Theirs(ZONE_DECK, OfType(CTYPE_MONSTER))):GetFirst()
      if monster and Duel.GetLocationCount(act.rival, ZONE_MONSTER) > 0 then
        Duel.MoveToField(monster, act.player, act.rival, ZONE_MONSTER, FACE_DOWN_DEFENSE, true)
      end
    end,
    function(act)
      local top = Duel.GetDecktopGroup(act.rival, 1)
      if Duel.SendtoHand(top, act.player, WHY_EFFECT) > 0 then Duel.SendtoDeck(top, nil, SEQ_DECK_SHUFFLE, WHY_EFFECT) end
    end,
    function(act) Duel.SendtoDeck(Some(act, Own(ZONE_DECK)), nil, SEQ_DECK_TOP, WHY_EFFECT) end,
  }
  Abilities {
    Activation {
      effect = function(act)
        for _, trick in ipairs(tricks) do
          if Duel.TossCoin(act.player, 1) == 1 then trick(act) end
        end
      end,
    },
  }
)";

TEST_F(WholeGame, CardsThatAreHandledFaceDownStaySecret) {
  PlayAroundScriptedCard(kTrickster, 1, 6,
                         [this] { EXPECT_THAT(game_->watcher().Messages(DMSG_COIN_RESULT), testing::Not(IsEmpty())); });
}

// A rule that every copy of the card registers runs at each standby phase, and the clock stops it (its method's name
// left unread, see kEndlessEffect) for the first copy that it finds in a hand. A tag duelist whose partner plays must
// not learn which card of the team's hand it was.
constexpr char kStopperInTheHand[] = R"(
  function self_table.initial_effect(card)
    local rule = Effect.GlobalEffect()
    rule:SetType(EFT_AREA | EFT_CONTINUOUS)
    rule:SetCode(EVC_PHASE_START_BASE + STEP_STANDBY)
    rule:SetCondition(function()
      if not card:IsLocation(ZONE_HAND) then return false end
      local name = ('x'):rep(500000)
      load('local t = ... while true do t:' .. name .. '() end')({[name] = function() end})
    end)
    Duel.RegisterEffect(rule, 0)
  end
)";

TEST_F(WholeGame, AStoppedCardIsNamedOnlyToTheSeatsThatMayKnowWhereItLies) {
  const UnreadMethodNames unread;
  const TestClock clock(std::chrono::milliseconds(200));
  stops_expected_ = true;
  PlayAroundScriptedCard(kStopperInTheHand, 1, 3,
                         [this] { EXPECT_THAT(game_->watcher().Payloads(DOWN_DUEL_STOPPED), Not(IsEmpty())); });
  // In this tag duel the stopped card waits in the hand of the partner who does not play.
  PlayAroundScriptedCard(kStopperInTheHand, 20, 20,
                         [this] { EXPECT_THAT(game_->watcher().Payloads(DOWN_DUEL_STOPPED), Not(IsEmpty())); });
  EXPECT_GT(audit_->stops_told, 0);
}

// Sets a monster from the opponent's deck on the opponent's field, then asks for monsters whose levels reach 1: the
// player's own, and the opponent's face-down ones.
constexpr char kSurveyor[] = R"(
  local function OwnOrFaceDown(card, act) return card:IsControler(act.player) or card:IsFacedown() end
  Abilities {
    Activation {
      effect = function(act)
        local monster = Theirs(ZONE_DECK, OfType(CTYPE_MONSTER)):Cards(act):GetFirst()
        if monster and Duel.GetLocationCount(act.rival, ZONE_MONSTER) > 0 then
          Duel.MoveToField(monster, act.rival, act.rival, ZONE_MONSTER, FACE_DOWN_DEFENSE, true)
        end
        Either(ZONE_MONSTER, OwnOrFaceDown):Cards(act):SelectWithSumGreater(act.player, Card.GetLevel, 1)
      end,
    },
  }
)";

bool OffersOpposingCards(const CoreMessage& message) {
  const auto prompt = ParsePrompt(message);
  if (!prompt || prompt->type != DMSG_PROMPT_SUM) return false;
  const auto opposing = [&](const OfferedCard& card) { return card.place.controller != prompt->player; };
  return std::ranges::any_of(prompt->cards, opposing) || std::ranges::any_of(prompt->chosen, opposing);
}

// Summons a monster of the opponent's deck to the opponent's field, in the position that the player chooses.
constexpr char kSummonerFromTheirDeck[] = R"(
  Abilities {
    Activation {
      effect = function(act)
        local monster = Theirs(ZONE_DECK, OfType(CTYPE_MONSTER)):Cards(act):GetFirst()
        if monster and Duel.GetLocationCount(act.rival, ZONE_MONSTER) > 0 then
          Duel.SpecialSummon(monster, 0, act.player, act.rival, true, true, FACE_UP_ATTACK | FACE_DOWN_DEFENSE)
        end
      end,
    },
  }
)";

TEST_F(WholeGame, APositionPromptDoesNotNameACardOfTheOpponentsDeck) {
  PlayAroundScriptedCard(kSummonerFromTheirDeck, 1, 3, [this] {
    size_t prompts = 0;
    for (const auto& duel : audit_->duels) {
      prompts += std::ranges::count(duel, DMSG_PROMPT_POSITION, [](const ByteBuffer& bytes) { return bytes.front(); });
    }
    EXPECT_GT(prompts, 0);
  });
}

TEST_F(WholeGame, ASumPromptDoesNotNameTheOpponentsFaceDownCards) {
  PlayAroundScriptedCard(kSurveyor, 1, 4, [this] {
    size_t offers = 0;
    for (const auto& duel : audit_->duels) {
      for (const ByteBuffer& bytes : duel) offers += OffersOpposingCards({bytes.front(), bytes});
    }
    EXPECT_GT(offers, 0) << "no sum prompt offered a face-down card of the opponent";
  });
}

// Stored replays and other hosts rely on this very order.
TEST_F(WholeGame, DecksAreShuffledFromTheRecordedSeedUnlessTheirOrderIsKept) {
  for (const bool keep : {false, true}) {
    Open({.keep_deck_order = keep, .start_lp = 100}, 1);
    PlayAndCheck();
    ReplayFile replay;
    ASSERT_TRUE(replay.Load(Replays().at(0)));
    const DuelSetup setup = replay.ReadSetup().value();
    EXPECT_EQ(setup.options, 5 << 16 | (keep ? 0x10 : 0));
    std::mt19937 generator(replay.head().seed);
    generator.discard(1);  // the core's seed
    for (const uint8_t player : {0, 1}) {
      std::vector<uint32_t> cards = game_->players[setup.names[player] == L"P0" ? 0 : 1].deck().main;
      for (size_t i = 0; !keep && i + 1 < cards.size(); ++i) {
        std::swap(cards[i], cards[i + generator() % (cards.size() - i)]);
      }
      std::ranges::reverse(cards);
      EXPECT_EQ(setup.decks[player].main_deck, cards);
    }
  }
}

TEST_F(WholeGame, ARejectedReplyIsAskedAgainAndLeftOutOfTheReplay) {
  Open({}, 7);
  NetPlayer& clumsy = game_->players[1];
  clumsy.holds = [](const NetPacket& p) { return IsPromptPacket(p) && p.payload.front() == DMSG_PROMPT_MAIN; };
  game_->PlayUntil([&] { return clumsy.held.has_value(); });
  clumsy.Send(UP_REPLY, ByteBuffer(200, 0x7f));
  clumsy.holds = [](const NetPacket& p) { return p.payload == ByteBuffer{DMSG_REPLY_REJECTED}; };
  const NetPacket prompt = *clumsy.held;
  game_->PlayUntil([&] { return clumsy.held != prompt; });
  clumsy.held = prompt;
  clumsy.holds = {};
  clumsy.Resume();
  PlayAndCheck();
  EXPECT_EQ(Rejections(), 1);

  const std::string on_disk = folder_.Read("replay/_LastReplay.vtr");
  RecordingScreen screen;
  ASSERT_TRUE(PlayBack(ByteBuffer(on_disk.begin(), on_disk.end()), screen));
  EXPECT_TRUE(screen.messages == WithoutPrompts(audit_->duels[0]));
}

// Each lookup of a method's long name compares it with the table's key of the same text, and while a test leaves such
// names unread (see UnreadMethodNames), only the clock ends these loops: in an ability's effect, in a rule that a card
// in a deck registers for the whole duel, and in what the shared script's helpers run for an ability.
constexpr char kEndlessEffect[] = R"(
  Abilities {
    Activation {
      effect = function(act)
        local name = ('x'):rep(500000)
        load('local t = ... while true do t:' .. name .. '() end')({[name] = function() end})
      end,
    },
  })";
constexpr char kEndlessRule[] = R"(
  function self_table.initial_effect(card)
    local rule = Effect.GlobalEffect()
    rule:SetType(EFT_AREA | EFT_CONTINUOUS)
    rule:SetCode(EVC_PHASE_START_BASE + STEP_STANDBY)
    rule:SetCondition(function()
      local name = ('x'):rep(500000)
      load('local t = ... while true do t:' .. name .. '() end')({[name] = function() end})
    end)
    Duel.RegisterEffect(rule, 0)
  end)";
constexpr char kEndlessNeeds[] = R"(
  Abilities {
    Activation {
      needs = function()
        local name = ('x'):rep(500000)
        load('local t = ... while true do t:' .. name .. '() end')({[name] = function() end})
      end,
      effect = function() end,
    },
  })";

// A downloaded card script whose loop never ends costs its card the effects, and the room nothing: the duel starts, is
// played to its end, and the server stops.
TEST(HostedScripts, ACardScriptThatNeverEndsLeavesTheGameToGoOn) {
  StarterGame folder;
  folder.Write("script/c70001.lua", "while true do end");  // in every starter deck
  RoomRecord room;
  HostedGame game({}, 1, room.Gather(HostedGame::DefaultOptions()));
  game.PlayToEnd();
  game.Stop();
  EXPECT_THAT(room.errors(), testing::Contains(testing::HasSubstr("the script ran too long")));
  EXPECT_FALSE(game.watcher().Messages(DMSG_WIN).empty());
}

// The room ends the duel where the clock stops the effect, with a word that names the card, and the replay ends at the
// same point with the same word.
TEST(HostedScripts, ADuelThatTheClockStopsEndsThereInItsReplayToo) {
  const UnreadMethodNames unread;
  const TestClock clock;
  StarterGame folder;
  folder.Write("script/c70001.lua", kEndlessEffect);
  RoomRecord room;
  HostedGame game({}, 1, room.Gather(HostedGame::DefaultOptions()));
  game.PlayToEnd();
  game.Stop();
  EXPECT_THAT(room.errors(), testing::Contains(testing::StartsWith("The duel was stopped: the script of ")));
  const std::vector<ByteBuffer> told = game.watcher().Payloads(DOWN_DUEL_STOPPED);
  ASSERT_EQ(told.size(), 1);
  for (const NetPlayer& player : game.players) EXPECT_EQ(player.Payloads(DOWN_DUEL_STOPPED), told);
  EXPECT_TRUE(game.watcher().Messages(DMSG_WIN).empty());

  RecordingScreen screen;
  ASSERT_TRUE(PlayBack(game.watcher().Payloads(DOWN_REPLAY_FILE).at(0), screen));
  EXPECT_THAT(screen.stopped_scripts, testing::ElementsAre(std::string(told[0].begin(), told[0].end())));
  EXPECT_TRUE(screen.messages == WithoutPrompts(room.messages())) << "the replay ends elsewhere";
}

// Plays the game to where the clock stops it, and checks that the room and the game's replay name card 70001.
void PlayUntilTheClockStopsCard70001(HostedGame& game, const RoomRecord& room) {
  game.PlayToEnd();
  game.Stop();
  EXPECT_THAT(room.errors(), testing::Contains("The duel was stopped: the script of c70001 ran too long."));
  const std::vector<ByteBuffer> replays = game.watcher().Payloads(DOWN_REPLAY_FILE);
  ASSERT_THAT(replays, testing::SizeIs(1)) << "the watcher has no replay";
  RecordingScreen screen;
  ASSERT_TRUE(PlayBack(replays[0], screen));
  EXPECT_THAT(screen.stopped_scripts, testing::ElementsAre("c70001"));
}

// The clock stops a rule that a card in a deck registered for the whole duel. The host and the replay name the card,
// and nobody at the table learns which card of a deck it is.
TEST(HostedScripts, AStoppedCardIsNamedOnlyToThoseWhoMayKnowIt) {
  const UnreadMethodNames unread;
  const TestClock clock;
  StarterGame folder;
  folder.Write("script/c70001.lua", kEndlessRule);
  RoomRecord room;
  HostedGame game({}, 1, room.Gather(HostedGame::DefaultOptions()));
  PlayUntilTheClockStopsCard70001(game, room);
  const std::string hidden = "a hidden card";
  EXPECT_THAT(game.watcher().Payloads(DOWN_DUEL_STOPPED),
              testing::ElementsAre(ByteBuffer(hidden.begin(), hidden.end())));
  for (const NetPlayer& player : game.players) {
    EXPECT_THAT(player.Payloads(DOWN_DUEL_STOPPED), testing::SizeIs(1));
  }
}

// The shared script's helpers run the parts of an ability, and the clock stops one of them: the card is named.
TEST(HostedScripts, AStopInAnAbilityNamesItsCardNotTheSharedScript) {
  const UnreadMethodNames unread;
  const TestClock clock;
  StarterGame folder;
  folder.Write("script/c70001.lua", kEndlessNeeds);
  RoomRecord room;
  HostedGame game({}, 1, room.Gather(HostedGame::DefaultOptions()));
  PlayUntilTheClockStopsCard70001(game, room);
}

// The clock counts the processor time of the room's thread, and on a busy machine the wall clock runs on far longer,
// while the room sends nothing. Here a peer has less time to take what waits for it than the clock gives the script,
// as on a machine many times busier: the players took all they could, and nobody is dropped for the room's own delay.
// Everybody hears of the stop, and has the game's end and its replay.
TEST(HostedScripts, TheRoomDropsNobodyForTheTimeItsClockTakes) {
  const UnreadMethodNames unread;
  const TestClock clock(std::chrono::milliseconds(1000));
  const std::pair<const char*, const char*> loops[] = {
      {"effect", kEndlessEffect}, {"rule", kEndlessRule}, {"needs", kEndlessNeeds}};
  for (const auto& [where, script] : loops) {
    SCOPED_TRACE(where);
    StarterGame folder;
    folder.Write("script/c70001.lua", script);
    RoomRecord room;
    RoomServerOptions options = HostedGame::DefaultOptions();
    options.stall_time = std::chrono::milliseconds(100);
    HostedGame game({}, 1, room.Gather(options));
    PlayUntilTheClockStopsCard70001(game, room);
    for (const NetPlayer& player : game.players) {
      EXPECT_TRUE(player.game_over());
      EXPECT_THAT(player.Payloads(DOWN_DUEL_STOPPED), testing::SizeIs(1));
      EXPECT_THAT(player.Payloads(DOWN_REPLAY_FILE), testing::SizeIs(1));
    }
  }
}

// Each activation looks up a method of a long name many times, one instruction each: slow, and yet within the clock,
// which the room here gives plenty of time on any build. A machine that is too slow for it, here one whose clock is set
// short, cannot follow the duel that the room had, and says so; it shows no stop, since the duel went on.
TEST(HostedScripts, APlaybackThatCannotKeepUpSaysSoAndShowsNoStop) {
  const UnreadMethodNames unread;
  StarterGame folder;
  folder.Write("script/c70001.lua", R"(
    Abilities {
      Activation {
        effect = function(act)
          local name = ('x'):rep(500000)
          local looked = load('local t, equal = ... for _ = 1, 4000 do if t:' .. name .. '() then equal = equal + 1 end end '
                              .. 'return equal')
          local equal = looked({[name] = function() return true end}, 0)
          Duel.Recover(act.player, equal, WHY_EFFECT)
        end,
      },
    })");
  RoomRecord room;
  std::optional<TestClock> clock(std::in_place, std::chrono::minutes(1));
  HostedGame game({}, 1, room.Gather(HostedGame::DefaultOptions()));
  game.PlayToEnd();
  game.Stop();
  ASSERT_THAT(room.errors(), testing::Not(testing::Contains(testing::HasSubstr("The duel was stopped"))));
  ASSERT_FALSE(game.watcher().Messages(DMSG_WIN).empty());

  RecordingScreen screen;
  clock.emplace(std::chrono::milliseconds(20));
  const bool played = PlayBack(game.watcher().Payloads(DOWN_REPLAY_FILE).at(0), screen);
  clock.reset();
  ASSERT_TRUE(played);
  EXPECT_THAT(screen.stopped_scripts, testing::IsEmpty());
  EXPECT_THAT(screen.notices, testing::Contains(testing::HasSubstr(L"cannot run the scripts of this replay")));
  const std::vector<ByteBuffer> recorded = WithoutPrompts(room.messages());
  ASSERT_LT(screen.messages.size(), recorded.size());
  EXPECT_TRUE(std::equal(screen.messages.begin(), screen.messages.end(), recorded.begin()));
}

}  // namespace
}  // namespace vantor
