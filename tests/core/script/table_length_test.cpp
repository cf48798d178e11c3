// The border that `#` finds in a table with holes starts from where the table's last length was found: a length that
// the host's question finds, which a replay never asks, must not move it for the duel.
#include <ostream>
#include <string>
#include <vector>

#include "core/objects/core_api.h"
#include "core/objects/duel.h"
#include "tests/support/duel/room_and_replay.h"

namespace vantor {
namespace {

// Card 101 keeps T = {1, ..., 20}, and its value function, which the host asks about, runs `read`.
void StartWithATableRead(RoomOrReplay& run, const std::string& read) {
  run.Field(0, Monster(101, 1900).With("T = {}  for i = 1, 20 do T[i] = i end"
                                       "  Add(c, {code = EFC_UPDATE_ATTACK, value = function(e) local v = " +
                                       read + "  return 0 end})"));
  run.Start();
}

// How the value function that the host asks about reads the length of the card's table.
struct LengthRead {
  const char* name;
  const char* read;
};

std::ostream& operator<<(std::ostream& out, const LengthRead& read) { return out << read.name; }

class SteadyLengthsOfARoom : public ::testing::TestWithParam<LengthRead> {};

// The card's table holds 1 to 20 in an array of 32 places. A length found from the whole array lowers the table's hint
// to 20, and a key written past the hint and within the array raises it to that key, where the next length finds a
// border; found from the whole array again, the next length finds 20.
TEST_P(SteadyLengthsOfARoom, TheDuelsLengthsOfATableWithHolesAreTheSameWhetherTheHostAskedOrNot) {
  constexpr char kLengths[] = R"((function()
    local lengths = {}
    T[25] = 25                lengths[#lengths + 1] = #T
    T[25], T[19] = nil, nil   lengths[#lengths + 1] = #T
    T[23] = 23                lengths[#lengths + 1] = #T
    table.insert(T, 'inserted')
    lengths[#lengths + 1] = #T
    lengths[#lengths + 1] = select('#', table.unpack(T))
    return table.concat(lengths, ' ')
  end)())";
  const auto lengths = InReplayAndRoom([&](RoomOrReplay& run) {
    StartWithATableRead(run, GetParam().read);
    run.Ask();
    const std::string shown = run.Eval(kLengths);
    EXPECT_THAT(run.TakeScriptErrors(), IsEmpty());
    return shown;
  });
  EXPECT_EQ(lengths[0], lengths[1]);
}

INSTANTIATE_TEST_SUITE_P(Reads, SteadyLengthsOfARoom,
                         ::testing::Values(LengthRead{"length", "#T"}, LengthRead{"raw", "rawlen(T)"},
                                           LengthRead{"unpacked", "select('#', table.unpack(T))"},
                                           LengthRead{"joined", "#table.concat(T, ',')"}));

class SteadyHintsOfARoom : public ::testing::TestWithParam<LengthRead> {};

// A read of a key past the table's hint and within its array raises the hint to that key too. The duel's own length
// lowered the hint to 20: raised to 24, the length after 22 is written searches below 24 and finds 20, and else it
// finds 22 beside the hint.
TEST_P(SteadyHintsOfARoom, TheDuelsLengthAfterTheHostReadAKeyIsTheSameAsInItsReplay) {
  const auto lengths = InReplayAndRoom([&](RoomOrReplay& run) {
    StartWithATableRead(run, GetParam().read);
    EXPECT_EQ(run.Eval("#T"), "20");
    run.Ask();
    const std::string shown = run.Eval("(function() T[22] = 22  return #T end)()");
    EXPECT_THAT(run.TakeScriptErrors(), IsEmpty());
    return shown;
  });
  EXPECT_EQ(lengths[0], lengths[1]);
}

INSTANTIATE_TEST_SUITE_P(Reads, SteadyHintsOfARoom,
                         ::testing::Values(LengthRead{"key", "T[24]"}, LengthRead{"raw", "rawget(T, 24)"},
                                           LengthRead{"float", "T[24.0]"},
                                           LengthRead{"unpacked", "table.unpack(T, 24, 24)"},
                                           LengthRead{"moved", "table.move(T, 24, 24, 1, {})[1]"},
                                           LengthRead{"inherited", "setmetatable({}, {__index = T})[24]"},
                                           LengthRead{"walked", "ipairs(T)(T, 23)"}));

}  // namespace
}  // namespace vantor
