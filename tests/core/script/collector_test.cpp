// What scripts see of the collector, which runs at other moments in a room than in its replay: nothing they can read
// may depend on how much was allocated before.
#include <ostream>
#include <string>
#include <vector>

#include "core/objects/core_api.h"
#include "core/objects/duel.h"
#include "tests/support/duel/room_and_replay.h"

namespace vantor {
namespace {

using SteadyCollector = DuelTest;

TEST_F(SteadyCollector, NothingAScriptReadsDependsOnWhenTheCollectorRan) {
  RunLua(R"(function Garbage(count) for i = 1, count do local _ = {i} end end
            function CountAfter(count) Garbage(count) return collectgarbage('count') end
            -- The mode comes with the metatable, or after it, written, set raw, or through a metatable's metatable,
            -- whose __newindex the script clears first.
            local function Weak(mode, late)
              if not late then return setmetatable({}, {__mode = mode}) end
              local inherited = late == 'inherited' or late == 'unguarded'
              local outer = {__index = {}}
              local mt = inherited and setmetatable({}, outer) or {}
              local t = setmetatable({}, mt)
              if late == 'reparented' then setmetatable(mt, outer) end
              if late == 'unguarded' or late == 'reparented' then outer.__newindex = nil end
              if late == 'raw' then rawset(mt, '__mode', mode) else mt.__mode = mode end
              return t
            end
            function KeptAcrossCollections(mode, late)
              local t = Weak(mode, late)
              t[1], t[{}] = {}, {}
              collectgarbage()
              Garbage(100000)
              collectgarbage('step', 1 << 20)
              local kept = 0
              for _ in pairs(t) do kept = kept + 1 end
              return kept
            end)");
  const std::pair<const char*, const char*> kCases[] = {
      {"CountAfter(10) == CountAfter(100000)", "true"},
      {"collectgarbage('step', 1 << 20), collectgarbage('step')", "true true"},
      {"(function() repeat until collectgarbage('step') return 'done' end)()", "done"},
      {"KeptAcrossCollections('k'), KeptAcrossCollections('v'), KeptAcrossCollections('kv')", "2 2 2"},
      {"KeptAcrossCollections('k', 'written'), KeptAcrossCollections('kv', 'raw')", "2 2"},
      {"KeptAcrossCollections('k', 'inherited'), KeptAcrossCollections('v', 'inherited')", "2 2"},
      {"KeptAcrossCollections('k', 'unguarded'), KeptAcrossCollections('kv', 'reparented')", "2 2"},
      // A metatable's metatable still works as the script wrote it, and is the one that the script gave.
      {R"((function()
            local Base = {Greet = function() return 'hi' end}
            Base.__index = Base
            local outer = {__index = Base, __call = function(class) return setmetatable({}, class) end}
            local Class = setmetatable({}, outer)
            Class.__index = Class
            local object = Class()
            Class.Name = 'class'
            local log = {}
            setmetatable(Class, {__index = Base, __newindex = function(_, k) log[#log + 1] = k end})
            Class.Late, Class.__mode = 1, 'k'
            return object.Greet(), object.Name, getmetatable(object) == Class, table.concat(log, ','),
                   rawget(Class, 'Late'), rawget(Class, '__mode')
          end)())",
       "hi class true Late nil nil"},
      {"(function() local mt = {} setmetatable({}, mt) mt.x = 1 return getmetatable(mt), rawget(mt, 'x') end)()",
       "nil 1"},
      {"getmetatable(setmetatable({}, {__mode = 'k', __index = {x = 1}})).__mode", "nil"},
      {"collectgarbage('stop'), collectgarbage('isrunning'), collectgarbage('generational'), collectgarbage()",
       "0 true incremental 0"},
      {"(pcall(collectgarbage, 'bogus'))", "false"},
  };
  for (const auto& [lua, answer] : kCases) EXPECT_EQ(Eval(lua), answer) << lua;
}

// Lua interns a short string, so a loop that makes new texts and drops them leaves only garbage: the strings count
// towards the growth that sets off the duel's next collection, as other blocks do.
TEST_F(SteadyCollector, ShortStringsThatAScriptDropsAreCollectedAsItGoes) {
  ASSERT_TRUE(RunLua("for i = 1, 2e5 do local x = 'k' .. i end"));
  // Left to the end, the garbage would be 28 MB; the record of the texts made paces a collection about every 2 MB.
  EXPECT_LT(duel()->script_host.budget.peak_owner_bytes(), size_t{8} << 20);
}

// What the host asks about a card whose attack a value function updates. The function may hoard in a table of its own,
// which a question fills: a question changes no table nor upvalue of the duel's, so that what it keeps is garbage once
// it ends.
struct Question {
  const char* name;
  const char* value;         // Of the function, which answers 0 after it.
  int asks;                  // With a script of the duel's own between two of them.
  bool hoards;               // Until the question runs out of memory, and the function is silenced for the questions.
  const char* part = "nil";  // What the card keeps for the function as it starts, which the duel made.
};

std::ostream& operator<<(std::ostream& out, const Question& question) { return out << question.name; }

// A key written again after it was cleared takes its old place while the collector has not yet marked the place dead,
// and else a new one, which may grow the table: the border that `#` finds in a table with a hole depends on the size
// of its array, which Lua chooses each time it grows the table. Between the clearing and the writing, the room asks
// for a card's attack, whose value function makes heaps of strings that it drops at once, or hoards until the
// questions' share of the memory is full; the replay does not ask. Whether the collector runs in between must not
// follow what the host asked.
class SteadyCollectorOfARoom : public ::testing::TestWithParam<Question> {};

TEST_P(SteadyCollectorOfARoom, TheLengthOfATableWithAHoleIsTheSameWhetherTheHostAskedOrNot) {
  constexpr char kClear[] = R"(tables = {}
    for trial = 1, 32 do
      local t, keys = {1, 2, 3, 4}, {}
      t[4] = nil
      for i = 1, 13 do keys[i] = 'key ' .. trial .. ' ' .. i  t[keys[i]] = true end
      t[6], t[7], t[8] = 6, 7, 8
      for i = 1, 8 do t[keys[i]] = nil end
      tables[trial] = {t = t, keys = keys}
    end)";
  constexpr char kLengths[] = R"((function()
    local lengths = {}
    for trial, kept in ipairs(tables) do
      for i = 1, 8 do kept.t[kept.keys[i]] = true end
      kept.t[5] = nil
      lengths[trial] = #kept.t
    end
    return table.concat(lengths, ' ')
  end)())";
  const auto lengths = InReplayAndRoom([&](RoomOrReplay& run) {
    run.Field(0, Monster(101, 1900).With("local part = " + std::string(GetParam().part) +
                                         "  Add(c, {code = EFC_UPDATE_ATTACK, value = function(e) " + GetParam().value +
                                         "  return 0 end})"));
    run.Start();
    EXPECT_TRUE(run.RunLua(kClear));
    for (int ask = 0; run.room() && ask < GetParam().asks; ++ask) {
      run.Ask();
      run.RunLua("");
    }
    const Texts errors = run.TakeScriptErrors();
    if (GetParam().hoards && run.room()) {
      EXPECT_THAT(errors, ElementsAre(HasSubstr("not enough memory")));
    } else {
      EXPECT_THAT(errors, IsEmpty());
    }
    EXPECT_FALSE(run.duel()->script_host.budget.stopped());
    return run.Eval(kLengths);
  });
  EXPECT_EQ(lengths[0], lengths[1]);
}

