// What scripts see that would differ from process to process in plain Lua: the texts of tables and functions, and the
// order in which pairs visits keys.
#include <cstdlib>
#include <iostream>
#include <lua.hpp>
#include <string>
#include <vector>

#include "core/constants/effect_codes.h"
#include "core/objects/duel.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using ::testing::AllOf;
using ::testing::Each;
using ::testing::Eq;
using ::testing::MatchesRegex;

using StableScripts = DuelTest;

// Lengths of tables with a hole, each keyed by tables of its own.
constexpr char kLengths[] = R"(function Lengths()
                                 local lengths = {}
                                 for trial = 1, 32 do
                                   local t, keys = {1, 2, 3, 4}, {}
                                   t[4] = nil
                                   for i = 1, 13 do keys[i] = {}  t[keys[i]] = true end
                                   for i = 1, 8 do t[keys[i]] = nil end
                                   t[6], t[7], t[8] = 6, 7, 8
                                   for _ = 1, 3 do t[{}] = true end
                                   t[5] = nil
                                   lengths[trial] = #t
                                 end
                                 return table.concat(lengths, ' ')
                               end)";

TEST_F(StableScripts, ValuesAreWrittenWithNumbersInsteadOfAddresses) {
  RunLua("t, f = {}, function() end  named = setmetatable({}, {__name = 'Thing'})");
  const std::pair<const char*, const char*> kCases[] = {
      {"tostring(t), tostring(f), tostring(t)", "table: 1 function: 2 table: 1"},
      {"string.format('%s|%p|%5s', t, f, 7)", "table: 1|0x2|    7"},
      {"string.format('%p %p %p %%p', 1, nil, true)", "(null) (null) (null) %p"},
      {"tostring(named), string.format('%s', named)", "Thing: 3 Thing: 3"},
      {"tostring(setmetatable({}, {__tostring = function() return 'mine' end, __name = 'Other'}))", "mine"},
      {"tostring(Find(101)):match('^Card: %d+$') ~= nil", "true"},
      // Every card that a filter sees is written as itself, and a group let go as it was.
      {"SeenByFilter(), tostring(kept) == kept_text, tostring(kept) == tostring(Group.CreateGroup())", "3 true false"},
      {"tostring(nil), tostring(1.5), tostring('x'), tostring(false)", "nil 1.5 x false"},
  };
  Field(0, Monster(101));
  Field(0, Monster(102));
  Field(0, Monster(103));
  RunLua(R"(kept = Group.CreateGroup()  kept_text = tostring(kept)
            function SeenByFilter()
              local texts, count = {}, 0
              Duel.GetMatchingGroupCount(function(c)
                if not texts[tostring(c)] then count = count + 1 end
                texts[tostring(c)] = true
                return true
              end, 0, ZONE_MONSTER, 0, nil)
              return count
            end)");
  for (const auto& [lua, text] : kCases) EXPECT_EQ(Eval(lua), text) << lua;
  EXPECT_FALSE(RunLua("tostring(setmetatable({}, {__tostring = function() return {} end}))"));
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("'__tostring' must return a string")));
}

