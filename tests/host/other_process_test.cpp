// Duels played back in another process. Whatever a script could see there of an address, of the order of a hash table
// or of the instructions that earlier calls spent would make the replay part from the duel it records.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/constants/cards.h"
#include "host/message_length.h"
#include "host/puzzle_mode.h"
#include "tests/host/recording_screen.h"
#include "tests/support/duel/random_player.h"
#include "tests/support/duel/starter_set.h"
#include "tests/support/duel/table_with_a_hole.h"
#include "tests/support/host/hosted_game.h"
#include "tests/support/host/starter_game.h"

extern char** environ;

namespace vantor {
namespace {

using testing::Contains;
using testing::HasSubstr;

// What the parent tells the process it starts.
constexpr char kReplayVariable[] = "VANTOR_OTHER_PROCESS_REPLAY";
constexpr char kFolderVariable[] = "VANTOR_OTHER_PROCESS_FOLDER";
constexpr char kMessagesVariable[] = "VANTOR_OTHER_PROCESS_MESSAGES";
constexpr char kPlayBackTest[] = "OtherProcess.PlaysBackTheReplayItIsGiven";
constexpr auto kChildTimeLimit = std::chrono::seconds(60);

using Messages = std::vector<ByteBuffer>;

// Each message after its length in four bytes.
void WriteMessages(const std::string& path, const Messages& messages) {
  std::ofstream out(path, std::ios::binary);
  for (const ByteBuffer& message : messages) {
    const auto size = static_cast<uint32_t>(message.size());
    out.write(reinterpret_cast<const char*>(&size), sizeof(size));
    out.write(reinterpret_cast<const char*>(message.data()), static_cast<std::streamsize>(message.size()));
  }
}

Messages ReadMessages(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Messages messages;
  for (uint32_t size = 0; in.read(reinterpret_cast<char*>(&size), sizeof(size));) {
    ByteBuffer& message = messages.emplace_back(size);
    in.read(reinterpret_cast<char*>(message.data()), size);
  }
  return messages;
}

// Runs this test program again, for the one test that plays back, and waits for its end.
bool RunPlayBackTest(const std::vector<std::string>& variables) {
  std::vector<std::string> environment(variables);
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = std::filesystem::read_symlink("/proc/self/exe");
  std::string filter = std::string("--gtest_filter=") + kPlayBackTest;
  char* argv[] = {program.data(), filter.data(), nullptr};
  pid_t child = -1;
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + kChildTimeLimit;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the replay shows when another process plays it back, with the scripts of `folder`.
Messages PlayBackInAnotherProcess(const TempFolder& folder, const ByteBuffer& replay) {
  const std::string replay_path = folder.Write("other_process.vtr", std::string(replay.begin(), replay.end()));
  const std::string messages_path = folder.PathOf("other_process.messages");
  EXPECT_TRUE(RunPlayBackTest({std::string(kReplayVariable) + "=" + replay_path,
                               std::string(kFolderVariable) + "=" + folder.path().string(),
                               std::string(kMessagesVariable) + "=" + messages_path}));
  return ReadMessages(messages_path);
}

// Run only by the tests below, in a process of its own: a game folder with the scripts of theirs.
TEST(OtherProcess, PlaysBackTheReplayItIsGiven) {
  const char* replay_path = std::getenv(kReplayVariable);
  if (!replay_path) GTEST_SKIP() << "started by the other tests of this file";
  StarterGame folder;
  const std::filesystem::path parent = std::getenv(kFolderVariable);
  for (const char* scripts : {"script", "single"}) {
    std::filesystem::copy(parent / scripts, folder.path() / scripts,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
  std::ifstream in(replay_path, std::ios::binary);
  const ByteBuffer replay{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  RecordingScreen screen;
  ASSERT_TRUE(PlayBack(replay, screen));
  WriteMessages(std::getenv(kMessagesVariable), screen.messages);
}

// The card that `next` takes first from a table keyed by the cards of a group.
constexpr char kFirstKey[] = R"(
  local function FirstKey(cards)
    local by_card = {}
    local card = cards:GetFirst()
    while card do
      by_card[card] = true
      card = cards:GetNext()
    end
    return next(by_card)
  end
)";

// The order of a table keyed by the groups and effects that an earlier activation made, which are gone by now: the
// groups with the end of its call, the effects by their reset. Then it makes those of the next activation.
constexpr char kLetGoOrder[] = R"(
  let_go = let_go or {}
  local function LetGoOrder()
    local order = 0
    for _, made in pairs(let_go) do order = (order * 7 + made) % 1000 end
    for made = 1, 8 do let_go[Group.CreateGroup()] = made end
    for made = 9, 16 do
      local effect = Effect.GlobalEffect()
      Duel.RegisterEffect(effect, 0)
      effect:Reset()
      let_go[effect] = made
    end
    return order
  end
)";

// The order of a table keyed by tables and functions that its call makes, after whatever the process allocated before.
constexpr char kMadeOrder[] = R"(
  local function MadeOrder()
    local by_made, order = {}, 0
    for made = 1, 8 do
      by_made[{}] = made
      by_made[function() return made end] = made + 8
    end
    for _, made in pairs(by_made) do order = (order * 17 + made) % 1000 end
    return order
  end
)";

// The order of a table keyed by library functions, most of which Lua keeps as their bare address.
constexpr char kLibraryOrder[] = R"(
  local function LibraryOrder()
    local library = {math.floor, math.abs, string.len, type, Duel.GetLP, Card.GetCode, Group.CreateGroup, Debug.Message}
    local by_function, order = {}, 0
    for at, library_function in ipairs(library) do by_function[library_function] = at end
    for _, at in pairs(by_function) do order = (order * 7 + at) % 1000 end
    return order
  end
)";

// The text of an argument error, when the function it names goes by many names: no library table takes a new one,
// but the globals do.
constexpr char kAliasedError[] = R"(
  for alias = 1, 24 do _G['floor' .. alias] = math.floor end
  local function AliasedError()
    local text, sum = select(2, pcall(math.floor)), 0
    for at = 1, #text do sum = (sum * 31 + text:byte(at)) % 997 end
    return sum
  end
)";

// The lengths of tables with a hole, which depend on where Lua placed their string keys.
const std::string kStringGrowth = std::string(kLengthOfATableWithAHole) + R"(
  local function StringGrowth()
    local order = 0
    for trial = 1, 32 do order = (order * 7 + LengthOfATableWithAHole(trial)) % 1000 end
    return order
  end
)";

