// Texts for values that Lua would write as their address: "table: 1", "function: 2", numbered per duel.
#include "core/script/identity.h"

#include <cstring>
#include <lua.hpp>

#include "core/objects/duel.h"
#include "core/script/library_bounds.h"

namespace vantor {
namespace {

// The upvalues of the replacements: the function each stands in for, the table of numbers, and the table of counts.
constexpr int kOriginal = 1;
constexpr int kNumbers = 2;
constexpr int kCounts = 3;
// The table of numbers is keyed weakly, so that a number does not keep its value alive; a number is never given twice,
// so one left by a collected value is never met again. The counts are kept apart from it, where no value of a script
// can stand for one of their names.
constexpr char kLastNumber[] = "last";
// A condition, a filter or a value function runs as often as a host likes: a room runs more of them than its replay.
// A value first written inside one gets a number below zero, for that call from the core only, and the numbers of the
// duel go on as if it had never been written.
constexpr char kPassingNumbers[] = "passing";
constexpr char kLastPassingNumber[] = "last passing";
constexpr char kPassingCall[] = "passing call";

// A number lives in a weak table, which the collector walks again at every cycle: a loop that gives out numbers costs
// far more than its instructions.
constexpr int64_t kGivingANumberCost = 1000;

bool HasAddress(int type) {
  return type == LUA_TTABLE || type == LUA_TFUNCTION || type == LUA_TTHREAD || type == LUA_TUSERDATA ||
         type == LUA_TLIGHTUSERDATA;
}

lua_Integer CountAt(lua_State* state, const char* name) {
  lua_pushstring(state, name);
  lua_rawget(state, lua_upvalueindex(kCounts));
  const lua_Integer count = lua_tointeger(state, -1);
  lua_pop(state, 1);
  return count;
}

void SetCount(lua_State* state, const char* name, lua_Integer count) {
  lua_pushstring(state, name);
  lua_pushinteger(state, count);
  lua_rawset(state, lua_upvalueindex(kCounts));
}

void PushWeakTable(lua_State* state) {
  lua_newtable(state);
  lua_createtable(state, 0, 1);
  lua_pushliteral(state, "k");
  lua_setfield(state, -2, "__mode");
  lua_setmetatable(state, -2);
}

// Pushes the table of the numbers given in the plain call in progress, made anew when another call has begun.
void PushPassingNumbers(lua_State* state) {
  const auto call = static_cast<lua_Integer>(GetDuelOfState(state).script_host.plain_calls_begun);
  lua_pushstring(state, kPassingNumbers);
  if (CountAt(state, kPassingCall) == call && lua_rawget(state, lua_upvalueindex(kCounts)) == LUA_TTABLE) return;
  lua_pop(state, 1);
  SetCount(state, kPassingCall, call);
  SetCount(state, kLastPassingNumber, 0);
  PushWeakTable(state);
  lua_pushstring(state, kPassingNumbers);
  lua_pushvalue(state, -2);
  lua_rawset(state, lua_upvalueindex(kCounts));
}

// The number of the value at `index` in the table at `numbers`, or 0 when it has none there.
lua_Integer NumberIn(lua_State* state, int numbers, int index) {
  lua_pushvalue(state, index);
  lua_rawget(state, numbers);
  const lua_Integer number = lua_tointeger(state, -1);
  lua_pop(state, 1);
  return number;
}

lua_Integer GiveNumber(lua_State* state, int numbers, int index, const char* last, lua_Integer step) {
  GetDuelOfState(state).script_host.budget.ChargeWork(state, kGivingANumberCost);
  const lua_Integer number = CountAt(state, last) + step;
  SetCount(state, last, number);
  lua_pushvalue(state, index);
  lua_pushinteger(state, number);
  lua_rawset(state, numbers);
  return number;
}

// The number of the value at `index`, given now if it has none yet.
lua_Integer NumberOf(lua_State* state, int index) {
  index = lua_absindex(state, index);
  const int numbers = lua_upvalueindex(kNumbers);
  if (const lua_Integer number = NumberIn(state, numbers, index)) return number;
  if (GetDuelOfState(state).script_host.plain_call_depth == 0) return GiveNumber(state, numbers, index, kLastNumber, 1);
  PushPassingNumbers(state);
  const int passing = lua_gettop(state);
  lua_Integer number = NumberIn(state, passing, index);
  if (number == 0) number = GiveNumber(state, passing, index, kLastPassingNumber, -1);
  lua_pop(state, 1);
  return number;
}

// Pushes the text of the value at `index`, as tostring makes it.
void PushText(lua_State* state, int index) {
  index = lua_absindex(state, index);
  if (luaL_callmeta(state, index, "__tostring")) {
    if (!lua_isstring(state, -1)) luaL_error(state, "'__tostring' must return a string");
    return;
  }
  const int type = lua_type(state, index);
  if (!HasAddress(type)) {
    luaL_tolstring(state, index, nullptr);
    return;
  }
  const lua_Integer number = NumberOf(state, index);
  const int name_type = luaL_getmetafield(state, index, "__name");
  const char* kind = name_type == LUA_TSTRING ? lua_tostring(state, -1) : lua_typename(state, type);
  lua_pushfstring(state, "%s: %I", kind, number);
  if (name_type != LUA_TNIL) lua_remove(state, -2);
}

// What %p makes of the value at `index`: a number for each value that Lua would give its address, strings included.
void PushPointerText(lua_State* state, int index) {
  const int type = lua_type(state, index);
  if (HasAddress(type) || type == LUA_TSTRING) {
    lua_pushfstring(state, "0x%I", NumberOf(state, index));
  } else {
    lua_pushliteral(state, "(null)");
  }
}

// Hands the arguments, made into texts where Lua would write an address, to the original.
int StableToString(lua_State* state) {
  luaL_checkany(state, 1);
  lua_settop(state, 1);
  if (!HasAddress(lua_type(state, 1)) && !luaL_getmetafield(state, 1, "__tostring")) return CallOriginal(state);
  lua_settop(state, 1);
  PushText(state, 1);
  return 1;
}

int StablePrint(lua_State* state) {
  for (int at = 1; at <= lua_gettop(state); ++at) {
    PushText(state, at);
    lua_replace(state, at);
  }
  return CallOriginal(state);
}

// One conversion of a format: where its letter is, and the argument it takes.
struct Conversion {
  size_t letter;
  int argument;
};

constexpr char kFormatFlagsAndWidth[] = "-+ #0123456789.";

// The conversion after the one that ended before `from`; its letter is at the end of the format when there is none.
Conversion NextConversion(const char* format, size_t size, size_t from, int argument) {
  for (size_t at = from; at < size; ++at) {
    if (format[at] != '%') continue;
    if (at + 1 < size && format[at + 1] == '%') {
      ++at;
      continue;
    }
    size_t letter = at + 1;
    while (letter < size && std::strchr(kFormatFlagsAndWidth, format[letter]) && format[letter] != '\0') ++letter;
    return {letter, argument + 1};
  }
  return {size, argument};
}

// %p becomes %s over the number's text, and %s over a value with an address takes the text that tostring gives it.
// The original still checks every conversion and argument.
int StableFormat(lua_State* state) {
  size_t size = 0;
  const char* format = luaL_checklstring(state, 1, &size);
  const int arguments = lua_gettop(state);
  luaL_Buffer rewritten;
  luaL_buffinit(state, &rewritten);
  size_t copied = 0;
  for (Conversion at = NextConversion(format, size, 0, 1); at.letter < size;
       at = NextConversion(format, size, at.letter + 1, at.argument)) {
    const char letter = format[at.letter];
    if (letter != 'p' && letter != 's') continue;
    if (at.argument > arguments) break;
    const int argument = at.argument;
    if (letter == 'p') {
      luaL_addlstring(&rewritten, format + copied, at.letter - copied);
      luaL_addchar(&rewritten, 's');
      copied = at.letter + 1;
      PushPointerText(state, argument);
    } else if (HasAddress(lua_type(state, argument))) {
      PushText(state, argument);
    } else {
      continue;
    }
    lua_replace(state, argument);
  }
  luaL_addlstring(&rewritten, format + copied, size - copied);
  luaL_pushresult(&rewritten);
  lua_replace(state, 1);
  return CallOriginal(state);
}

// Wraps the function at `name` of the table on top, with the tables of numbers and of counts below it.
void Replace(lua_State* state, int numbers, const char* name, lua_CFunction replacement) {
  lua_pushstring(state, name);
  lua_pushstring(state, name);
  lua_rawget(state, -3);
  lua_pushvalue(state, numbers);
  lua_pushvalue(state, numbers + 1);
  lua_pushcclosure(state, replacement, 3);
  lua_rawset(state, -3);
}

}  // namespace

void GiveValuesStableTexts(lua_State* state) {
  PushWeakTable(state);
  const int numbers = lua_gettop(state);
  lua_newtable(state);
  lua_pushglobaltable(state);
  Replace(state, numbers, "tostring", StableToString);
  Replace(state, numbers, "print", StablePrint);
  lua_pushliteral(state, LUA_STRLIBNAME);
  lua_rawget(state, -2);
  Replace(state, numbers, "format", StableFormat);
  lua_pop(state, 4);
}

}  // namespace vantor