const std::string kPastTheCap = [] {
  std::string join = "local _ = part";
  for (int at = 1; at < 130; ++at) join += " .. part";
  return join;
}();

INSTANTIATE_TEST_SUITE_P(
    Questions, SteadyCollectorOfARoom,
    ::testing::Values(
        Question{"garbage",
                 "local garbage = {}  for i = 1, 5000 do garbage[i] = 'q' .. i .. '.' .. e:GetHandler():GetCode() end",
                 1, false},
        // Each of forty questions makes half a megabyte, or 50,000 numbers, in a table of its own, which is garbage
        // once it ends: together they fill the questions' share of the memory.
        Question{"long strings", "local hoard = {('x'):rep(5e5)}", 40, true},
        Question{"numbers", "local more = {}  for i = 1, 50000 do more[#more + 1] = i end", 40, true},
        // A string joined of 130 parts of 2 MiB asks for more than the whole cap at once, and is refused.
        Question{"past the cap", kPastTheCap.c_str(), 1, true, "('x'):rep(2 << 20)"},
        // The chunk of a function of 20,000 locals, 380 KB, is counted before it is written.
        Question{"dumps", "local chunk = string.dump(part)", 40, true, "load(('do local a end '):rep(20000))"}));

// A question that calls deeply grows the stack and the call records of the thread that it runs on: were that the
// duel's, the duel's next deep call would find them in the room and ask for them in its replay, and the two would
// decide the duel's requests by holdings as far apart as that growth.
TEST(SteadyHoldingsOfARoom, WhatTheDuelHoldsIsTheSameWhetherTheHostAskedOrNot) {
  constexpr char kDeep[] = "local function r(n) if n > 0 then return 1 + r(n - 1) end return 0 end r(40000)";
  const auto held = InReplayAndRoom([&](RoomOrReplay& run) {
    run.Field(0, Monster(101, 1900).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function(e) " + std::string(kDeep) +
                                         " return 0 end})"));
    run.Start();
    const ScriptBudget& budget = run.duel()->script_host.budget;
    run.Ask();
    EXPECT_TRUE(run.RunLua(""));
    std::vector<int64_t> figures = {static_cast<int64_t>(budget.held_with_core_bytes())};
    EXPECT_TRUE(run.RunLua(kDeep));
    figures.push_back(static_cast<int64_t>(budget.held_with_core_bytes()));
    EXPECT_THAT(run.TakeScriptErrors(), IsEmpty());
    return figures;
  });
  // The duel's collection after its deep call shrinks the questions' thread too, and moves its stack, which stays
  // theirs.
  for (size_t at = 0; at < held[0].size(); ++at) EXPECT_EQ(held[0][at], held[1][at]) << at;
}

