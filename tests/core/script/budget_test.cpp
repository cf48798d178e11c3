// Scripts that would run for ever, or hoard memory: each fails as a script error of its own call, and the duel goes on.
#include <cstdlib>
#include <iostream>
#include <lua.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/objects/core_api.h"
#include "core/objects/duel.h"
#include "core/script/collation_count.h"
#include "tests/support/duel/duel_test.h"
#include "tests/support/duel/test_clock.h"

namespace vantor {
namespace {

using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::Each;
using ::testing::Eq;
using ::testing::ExitedWithCode;
using ::testing::Le;
using ::testing::SizeIs;
using ::testing::StartsWith;
using ::testing::StrEq;

constexpr char kTooLong[] = "the script ran too long";
constexpr char kActionTooLong[] = "the scripts of this action ran too long";
constexpr char kSearchTooLong[] = "the pattern could search this text for too long";
constexpr char kNoMemory[] = "not enough memory";
constexpr char kChunkTooLarge[] = "the chunk is too large to compile";
constexpr size_t kLongestShownName = 256;

class RunawayScripts : public DuelTest {
 protected:
  // Of a loop over long strings in a watchful call, such as one over the chain of long keys (see kLongChain) in a call
  // that made them: its budget ended it within a few hundred turns, or as many as are given.
  void ExpectEndedSoon(const char* lua, int most_turns = 400) {
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(HasSubstr(kTooLong), Not(HasSubstr("duel stops"))))) << lua;
    EXPECT_LT(std::stoi(Eval("TURNS")), most_turns) << lua;
  }
};

// Looking up a method whose name is a long string compares the name with the table's key of the same text, another
// string: while a test leaves method names unread (see UnreadMethodNames), only the clock ends a long loop of these.
constexpr char kLongLookups[] =
    "local name = ('x'):rep(5e5)  local t = {[name] = function() end}  "
    "local lookups = load('local t, turns = ... for _ = 1, turns do t:' .. name .. '() end')  ";

TEST_F(RunawayScripts, AnOperationThatNeverEndsFailsAndTheDuelGoesOn) {
  Field(0, Monster(101).With("Add(c, {code = 1000, condition = function() return true end})"));
  const std::pair<const char*, const char*> kCases[] = {
      {"while true do local _ = tostring({}) end", kTooLong},
      {"while true do end", kTooLong},
      // Catching the error does not refill the budget.
      {"while true do pcall(function() for i = 1, math.maxinteger do end end) end", kTooLong},
      // Each error caught takes microseconds to raise, and is charged for them.
      {"while true do pcall(error) end", kTooLong},
      {"while true do xpcall(error, error) end", kTooLong},
      {"local function again(n) return again(n + 1) end  again(0)", kTooLong},
      // Each overflow grows the stack and its call records through a million slots, and is charged for it.
      {"local function r(n) return r(n + 1) + 1 end  while true do pcall(r, 1) end", kTooLong},
      // Each yield hands the coroutine back to the core, and its call's budget goes on across every resume.
      {"while true do Duel.BreakEffect() end", kTooLong},
      // What the core writes for it counts against the call's own bound too.
      {"while true do Duel.Recover(1, 1, WHY_EFFECT) end", "wrote more than the screens can show"},
      {"load('while true do end')()", kTooLong},
      // Each question to the core is short; the loop around them is not, and the core's answers do not reset it.
      {"local c = Find(101)  while true do c:IsHasEffect(1000) end", kTooLong},
      // Library functions loop in C, where no instruction is counted: each is charged for what it will touch.
      {"table.move({}, 1, 1e15, 2)", kTooLong},
      {"table.insert(setmetatable({}, {__len = function() return math.maxinteger - 1 end}), 1, 0)", kTooLong},
      {"table.remove(setmetatable({}, {__len = function() return math.maxinteger end}), 1)", kTooLong},
      {"table.concat(setmetatable({}, {__index = rawlen}), '', 1, 1e15)", kTooLong},
      {"while true do table.unpack({}, 1, 999000) end", kTooLong},
      {"local t = {}  for i = 1, 1e5 do t[i] = i end  while true do table.sort(t) end", kTooLong},
      {"(''):rep(1e15)", kTooLong},
      {"local function f(...) while true do select(1, ...) end end  f(table.unpack({}, 1, 300000))", kTooLong},
      {"local a, b = ('x'):rep(1e7), ('x'):rep(1e7)  while true do rawequal(a, b) end", kTooLong},
      {"local s = ('x'):rep(1e7)  while true do s:find('y', 1, true) end", kTooLong},
      {"local s = ('x'):rep(1e6)  local next_y = s:gmatch('y')  while true do next_y() end", kTooLong},
      {"local s = 'a' .. ('\\x80'):rep(1e7)  while true do utf8.offset(s, 2) end", kTooLong},
      {"local s = 'a' .. ('\\x80'):rep(1e7)  local step = utf8.codes(s)  while true do step(s, 1) end", kTooLong},
      {"local spaces = (' '):rep(1e7)  assert(load(function() return spaces end))", kChunkTooLarge},
      {"load(function() return ' ' end)", kTooLong},
      {"assert(load(('x = 1 '):rep(200000)))", kChunkTooLarge},
      // Compiling is charged for its worst case: each `and` walks the list of jumps of every `and` before it, and each
      // name is looked for among the locals of every function around it.
      {"load('local a = 1 return a' .. (' and a'):rep(30000))", kTooLong},
      {"load('if a then' .. (' elseif a then'):rep(12000) .. ' end')", kTooLong},
      // The estimate reads strings as the compiler does: an escape may carry one over a line break.
      {"load('local s = \"\\\\z\\n \"' .. (' or s'):rep(30000))", kTooLong},
      {"load((' goto l'):rep(18000) .. ' ::l::')", kTooLong},
      {"local locals = 'local ' .. ('v, '):rep(198) .. 'v '  "
       "load((locals .. 'return function() '):rep(40) .. 'return {' .. ('g, '):rep(30000) .. '}' .. (' end'):rep(40))",
       kTooLong},
      // Repeats are charged for the bytes they copy, and gsub for reading its replacement at every match.
      {"('x'):rep(1000):rep(1e6)", kTooLong},
      {"('x'):rep(1e6, ('y'):rep(1000))", kTooLong},
      {"('a'):rep(2000):gsub('', ('%0'):rep(100000))", kTooLong},
      {"('a'):rep(2000):gsub('', ('x'):rep(100000))", kTooLong},
      {"local f = load(('local a = 1 '):rep(150) .. ('f(a) '):rep(20000))  while true do string.dump(f) end", kTooLong},
      {"local s = ('x'):rep(1e5)  local t = {}  for i = 1, 500 do t[i] = s end  while true do table.concat(t) end",
       kTooLong},
      {"local t = {}  for i = 1, 500 do t[i] = 'x' end  string.pack(('c1000000'):rep(500), table.unpack(t))", kTooLong},
      // A conversion of string.format can write hundreds of digits, and %q escapes its string a byte at a time.
      {"local t = {}  for i = 1, 2e5 do t[i] = 1e308 end  ('%99.99f'):rep(2e5):format(table.unpack(t))", kTooLong},
      {"('%q'):format(('\\0'):rep(3e7))", kTooLong},
      {"local t = {}  for i = 1, 1e6 do t[i] = {} end  while true do collectgarbage() end", kTooLong},
      {"('a'):rep(5000):find(('a*'):rep(40) .. 'b')", kSearchTooLong},
      {"('a'):rep(1000000):gsub('a-b', '')", kSearchTooLong},
      // Weighing the pattern must not take long either: it looks at the subject once for each repeated item.
      {"('a'):rep(10000000):find('^' .. ('b*'):rep(2000))", kSearchTooLong},
      // An iteration tries every start: its caret is a plain character, which anchors nothing.
      {"for _ in (('^' .. ('a'):rep(30)):rep(20000)):gmatch('^' .. ('a*'):rep(4) .. 'b') do end", kSearchTooLong},
      // Each byte asked of the allocator is charged: a hoard of long strings spends the budget long before the cap.
      {"local block, hoard = ('x'):rep(1 << 24), {}  for i = 1, 64 do hoard[i] = block .. i end", kTooLong},
      {"while true do local a, b = {}, {} end", kTooLong},
      {"local s = ''  while true do s = s .. 'x' end", kTooLong},
      {"local t = {}  while true do t[#t + 1] = {} end", kTooLong},
      // A table grown by interned keys asks for ever larger hash parts, each a new block.
      {"local t = {} local i = 0 while true do i = i + 1 t['k' .. i] = i end", kTooLong},
      {"local t = {} local i = 0 while true do i = i + 1 t[i .. ''] = true end", kTooLong},
      // Strings past the longest that Lua interns are made afresh each time, and charged, however short.
      {"local t, s = {}, ('x'):rep(95)  for i = 1, 1e9 do t[i] = s .. i end", kTooLong},
      {"local s = ('x'):rep(41)  while true do local _ = s .. 'y' end", kTooLong},
      // Making a number into text and a new short string take hundreds of instructions' time, and are charged.
      {"local x  for i = 1, 1e9 do x = 'k' .. i end", kTooLong},
      {"local x  for i = 1, 1e9 do x = (i % 1000) .. '' end", kTooLong},
      // An error's position is put before its message, which is copied with it.
      {"local s = ('x'):rep(1 << 24)  while true do pcall(function() error(s) end) end", kTooLong},
      // Lua measures and copies the name of every chunk it loads.
      {"local name = ('x'):rep(1 << 24)  while true do load('return 1', name) end", kTooLong},
  };
  for (const auto& [lua, error] : kCases) {
    Resolve(lua);
    EXPECT_THAT(TakeScriptErrors(), Contains(HasSubstr(error))) << lua;
    EXPECT_EQ(Eval("Duel.GetLP(0)"), "8000") << lua;
  }
  Resolve("Duel.Destroy(Find(101), WHY_EFFECT)");
  EXPECT_THAT(Graveyard(0), ElementsAre(101));
  EXPECT_LE(duel()->script_host.budget.peak_heap_bytes(), kScriptMemoryCap);
}

