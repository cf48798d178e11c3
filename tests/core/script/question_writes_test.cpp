// A host's question, which a replay never asks, writes into no table of the duel's: its value function's write is a
// script error of the question, and the duel reads afterwards what its replay reads.
#include <lua.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/byte_reader.h"
#include "core/objects/core_api.h"
#include "core/objects/duel.h"
#include "tests/support/duel/room_and_replay.h"

namespace vantor {
namespace {

// What card 101 keeps: T = {1, ..., 20}, whose length it took, M, the metatable of O, P, whose writes go into HOLD,
// HOLD, whose field is 0, a count in an upvalue that BUMP raises and COUNT reads, the methods ACT of the tables that it
// makes, and G, W, N and L, which are no metatables yet and hold __gc, __mode, an __newindex into HOLD and __metatable.
constexpr char kKept[] =
    "T = {}  for i = 1, 20 do T[i] = i end  local _ = #T"
    "  M = {}  O = setmetatable({}, M)  HOLD = {field = 0}  P = setmetatable({}, {__newindex = HOLD})"
    "  local count = 0  function BUMP() count = count + 1 end  function COUNT() return count end"
    "  ACT = {}  ACT.__index = ACT  function ACT:Twice() return 2 * self.n end"
    "  G = {__gc = print}  W = {__mode = 'k'}  N = {__newindex = HOLD}  L = {__metatable = 'locked'}";

// What the value function that the host asks about runs, and what the duel reads after it.
struct AskedValue {
  const char* name;
  const char* body;
  const char* read;
};

std::ostream& operator<<(std::ostream& out, const AskedValue& value) { return out << value.name; }

// The script of card 101: what it keeps, and an attack update whose value function runs `body`.
std::string KeptWithAValueOf(const std::string& body) {
  return std::string(kKept) + "  Add(c, {code = EFC_UPDATE_ATTACK, value = function(e) " + body + " end})";
}

// A write that the value function tries, before it returns 0.
class QuestionsWrites : public ::testing::TestWithParam<AskedValue> {};

TEST_P(QuestionsWrites, LeaveTheDuelAsItsReplayFindsIt) {
  const auto read = InReplayAndRoom([&](RoomOrReplay& run) {
    run.Field(0, Monster(101, 1900).With(KeptWithAValueOf(std::string(GetParam().body) + "  return 0")));
    run.Start();
    run.Ask();
    if (run.room()) {
      EXPECT_THAT(run.TakeScriptErrors(), ElementsAre(HasSubstr("of the duel in an answer to the host")));
    } else {
      EXPECT_THAT(run.TakeScriptErrors(), IsEmpty());
    }
    return run.Eval(GetParam().read);
  });
  EXPECT_EQ(read[0], read[1]);
}

// What a question makes is its own to change, however it is reached: its tables, through the table library or a
// metatable, and the upvalues of the functions that it makes, in this question as in the one before.
TEST(QuestionsOwnObjects, AreTheirsToChange) {
  constexpr char kValue[] =
      "local t = {}  t.a = 1  t[1] = 3  t[1] = 2  table.insert(t, 5)  table.sort(t, function(a, b) return a > b end)"
      "  local n = 0  local function bump() n = n + 1 end  bump()  bump()"
      "  local q = setmetatable({}, {__newindex = t})  q.a = table.concat({string.format('%d', n), 'x'})"
      "  table.move(T, 1, 3, 1, q)  table.remove(t)"
      "  local pairs_seen = {}  for k in pairs(T) do pairs_seen[#pairs_seen + 1] = k end";
  InReplayAndRoom([&](RoomOrReplay& run) {
    run.Field(0, Monster(101, 1900).With(KeptWithAValueOf(std::string(kValue) + "  return n")));
    run.Start();
    run.Ask();
    run.Ask();
    EXPECT_THAT(run.TakeScriptErrors(), IsEmpty());
    return run.Eval("Find(101):GetAttack()");
  });
}

// A table of the duel's that is no metatable yet, given as one to a table that the question made, is lent to it as it
// stands, as the methods of an act are the first time that a question makes one: the question answers with it, and
// the duel finds the table later as its replay does, guarded or not.
class QuestionsLentMetatables : public ::testing::TestWithParam<AskedValue> {};

TEST_P(QuestionsLentMetatables, AnswerAndLeaveTheDuelAsItsReplayFindsIt) {
  const auto read = InReplayAndRoom([&](RoomOrReplay& run) {
    run.Field(0, Monster(101, 1900).With(KeptWithAValueOf(GetParam().body)));
    run.Start();
    if (run.room()) {
      const std::vector<uint8_t> record = CoreDescribeCard(run.duel(), 0, ZONE_MONSTER, 0, QF_ATTACK, false);
      ByteReader words(record);
      words.ReadU32();
      words.ReadU32();
      EXPECT_EQ(words.ReadU32(), 2000U);
    }
    EXPECT_THAT(run.TakeScriptErrors(), IsEmpty());
    return run.Eval(GetParam().read);
  });
  EXPECT_EQ(read[0], read[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Metatables, QuestionsLentMetatables,
    ::testing::Values(AskedValue{"methods of an act", "return setmetatable({n = 50}, ACT):Twice()",
                                 "(function() ACT.__mode = 'k'  return tostring(setmetatable({n = 3}, ACT):Twice()) .."
                                 " tostring(rawget(ACT, '__mode')) end)()"},
                      AskedValue{"no metatable yet", "setmetatable({}, T)  return 100",
                                 "(function() T.__mode = 'k'  return tostring(rawget(T, '__mode')) end)()"},
                      AskedValue{"no metatable yet with its own", "return setmetatable({}, O).x or 100",
                                 "(function() M.__index = function() return 'late' end  return tostring(O.x) end)()"},
                      AskedValue{"locked", "return getmetatable(setmetatable({}, L)) == 'locked' and 100 or 0",
                                 "tostring(getmetatable(setmetatable({}, L)))"},
                      AskedValue{"to a metatable of the question's",
                                 "local m = setmetatable({n = 50}, ACT)  setmetatable({}, m)"
                                 "  return m:Twice()",
                                 "(function() ACT.__gc = print  return tostring(setmetatable({n = 3}, ACT):Twice()) .."
                                 " tostring(rawget(ACT, '__gc')) end)()"}));

// A field of the collector's that the duel gives a metatable lent to a question later reaches no table of the
// question's: a finalizer is marked as the metatable is given, and the question gave none.
TEST(QuestionsLentMetatable, RunsNoFinalizerThatTheDuelGivesItLater) {
  const auto read = InReplayAndRoom([&](RoomOrReplay& run) {
    run.Field(0, Monster(101, 1900).With(KeptWithAValueOf("setmetatable({}, T)  return 100")));
    run.Start();
    run.Ask();
    run.RunLua("T.__gc = function() FINALIZED = true end  T.__mode = 'k'");
    lua_gc(run.duel()->script_host.main_state, LUA_GCCOLLECT);
    lua_gc(run.duel()->script_host.main_state, LUA_GCCOLLECT);
    EXPECT_THAT(run.TakeScriptErrors(), IsEmpty());
    return run.Eval("tostring(FINALIZED)");
  });
  EXPECT_EQ(read[0], read[1]);
}

// The question's table that a metatable of the duel's is lent to reaches the duel's functions only while the question
// runs: the core takes its value and its error without the metatable's conversions, and drops them.
TEST(QuestionsLentMetatable, LeavesTheDuelNoTableOfTheQuestions) {
  for (const char* value : {"error(setmetatable({}, S))", "return setmetatable({}, S)"}) {
    const auto read = InReplayAndRoom([&](RoomOrReplay& run) {
      run.Field(0,
                Monster(101, 1900).With(std::string(kKept) +
                                        "  local function keep(t) KEPT = t  return 1 end"
                                        "  S = {__tostring = keep, __len = keep, __eq = keep, __lt = keep, __le = keep}"
                                        "  Add(c, {code = EFC_UPDATE_ATTACK, value = function(e) " +
                                        value + " end})"));
      run.Start();
      run.Ask();
      run.TakeScriptErrors();
      return run.Eval("tostring(KEPT == nil)");
    });
    EXPECT_EQ(read[0], read[1]) << value;
  }
}

// A key added and cleared again makes Lua rebuild the table, which puts the hint of its length, 20, at the end of its
// array of 32: a key written past a hole then leaves the hint there, and the length searches the whole array and
// finds 20, where the replay's moves the hint to the key and finds 25.
INSTANTIATE_TEST_SUITE_P(
    Writes, QuestionsWrites,
    ::testing::Values(
        AskedValue{"key", "T.asked = true", "tostring(T.asked)"},
        AskedValue{"key added and cleared", "T.asked = true  T.asked = nil",
                   "(function() T[25] = 25  return #T end)()"},
        AskedValue{"key through newindex", "P.asked = true", "tostring(HOLD.asked)"},
        AskedValue{"kept group", "HOLD.group = Group.CreateGroup()  HOLD.group:KeepAlive()", "tostring(HOLD.group)"},
        AskedValue{"raw", "rawset(T, 1, 'asked')", "T[1]"},
        AskedValue{"inserted", "table.insert(T, 1, 'asked')", "T[1]"},
        AskedValue{"removed", "table.remove(T, 1)", "T[1]"},
        AskedValue{"sorted", "table.sort(T, function(a, b) return a > b end)", "T[1]"},
        AskedValue{"moved", "table.move({'asked'}, 1, 1, 1, T)", "T[1]"},
        AskedValue{"metatable", "setmetatable(HOLD, {__index = T})", "tostring(HOLD[1])"},
        AskedValue{"metatable's field", "M.__index = T", "tostring(O[1])"},
        // In place, whatever the instruction.
        AskedValue{"value of a key", "T[1] = 'asked'", "T[1]"},
        AskedValue{"value of a field", "HOLD.field = 'asked'", "tostring(HOLD.field)"},
        AskedValue{"value of a key named by a variable", "local k = 2  T[k] = 'asked'", "T[2]"},
        AskedValue{"global", "COUNT = function() return 'asked' end", "COUNT()"},
        AskedValue{"upvalue", "BUMP()", "COUNT()"},
        AskedValue{"value through newindex", "local q = setmetatable({}, {__newindex = HOLD})  q.field = 'asked'",
                   "tostring(HOLD.field)"},
        // Lent to the question's table, a metatable of the duel's still takes no write, through that table or to it.
        AskedValue{"key through the newindex of a metatable lent", "setmetatable({}, N).asked = true",
                   "tostring(HOLD.asked)"},
        AskedValue{"inserted through the newindex of a metatable lent", "table.insert(setmetatable({}, N), 'asked')",
                   "tostring(HOLD[1])"},
        AskedValue{"key through the stand-in for a metatable lent",
                   "local m = setmetatable({}, N)  setmetatable({}, m)  m.asked = true", "tostring(HOLD.asked)"},
        AskedValue{"raw into a metatable lent", "setmetatable({}, T)  rawset(T, '__mode', 'k')",
                   "tostring(rawget(T, '__mode'))"},
        AskedValue{"field of a metatable lent, as getmetatable answers it",
                   "getmetatable(setmetatable({}, T)).__gc = print", "tostring(rawget(T, '__gc'))"},
        AskedValue{"metatable of a metatable lent", "setmetatable({}, T)  setmetatable(T, {__mode = 'k'})",
                   "tostring(getmetatable(T) == nil)"},
        // Guarded as a metatable, it would lose the field, and the question's table would be finalized or weak.
        AskedValue{"given as a metatable with __gc", "setmetatable({}, G)", "tostring(rawget(G, '__gc') ~= nil)"},
        AskedValue{"given as a metatable with __mode", "setmetatable({}, W)", "tostring(rawget(W, '__mode'))"},
        // Given as a metatable, the question's table's own metatable gives way to a stand-in, whose __newindex of
        // the core's writes on along the chain.
        AskedValue{"value through newindex of a metatable given",
                   "local h = setmetatable({}, {__newindex = HOLD})  local x = setmetatable({}, {__newindex = h})"
                   "  setmetatable({}, x)  x.field = 'asked'",
                   "tostring(HOLD.field)"},
        AskedValue{"inserted through newindex", "table.insert(setmetatable({}, {__newindex = HOLD}), 'asked')",
                   "tostring(HOLD[1])"},
        AskedValue{"moved through a newindex set on the way",
                   "table.move({1, 2}, 1, 2, 1, setmetatable({}, {__newindex = function(t, k, v)"
                   "  rawset(t, k, v)  setmetatable(t, {__newindex = HOLD}) end}))",
                   "tostring(HOLD[2])"}));

}  // namespace
}  // namespace vantor