TEST_F(StableScripts, PairsVisitsKeysInTheOrderOfTheirValuesAsLuaAllows) {
  Field(0, Monster(103));
  Field(0, Monster(101));
  Field(0, Monster(102));
  RunLua(R"(function Keys(t, visit)
              local seen = {}
              for k in (visit or pairs)(t) do seen[#seen + 1] = tostring(k) end
              return table.concat(seen, ' ')
            end
            function Codes(t)
              local seen = {}
              for c in pairs(t) do seen[#seen + 1] = c:GetCode() end
              return table.concat(seen, ' ')
            end)");
  const std::pair<const char*, const char*> kCases[] = {
      {"Keys({zeta = 1, alpha = 1, [3] = 1, [true] = 1, [-2.5] = 1, b = 1, [false] = 1, [1] = 1, ab = 1})",
       "-2.5 1 3 ab alpha b zeta false true"},
      {"Keys({x = 1, y = 2, z = 3}, function(t) return next, t end)", "x y z"},
      {"Codes({[Find(102)] = 1, [Find(101)] = 1, [Find(103)] = 1})", "103 101 102"},
      {"Keys(setmetatable({}, {__pairs = function(t) return next, {q = 1, p = 1} end}))", "p q"},
      {"next({c = 1, a = 1, b = 1})", "a 1"},
  };
  for (const auto& [lua, keys] : kCases) EXPECT_EQ(Eval(lua), keys) << lua;
  // A traversal may clear fields and nest another.
  RunLua(R"(t = {a = 1, b = 2, c = 3, d = 4}
            seen = {}
            for k in pairs(t) do
              seen[#seen + 1] = k
              t.c = nil
              for inner in pairs(t) do seen[#seen + 1] = inner:upper() end
            end)");
  EXPECT_EQ(Eval("table.concat(seen, ' ')"), "a A B D b A B D d A B D");
  EXPECT_EQ(Eval("next({}), select('#', next({}))"), "nil 1");
  EXPECT_FALSE(RunLua("next({}, {})"));
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("invalid key to 'next'")));
}

// No library hands a script a thread, but the core's own threads can reach a table through a call: they come in the
// order they were made, like tables and functions.
TEST_F(StableScripts, PairsVisitsThreadsInTheOrderTheyWereMade) {
  constexpr int kThreads = 40;
  lua_State* state = duel()->script_host.main_state;
  lua_newtable(state);
  for (int made = 1; made <= kThreads; ++made) {
    lua_newthread(state);
    lua_pushinteger(state, made);
    lua_rawset(state, -3);
  }
  lua_setglobal(state, "threads");
  std::string expected;
  for (int made = 1; made <= kThreads; ++made) expected += (made > 1 ? " " : "") + std::to_string(made);
  EXPECT_EQ(Eval("(function() local seen = {} for _, made in pairs(threads) do seen[#seen + 1] = made end "
                 "return table.concat(seen, ' ') end)()"),
            expected);
}

// The border that `#` finds in a table with a hole depends on the size of its array, which Lua chooses each time it
// grows the table; and whether a new key grows it, or takes the place of a key that went, depends on where Lua places
// the key, by its address. A room and its replay make their duel's objects where the process's own heap differs.
TEST_F(StableScripts, TheLengthOfATableWithAHoleIsTheSameInEveryDuelOfOneCourse) {
  const Texts lengths = InDuelsOfOneCourse([&] {
    RunLua(kLengths);
    return Eval("Lengths()");
  });
  EXPECT_THAT(lengths, Each(Eq(lengths.front())));
}

// A room asks its duel about cards for its screens, which a replay never does: what a value function makes for the
// host, a chain of its own tables among it (a question changes no table nor upvalue of the duel's), lies apart from
// the duel's objects, so that the tables that the duel makes after a question are placed as without it. The collector,
// which the questions' garbage hastens, is held still for the trial.
TEST_F(StableScripts, TheHostsQuestionsLeaveWhereTheDuelsObjectsArePlaced) {
  Texts lengths;
  for (const int questions : {0, 1, 20}) {
    StartAfresh();
    Field(0, Monster(101).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() "
                               "local kept = {}  for i = 1, 7 do kept = {kept} end  return 0 end})"));
    RunLua(kLengths);
    for (int question = 0; question < questions; ++question) {
      CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
    }
    lua_State* state = duel()->script_host.main_state;
    duel()->script_host.budget.CollectNow(state);
    lua_gc(state, LUA_GCSTOP);
    lengths.push_back(Eval("Lengths()"));
    lua_gc(state, LUA_GCRESTART);
  }
  EXPECT_THAT(lengths, Each(Eq(lengths.front())));
}

// The host's questions hasten the collector, and one that makes a text of its own is followed by a full collection:
// the duel's garbage is swept in the room at moments its replay never has, and the places it leaves must not decide
// where the duel's next objects are placed.
TEST_F(StableScripts, TheCollectorsPaceInTheHostsQuestionsLeavesWhereTheDuelsObjectsArePlaced) {
  Texts lengths;
  for (const int questions : {0, 1}) {
    StartAfresh();
    Field(0, Monster(101).With("Add(c, {code = EFC_UPDATE_ATTACK, value = function() "
                               "local text = ('x'):rep(3) .. 'y'  return 0 end})"));
    RunLua(kLengths);
    RunLua("do local garbage = {} for i = 1, 300 do garbage[i] = {} end end");
    for (int question = 0; question < questions; ++question) {
      CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
    }
    lengths.push_back(Eval("Lengths()"));
  }
  EXPECT_THAT(lengths, Each(Eq(lengths.front())));
}

// Lengths of tables with a hole, each keyed by functions of the libraries, the iterator that ipairs hands out and an
// arithmetic of strings.
constexpr char kLibraryKeyLengths[] = R"(function LibraryKeyLengths()
    local functions = {math.floor, math.abs, math.max, math.min, math.type, math.fmod, math.sqrt, string.len,
                       string.sub, string.byte, string.char, string.upper, string.lower, string.reverse, type,
                       tostring, tonumber, select, rawget, rawset, rawequal, rawlen, table.insert, table.remove,
                       table.concat, table.unpack, Duel.GetLP, Card.GetCode, Group.CreateGroup, Debug.Message,
                       math.ceil, math.tointeger, math.ult, string.format, assert, error, setmetatable,
                       getmetatable, table.pack, math.log}
    local iterator, arithmetic = ipairs({}), getmetatable('').__add
    functions[#functions + 1] = next
    functions[#functions + 1] = utf8.char
    local lengths = {}
    for trial = 1, 24 do
      local t = {1, 2, 3, 4}
      t[4] = nil
      for i = 1, 13 do t[functions[(trial + i) % #functions + 1]] = true end
      for i = 1, 8 do t[functions[(trial + i) % #functions + 1]] = nil end
      t[6], t[7], t[8] = 6, 7, 8
      for i = 14, 15 do t[functions[(trial + i) % #functions + 1]] = true end
      t[iterator], t[arithmetic] = true, true
      t[5] = nil
      lengths[trial] = #t
    end
    return table.concat(lengths, ' ')
  end)";

// The libraries' functions lie where the process was loaded, which differs from process to process: in this style
// the test program is started afresh for the trial. A room plays its later duels in a process that has made duels
// before, and their replays are each the first duel of a process: the trial compares the child's first duel with a
// later one here.
TEST_F(StableScripts, TheLengthOfATableKeyedByLibraryFunctionsIsTheSameInEveryProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  RunLua(kLibraryKeyLengths);
  const std::string in_first_duel = Eval("LibraryKeyLengths()");
  StartAfresh();
  StartAfresh();
  RunLua(kLibraryKeyLengths);
  const std::string in_later_duel = Eval("LibraryKeyLengths()");
  EXPECT_EQ(in_later_duel, in_first_duel);
  EXPECT_EXIT((std::cerr << in_first_duel, std::_Exit(0)), ::testing::ExitedWithCode(0),
              ::testing::StrEq(in_later_duel));
}

// Each traversal that walks to its end sorts anew, and the sort is charged for the keys and for the bytes it compares.
// A loop that takes the first key and clears it walks one sort.
TEST_F(StableScripts, SortingAHugeTableIsChargedToTheBudget) {
  // Each new key is a text of its own, charged as such: the table is made over a few calls.
  RunLua("big = {}");
  for (int part = 0; part < 4; ++part) {
    RunLua("for i = 1, 50000 do big['k' .. (i + 50000 * " + std::to_string(part) + ")] = i end");
  }
  EXPECT_FALSE(RunLua("for round = 1, 2 do for k in pairs(big) do end end"));
  RunLua("long, x = {}, string.rep('x', 1 << 19)");
  for (int part = 0; part < 4; ++part) {
    RunLua("for i = 1, 25 do long[x .. i .. ':" + std::to_string(part) + "'] = i end");
  }
  EXPECT_FALSE(RunLua("next(long)"));
  EXPECT_THAT(TakeScriptErrors(),
              ElementsAre(HasSubstr("the script ran too long"), HasSubstr("the script ran too long")));
  EXPECT_TRUE(RunLua(R"(drained = {}  for i = 1, 50000 do drained[i], drained["k" .. i] = i, i end
                        while next(drained) do drained[next(drained)] = nil end)"));
  EXPECT_EQ(Eval("next(drained)"), "nil");
}

// Lua's own sort takes its pivot from the clock when a partition comes out lopsided, and moves equal elements about.
TEST_F(StableScripts, SortingKeepsEqualElementsInTheirOrder) {
  RunLua(R"(function Sorted(t, lt) table.sort(t, lt) return table.concat(t, ' ') end
            function ByLevel(cards)
              table.sort(cards, function(a, b) return a.level < b.level end)
              local names = {}
              for i, card in ipairs(cards) do names[i] = card.name end
              return table.concat(names, ' ')
            end
            lopsided = {}
            for i = 1, 3000 do lopsided[i] = {level = i % 2, name = tostring(i)} end)");
  const std::pair<const char*, const char*> kCases[] = {
      {"Sorted({5, 3, 9, 1, 3})", "1 3 3 5 9"},
      {"Sorted({'b', 'c', 'a'}, function(a, b) return a > b end)", "c b a"},
      {"Sorted({})", ""},
      {"ByLevel({{level = 2, name = 'x'}, {level = 1, name = 'y'}, {level = 2, name = 'z'}, {level = 1, name = 'w'}})",
       "y w x z"},
      {"(ByLevel(lopsided):sub(1, 11))", "2 4 6 8 10 "},
      {"(pcall(table.sort, {3, 1}, 'not a function'))", "false"},
  };
  for (const auto& [lua, answer] : kCases) EXPECT_EQ(Eval(lua), answer) << lua;
}

// A host's query runs value functions and conditions as often as the host likes: a room runs more of them than its
// replay. Whatever they do must leave the texts and the random numbers that the duel's course gets as they were.
TEST_F(StableScripts, WhatAHostsQueryRunsLeavesTheDuelsNumbersAlone) {
  Field(0, Monster(101).With(R"(Add(c, {code = EFC_UPDATE_ATTACK, value = function(e, c)
                                          Note(tostring({}), tostring(c), tostring({}) ~= tostring({}),
                                               tostring(Group.CreateGroup()), tostring(Duel.GetMatchingGroup(nil, 0,
                                               ZONE_MONSTER, 0, nil)))
                                          return 0
                                        end})
                                Add(c, {code = EFC_UPDATE_DEFENSE, value = function() return math.random(6) end}))"));
  const auto number_after = [](const std::string& text) { return std::stoi(text.substr(text.find(' ') + 1)) + 1; };
  const std::string first = Eval("tostring({})");
  const std::string card = Eval("tostring(Find(101))");
  const std::string first_group = Eval("tostring(Group.CreateGroup())");
  debug_texts.clear();
  for (int run = 0; run < 3; ++run) CoreDescribeZone(duel(), 0, ZONE_MONSTER, QF_ATTACK, false);
  EXPECT_THAT(debug_texts, Each(Eq("table: -1 " + card + " true Group: -1 Group: -2")));
  EXPECT_EQ(Eval("tostring({})"), "table: " + std::to_string(number_after(first)));
  EXPECT_EQ(Eval("tostring(Group.CreateGroup())"), "Group: " + std::to_string(number_after(first_group)));
  CoreDescribeZone(duel(), 0, ZONE_MONSTER, QF_DEFENSE, false);
  EXPECT_THAT(TakeScriptErrors(), AllOf(Not(IsEmpty()), Each(HasSubstr("cannot change while the host asks"))));
  EXPECT_FALSE(RunLua("math.randomseed()"));
  EXPECT_THAT(TakeScriptErrors(), ElementsAre(HasSubstr("bad argument #1 to 'randomseed'")));
  // The duel's course draws where it likes, in its conditions and values too.
  Resolve("math.randomseed(7)  Note(math.random(1 << 30), Find(101):GetDefense() >= 0)");
  EXPECT_THAT(TakeScriptErrors(), IsEmpty());
  EXPECT_THAT(debug_texts.back(), MatchesRegex("[0-9]+ true"));
}

}  // namespace
}  // namespace vantor