// Where a runaway stops must not depend on what ran before it on the same thread: the room and its replay run different
// calls in between, and their collectors run at different moments, shrinking stacks and the table of strings.
TEST_F(RunawayScripts, ARunawayStopsAtTheSameCountWhateverRanBefore) {
  const char* kRunaways[] = {
      "count = 0  while true do count = count + 1 end",
      "count = 0  local function deep(n) if n > 0 then return deep(n - 1) .. 'x' end return '' end "
      "while true do count = count + 1  local t, s = {count}, deep(40) .. count  local name = 'k' .. count % 100 end",
  };
  const char* kWarmUps[] = {
      "for i = 1, 7 do end",
      "collectgarbage()",
      "local function deep(n) if n > 0 then return 1 + deep(n - 1) end return 0 end  deep(150)",
      "for i = 1, 20000 do local _ = 'k' .. i end",
      "garbage = {}  for i = 1, 3000 do garbage[i] = {tostring(i)} end  garbage = nil",
  };
  // The duel's first string of each text is charged, and none after it. A number joined to a string is made into one
  // first: the texts of every number that the runaways count through, and their other texts, are made beforehand, so
  // that every run meets the same ones.
  RunLua(
      "for i = 1, 150000 do local _ = i .. '' end  for i = 0, 99 do local _ = 'k' .. i end "
      "local s = ''  for i = 1, 40 do s = s .. 'x' end");
  for (const char* runaway : kRunaways) {
    std::vector<std::string> counts;
    for (const char* warm_up : kWarmUps) {
      RunLua(warm_up);
      EXPECT_FALSE(RunLua(runaway));
      EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kTooLong)));
      counts.push_back(Eval("count"));
    }
    EXPECT_THAT(counts, Each(counts.front())) << runaway;
  }
}

// A table keyed by fresh tables, or functions, whose oldest key goes as each new one comes: Lua places a key by its
// address, and only where it lands tells whether the new key takes the place of the one that went or the table grows
// a new part, which is charged.
constexpr const char* kChurningRunaways[] = {
    "count = 0  local t, keys = {}, {}  for i = 1, 64 do keys[i] = {}  t[keys[i]] = true end "
    "while true do count = count + 1  t[keys[count]] = nil  keys[count] = false "
    "local key = {}  keys[count + 64] = key  t[key] = true end",
    "count = 0  local t, keys = {}, {}  for i = 1, 64 do keys[i] = function() end  t[keys[i]] = true end "
    "while true do count = count + 1  t[keys[count]] = nil  keys[count] = false "
    "local key = function() return count end  keys[count + 64] = key  t[key] = true end",
};

// A room and its replay make their duel's objects where the process's own heap differs.
TEST_F(RunawayScripts, ARunawayThatChurnsATableOfObjectsStopsAtTheSameCountInEveryDuelOfOneCourse) {
  for (const char* runaway : kChurningRunaways) {
    const Texts counts = InDuelsOfOneCourse([&] {
      EXPECT_FALSE(RunLua(runaway));
      EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kTooLong)));
      return Eval("count");
    });
    EXPECT_THAT(counts, Each(counts.front())) << runaway;
  }
}

// In this style the test program is started afresh, and the fixture's duel is the process's first: a room that has
// hosted other duels must play as its replay, a process's first, does.
TEST_F(RunawayScripts, TheProcesssFirstDuelChurnsATableOfObjectsAsTheDuelsAfterIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto count = [&] {
    EXPECT_FALSE(RunLua(kChurningRunaways[0]));
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kTooLong)));
    return Eval("count");
  };
  const std::string first = count();
  StartAfresh();
  const std::string after = count();
  EXPECT_EXIT((std::cerr << first << " / " << after, std::_Exit(0)), ExitedWithCode(0), StrEq(after + " / " + after));
}

// A card that churns closures of many sizes, one size at a time, would leave the duel's arena carved into places of
// sizes that no table takes, while it holds little: it and an honest card that makes its tables after it still find
// room, far below the cap.
TEST_F(RunawayScripts, ACardThatChurnsObjectsOfManySizesLeavesRoomForAnHonestCardsTables) {
  for (int upvalues = 0; upvalues <= 60; upvalues += 2) {
    if (upvalues == 2) continue;  // A closure of two upvalues takes a place of a table's size.
    std::string names = "u0";
    for (int upvalue = 1; upvalue < upvalues; ++upvalue) names += ", u" + std::to_string(upvalue);
    const std::string body = upvalues == 0 ? "" : "return " + names;
    const std::string count = std::to_string(13'000'000 / (48 + 8 * upvalues));
    RunLua("local " + names + " = 1  local keep = {}  for i = 1, " + count + " do keep[i] = function() " + body +
           " end end  keep = nil  collectgarbage()");
  }
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_TRUE(RunLua("local t = {}  for i = 1, 1e5 do t[i] = {} end  honest = #t"));
  EXPECT_EQ(Eval("honest"), "100000");
}

// A call is charged for every instruction it runs, even when it returns before the hook first looks: many short calls
// of one action add up to what they ran.
TEST_F(RunawayScripts, ShortCallsAreChargedEveryInstructionTheyRun) {
  constexpr int kCalls = 200;
  constexpr int kTurns = 450;  // one instruction each
  Field(0, Monster(101).With("for i = 1, " + std::to_string(kCalls) + R"( do
                                Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY,
                                        range = ZONE_MONSTER,
                                        condition = function() for i = 1, )" +
                             std::to_string(kTurns) + R"( do end return false end})
                              end)"));
  Start();
  EXPECT_GE(duel()->script_host.budget.largest_action(), kCalls * kTurns);
}