// Its loop is ended by the instruction budget, and what it counted meanwhile is part of the damage that its next
// activation deals; the rest comes from the text of a table, from the first of a table keyed by the field's cards, from
// what the collector would let a script see: the heap's size and what is left in a weak table, and from the order of
// let-go groups and effects, that of a table keyed by the tables and functions of its call or by library functions, the
// text of an argument error, and the lengths of tables with a hole keyed by strings. The room runs more scripts than
// its replay. The count is the same on every machine only if every call from the core starts with the same budget.
const std::string kRunawayCard =
    std::string(kFirstKey) + kLetGoOrder + kMadeOrder + kLibraryOrder + kAliasedError + kStringGrowth + R"(
  count = count or 0
  seen = seen or setmetatable({}, {__mode = 'k'})
  local function Collected()
    seen[{}] = true
    local kept = 0
    for _ in pairs(seen) do kept = kept + 1 end
    return kept + math.floor(collectgarbage('count'))
  end
  local function FirstCardCode(player)
    local first = FirstKey(Duel.GetFieldGroup(player, ZONE_HAND | ZONE_ONFIELD, ZONE_HAND | ZONE_ONFIELD))
    return first and first:GetCode() or 0
  end
  Abilities {
    Activation {
      effect = function(act)
        local address = tonumber(tostring({}):match('%x+$'), 16) or 0
        local seen_by_script = count + address + Collected() + FirstCardCode(act.player) + LetGoOrder() + MadeOrder() +
                               LibraryOrder() + AliasedError() + StringGrowth()
        Duel.Damage(act.rival, seen_by_script % 1000 + 1, WHY_EFFECT)
        local counted = 0
        while true do
          counted = counted + 1
          count = counted
        end
      end,
    },
  }
)";
constexpr uint32_t kRunawayCode = 70001;
constexpr int kRunawayCopies = 3;

TEST(OtherProcess, AHostedGameWithARunawayCardPlaysBackAlike) {
  StarterGame folder;
  folder.Write("script/c70001.lua", kRunawayCard);
  RoomRecord room;
  const auto decks = [](uint8_t seat, NetPlayerSettings& settings) {
    std::vector<uint32_t> codes;
    for (const CardProfile& card : StarterSet::Get().cards()) {
      if (!(card.type & CTYPE_TOKEN) && card.code % 2 == seat % 2 && card.code != kRunawayCode) {
        codes.push_back(card.code);
      }
    }
    codes.insert(codes.end(), kRunawayCopies, kRunawayCode);
    settings.deck = StarterDeck{.main = codes};
  };
  HostedGame game({.skip_deck_check = true}, 2, room.Gather(HostedGame::DefaultOptions()), decks);
  game.PlayToEnd();
  game.Stop();
  ASSERT_THAT(room.errors(), Contains(HasSubstr("the script ran too long")));
  const Messages replayed = PlayBackInAnotherProcess(folder, game.watcher().Payloads(DOWN_REPLAY_FILE).at(0));
  EXPECT_TRUE(replayed == WithoutPrompts(room.messages())) << "the replay parts from its duel";
}