// Lua interns a short string: a question's string of a new text would be the duel's next string of that text in the
// room, where the replay makes it, charges it as a new text and counts its block for the card that made it. The duel's
// call is its largest.
TEST(SteadyTextsOfARoom, TheDuelsFirstStringOfATextIsChargedAndHeldWhetherTheHostMadeItOrNot) {
  const std::pair<const char*, const char*> kTexts[] = {
      // The core's text for the value is looked up in the cache of its texts, which Lua keeps beside the table.
      {"local s = 'asked ' .. e:GetHandler():GetCode()", "text = 'asked ' .. 101"},
      {"local s = string.format('%d:%d', 1, 2)", "text = ('1:%d'):format(2)"},
  };
  for (const auto& [asked_text, duel_text] : kTexts) {
    const auto figures = InReplayAndRoom([&](RoomOrReplay& run) {
      run.Field(0, Monster(101, 1900).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function(e) " +
                                           std::string(asked_text) + "  return 0 end})"));
      run.Start();
      const ScriptBudget& budget = run.duel()->script_host.budget;
      run.Ask();
      EXPECT_TRUE(run.RunLua(std::string("for i = 1, 2e6 do end  ") + duel_text));
      EXPECT_THAT(run.TakeScriptErrors(), IsEmpty());
      return std::vector<int64_t>{budget.largest_call(), static_cast<int64_t>(budget.held_with_core_bytes())};
    });
    EXPECT_EQ(figures[0], figures[1]) << duel_text;
  }
}

// A value function leaves half a megabyte of garbage that only the room's questions made. The stage card then holds
// texts nearly to the open half, and asks for more than is left: a full collection cannot make room for it, and reading
// the heap is charged to its call, which is the largest, by the duel's own holdings, the same in the room and in its
// replay.
TEST(SteadyChargesOfARoom, AFullCollectionIsChargedAlikeWhetherTheHostAskedOrNot) {
  const auto charged = InReplayAndRoom([](RoomOrReplay& run) {
    run.Field(0, Monster(101, 1900).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() "
                                         "local dropped = ('q'):rep(5e5)  return 0 end})"));
    run.Start();
    run.Ask();
    for (int part = 0; part < 21; ++part) {
      run.Resolve("HOARD_" + std::to_string(part) + " = ('x'):rep(5e6)");
      EXPECT_THAT(run.TakeScriptErrors(), IsEmpty()) << part;
    }
    run.Resolve("for i = 1, 3e6 do end  pcall(string.rep, 'x', 2e7)");
    EXPECT_THAT(run.TakeScriptErrors(), ElementsAre(::testing::StartsWith("c2: ")));
    return run.duel()->script_host.budget.largest_call();
  });
  EXPECT_EQ(charged[0], charged[1]);
}