// A call is charged for the bytes it asks for, so a loop that makes a long string at every turn stops after as many
// turns as its budget has bytes.
TEST_F(RunawayScripts, ALoopThatAllocatesIsChargedItsBytes) {
  constexpr int kBytesATurn = 1000;
  EXPECT_FALSE(RunLua("count = 0  local s = ('x'):rep(" + std::to_string(kBytesATurn) +
                      ")  while true do count = count + 1  local _ = s .. count end"));
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kTooLong)));
  EXPECT_LE(std::stoll(Eval("count")), kScriptInstructionBudget / (kBytesATurn * kScriptInstructionsPerByte));
}

// Joining a number to a string makes it into text, which takes the time of tens of instructions even where its string
// is interned already and nothing is allocated: a loop of such joins stops after as many turns as that work allows.
TEST_F(RunawayScripts, ALoopThatJoinsNumbersIsChargedForTheirTexts) {
  EXPECT_FALSE(RunLua("count = 0  while true do count = count + 1  local _ = (count % 1000) .. '' end"));
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kTooLong)));
  EXPECT_LE(std::stoll(Eval("count")), kScriptInstructionBudget / kScriptJoinCost);
}

// A loop of joins whose turn runs exactly as many instructions as the hook's usual interval: the looks must not meet
// the same instruction of it every time, wherever the loop begins, or most of its joins would go uncharged.
TEST_F(RunawayScripts, ALoopOfJoinsAsLongAsTheHooksIntervalIsChargedForThem) {
  constexpr int kJoins = 248;  // Four instructions each, with the loop's own two and three more: 997 in a turn.
  std::string turn = "count = i ";
  for (int join = 0; join < kJoins; ++join) turn += "x = 'k' .. n ";
  turn += "x = 1 x = 1 x = 1 ";
  constexpr int64_t kChargedATurn = kScriptHookInterval + int64_t{kJoins} * kScriptJoinCost;
  for (const int shift : {0, 1, 2, 3}) {
    SCOPED_TRACE(shift);
    std::string lead = "count = 0  local n, x = 123456789 ";
    for (int step = 0; step < shift; ++step) lead += "x = 1 ";
    EXPECT_FALSE(RunLua(lead + "for i = 1, 1e9 do " + turn + "end"));
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kTooLong)));
    EXPECT_LE(std::stoll(Eval("count")), 2 * kScriptInstructionBudget / kChargedATurn);
  }
}

// Calling a function of a script and returning from it take the time of several instructions, for a metamethod as for
// any function: a loop of such calls stops after as many turns as that work allows.
TEST_F(RunawayScripts, ALoopOfCallsIsChargedForThem) {
  for (const char* loop : {
           "local f = function() end  while true do count = count + 1  f() end",
           "local m = setmetatable({}, {__index = function(t, k) return k end})  "
           "while true do count = count + 1  local _ = m[1] end",
           "local mt = {__lt = function() return true end}  local a, b = setmetatable({}, mt), setmetatable({}, mt)  "
           "while true do count = count + 1  local _ = a < b end",
       }) {
    SCOPED_TRACE(loop);
    EXPECT_FALSE(RunLua(std::string("count = 0  ") + loop));
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kTooLong)));
    EXPECT_LE(std::stoll(Eval("count")), kScriptInstructionBudget / kScriptScriptCallCost);
  }
}

// Within its budget, no call can pass the cap, but a hoard that many calls build up meets it, and the file that holds
// it is named.
TEST_F(RunawayScripts, AHoardOfManyCallsMeetsTheCap) {
  RunLua("hoard = {}");
  for (int call = 0; call < 40; ++call) RunLua("hoard[#hoard + 1] = ('x'):rep(1 << 23) .. #hoard");
  EXPECT_THAT(TakeScriptErrors(), Contains(AllOf(StartsWith("test: "), HasSubstr(kNoMemory))));
  EXPECT_LE(duel()->script_host.budget.peak_heap_bytes(), kScriptMemoryCap);
  EXPECT_EQ(Eval("Duel.GetLP(0)"), "8000");
}

class HoardingScripts : public DuelTest {
 protected:
  // Fills the heap with `value`s over many calls, up to where the cap refuses a file that holds that much, which is
  // silenced for it, and lets go of some, so that a script may still run.
  void Hoard(const std::string& value) {
    RunLua("hoard = {}");
    for (int call = 0; call < kMostCalls; ++call) {
      RunLua("if not pcall(function() for i = 1, 2e5 do hoard[#hoard + 1] = " + value +
             " end end) then for i = 1, 1e5 do hoard[#hoard] = nil end  full = true end");
      if (Eval("full") != "true") continue;
      EXPECT_THAT(TakeScriptErrors(), ElementsAre(StartsWith("test: ")));
      return;
    }
  }

 private:
  static constexpr int kMostCalls = 40;
};

// The cap counts what the process holds for a hoard: each closure with what the allocator keeps beside it and its place
// in the record of creation, several times its own block.
TEST_F(HoardingScripts, ClosuresMeetTheCapWithWhatTheProcessHoldsForThem) {
  Hoard("function() end");
  const size_t closures = std::stoull(Eval("#hoard"));
  EXPECT_GT(closures, 0u);
  EXPECT_LE(closures * (kScriptBlockOverhead + kScriptNumberedObjectBytes), kScriptMemoryCap);
}

// Once the heap is full of what is live, a refusal costs a full collection, which the hoarding file pays; the refusals
// after it in the same action are decided on what that collection found live, once a second one has found the same,
// and read the heap no more: a loop of refused requests tries far more often than it could pay for a collection each,
// and still ends by its budget, long before the clock. So it is for a join, which Lua's allocator is refused, and for
// a repeat, refused before it starts, whose error's text is never refused.
struct RefusedRequest {
  const char* call;  // In a protected call, with `s` a text of 2 MiB.
  int64_t least_tries;
};

std::ostream& operator<<(std::ostream& out, const RefusedRequest& request) { return out << request.call; }

class RefusalsOfAFullHeap : public HoardingScripts, public ::testing::WithParamInterface<RefusedRequest> {};

TEST_P(RefusalsOfAFullHeap, AfterTheFirstTwoReadItNoMore) {
  Hoard("{}");
  RunLua("s = ('x'):rep(1 << 21)  join = assert(load('local s = ... return s' .. (' .. s'):rep(99)))");
  TakeScriptErrors();
  const ScriptBudget& budget = duel()->script_host.budget;
  const uint64_t collections = budget.full_collections();
  EXPECT_FALSE(RunLua(std::string("tries = 0  while true do tries = tries + 1  pcall(") + GetParam().call + ") end"));
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kTooLong)));
  // Beside the two for refusals, the growth that made the text and the join paces one of the duel's own.
  EXPECT_LE(budget.full_collections(), collections + 3);
  EXPECT_GE(std::stoll(Eval("tries")), GetParam().least_tries);
}

// Each collection reads at least half the part of the cap open to a hoard: the loop of joins tries more often than it
// could pay for a collection each. A repeat is charged for the text that it would make, 16 MiB each time.
constexpr int64_t kReadsOfHalfTheOpenPart =
    kScriptInstructionBudget / (kScriptMemoryCap / kScriptMemoryOpenShare / 2 / kScriptCollectedBytesPerInstruction);

INSTANTIATE_TEST_SUITE_P(Requests, RefusalsOfAFullHeap,
                         ::testing::Values(RefusedRequest{"join, s", 10 * kReadsOfHalfTheOpenPart},
                                           RefusedRequest{"string.rep, s, 8", 3}));

