// Real `vantor` processes, played by mouse and keyboard from their command line to their exit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "core/constants/cards.h"
#include "host/event_handles.h"
#include "host/replay_file.h"
#include "tests/data/starter_cards.h"
#include "tests/support/client/real_program.h"
#include "tests/support/content/generated_cards.h"

namespace vantor {
namespace {

using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Ge;
using ::testing::HasSubstr;
using ::testing::SizeIs;

// Where things are in a window of the design size.
const Rect kMenuNetworkDuel(380, 230, 640, 260);
const Rect kLanHost(680, 125, 790, 150);
const Rect kHostMode(460, 185, 620, 210);
const Rect kHostOk(580, 455, 690, 480);
const Rect kRoomDeck(412, 350, 610, 375);
const Rect kRoomReady(440, 300, 540, 325);
const Rect kRoomStart(500, 400, 610, 425);
const Rect kLosingSign(510, 460, 605, 594);
const Rect kWinningSign(615, 460, 710, 594);
const Rect kGoSecond(560, 300, 770, 325);

const Rect kBattlePhase(640, 310, 690, 330);
const Rect kEndPhase(800, 310, 850, 330);
const Rect kConcede(205, 5, 295, 80);
const Rect kConcedeYes(590, 305, 640, 330);
const Rect kNoticeOk(620, 305, 710, 330);
const Rect kReplaySave(580, 280, 650, 305);
const Rect kPlaybackPause(210, 148, 290, 168);
const Rect kPlaybackStep(210, 198, 290, 218);
const Rect kHintLine(505, 62, 815, 88);
const Rect kOwnLifeBar(338, 20, 339, 21);  // the last of it to go
const Rect kRivalLifeBar(982, 20, 983, 21);
const Point kSecondMonsterZone(580, 395);
const Point kMiddleMonsterZone(652, 395);
const Point kRivalSecondMonsterZone(735, 258);

const Rect kSideDone(400, 40, 710, 80);
const Rect kDeckSave(534, 40, 599, 65);
const Rect kDeckSaveAs(534, 70, 599, 95);
const Rect kDeckClear(454, 100, 519, 125);
const Rect kQueryYes = kConcedeYes;
const Rect kSearch(870, 105, 1000, 125);
const Point kDeckName(460, 82);
const Point kKeywords(935, 91);
const Point kFirstResult(900, 195);
const Point kFirstMainCard(335, 195);
const Point kFirstSideCard(335, 595);

constexpr char kPuzzle[] = "1 Through the Wall.lua";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto kLongestExit = 20s;  // a sanitizer searches the whole heap before it lets go
#else
constexpr auto kLongestExit = 2s;
#endif

Point HandCard(int index, int hand_size) { return {462 + 38 * (6 - hand_size) + 76 * index, 550}; }
constexpr int kRaisedHandCardTop = 485;  // a hand card's menu opens above it, from here

int Green(const Pixels& pixels) { return pixels.front() >> 8 & 0xff; }
bool IsLit(const Pixels& pixels) { return Green(pixels) > 0x80; }

// Clicks the card until it offers a menu of `rows` commands, and takes the first.
void GiveFirstCommand(RealProgram& player, Point card, int rows) {
  const Rect button = Rect(-19, -20, 79, 0) + Point(card.X, std::min(card.Y, kRaisedHandCardTop)) - Point(0, 21 * rows);
  player.Await("a card's commands", [&] {
    player.Click(card);
    return player.HasButton(button);
  });
  player.Click(button.getCenter());
}

// Answers the question that the hint line asks, and waits for it to go or to give way to the next.
void Pick(RealProgram& player, Point place) {
  player.Await("a question", [&] { return IsLit(player.Look(kHintLine)); });
  const Pixels question = player.Look(kHintLine);
  player.Click(place);
  player.Await("the answer to be taken", [&] { return player.Look(kHintLine) != question; });
}

void ExpectOnlySurvivor(RealProgram& player, const Rect& life_bar) {
  EXPECT_EQ(IsLit(player.Look(kOwnLifeBar)), life_bar == kOwnLifeBar);
  EXPECT_EQ(IsLit(player.Look(kRivalLifeBar)), life_bar == kRivalLifeBar);
}

// The replays that the player has saved by name, oldest first.
std::vector<std::string> SavedReplays(const RealProgram& player) {
  std::vector<std::string> paths;
  for (const auto& file : std::filesystem::directory_iterator(player.folder.path() / "replay")) {
    if (file.path().stem() != kLastReplayName) paths.push_back(file.path());
  }
  std::ranges::sort(paths);
  return paths;
}

DuelSetup SetupOf(const std::string& replay_path) {
  ReplayFile replay;
  EXPECT_TRUE(replay.Open(Utf8ToWide(replay_path)));
  return replay.ReadSetup().value();
}

// Keeps a port from everybody but a listener that asks for it by number.
class ReservedPort {
 public:
  ReservedPort() {
    const int on = 1;
    const sockaddr_in address = Endpoint{kLoopbackAddress, 0}.ToSocketAddress();
    setsockopt(socket_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    EXPECT_EQ(bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  }
  std::string number() const { return std::to_string(LocalPort(socket_.get())); }

 private:
  Socket socket_{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
};

class TwoPrograms : public ::testing::Test {
 protected:
  static constexpr uint32_t kFirstTitan = 90000;
  static constexpr int kTitanDeckRow = 3;  // behind the starter decks

  // Whatever hand the deck "Titans" deals, its first attack wins. The guest's deck has nothing to answer with.
  TwoPrograms() {
    constexpr uint32_t kDeckSize = 40;
    std::vector<GeneratedCard> titans(kDeckSize);
    std::string deck = "#main\n";
    for (uint32_t code = kFirstTitan; auto& [record, text] : titans) {
      deck += std::to_string(code) + "\n";
      record.code = code++;
      record.ot = kPoolBitA;
      record.type = CTYPE_MONSTER | CTYPE_NORMAL;
      record.level = 4;
      record.attack = 8000;
      text.name = L"Titan";
    }
    for (RealProgram* player : {&host, &guest}) {
      std::filesystem::create_directories(player->folder.path() / "expansions");
      WriteCardFile(player->folder.PathOf("expansions/titans.cdb"), titans);
      player->folder.Write("deck/Titans.vtd", deck + "!side\n" + std::to_string(kKilnSentry) + "\n");
    }
  }

  void StartHost(const Command& arguments) {
    host.Start(arguments, "nickname = Ada\nautomonsterpos = 1\nserverport = " + port.number() + "\n");
  }

  void JoinAndChooseDecks() {
    host.AwaitButton(kRoomReady);
    guest.Start({"-n", "Ben", "-h", "127.0.0.1", "-p", port.number(), "-j"});
    for (RealProgram* player : {&host, &guest}) {
      player->AwaitButton(kRoomReady);
      player->Choose(kRoomDeck, kTitanDeckRow);
      player->Press(kRoomReady);
    }
    host.Press(kRoomStart);
  }

  // The signs are pictures, which do not light up: their window is known by its pale margin.
  static void ShowSign(RealProgram& player, const Rect& sign) {
    const Rect margin = Rect(0, 0, 1, 1) + sign.UpperLeftCorner - Point(4, 4);
    player.Await("the hand game", [&] { return IsLit(player.Look(margin)); });
    player.Click(sign.getCenter());
  }

  void LetGuestBegin() {
    ShowSign(host, kWinningSign);
    ShowSign(guest, kLosingSign);
    host.Press(kGoSecond);
    guest.AwaitButton(kEndPhase);
  }

  void Concede(RealProgram& loser) {
    loser.Press(kConcede);
    loser.Press(kConcedeYes);
    for (RealProgram* player : {&host, &guest}) player->Press(kReplaySave);
  }

  ReservedPort port;
  RealProgram host;
  RealProgram guest;
};

TEST_F(TwoPrograms, PlayADuelWhoseReplayPlaysToItsEnd) {
  StartHost({"-c"});
  JoinAndChooseDecks();
  LetGuestBegin();
  guest.Press(kEndPhase);
  host.AwaitButton(kBattlePhase);
  GiveFirstCommand(host, HandCard(0, 6), 2);  // summon
  host.Press(kBattlePhase);
  GiveFirstCommand(host, kMiddleMonsterZone, 1);  // attack

  for (RealProgram* player : {&host, &guest}) {
    player->Press(kReplaySave);
    player->AwaitButton(kNoticeOk);
    ExpectOnlySurvivor(*player, player == &host ? kOwnLifeBar : kRivalLifeBar);
    player->Press(kNoticeOk);
    player->AwaitExit();
    ASSERT_THAT(SavedReplays(*player), SizeIs(1));
  }
  const std::string replay = SavedReplays(guest).front();
  const DuelSetup setup = SetupOf(replay);
  EXPECT_THAT(setup.names, ElementsAre(L"Ben", L"Ada"));
  for (const DuelSetup::Deck& deck : setup.decks) EXPECT_THAT(deck.main_deck, AllOf(SizeIs(40), Each(Ge(kFirstTitan))));

  guest.Start({"-r", replay});
  guest.AwaitButton(kNoticeOk);
  ExpectOnlySurvivor(guest, kRivalLifeBar);
  guest.Press(kNoticeOk);
  guest.AwaitExit();
}

TEST_F(TwoPrograms, SideDeckAMatchAndGoOn) {
  constexpr int kMatchRow = 1;
  StartHost({});
  host.Press(kMenuNetworkDuel);
  host.Press(kLanHost);
  host.AwaitButton(kHostOk);
  host.Choose(kHostMode, kMatchRow);
  host.Press(kHostOk);
  JoinAndChooseDecks();
  LetGuestBegin();
  Concede(guest);

  guest.AwaitButton(kSideDone);
  guest.Click(kFirstMainCard, MouseButton::kRight);
  guest.Click(kFirstSideCard, MouseButton::kRight);
  guest.Press(kSideDone);
  host.Press(kSideDone);
  guest.Press(kGoSecond);  // the loser chooses
  host.Press(kEndPhase);
  guest.AwaitButton(kEndPhase);
  Concede(guest);
  guest.Press(kNoticeOk);
  guest.AwaitExit();

  const std::vector<std::string> replays = SavedReplays(guest);
  ASSERT_THAT(replays, SizeIs(2));
  const DuelSetup second_duel = SetupOf(replays.back());
  EXPECT_THAT(second_duel.names, ElementsAre(L"Ada", L"Ben"));
  EXPECT_THAT(second_duel.decks[0].main_deck, Each(Ge(kFirstTitan)));
  EXPECT_THAT(second_duel.decks[1].main_deck, AllOf(SizeIs(40), Contains(kKilnSentry)));
}

// The host takes its server with it, and leaves the guest in front of a notice.
TEST_F(TwoPrograms, CloseInADuelAndInItsReplay) {
  StartHost({"-c"});
  JoinAndChooseDecks();
  LetGuestBegin();
  guest.Press(kEndPhase);
  host.Press(kEndPhase);
  guest.AwaitButton(kEndPhase);
  EXPECT_LT(host.CloseWindow(), kLongestExit);
  EXPECT_LT(guest.CloseWindow(), kLongestExit);

  const Command watch = {"-r", host.folder.PathOf("replay/_LastReplay.vtr")};
  host.Start(watch, "quick_animation = 0\n");
  host.Await("the replay", [&] { return host.HasButton(kPlaybackPause); });
  EXPECT_LT(host.CloseWindow(), kLongestExit) << "playing";

  host.Start(watch, "quick_animation = 0\n");
  host.Press(kPlaybackPause);
  host.AwaitButton(kPlaybackStep);
  EXPECT_LT(host.CloseWindow(), kLongestExit) << "paused";
}

TEST(OneProgram, WinsAPuzzle) {
  RealProgram player;
  player.Start({"-s", kPuzzle});
  player.Press(kNoticeOk);
  player.AwaitButton(kBattlePhase);
  GiveFirstCommand(player, HandCard(1, 3), 2);  // summon the drake,
  Pick(player, kSecondMonsterZone);             // for the newt
  Pick(player, kMiddleMonsterZone);
  player.AwaitButton(kBattlePhase);
  GiveFirstCommand(player, HandCard(1, 2), 2);  // give it the maul
  Pick(player, kMiddleMonsterZone);
  player.Press(kBattlePhase);
  GiveFirstCommand(player, kMiddleMonsterZone, 1);  // attack
  Pick(player, kRivalSecondMonsterZone);

  player.AwaitButton(kReplaySave);
  ExpectOnlySurvivor(player, kOwnLifeBar);
  player.Press(kReplaySave);
  player.AwaitExit();
  EXPECT_THAT(SavedReplays(player), SizeIs(1));
}

TEST(OneProgram, ClosesInAPuzzle) {
  RealProgram player;
  player.Start({"-s", kPuzzle});
  player.AwaitButton(kNoticeOk);
  EXPECT_LT(player.CloseWindow(), kLongestExit) << "at a notice";

  player.Start({"-s", kPuzzle});
  player.Press(kNoticeOk);
  player.AwaitButton(kBattlePhase);
  EXPECT_LT(player.CloseWindow(), kLongestExit) << "at a prompt";
}

// A downloaded puzzle with a loop that never ends, at the start of the first main phase.
std::string EndlessPuzzle(const RealProgram& player, const std::string& loop) {
  std::string endless = R"lua(
local endless = Effect.GlobalEffect()
endless:SetType(EFT_AREA | EFT_CONTINUOUS)
endless:SetCode(EVC_PHASE_START_BASE + STEP_MAIN1)
endless:SetOperation(function() LOOP end)
Duel.RegisterEffect(endless, 0)
)lua";
  constexpr std::string_view kLoop = "LOOP";
  endless.replace(endless.find(kLoop), kLoop.size(), loop);
  return player.folder.Read(std::string("single/") + kPuzzle) + endless;
}

TEST(OneProgram, OutlastsAPuzzleScriptThatNeverEnds) {
  // A loop that yields hands its coroutine back to the core at every round, and must end all the same.
  for (const char* loop : {"while true do end", "while true do Duel.BreakEffect() end"}) {
    RealProgram player;
    player.folder.Write("single/Endless.lua", EndlessPuzzle(player, loop));
    player.Start({"-s", "Endless.lua"});
    player.Press(kNoticeOk);
    player.AwaitButton(kBattlePhase);
    player.Await("the error to be logged",
                 [&] { return player.folder.Read("error.log").find("[Script Error]: ") != std::string::npos; });
    EXPECT_THAT(player.folder.Read("error.log"), HasSubstr("the script ran too long")) << loop;
    player.folder.Write("error.log", "");  // else closing counts it as a fault
    EXPECT_LT(player.CloseWindow(), kLongestExit) << "after the error of " << loop;

    // No action of a duel holds its thread for long, so the window closes while the loop still runs.
    player.Start({"-s", "Endless.lua"});
    player.Press(kNoticeOk);
    EXPECT_LT(player.CloseWindow(true), kLongestExit) << "during " << loop;
  }
}

// A puzzle whose script deals the player ten more cards once the duel runs, as a card's operation may. The hand holds
// one kind of card only, so that whichever is clicked after the shuffle is summoned the same way.
TEST(OneProgram, GoesOnWhenAScriptAddsCardsToTheHand) {
  RealProgram player;
  player.folder.Write("single/Crowded.lua", R"lua(
Puzzle {
  hint = "Ten more.",
  player = {life = 500, attackers = {71003}, hand = {71002}},
  rival = {name = "The Dealer", life = 1400},
}
local deal = Effect.GlobalEffect()
deal:SetType(EFT_AREA | EFT_CONTINUOUS)
deal:SetCode(EVC_PHASE_START_BASE + STEP_MAIN1)
deal:SetOperation(function()
  for _ = 1, 10 do Debug.AddCard(71002, 0, 0, ZONE_HAND, 0, FACE_UP_ATTACK) end
end)
Duel.RegisterEffect(deal, 0)
)lua");
  player.Start({"-s", "Crowded.lua"});
  player.Press(kNoticeOk);
  player.AwaitButton(kBattlePhase);
  GiveFirstCommand(player, HandCard(5, 6), 2);  // summon one, at the right end of the packed hand
  Pick(player, kMiddleMonsterZone);
  player.AwaitButton(kBattlePhase);
  EXPECT_LT(player.CloseWindow(), kLongestExit);
}

TEST(OneProgram, BuildsADeckAndFindsItAfterARestart) {
  RealProgram player;
  player.Start({"-d"});
  player.Press(kDeckClear);
  player.Press(kQueryYes);
  player.AwaitButton(kSearch);
  player.Click(kKeywords);
  player.Type("Kiln Sentry");
  player.Press(kSearch);
  for (int copy = 0; copy < 4; ++copy) player.Click(kFirstResult, MouseButton::kRight);  // one too many
  player.Click(kDeckName);
  player.Type("Gate guard");
  player.Press(kDeckSaveAs);
  player.Await("the deck's file", [&] { return player.folder.Has("deck/Gate guard.vtd"); });
  player.CloseWindow();
  const std::string saved = player.folder.Read("deck/Gate guard.vtd");
  const std::string line = std::to_string(kKilnSentry) + "\n";
  EXPECT_THAT(saved, HasSubstr("#main\n" + line + line + line + "#extra\n!side\n"));

  // What the editor has loaded shows in what it saves.
  player.Start({"-d", "Gate guard"});
  player.AwaitButton(kDeckSave);
  EXPECT_EQ(player.folder.Read("deck/Gate guard.vtd"), saved);
  player.folder.Write("deck/Gate guard.vtd", "");
  player.Press(kDeckSave);
  player.CloseWindow();
  EXPECT_EQ(player.folder.Read("deck/Gate guard.vtd"), saved);
}

}  // namespace
}  // namespace vantor