// A value function makes garbage of short texts, which only the room's questions make. The stage card holds texts to
// within 3 MB of the top of the open half, and at each step builds a longer text by a replacement, a join and a
// format, until the open half no longer holds them and it is silenced: what each build gets, how often the heap is
// read and what it holds are the same in the room and in its replay, whose host asks nothing.
TEST(SteadyBuildsOfARoom, BuildsAtAFullHeapGoAlikeWhetherTheHostAskedOrNot) {
  constexpr size_t kOpenHalf =
      (kScriptMemoryCap - kScriptMemoryCap / kScriptQuestionsShareOfCap) / kScriptMemoryOpenShare;
  constexpr size_t kLeft = 3'000'000;
  const auto shown = InReplayAndRoom([&](RoomOrReplay& run) {
    run.Field(0, Monster(101, 1900).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function(e) local t = {} "
                                         "for i = 1, 2000 do t[i] = 'q' .. i .. '.' .. e:GetHandler():GetCode() end "
                                         "return 0 end})"));
    run.Start();
    const ScriptBudget& budget = run.duel()->script_host.budget;
    for (int part = 0; budget.held_with_core_bytes() + kLeft + kLeft / 16 < kOpenHalf; ++part) {
      const size_t length = std::min<size_t>(9'000'000, (kOpenHalf - kLeft - budget.held_with_core_bytes()) / 2);
      run.Resolve("HOARD_" + std::to_string(part) + " = ('x'):rep(" + std::to_string(length) + ")");
    }
    run.TakeScriptErrors();
    std::vector<std::string> shown;
    for (int step = 1; !run.duel()->script_host.budget.IsSilenced(ScriptFunction{.owner = {.code = 2}}); ++step) {
      run.Ask();
      run.Resolve("BUILT = 'stopped'  local n = 30000 * " + std::to_string(step) + R"(
        local t = ('w'):rep(n)
        local parts = {}  for i = 1, 16 do parts[i] = t:sub(1, n // 8) end
        local built = {}
        for _, build in ipairs({function() return t:gsub('w', 'ww') end, function() return table.concat(parts) end,
                                function() return ('%s%s'):format(t, t) end}) do
          local ok, r = pcall(build)
          built[#built + 1] = ok and #r or 'refused'
        end
        BUILT = table.concat(built, ' '))");
      shown.push_back(run.Eval("BUILT") + " " + std::to_string(budget.full_collections()) + " " +
                      std::to_string(budget.held_with_core_bytes()));
    }
    EXPECT_THAT(run.TakeScriptErrors(), ElementsAre(HasSubstr("c2: ")));
    return shown;
  });
  EXPECT_GT(shown[0].size(), 8U);
  EXPECT_EQ(shown[0], shown[1]);
}

// The stage card holds texts nearly to the top of the open half, and the core is refused a record of four mebibytes
// for a card, after a full collection. The room's host then asks about a card whose value function makes garbage, and
// the core asks for such a record again for another card. Nothing of the duel's has changed in between, so the heap
// is as that collection left it, in the room as in its replay: a second reading that only the room made would note
// what is live, and reset the reserve's shares, at a moment that its replay never has.
TEST(SteadyCollectionsOfARoom, TheCoreReadsAFullHeapAgainOnlyWhereTheDuelChanged) {
  constexpr size_t kRecord = size_t{4} << 20;
  const auto readings = InReplayAndRoom([&](RoomOrReplay& run) {
    run.Field(0, Monster(101, 1900).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() "
                                         "local t = {}  for i = 1, 1000 do t[i] = {i} end  return 0 end})"));
    run.Start();
    for (int part = 0; part < 27; ++part) {
      run.Resolve("HOARD = HOARD or {}  HOARD[#HOARD + 1] = ('h'):rep((#HOARD < 24 and 5e6 or 1e6) - #HOARD)");
    }
    EXPECT_THAT(run.TakeScriptErrors(), IsEmpty());
    ScriptBudget& budget = run.duel()->script_host.budget;
    EXPECT_FALSE(budget.TryHoldCoreMemory({.code = 103}, kRecord));
    run.Ask();
    EXPECT_FALSE(budget.TryHoldCoreMemory({.code = 104}, kRecord));
    return budget.collections_for_requests();
  });
  EXPECT_EQ(readings[0], readings[1]);
}

// The copy that keeps a metatable's metatable out of a script's reach is charged field by field: copying a large one
// again and again fails as a script that ran too long, long before the clock.
TEST_F(SteadyCollector, CopyingAMetatablesMetatableIsChargedAsItGoes) {
  EXPECT_FALSE(RunLua(R"(local big = {}
                         for i = 1, 100000 do big['f' .. i] = i end
                         while true do setmetatable({}, setmetatable({}, big)) end)"));
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(AllOf(HasSubstr("the script ran too long"), Not(HasSubstr("stops")))));
}

}  // namespace
}  // namespace vantor