// The hoarding file holds the open half of the heap to within 250 KB, and asks over and over to replace what never
// matches by a text of 100 KB: the most that the replacement's buffer might need does not fit, and the heap is read in
// full before each, though nothing is made. The file pays for each reading as for one that the least needs: the loop
// ends by its budget after a few readings, long before the clock.
TEST_F(HoardingScripts, ReadingTheHeapForTheMostThatABuildMightNeedIsChargedToTheAsker) {
  constexpr size_t kReplacement = 100'000;
  constexpr size_t kLeft = 250'000;
  Hoard("{}");
  RunLua("pads, replacement = {}, ('r'):rep(" + std::to_string(kReplacement) +
         ")  for i = 1, 64 do pads[i] = false end");
  TakeScriptErrors();
  ScriptBudget& budget = duel()->script_host.budget;
  const auto left = [&] {
    budget.CollectNow(duel()->script_host.main_state);
    const size_t open = (kScriptMemoryCap - kScriptMemoryCap / kScriptQuestionsShareOfCap) / kScriptMemoryOpenShare;
    return open - budget.held_with_core_bytes();
  };
  // A repeat needs room for its text twice over, its buffer's and its own.
  for (int pad = 1; pad <= 64 && left() > kLeft + kLeft / 16; ++pad) {
    RunLua("pads[" + std::to_string(pad) + "] = ('p'):rep(" + std::to_string(std::min(left() - kLeft, left() / 4)) +
           ")");
    ASSERT_THAT(TakeScriptErrors(), IsEmpty()) << pad;
  }
  ASSERT_LT(left(), 3 * kReplacement);
  const uint64_t collections = budget.full_collections();
  EXPECT_FALSE(RunLua("while true do local _ = ('a'):gsub('b', replacement, 1) end"));
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kTooLong)));
  EXPECT_LE(budget.full_collections(), collections + 8);
}

// Near the cap, whatever builds its result in a growing buffer is refused by what is live, never by the garbage that
// the collector has not yet reached: the same call succeeds with the heap just collected and beside fresh garbage.
TEST_F(HoardingScripts, BuiltTextsAreRefusedByWhatIsLiveOnly) {
  Hoard("{}");
  // A function of 48 closures, each within the last, that names an upvalue of 64 KiB: its chunk writes the name at
  // each depth, and holds it once.
  RunLua(
      "for i = 1, 2e5 do hoard[#hoard] = nil end  s = ('z'):rep(1 << 20)  local name = ('n'):rep(1 << 16)  "
      "nest = load('local ' .. name .. ' ' .. ('return function() '):rep(48) .. 'return ' .. name .. "
      "(' end'):rep(48))  dumped = #string.dump(nest)  collectgarbage()");
  // What a table's metamethods give is joined as well.
  RunLua("proxy = setmetatable({}, {__index = function() return s end, __len = function() return 3 end})");
  TakeScriptErrors();
  struct Builder {
    const char* call;
    const char* bytes;  // What it makes, in Lua.
  };
  const Builder kBuilders[] = {
      {"table.concat({s, s, s})", "3 << 20"},
      {"table.concat(proxy)", "3 << 20"},
      {"string.format('%s%s%s', s, s, s)", "3 << 20"},
      {"s:gsub('^', s .. s)", "3 << 20"},
      {"string.pack('c1048576c1048576c1048576', s, s, s)", "3 << 20"},
      {"s:gsub('^', function() return s .. s end)", "3 << 20"},
      {"s:gsub('^', {[''] = s .. s})", "3 << 20"},
      {"string.dump(nest, false)", "dumped"},
      {"string.dump(nest)", "dumped"},
  };
  for (const Builder& builder : kBuilders) {
    const std::string made = Eval(builder.bytes);
    for (const char* before : {"", "local g = {}  for i = 1, 2e5 do g[i] = {} end  g = nil"}) {
      RunLua(before);
      EXPECT_EQ(Eval(std::string("#(select(2, pcall(function() return ") + builder.call + " end)))"), made)
          << builder.call << " after " << before;
      EXPECT_THAT(TakeScriptErrors(), IsEmpty());
    }
  }
}

// The room left beside what is live holds a text of 3 MiB built twice over, but fresh garbage fills most of it: a
// format, which is gathered again before its text is built, is refused by what is live only.
TEST_F(HoardingScripts, AFormatIsGatheredAgainInTheRoomOfWhatIsLive) {
  Hoard("{}");
  RunLua("for i = 1, 2e5 do hoard[#hoard] = nil end  text = ('z'):rep(3 << 20)  fill = {}");
  TakeScriptErrors();
  const ScriptBudget& budget = duel()->script_host.budget;
  const size_t cap = (kScriptMemoryCap - kScriptMemoryCap / kScriptQuestionsShareOfCap) / kScriptMemoryOpenShare;
  duel()->script_host.budget.CollectNow(duel()->script_host.main_state);
  while (cap - budget.heap_bytes() > (13 << 20)) RunLua("fill[#fill + 1] = ('f'):rep(1 << 20)");
  duel()->script_host.budget.CollectNow(duel()->script_host.main_state);
  RunLua("local garbage = {}  for i = 1, 10 do garbage[i] = ('g'):rep(1 << 20) end");
  EXPECT_EQ(Eval("#select(2, pcall(string.format, text))"), "3145728");
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
}

// Sixty effects of one card whose conditions run away at one phase are clones of one function: the first call that
// spends its budget silences it, with one line naming the card, and the others are not called.
TEST_F(RunawayScripts, SixtyClonesOfARunawayStopAtTheFirst) {
  Field(0, Monster(101).With(R"(for i = 1, 60 do
                                  Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY,
                                          range = ZONE_MONSTER, condition = function() while true do end end,
                                          operation = function() Note('never') end})
                                end)"));
  Start();  // The duel runs to its first prompt, through the first standby phase.
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(StartsWith("c101: "), HasSubstr(kTooLong))));
  EndTurn();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, IsEmpty());
  EXPECT_EQ(Eval("Duel.GetTurnCount()"), "2");
}

// An action lasts until the next question, however many batches of messages it writes on the way: each of these
// operations writes one, and spends a fiftieth of the action's budget.
TEST_F(RunawayScripts, AnActionOfManyBatchesSharesOneBudget) {
  Field(0, Monster(101).With(R"(for i = 1, 60 do
                                  Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY,
                                          range = ZONE_MONSTER,
                                          operation = function() Duel.Recover(0, 1, WHY_EFFECT)  for i = 1, 3e6 do end end})
                                end)"));
  Start();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kActionTooLong)));
  EXPECT_LT(LifePoints(0), 8000 + 60);
  EXPECT_EQ(Eval("Duel.GetTurnCount()"), "1");
}

TEST_F(RunawayScripts, AValueThatNeverEndsCountsAsNone) {
  Field(0, Monster(101).With(R"(Add(c, {code = EFC_UPDATE_ATTACK, value = function() while true do end end})
                                Add(c, {code = EFC_UPDATE_DEFENSE,
                                        value = function() while true do pcall(function() while true do end end) end
                                                end}))"));
  Attack(101);
  EXPECT_THAT(TakeScriptErrors(), Contains(HasSubstr(kTooLong)));
  EXPECT_EQ(LifePoints(1), 7000);
}

TEST_F(RunawayScripts, ACardScriptThatNeverLoadsLeavesACardWithoutEffects) {
  Hand(0, Monster(101).With("while true do end"));
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(kTooLong)));
  Summon(101);
  EXPECT_THAT(Monsters(0), ElementsAre(101));
}

