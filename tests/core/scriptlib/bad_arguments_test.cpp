// Scripts come from outside, so no argument may crash or stall a duel. Every library function is called, from a
// resolving effect, with arguments that are missing, nil, of the wrong kind and out of range.
#include <stdexcept>
#include <string>

#include "core/operations/announce_filter.h"
#include "tests/support/duel/duel_test.h"
#include "tests/support/duel/random_player.h"

namespace vantor {
namespace {

// A function's errors tell how many arguments it wants and of which kinds. So each case is a filler for the numbers
// and one odd value; the rest is put right until the call gets past the checks and the odd value reaches the body.
constexpr char kWalk[] = R"lua(
local kPositions, kMixedCases = 10, 60
local numbers = {0, 1, 2, 4, 7, 8, 16, 64, 0x7f, 0xff, 0x200, 0xffff, -1, 0x7fffffff, 0x80000000}
local monster, enemy, trap, in_hand, material = Find(101), Find(102), Find(103), Find(104), Find(105)
local seed = 0
local function Pick(list)
  seed = (seed * 1103515245 + 12345) % 0x80000000
  return list[(seed >> 8) % #list + 1]
end

local needed, kinds = 0, {}
local function Learn(text)
  local count = tonumber(text:match("(%d+) Parameters are needed"))
  if count and count > needed then needed = count return true end
  local position, kind = text:match('Parameter (%d+) should be "(%a+)"')
  if position and not kinds[tonumber(position)] then kinds[tonumber(position)] = kind return true end
end

local function Cases(f, e)
  local samples = {
    Card = {monster, enemy, trap, in_hand, material, Find(106), Duel.CreateToken(0, 101)},
    Group = {All(101, 102), All(101, 102, 103, 104, 105, 106), All(104), Group.CreateGroup()},
    Effect = {e, Effect.CreateEffect(monster), Effect.GlobalEffect(), Add(enemy, {code = EFC_PIERCE})},
    Function = {function() return 1 end, function() end},
    String = {"text"},
  }
  local odd = table.pack(nil, true, "text", 3.5, {}, samples.Function[1], monster, samples.Group[1], e, deleted_group,
                         table.unpack(numbers, 3))
  local cases = {function() pcall(f) end}
  local function AddCase(count, Filler, odd_position, odd_value)
    cases[#cases + 1] = function()
      repeat
        local args, passed = {}, math.max(count, needed)
        for i = 1, passed do args[i] = kinds[i] and Pick(samples[kinds[i]]) or Filler() end
        if odd_position then args[odd_position] = odd_value end
        local ok, text = pcall(f, table.unpack(args, 1, passed))
        if ok then any_call_ran = true end
      until ok or not Learn(text)
    end
  end
  local function Small() return Pick({0, 1, 1}) end
  local function Any() return Pick({Small(), Pick(numbers)}) end
  for count = 0, kPositions do AddCase(count, Small) end
  for position = 1, kPositions do
    for i = 1, odd.n do AddCase(position, Small, position, odd[i]) end
  end
  for i = 1, kMixedCases do AddCase(i % kPositions, Any) end
  return cases
end

function Walk(f, e)
  local cases = Cases(f, e)
  while cases_begun < #cases do
    cases_begun = cases_begun + 1
    cases[cases_begun]()
  end
  walk_finished = true
end
)lua";

struct Progress {
  int cases_begun = 0;
  bool any_call_ran = false;
};

// One duel with a card in every kind of place.
class Walk : public DuelTest {
 public:
  Walk() {
    Field(0, Monster(101));
    Field(1, Monster(102));
    Backrow(1, Trap(103));
    Hand(0, Monster(104));
    Extra(0, Monster(106).Type(CTYPE_XYZ));
    Define(Monster(105));
    RunLua("Debug.AddCard(105, 0, 0, ZONE_MONSTER, 0, FACE_UP_ATTACK)");
    RunLua(kWalk);
    Resolve("deleted_group = Group.CreateGroup()");
  }

  Texts FunctionsOf(const std::string& library) {
    RunLua("for name, f in pairs(" + library + ") do if type(f) == 'function' then Note(name) end end");
    return debug_texts;
  }

  // Runs the cases that are left and plays a little further, so that whatever they left behind is met. False
  // when a case ended the duel: the rest then need another.
  bool Run(const std::string& function, Progress& progress) {
    RunLua("cases_begun = " + std::to_string(progress.cases_begun));
    RunLua("function StageOperation(e) StageOperation = function() end Walk(" + function + ", e) end");
    Await(DMSG_PROMPT_MAIN);
    SendReply(CommandReply(MAIN_COMMAND_ACTIVATE, 0));
    for (int left = kMostPrompts; CanGoOn() && !Finished(); --left) {
      if (left == 0) throw std::runtime_error("the effect never finishes");
      AnswerAtRandom();
    }
    for (int left = kPromptsAfterwards; CanGoOn() && left > 0; --left) AnswerAtRandom();
    const int first = std::exchange(progress.cases_begun, std::stoi(Eval("cases_begun")));
    if (progress.cases_begun == first && !Finished()) throw std::runtime_error("no case was run");
    progress.any_call_ran |= Eval("any_call_ran") == "true";
    return Finished();
  }

 private:
  static constexpr int kMostPrompts = 5000;
  static constexpr int kPromptsAfterwards = 30;

  void TestBody() override {}
  bool Finished() { return Eval("walk_finished") == "true"; }
  // The core does not know which cards exist, so it cannot tell that a script's filter lets none be declared.
  bool CanGoOn() const {
    const Prompt* prompt = waiting_prompt();
    return prompt && (prompt->type != DMSG_PROMPT_CARD_CODE || IsDeclarable(Monster(101).profile, prompt->options));
  }
  void AnswerAtRandom() {
    SendReply(player_.Answer(*waiting_prompt()));
    if (reply_was_rejected()) throw std::runtime_error(MessageName(waiting_prompt()->type) + " takes no answer");
  }

  RandomPlayer player_{1, {Monster(101).profile}};
};

struct Library {
  std::string name;
  size_t size;
};

class BadArguments : public ::testing::TestWithParam<Library> {};

TEST_P(BadArguments, NeverCrashOrStallTheDuel) {
  const Texts names = Walk().FunctionsOf(GetParam().name);
  EXPECT_EQ(names.size(), GetParam().size);
  for (const std::string& name : names) {
    const std::string function = GetParam().name + "." + name;
    Progress progress;
    EXPECT_NO_THROW(while (!Walk().Run(function, progress)){}) << function;
    // A walk that never got past the checks would prove nothing. These two need what no case gives them.
    if (function == "Debug.ReloadFieldBegin" || function == "Group.GetNext") continue;
    EXPECT_TRUE(progress.any_call_ran) << function;
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, BadArguments,
                         ::testing::Values(Library{"Card", 273}, Library{"Duel", 227}, Library{"Effect", 53},
                                           Library{"Group", 41}, Library{"Debug", 11}),
                         [](const auto& library) { return library.param.name; });

}  // namespace
}  // namespace vantor
