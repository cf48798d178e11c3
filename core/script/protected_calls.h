// pcall and xpcall, charged for the errors they catch. Lua raises an error as a C++ exception, which takes microseconds
// to unwind, the time of a thousand instructions or more: a loop that catches an error at each turn would otherwise
// spend its budget thousands of times more slowly than the clock, and end only by the clock, which stops the duel.
#pragma once

#include <cstdint>

struct lua_State;

namespace vantor {

// What catching one error counts for, in instructions, about 6 nanoseconds each. The shortest error takes about 5
// microseconds to raise and catch; the slowest, a library function's complaint about an argument, which looks the
// function's name up among all the libraries, about 50.
inline constexpr int64_t kCaughtErrorCost = 10'000;

// Replaces pcall and xpcall by forms that behave as Lua's own, yields included, and charge for each error caught.
void ChargeCaughtErrors(lua_State* state);

}  // namespace vantor