// A chain is costly only within one expression: a file of many short ones compiles in milliseconds.
TEST_F(RunawayScripts, ACardScriptOfManyShortExpressionsLoads) {
  std::string lines = "local T, c = {}, true\n";
  for (int line = 1; lines.size() < 120 * 1024; ++line) lines += "T.v" + std::to_string(line) + " = c and 1 or 2\n";
  Hand(0, Monster(101).With(lines + "Debug.Message(T.v7)"));
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts, ElementsAre("1"));
}

// The host asks its own questions (a room describes cards for its watchers), which a replay never asks: together they
// spend one budget until the next reply, and a value function that spends it is asked no more by the questions.
TEST_F(RunawayScripts, TheHostsQuestionsShareOneBudget) {
  Field(0, Monster(101).With(R"(Add(c, {code = EFC_UPDATE_ATTACK,
                                        value = function() Tally('asked')  while true do end end}))"));
  Start();
  TakeScriptErrors();
  const auto ask_the_host = [&] {
    const int before = Tallied("asked");
    for (int query = 0; query < 10; ++query) CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
    return Tallied("asked") - before;
  };
  EXPECT_EQ(ask_the_host(), 1);
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("the host's questions call this function no more")));
  EndTurn();
  TakeScriptErrors();
  EXPECT_EQ(ask_the_host(), 0);
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
}

// Compiling a card script is charged too: a chain of `or` within the size of a card file would otherwise take a
// second to compile, for each card of the kind.
TEST_F(RunawayScripts, ACardScriptThatCompilesTooLongIsRefusedByName) {
  std::string long_chain = "local a = 1 return a";
  for (int link = 0; link < 26000; ++link) long_chain += " or a";
  Hand(0, Monster(101).With(long_chain));
  EXPECT_THAT(TakeScriptErrors(), Contains(HasSubstr(std::string("c101.lua: ") + kTooLong)));
  Summon(101);
  EXPECT_THAT(Monsters(0), ElementsAre(101));
}

// The string library is every string's metatable, so a script that replaced its lookup would trap every other script:
// the lookup cannot be changed.
TEST_F(RunawayScripts, TheStringLookupCannotBeTrapped) {
  Resolve("getmetatable('').__index = function() while true do end end");
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("cannot change getmetatable('').__index")));
  for (int call = 0; call < 2; ++call) EXPECT_EQ(Eval("('a'):upper()"), "A");
}

// The bound must leave alone the searches that scripts make: names, short texts, and a little parsing.
TEST_F(RunawayScripts, OrdinarySearchesAreLeftAlone) {
  const std::pair<const char*, const char*> kCases[] = {
      {"('Kiln Colossus'):find('^Kiln')", "1 4"},
      {"('Kiln Colossus'):find('Colossus', 1, true)", "6 13"},
      {"('attack = 1900 points'):match('^(%w+)%s*=%s*(.-)$')", "attack 1900 points"},
      {"('f(a, (b), c) + 1'):match('%b()')", "(a, (b), c)"},
      {"('one  two\\tthree'):gsub('%s+', ' ')", "one two three 2"},
      {"('x1 y22 z333'):gsub('[%a_][%w_]*', '%0!')", "x1! y22! z333! 3"},
      {"('THE END'):find('%f[%a]%a+$')", "5 7"},
      {"('abab'):match('(ab)%1')", "ab"},
      {"(('a'):rep(1000000)):find('a*b', 1, true)", "nil"},
      {"(('x'):rep(100) .. 'ab'):find('x-ab?')", "1 102"},
      {"table.concat((function(t) for m in ('2^10 3^4'):gmatch('^%d+') do t[#t + 1] = m end return t end){}, ',')",
       "^10,^4"},
  };
  for (const auto& [lua, result] : kCases) EXPECT_EQ(Eval(lua), result) << lua;
  // Malformed patterns are still reported by Lua itself.
  for (const char* pattern : {"[a", "%", "[^%", "%b", "%f", "(a"}) {
    EXPECT_FALSE(RunLua(std::string("('aaa'):find('") + pattern + "')")) << pattern;
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(Not(HasSubstr(kSearchTooLong)))) << pattern;
  }
}

// A search is charged for the steps it can take, and refused when it could backtrack for too long; one whose steps
// are in fact few is left alone, however long its text.
TEST_F(RunawayScripts, PatternSearchesAreChargedWhatTheyCost) {
  struct Search {
    const char* lua;
    bool runs;
  };
  const Search kCases[] = {
      // Linear: a repeat with nothing after it takes its first length and the search ends there or goes on past it.
      {"('x'):rep(12000):find('.+')", true},
      {"('x'):rep(12000):match('.*')", true},
      {"('x'):rep(1e6):match('^(.-)')", true},
      {"('a'):rep(20000):gsub('a+', 'b')", true},
      {"('ab'):rep(1e5):gsub('%a-', '')", true},
      {"('word '):rep(1e5):gsub('%w+', '%0')", true},
      {"for w in ('word '):rep(1e5):gmatch('(%a+)') do end", true},
      {"('x'):rep(1e6):find('y')", true},
      {"('x'):rep(1e5):find('%f[%w]%w+')", true},
      // Quadratic: every start reads on to the end before it fails.
      {"('x'):rep(30000):find('.-y')", false},
      {"('x'):rep(30000):find('x*y')", false},
      {"(('x'):rep(30000) .. 'y'):find('x+$')", false},
      {"('('):rep(30000):find('%b()')", false},
      {"(('a'):rep(30000)):find('(a*)%1b')", false},
      // Exponential: nested choices over many starts.
      {"('a'):rep(30000):find(('a?'):rep(30) .. ('a'):rep(30))", false},
      {"('a'):rep(5000):find(('a*'):rep(40) .. 'b')", false},
      {"('a'):rep(30000):find(('.-'):rep(10) .. 'b')", false},
      {"('x'):rep(1e4):find(('.-'):rep(3) .. 'y')", false},
  };
  for (const auto& [lua, runs] : kCases) {
    EXPECT_EQ(RunLua(lua), runs) << lua;
    if (runs) continue;
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(AnyOf(HasSubstr(kSearchTooLong), HasSubstr(kTooLong)))) << lua;
  }
}

// Library functions that do little are charged little, however large the heap or the string they are given.
TEST_F(RunawayScripts, OrdinaryLibraryCallsAreChargedWhatTheyCost) {
  const char* kCases[] = {
      "local hoard = {}  for i = 1, 1e4 do hoard[i] = {} end  for i = 1, 1e5 do collectgarbage('count') end",
      "local s = ('x'):rep(1e6)  for i = 1, 1e5 do local c = s:sub(i, i) .. s:byte(i) end",
      "for i = 1, 1e4 do local s = ('x'):rep(100) end",
      "for i = 1, 100 do assert(load(('local a = b and c or d\\n'):rep(200))) end",
      "local s = ('x'):rep(1e6)  for i = 1, 1e5 do local t = tostring(s) end",
  };
  for (const char* lua : kCases) EXPECT_TRUE(RunLua(lua)) << lua;
}

// The charged functions stand in for the library's own, as closures do for the rest, and a script's mistake with one
// still names it, even where no call names it (as pcall's call does not).
TEST_F(RunawayScripts, AMisusedLibraryFunctionIsNamedInItsError) {
  const std::pair<const char*, const char*> kCases[] = {
      {"table.move({}, 1)", "bad argument #3 to 'table.move'"},
      {"('x'):rep()", "bad argument #2 to 'string.rep'"},
      {"string.find()", "bad argument #1 to 'string.find'"},
      {"select()", "bad argument #1 to 'select'"},
      {"utf8.codepoint({})", "bad argument #1 to 'utf8.codepoint'"},
      {"error(select(2, pcall(type)))", "bad argument #1 to 'type'"},
  };
  for (const auto& [lua, error] : kCases) {
    EXPECT_FALSE(RunLua(lua)) << lua;
    EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr(error))) << lua;
  }
}