// Every monster's attack runs its value function, which changes the life points: the room asks for attacks at moments
// of its own, to tell its players and watcher what changed, and its replay never asks there.
constexpr char kMeddlingCard[] = R"(
  function self_table.initial_effect(card)
    local meddler = Effect.GlobalEffect()
    meddler:SetType(EFT_AREA)
    meddler:SetCode(EFC_UPDATE_ATTACK)
    meddler:SetTargetRange(ZONE_MONSTER, ZONE_MONSTER)
    meddler:SetValue(function()
      Duel.SetLP(0, Duel.GetLP(0) - 1)
      return 0
    end)
    Duel.RegisterEffect(meddler, 0)
  end
)";

TEST(OtherProcess, AValueFunctionThatChangesTheDuelWhileTheRoomAsksPlaysBackAlike) {
  StarterGame folder;
  folder.Write("script/c70001.lua", kMeddlingCard);
  RoomRecord room;
  HostedGame game({.skip_deck_check = true}, 3, room.Gather(HostedGame::DefaultOptions()));
  game.PlayToEnd();
  game.Stop();
  ASSERT_THAT(room.errors(), Contains(HasSubstr("cannot change while the host asks")));
  const Messages replayed = PlayBackInAnotherProcess(folder, game.watcher().Payloads(DOWN_REPLAY_FILE).at(0));
  EXPECT_TRUE(replayed == WithoutPrompts(room.messages())) << "the replay parts from its duel";
}

// It lets the text of a table and the order of pairs over names, over cards, over the cards and a group of a laying
// that a second laying let go beside those of the second, and over library functions choose the position, and
// shuffles and picks at random as it lays the field.
const std::string kChoosingPuzzle = std::string(kFirstKey) + kLibraryOrder + R"(
  local laid = {}
  Debug.ReloadFieldBegin(DOPT_FIRST_TURN_BATTLE)
  for at = 1, 4 do laid[Debug.AddCard(71002, 0, 0, ZONE_HAND, 0, FACE_DOWN, true)] = at end
  laid[Group.CreateGroup()] = 5
  Debug.ReloadFieldEnd()
  local names = {kiln = 71002, bellows = 71006, maul = 71013, newt = 71003, heron = 72004, sentry = 71002}
  local hand = {}
  for _, code in pairs(names) do hand[#hand + 1] = code end
  local text = tostring({})
  local extra_life = (tonumber(text:match('%x+$'), 16) or 0) % 1000
  Puzzle {
    hint = 'Chosen by ' .. text,
    player = {life = 500 + extra_life, attackers = {71003}, hand = {hand[1], hand[2], hand[3]}},
    rival = {name = 'The Chooser', life = 1400, defenders = {72004}},
  }
  Duel.SetLP(1, 1400 + FirstKey(Duel.GetFieldGroup(0, ZONE_HAND, 0)):GetCode() % 1000)
  local held, at = Duel.GetFieldGroup(0, ZONE_HAND, 0), 20
  local card = held:GetFirst()
  while card do
    at = at + 1
    laid[card] = at
    card = held:GetNext()
  end
  laid[Group.CreateGroup()] = 30
  local order = 0
  for _, at in pairs(laid) do order = (order * 7 + at) % 1000 end
  Duel.SetLP(0, Duel.GetLP(0) + order + LibraryOrder())
  Duel.ShuffleDeck(0)
  Duel.ShuffleHand(0)
  local picked = Duel.GetFieldGroup(0, ZONE_HAND, 0):RandomSelect(0, 1):GetFirst()
  Duel.SetLP(0, Duel.GetLP(0) + picked:GetCode() % 100 + math.random(100))
)";

TEST(OtherProcess, APuzzleThatChoosesByTextsAndPairsPlaysBackAlike) {
  StarterGame folder;
  folder.Write("single/choosing.lua", kChoosingPuzzle);
  RecordingScreen screen;
  RandomPlayer user{1, StarterSet::Get().cards()};
  PuzzleMode puzzle{screen};
  screen.on_prompt = [&](const CoreMessage& message) {
    if (const auto prompt = ParsePrompt(message)) puzzle.SetReply(user.Answer(*prompt));
  };
  screen.replay_name = L"chosen";
  ASSERT_TRUE(puzzle.Start({.name = L"choosing.lua", .player_name = L"Ada"}));
  ASSERT_TRUE(WaitFor([&] { return !puzzle.IsRunning(); }));
  EXPECT_THAT(screen.script_errors, testing::IsEmpty());
  ASSERT_EQ(screen.messages.back().front(), DMSG_WIN);

  const std::string file = folder.Read("replay/chosen.vtr");
  Messages replayed = PlayBackInAnotherProcess(folder, ByteBuffer(file.begin(), file.end()));
  std::erase_if(replayed, [](const ByteBuffer& message) { return message[0] == DMSG_HINT && message[2] != 0; });
  EXPECT_TRUE(replayed == screen.messages) << "the replay parts from its puzzle";
}

}  // namespace
}  // namespace vantor
