// A host's question, which a replay never asks, writes into no table of the duel's: its value function's write is a
// script error of the question, and the duel reads afterwards what its replay reads.
#include <ostream>
#include <string>

#include "tests/support/duel/room_and_replay.h"

namespace vantor {
namespace {

// What card 101 keeps: T = {1, ..., 20}, whose length it took, M, the metatable of O, P, whose writes go into HOLD,
// and HOLD.
constexpr char kKept[] =
    "T = {}  for i = 1, 20 do T[i] = i end  local _ = #T"
    "  M = {}  O = setmetatable({}, M)  HOLD = {}  P = setmetatable({}, {__newindex = HOLD})";

// A write that the value function which the host asks about tries, and what the duel reads after it.
struct QuestionsWrite {
  const char* name;
  const char* write;
  const char* read;
};

std::ostream& operator<<(std::ostream& out, const QuestionsWrite& write) { return out << write.name; }

class QuestionsWrites : public ::testing::TestWithParam<QuestionsWrite> {};

TEST_P(QuestionsWrites, LeaveTheDuelAsItsReplayFindsIt) {
  const auto read = InReplayAndRoom([&](RoomOrReplay& run) {
    run.Field(0,
              Monster(101, 1900).With(std::string(kKept) + "  Add(c, {code = EFC_UPDATE_ATTACK, value = function(e) " +
                                      GetParam().write + "  return 0 end})"));
    run.Start();
    run.Ask();
    if (run.room()) {
      EXPECT_THAT(run.TakeScriptErrors(), ElementsAre(HasSubstr("cannot change a table of the duel")));
    } else {
      EXPECT_THAT(run.TakeScriptErrors(), IsEmpty());
    }
    return run.Eval(GetParam().read);
  });
  EXPECT_EQ(read[0], read[1]);
}

// A key added and cleared again makes Lua rebuild the table, which puts the hint of its length, 20, at the end of its
// array of 32: a key written past a hole then leaves the hint there, and the length searches the whole array and
// finds 20, where the replay's moves the hint to the key and finds 25.
INSTANTIATE_TEST_SUITE_P(
    Writes, QuestionsWrites,
    ::testing::Values(
        QuestionsWrite{"key", "T.asked = true", "tostring(T.asked)"},
        QuestionsWrite{"key added and cleared", "T.asked = true  T.asked = nil",
                       "(function() T[25] = 25  return #T end)()"},
        QuestionsWrite{"key through newindex", "P.asked = true", "tostring(HOLD.asked)"},
        QuestionsWrite{"kept group", "HOLD.group = Group.CreateGroup()  HOLD.group:KeepAlive()",
                       "tostring(HOLD.group)"},
        QuestionsWrite{"raw", "rawset(T, 1, 'asked')", "T[1]"},
        QuestionsWrite{"inserted", "table.insert(T, 1, 'asked')", "T[1]"},
        QuestionsWrite{"removed", "table.remove(T, 1)", "T[1]"},
        QuestionsWrite{"sorted", "table.sort(T, function(a, b) return a > b end)", "T[1]"},
        QuestionsWrite{"moved", "table.move({'asked'}, 1, 1, 1, T)", "T[1]"},
        QuestionsWrite{"metatable", "setmetatable(HOLD, {__index = T})", "tostring(HOLD[1])"},
        QuestionsWrite{"metatable's field", "M.__index = T", "tostring(O[1])"},
        // Made a metatable, T gets one that drops the collector's fields that the duel writes later, and
        // O's own metatable is copied in place of M, whose later fields O's keys never find.
        QuestionsWrite{"given as a metatable", "setmetatable({}, T)",
                       "(function() T.__mode = 'k'  return tostring(rawget(T, '__mode')) end)()"},
        QuestionsWrite{"given as a metatable with its own", "setmetatable({}, O)",
                       "(function() M.__index = function() return 'late' end  return tostring(O.x) end)()"},
        QuestionsWrite{"inserted through newindex", "table.insert(setmetatable({}, {__newindex = HOLD}), 'asked')",
                       "tostring(HOLD[1])"},
        QuestionsWrite{"moved through a newindex set on the way",
                       "table.move({1, 2}, 1, 2, 1, setmetatable({}, {__newindex = function(t, k, v)"
                       "  rawset(t, k, v)  setmetatable(t, {__newindex = HOLD}) end}))",
                       "tostring(HOLD[2])"}));

}  // namespace
}  // namespace vantor