// A single instruction can take long without the hook being called. Only the clock ends it, and where it does depends
// on the machine: the duel stops there, in the room and in its replay alike, with what the batch wrote dropped.
TEST_F(RunawayScripts, AnInstructionThatOutrunsTheClockStopsTheDuel) {
  const UnreadMethodNames unread;
  const TestClock clock;
  EXPECT_THROW(Resolve(std::string("Duel.SetLP(1, 100)  ") + kLongLookups + "lookups(t, 1e18)"), std::runtime_error);
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(HasSubstr(kTooLong), HasSubstr("c2"), HasSubstr("duel stops"))));
  EXPECT_THAT(TakeEvents({DMSG_LP_SET}), IsEmpty());
  EXPECT_EQ(CoreGetStopReason(duel()), "c2");
  for (int advance = 0; advance < 2; ++advance) EXPECT_EQ(CoreAdvance(duel()), RUN_DUEL_OVER | RUN_STOPPED);
  EXPECT_FALSE(RunLua("Note('after the stop')"));
  EXPECT_THAT(debug_texts, IsEmpty());
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
}

// Each call stays well within the clock, but the action's calls together do not.
TEST_F(RunawayScripts, AnActionOfManyLongInstructionsOutrunsTheClock) {
  const UnreadMethodNames unread;
  const TestClock clock;
  // Each call compares for a tenth of the clock's limit or so, well short of it on a slow machine, and the sixty
  // together for well past it on a fast one.
  const std::string compares = std::to_string(12000 * kSlowBuildFactor);
  Field(0, Monster(101).With(kLongLookups + std::string(R"(
                                for i = 1, 60 do
                                  Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY,
                                          range = ZONE_MONSTER,
                                          condition = function() lookups(t, )") +
                             compares + R"() return false end})
                                end)"));
  EXPECT_THROW(Start(), std::runtime_error);
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("duel stops")));
  EXPECT_EQ(CoreGetStopReason(duel()), "c101");
}

// The stop names the card whose effect ran, whatever the chunk that runs calls itself, and tells where the card lies.
TEST_F(RunawayScripts, AStopNamesTheCardWhoseEffectRanAndWhereItLies) {
  const UnreadMethodNames unread;
  const TestClock clock;
  Hand(0, Monster(101).With(R"(
    local name = ('x'):rep(5e5)
    LONG_KEYED = {[name] = function() end}
    local loop = "while true do LONG_KEYED:" .. name .. "() end"
    Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY, range = ZONE_HAND,
            condition = load(loop, '@./script/c71003.lua')}))"));
  EXPECT_THROW(Start(), std::runtime_error);
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(HasSubstr("c101"), HasSubstr("duel stops"))));
  EXPECT_EQ(CoreGetStopReason(duel()), "c101");
  const auto place = CoreGetStoppedCardPlace(duel());
  ASSERT_TRUE(place);
  EXPECT_EQ(place->controller, 0);
  EXPECT_EQ(place->location, ZONE_HAND);
}

// A chunk may be given any name, and the stop names the card whose effect it is, not that name.
TEST_F(RunawayScripts, AStopShowsALongChunkNameCut) {
  const UnreadMethodNames unread;
  const TestClock clock;
  Field(0, Monster(101).With(R"(local name = ('x'):rep(5e5)
                                local make = load("local t = ... return function() while true do t:" .. name
                                                  .. "() end end", "=" .. ("n"):rep(1e6))
                                local condition = make({[name] = function() end})
                                Add(c, {type = EFT_AREA | EFT_CONTINUOUS, code = EVC_PHASE_START_BASE + STEP_STANDBY,
                                        range = ZONE_MONSTER, condition = condition}))"));
  EXPECT_THROW(Start(), std::runtime_error);
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("duel stops")));
  EXPECT_THAT(CoreGetStopReason(duel()), AllOf(Eq("c101"), SizeIs(Le(kLongestShownName))));
}

// A single instruction that compares long strings, looks one up in a table, looks a key up through a long chain of
// __index or __newindex tables, or copies a long list of values does the work of thousands. The hook's look charges it
// for what its operands stand for, so that a loop of them ends as a script error of its own, long before the clock, and
// the duel goes on.
TEST_F(RunawayScripts, AnInstructionThatComparesOrCopiesMuchIsChargedForIt) {
  const TestClock clock;
  RunLua("A, B, C, D = ('x'):rep(1e6), ('x'):rep(1e6), ('x'):rep(1e6 - 1) .. 'y', ('x'):rep(2e5)");
  // A table whose lookups of a missing key pass through 1,999 more down to `t`, or whose assignments do, each of them
  // holding `key` where one is given, a long key of the same length as the one looked up that differs only at its end.
  RunLua(R"(function CHAIN(field, t, key)
              t = t or {}
              for _ = 1, 1999 do t = setmetatable(key and {[key] = 1} or {}, {[field] = t}) end
              return t
            end)");
  const char* kCases[] = {
      "local a, b = A, B  while true do local _ = a == b end",
      "local a, b = A, B  while true do local _ = a ~= b end",
      "local a, c = A, C  while true do local _ = a < c end",
      "local a, c = A, C  while true do local _ = c <= a end",
      // An ordering compares the pieces between zero bytes one by one, each at the cost of a call.
      "local a, b = ('\\0'):rep(1e5) .. 'a', ('\\0'):rep(1e5) .. 'b'  while true do local _ = a < b end",
      "local a, b = ('\\0'):rep(1e5) .. 'a', ('\\0'):rep(1e5) .. 'b'  while true do local _ = b <= a end",
      "load('local d = ... while true do local _ = d == \"' .. ('x'):rep(2e5) .. '\" end')(D)",
      // A number may be given as a string of digits, which each conversion reads whole.
      "local s = ('1'):rep(1e6)  while true do local _ = s + 0 end",
      "local s = ('1'):rep(1e6)  while true do local _ = -s end",
      "local s = ('1'):rep(1e6)  while true do local _ = math.abs(s) end",
      "local s = ('0'):rep(1e6) .. '1'  while true do local _ = ('x'):sub(s) end",
      "local s = ('0'):rep(1e6) .. '1'  while true do for _ = s, 0 do end end",
      "local s = ('0'):rep(1e6) .. '1'  while true do pcall(error, 'x', s) end",
      "local t, b = {[A] = 1}, B  while true do local _ = t[b] end",
      "local t, b = {[A] = 1}, B  while true do t[b] = 1 end",
      "local function g() end  local function f(...) while true do g(...) end end  f(table.unpack({}, 1, 300000))",
      "local function r(...) return ... end  local function f(...) while true do r(...) end end "
      "f(table.unpack({}, 1, 300000))",
      "local function f(...) return f(...) end  f(table.unpack({}, 1, 300000))",
      "local function f(...) while true do assert(true, ...) end end  f(table.unpack({}, 1, 300000))",
      "local function f(...) while true do local _ = {...} end end  f(table.unpack({}, 1, 300000))",
      "local function f(...) while true do local _ = select('#', ...) end end  f(table.unpack({}, 1, 300000))",
      "local t = {}  for i = 1, 1e5 do t[i] = i end  while true do math.max(table.unpack(t)) end",
      // warn looks at every argument, though the host gives it nowhere to write.
      "local t = {}  for i = 1, 3e5 do t[i] = 'x' end  local function f(...) while true do warn(...) end end "
      "f(table.unpack(t))",
      "local t = CHAIN('__index')  while true do local _ = t.x end",
      "local t = CHAIN('__index')  while true do local _ = t[1] end",
      "local t = CHAIN('__index')  while true do local _ = t['key'] end",
      "local t = CHAIN('__index', {m = function() end})  while true do t:m() end",
      "local t = CHAIN('__newindex')  while true do t.x = nil end",
      "local t = CHAIN('__newindex')  while true do t[1] = nil end",
      "local _ENV = CHAIN('__index')  local function f() while true do local _ = x end end  f()",
      "local _ENV = CHAIN('__newindex')  local function f() while true do x = nil end end  f()",
      "local t, b = CHAIN('__index', nil, ('x'):rep(3999) .. 'y'), ('x'):rep(4e3)  while true do local _ = t[b] end",
  };
  for (const char* lua : kCases) {
    Resolve(lua);
    const std::vector<std::string> errors = TakeScriptErrors();
    EXPECT_THAT(errors, Contains(HasSubstr(kTooLong))) << lua;
    EXPECT_THAT(errors, Each(Not(HasSubstr("duel stops")))) << lua;
    // An honest card's script beside it still runs.
    Resolve("Duel.Recover(0, 100, WHY_EFFECT)");
  }
  EXPECT_FALSE(duel()->script_host.budget.stopped());
  EXPECT_EQ(LifePoints(0), 8000 + 100 * static_cast<int>(std::size(kCases)));
}

