// Texts for values that Lua would write as their address: "table: 1", "function: 2", numbered per duel.
#include "core/script/identity.h"

#include <lua.hpp>
#include <string_view>

#include "core/script/budget.h"
#include "core/script/format_conversions.h"
#include "core/script/library_bounds.h"
#include "core/script/object.h"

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
// A host's query runs value functions and conditions as often as the host likes: a room runs more of them than its
// replay. A value first written inside one gets a number below zero, for that query only, and the numbers of the duel
// go on as if it had never been written.
constexpr char kPassingNumbers[] = "passing";
constexpr char kLastPassingNumber[] = "last passing";
constexpr char kPassingQuery[] = "passing query";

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

// Pushes the table of the numbers given in the host's query in progress, made anew when another query has begun.
void PushPassingNumbers(lua_State* state) {
  const auto query = static_cast<lua_Integer>(ScriptBudget::Of(state).host_queries_begun());
  lua_pushstring(state, kPassingNumbers);
  if (CountAt(state, kPassingQuery) == query && lua_rawget(state, lua_upvalueindex(kCounts)) == LUA_TTABLE) return;
  lua_pop(state, 1);
  SetCount(state, kPassingQuery, query);
  SetCount(state, kLastPassingNumber, 0);
  PushWeakKeyedTable(state);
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
  ScriptBudget::Of(state).ChargeWork(state, kGivingANumberCost);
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
  if (!ScriptBudget::Of(state).in_host_query()) return GiveNumber(state, numbers, index, kLastNumber, 1);
  PushPassingNumbers(state);
  const int passing = lua_gettop(state);
  lua_Integer number = NumberIn(state, passing, index);
  if (number == 0) number = GiveNumber(state, passing, index, kLastPassingNumber, -1);
  lua_pop(state, 1);
  return number;
}

const char* KindName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::kCard: return "Card";
    case ObjectKind::kEffect: return "Effect";
    case ObjectKind::kGroup: return "Group";
  }
  return "userdata";
}

// A card, an effect or a group is written by its kind and the number that the core made it with, which it keeps when it
// goes: the same text in a host's query as in the duel's course, and another for every object.
lua_Integer NumberOrSerialOf(lua_State* state, int index, const char** kind) {
  if (const ScriptHandle* handle = ToScriptHandle(state, index)) {
    *kind = KindName(handle->kind);
    return static_cast<lua_Integer>(handle->serial);
  }
  *kind = lua_typename(state, lua_type(state, index));
  return NumberOf(state, index);
}

// Pushes the text of the value at `index`, as tostring makes it.
void PushText(lua_State* state, int index) {
  index = lua_absindex(state, index);
  if (luaL_callmeta(state, index, "__tostring")) {
    if (!lua_isstring(state, -1)) luaL_error(state, "'__tostring' must return a string");
    return;
  }
  if (!HasAddress(lua_type(state, index))) {
    luaL_tolstring(state, index, nullptr);
    return;
  }
  const char* kind = nullptr;
  const lua_Integer number = NumberOrSerialOf(state, index, &kind);
  const int name_type = luaL_getmetafield(state, index, "__name");
  if (name_type == LUA_TSTRING) kind = lua_tostring(state, -1);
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

// %p becomes %s over the number's text, and %s over a value with an address takes the text that tostring gives it.
// The original still checks every conversion and argument. The format is gathered again in Lua's buffer, whose growth
// meets the cap with no collection first: its room is made from what is live before it starts.
int StableFormat(lua_State* state) {
  size_t size = 0;
  const char* text = luaL_checklstring(state, 1, &size);
  const std::string_view format(text, size);
  const int arguments = lua_gettop(state);
  ScriptBudget::Of(state).MakeRoom(state, 2 * size, 3 * size);
  luaL_Buffer rewritten;
  luaL_buffinit(state, &rewritten);
  size_t copied = 0;
  ForEachConversion(format, [&](const FormatConversion& conversion) {
    const int argument = conversion.argument;
    if (argument > arguments) return;
    if (conversion.letter == 'p') {
      luaL_addlstring(&rewritten, text + copied, conversion.letter_at - copied);
      luaL_addchar(&rewritten, 's');
      copied = conversion.letter_at + 1;
      PushPointerText(state, argument);
    } else if (conversion.letter == 's' && HasAddress(lua_type(state, argument))) {
      PushText(state, argument);
    } else {
      return;
    }
    lua_replace(state, argument);
  });
  luaL_addlstring(&rewritten, text + copied, size - copied);
  luaL_pushresult(&rewritten);
  lua_replace(state, 1);
  return CallOriginal(state);
}

// Wraps a library function, with the tables of numbers and of counts at `numbers` as its further upvalues.
void Replace(lua_State* state, int numbers, const char* library, const char* name, lua_CFunction replacement) {
  lua_pushvalue(state, numbers);
  lua_pushvalue(state, numbers + 1);
  WrapLibraryFunction(state, library, name, replacement, 2);
}

}  // namespace

void GiveValuesStableTexts(lua_State* state) {
  PushWeakKeyedTable(state);
  const int numbers = lua_gettop(state);
  lua_newtable(state);
  Replace(state, numbers, kBaseLibraryName, "tostring", StableToString);
  Replace(state, numbers, kBaseLibraryName, "print", StablePrint);
  Replace(state, numbers, LUA_STRLIBNAME, "format", StableFormat);
  lua_pop(state, 2);
}

}  // namespace vantor