// A chain of two thousand tables, each with a key of 8,000 bytes that differs from the one looked up in its last byte,
// and the key: a lookup through it compares 16 MB.
constexpr char kLongChain[] = R"(
  function LONG_CHAIN()
    local t, key = {}, ('x'):rep(7999) .. 'y'
    for _ = 1, 1999 do t = setmetatable({[key] = 1}, {__index = t}) end
    return t, ('x'):rep(8e3)
  end)";

// Once a call has made a long string, its looks come more often, by the count alone: a loop whose every lookup reads
// 16 MB, which the first look that meets it charges past the budget, ends within a few hundred turns, where a look at
// the ordinary interval could let a thousand by, and longer on a machine that compares slowly.
TEST_F(RunawayScripts, ALoopOverLongStringsIsLookedAtSoon) {
  RunLua(kLongChain);
  // Loops of a few instructions a turn, of lengths of their own, whose lookups the looks meet at turns of their own.
  const char* kCases[] = {
      "while true do TURNS = TURNS + 1  local _ = t[b] end",
      "while true do TURNS = TURNS + 1  local _ = t[b]  local _ = 1 end",
      "while true do TURNS = TURNS + 1  local _ = 1  local _ = t[b]  local _ = 2 end",
      "for i = 1, math.maxinteger do TURNS = i  local _ = t[b] end",
      "repeat TURNS = TURNS + 1  local _, _ = t[b], 1 until false",
  };
  for (const char* lua : kCases) {
    EXPECT_FALSE(RunLua(std::string("TURNS = 0  local t, b = LONG_CHAIN()  ") + lua)) << lua;
    ExpectEndedSoon(lua);
  }
}

// Made in a call of their own, before the loop's: a method of a long name at the end of a chain of two thousand
// tables, each of which holds a key of the same length that differs from the name in its last byte, so that each of
// its lookups compares 16 MB; a loop of its lookups, whose name is a constant of the loop's function; two strings of
// zero bytes, each ordering of which compares them a piece between zeros at a time; and a table keyed by a text of
// 8 MB, with another string of that text.
constexpr char kMadeBeforeTheLoop[] = R"(
  local name, key = ('x'):rep(8e3), ('x'):rep(7999) .. 'y'
  METHODS = {[name] = function() end}
  for _ = 1, 1999 do METHODS = setmetatable({[key] = 1}, {__index = METHODS}) end
  LOOKUPS = load('local t = ... while true do TURNS = TURNS + 1  t:' .. name .. '() end')
  ZEROS_A, ZEROS_B = ('\0'):rep(3e5) .. 'a', ('\0'):rep(3e5) .. 'b'
  LONG_KEYED, LONG_KEY = {[('x'):rep(1 << 23)] = 1}, ('x'):rep(1 << 23))";

// A call that works on long strings made before it ends as soon as one that makes them: the duel has made a long
// string, so that its looks come often, and they read the name of a method that a function keeps among its constants;
// next is charged for comparing the long key it is given with the table's. Only the clock ended these loops before,
// after thousands of turns.
TEST_F(RunawayScripts, AnInstructionOnLongStringsMadeBeforeItsCallIsLookedAtSoon) {
  const TestClock clock;
  RunLua(kMadeBeforeTheLoop);
  // Each ordering is charged for the 300,001 pairs of pieces that it collates, so that the budget holds some eighty of
  // them, about what it holds of their processor time.
  constexpr int kMostOrderings = 100;
  const std::pair<const char*, int> kCases[] = {
      {"LOOKUPS(METHODS)", 400},
      // Loops of lengths of their own, whose orderings the looks meet at turns of their own.
      {"local a, b = ZEROS_A, ZEROS_B  while true do TURNS = TURNS + 1  local _ = a < b end", kMostOrderings},
      {"local a, b = ZEROS_A, ZEROS_B  while true do TURNS = TURNS + 1  local _ = b <= a end", kMostOrderings},
      {"local a, b = ZEROS_A, ZEROS_B  for i = 1, math.maxinteger do TURNS = i  local _ = a < b end", kMostOrderings},
      {"local a, b = ZEROS_A, ZEROS_B  repeat TURNS = TURNS + 1  local _, _ = a < b, 1 until false", kMostOrderings},
      {"local a, b = ZEROS_A, ZEROS_B  while true do TURNS = TURNS + 1  local _ = 1  local _ = a < b  local _ = 2 end",
       kMostOrderings},
      {"local t, k = LONG_KEYED, LONG_KEY  while true do TURNS = TURNS + 1  next(t, k) end", 400},
  };
  for (const auto& [lua, most_turns] : kCases) {
    EXPECT_FALSE(RunLua(std::string("TURNS = 0  ") + lua)) << lua;
    ExpectEndedSoon(lua, most_turns);
  }
  EXPECT_FALSE(duel()->script_host.budget.stopped());
}

// An ordering of a string of twenty million zero bytes with itself passes as many alike pieces, in a quarter of a
// second: a loop that loads the string just before it and lets go of it just after slips past the looks for a dozen
// turns, and reached the clock. The pieces are counted as they are collated, and the first look after one such
// ordering charges it, wherever it comes.
TEST_F(RunawayScripts, AnOrderingIsChargedForThePiecesItCollated) {
  const TestClock clock;
  for (const char* make : {"Z = ('\\0'):rep(1e7)", "ZEROS = Z .. Z .. 'a'  Z = nil"}) ASSERT_TRUE(RunLua(make));
  const char* kCases[] = {
      "while true do TURNS = TURNS + 1  local x = ZEROS  local _ = x < x  x = 0  local _ = 1  local _ = 2  local _ = 3 "
      "local _ = 4  local _ = 5  local _ = 6  local _ = 7  local _ = 8  local _ = 9  local _ = 10  local _ = 11 "
      "local _ = 12  local _ = 13 end",
      "local t = {ZEROS}  while true do TURNS = TURNS + 1  local _ = 1  local _ = 2  local _ = 3  local _ = 4 "
      "local _ = 5  local _ = 6  local _ = 7  local _ = 8  local _ = 9  local _ = 10  local _ = t[1] <= t[1] "
      "local _ = 1  local _ = 2  local _ = 3  local _ = 4  local _ = 5  local _ = 6  local _ = 7  local _ = 8 end",
  };
  for (const char* lua : kCases) {
    EXPECT_FALSE(RunLua(std::string("TURNS = 0  ") + lua)) << lua;
    ExpectEndedSoon(lua, 6);
  }
  EXPECT_FALSE(duel()->script_host.budget.stopped());
}

// Two strings of forty million zero bytes, each ordering of which passes as many alike pieces, in half a second or
// more: a loop of a few instructions a turn let a dozen of them by before its first look, and reached the clock. Each
// piece is charged as it is collated, so that the ordering that spends the budget is the loop's first and its last.
TEST_F(RunawayScripts, TheOrderingThatSpendsTheBudgetIsTheLast) {
  const TestClock clock;
  for (const char* make : {"Z = ('\\0'):rep(1e7)", "Z = Z .. Z", "ZEROS_A = Z .. Z", "ZEROS_B = Z .. Z  Z = nil"}) {
    ASSERT_TRUE(RunLua(make));
  }
  const char* kCases[] = {
      "local a, b = ZEROS_A, ZEROS_B  while true do TURNS = TURNS + 1  if a < b then end end",
      "local a, b = ZEROS_A, ZEROS_B  while true do TURNS = TURNS + 1  local _ = a < b end",
      "local a, b = ZEROS_A, ZEROS_B  while true do TURNS = TURNS + 1  local _ = b <= a end",
      "local t = {ZEROS_A, ZEROS_B}  while true do TURNS = TURNS + 1  table.sort(t) end",
      // Handed back to the core and resumed.
      "local a, b = ZEROS_A, ZEROS_B  Duel.BreakEffect()  while true do TURNS = TURNS + 1  local _ = a < b end",
      // Within a library function, which orders its arguments in C.
      "local a, b = ZEROS_A, ZEROS_B  while true do TURNS = TURNS + 1  local _ = math.max(a, b, a, b) end",
  };
  for (const char* lua : kCases) {
    Resolve(std::string("TURNS = 0  ") + lua);
    ExpectEndedSoon(lua, 2);
    // An honest card's script beside it still runs, and orders strings as ever.
    Resolve("if ('a\\0b'):rep(3) < ('a\\0b'):rep(2) .. 'a\\0c' then Duel.Recover(0, 100, WHY_EFFECT) end");
  }
  EXPECT_FALSE(duel()->script_host.budget.stopped());
  EXPECT_EQ(LifePoints(0), 8000 + 100 * static_cast<int>(std::size(kCases)));
}

// A loop of orderings of strings of zero bytes is charged once, for the pairs of pieces that it collates, at about
// its processor time: a hundred orderings of 100,001 pieces each take about a tenth of a second and fit in a call's
// budget, which they spent several times over when the looks charged their pieces too.
TEST_F(RunawayScripts, AnOrderingOfZeroBytesIsChargedOnceForItsPieces) {
  ASSERT_TRUE(RunLua("A, B = ('\\0'):rep(1e5) .. 'a', ('\\0'):rep(1e5) .. 'b'"));
  EXPECT_TRUE(RunLua("local a, b = A, B  for _ = 1, 100 do if a < b then end end"));
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_GT(duel()->script_host.budget.largest_call(), 100 * 100'001 * kScriptCollatedPieceCallCost);
}

// Orderings that read more than the caches hold go at the pace of memory: of two strings of 16 MiB alike but for their
// last bytes, or of 200 pairs of 128 KiB strings in turn, each shorter than a cache but all of them together longer.
// Charged for their bytes at the pace of the caches, a loop of either spent a call's budget in twice the time of a
// plain loop, with twice these turns.
TEST_F(RunawayScripts, OrderingsLongerThanTheCachesAreChargedAtThePaceOfMemory) {
  struct Case {
    std::vector<const char*> make;
    const char* loop;
    int most_turns;
  };
  const Case kCases[] = {
      {{"X = ('x'):rep(1 << 22)", "X = X .. X", "X = X .. X", "A, B = X .. 'a', X .. 'b'  X = nil"},
       "local a, b = A, B  while true do TURNS = TURNS + 1  local _ = a < b end",
       100},
      {{"P = {}  local x = ('x'):rep(1 << 17)  for i = 1, 200 do P[i] = x .. i end",
        "local x = ('x'):rep(1 << 17)  for i = 201, 400 do P[i] = x .. (i - 200) end  A, B = nil, nil"},
       "local p = P  while true do TURNS = TURNS + 1  for i = 1, 200 do local _ = p[i] < p[i + 200] end end",
       64},
  };
  for (const Case& orderings : kCases) {
    for (const char* make : orderings.make) ASSERT_TRUE(RunLua(make)) << make;
    EXPECT_FALSE(RunLua(std::string("TURNS = 0  ") + orderings.loop)) << orderings.loop;
    ExpectEndedSoon(orderings.loop, orderings.most_turns);
  }
  EXPECT_FALSE(duel()->script_host.budget.stopped());
}

// Where the interpreter orders strings by the C library's strcoll, not the program's, the first duel of the process
// says so as it opens, and no later one repeats it into the log; the looks weigh the orderings that they meet, so that
// a loop of them still ends as a script error, not by the clock.
TEST_F(RunawayScripts, OrderingsThatTheProgramCannotCountAreWeighedByTheLooks) {
  struct UncountedCollations {
    UncountedCollations() { LeaveCollationsUncountedForTests(true); }
    ~UncountedCollations() { LeaveCollationsUncountedForTests(false); }
  };
  const TestClock clock;
  const UncountedCollations uncounted;
  const DuelHandle counted = StartAfresh();
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("orders strings without the program's count")));
  const DuelHandle again = StartAfresh();
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  RunLua(kMadeBeforeTheLoop);
  const char* kCases[] = {
      "local a, b = ZEROS_A, ZEROS_B  while true do TURNS = TURNS + 1  local _ = a < b end",
      "local a, b = ZEROS_A, ZEROS_B  while true do TURNS = TURNS + 1  local _ = 1  local _ = b <= a  local _ = 2 end",
  };
  for (const char* lua : kCases) {
    EXPECT_FALSE(RunLua(std::string("TURNS = 0  ") + lua)) << lua;
    ExpectEndedSoon(lua, 40);
  }
  EXPECT_FALSE(duel()->script_host.budget.stopped());
}

// The same loop in a value function that the host asks: its orderings are charged to the questions, whose call ends in
// its first turn, and the duel, whose replay never asks, goes on.
TEST_F(RunawayScripts, AQuestionsOrderingThatSpendsItsBudgetIsTheLast) {
  for (const char* make : {"Z = ('\\0'):rep(1e7)", "Z = Z .. Z", "ZEROS_A = Z .. Z", "ZEROS_B = Z .. Z  Z = nil"}) {
    ASSERT_TRUE(RunLua(make));
  }
  Field(0, Monster(101).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() if asking then "
                             "local a, b = ZEROS_A, ZEROS_B  while true do Tally('turns')  local _ = a < b end "
                             "end return 0 end})"));
  Start();
  TakeScriptErrors();
  ASSERT_TRUE(RunLua("asking = true"));
  CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
  ASSERT_TRUE(RunLua("asking = false"));
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("the host's questions call this function no more")));
  EXPECT_LT(Tallied("turns"), 2);
  Resolve("Duel.Recover(0, 100, WHY_EFFECT)");
  EXPECT_FALSE(duel()->script_host.budget.stopped());
  EXPECT_EQ(LifePoints(0), 8100);
}

// A coroutine stays watchful across its yields: the operation that made the long strings, handed back to the core and
// resumed, is looked at as often as before.
TEST_F(RunawayScripts, AResumedCoroutineThatMadeALongStringIsLookedAtSoon) {
  RunLua(kLongChain);
  const char* kCases[] = {
      "while true do TURNS = TURNS + 1  local _ = t[b] end",
      "while true do TURNS = TURNS + 1  local _ = t[b]  local _ = 1 end",
      "for i = 1, math.maxinteger do TURNS = i  local _ = t[b] end",
  };
  for (const char* lua : kCases) {
    Resolve(std::string("TURNS = 0  local t, b = LONG_CHAIN()  Duel.BreakEffect()  ") + lua);
    ExpectEndedSoon(lua);
  }
}

}  // namespace
}  // namespace vantor
