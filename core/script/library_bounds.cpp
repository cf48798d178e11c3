// Wrapping the library functions that loop in C with a charge for what they will touch. The estimates read the
// arguments without raising: an argument of the wrong kind is left to the original to report.
#include "core/script/library_bounds.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstddef>
#include <iterator>
#include <limits>
#include <lua.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "core/script/budget.h"
#include "core/script/compile_cost.h"
#include "core/script/format_conversions.h"
#include "core/script/patterns.h"

namespace vantor {
namespace {

constexpr int64_t kMostWork = std::numeric_limits<int64_t>::max();
constexpr const char* kBaseLibrary = kBaseLibraryName;

// What one call will cost, in instructions, beyond the bytes of its string arguments.
using WorkEstimate = int64_t (*)(lua_State*);
// How many elements one call will touch.
using ElementCount = int64_t (*)(lua_State*);

ScriptBudget& BudgetOf(lua_State* state) { return ScriptBudget::Of(state); }

int64_t Times(int64_t count, int64_t cost) { return cost > 0 && count > kMostWork / cost ? kMostWork : count * cost; }

int64_t Plus(int64_t a, int64_t b) { return a > kMostWork - b ? kMostWork : a + b; }

int64_t Span(lua_Integer first, lua_Integer last) {
  if (last < first) return 0;
  const lua_Unsigned span = static_cast<lua_Unsigned>(last) - static_cast<lua_Unsigned>(first);
  return span >= static_cast<lua_Unsigned>(kMostWork) ? kMostWork : static_cast<int64_t>(span) + 1;
}

lua_Integer IntegerOr(lua_State* state, int index, lua_Integer fallback) {
  if (lua_isnoneornil(state, index)) return fallback;
  int is_integer = 0;
  const lua_Integer value = lua_tointegerx(state, index, &is_integer);
  return is_integer ? value : fallback;
}

// A script can give a table any length it likes through __len, and the table functions loop up to it.
lua_Integer TableLength(lua_State* state) { return lua_type(state, 1) == LUA_TTABLE ? luaL_len(state, 1) : 0; }

size_t StringSize(lua_State* state, int index) {
  return lua_type(state, index) == LUA_TSTRING ? lua_rawlen(state, index) : 0;
}

std::string_view StringAt(lua_State* state, int index) {
  size_t size = 0;
  const char* text = lua_tolstring(state, index, &size);
  return {text, size};
}

int64_t ScannedBytes(lua_State* state) {
  int64_t bytes = 0;
  for (int at = 1; at <= lua_gettop(state); ++at) bytes = Plus(bytes, static_cast<int64_t>(StringSize(state, at)));
  return bytes / kScriptBytesPerInstruction;
}

int64_t NoMoreWork(lua_State*) { return 0; }

// A number may be given as its text, which the function reads whole, however long, to convert it: the bytes of the
// string arguments from `first` on.
template <int at>
int64_t NumberTextAt(lua_State* state) {
  return static_cast<int64_t>(StringSize(state, at)) / kScriptBytesPerInstruction;
}

template <int first>
int64_t NumberTextBytes(lua_State* state) {
  int64_t bytes = 0;
  for (int at = first; at <= lua_gettop(state); ++at) bytes = Plus(bytes, static_cast<int64_t>(StringSize(state, at)));
  return bytes / kScriptBytesPerInstruction;
}

int64_t EachArgument(lua_State* state) { return lua_gettop(state); }

int64_t ConcatenatedElements(lua_State* state) {
  const lua_Integer last = lua_isnoneornil(state, 4) ? TableLength(state) : IntegerOr(state, 4, 0);
  return Span(IntegerOr(state, 3, 1), last);
}

int64_t UnpackedElements(lua_State* state) {
  const lua_Integer last = lua_isnoneornil(state, 3) ? TableLength(state) : IntegerOr(state, 3, 0);
  return Span(IntegerOr(state, 2, 1), last);
}

// Only an insert at a position moves the elements above it.
int64_t InsertMovedElements(lua_State* state) {
  constexpr int kArgumentsWithPosition = 3;
  return lua_gettop(state) == kArgumentsWithPosition ? Span(IntegerOr(state, 2, 0), TableLength(state)) : 0;
}

int64_t RemoveMovedElements(lua_State* state) {
  const lua_Integer size = TableLength(state);
  return Span(IntegerOr(state, 2, size), size);
}

int64_t MovedElements(lua_State* state) { return Span(IntegerOr(state, 2, 1), IntegerOr(state, 3, 0)); }

int64_t SortComparisons(lua_State* state) {
  const lua_Integer size = TableLength(state);
  if (size <= 1) return 0;
  return Times(size, std::bit_width(static_cast<lua_Unsigned>(size)));
}

// The bytes of s[i..j] that a slice of the string at 1 reads, for string.sub, string.byte and utf8.codepoint.
int64_t Slice(lua_State* state, bool to_the_end) {
  const auto size = static_cast<lua_Integer>(StringSize(state, 1));
  const auto from_start = [size](lua_Integer at) { return at < 0 ? size + at + 1 : at; };
  const lua_Integer first = std::max<lua_Integer>(from_start(IntegerOr(state, 2, 1)), 1);
  const lua_Integer last = std::min(from_start(IntegerOr(state, 3, to_the_end ? size : first)), size);
  return Span(first, last);
}

// string.byte and utf8.codepoint give one result for each byte of s[i..j], where j is i by default.
int64_t SliceElements(lua_State* state) { return Slice(state, false); }

// string.sub copies s[i..j], where j is the end by default, and reads nothing else of s.
int64_t SubstringWork(lua_State* state) {
  return Plus(Slice(state, true) / kMadeBytesPerInstruction, NumberTextBytes<2>(state));
}

// Each repeat copies the string and the separator. An empty string repeated copies nothing and allocates nothing, but
// still counts every repeat.
int64_t RepeatWork(lua_State* state) {
  const int64_t repeats = std::max<lua_Integer>(IntegerOr(state, 2, 0), 0);
  const auto copied = static_cast<int64_t>(StringSize(state, 1) + StringSize(state, 3));
  return Plus(Times(repeats, copied) / kMadeBytesPerInstruction, repeats / kScriptBytesPerInstruction);
}

// What a repeat makes: its result, built in Lua's auxiliary buffer and then copied into a string.
int64_t RepeatedBytes(lua_State* state) {
  const int64_t repeats = std::max<lua_Integer>(IntegerOr(state, 2, 0), 0);
  const int64_t result = Plus(Times(repeats, static_cast<int64_t>(StringSize(state, 1))),
                              Times(std::max<int64_t>(repeats - 1, 0), static_cast<int64_t>(StringSize(state, 3))));
  return Times(result, 2);
}

// upper, lower and reverse make a copy of their string, by way of the buffer as well.
int64_t CopiedBytes(lua_State* state) { return Times(static_cast<int64_t>(StringSize(state, 1)), 2); }

// string.pack pads or aligns by the sizes written in its format, beyond the bytes of its arguments.
int64_t PackedLayoutBytes(lua_State* state) {
  const std::string_view format = lua_type(state, 1) == LUA_TSTRING ? StringAt(state, 1) : std::string_view();
  constexpr int64_t kLargestFixedSize = 16;
  int64_t bytes = Times(static_cast<int64_t>(format.size()), kLargestFixedSize);
  int64_t size = 0;
  for (const char c : format) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size = Plus(Times(size, 10), c - '0');
    } else {
      bytes = Plus(bytes, size);
      size = 0;
    }
  }
  return Plus(bytes, size);
}

int64_t PackedBytes(lua_State* state) { return PackedLayoutBytes(state) / kMadeBytesPerInstruction; }

// The longest text of a number that a buffer gathers.
constexpr int64_t kNumberTextBytes = 64;

// A buffer that grows as it goes holds at least what it has gathered and at most twice that, and its result is copied
// out of it at the end. Where the heap would not hold the most, it is collected first, so that no growth of the buffer
// is refused by garbage; where it would not hold the least even then, the call could never succeed.
void MakeBufferRoom(lua_State* state, int64_t result, bool refuses_least) {
  constexpr int64_t kLeastShare = 2;
  constexpr int64_t kMostShare = 3;
  const int64_t least = refuses_least ? Times(result, kLeastShare) : 0;
  BudgetOf(state).MakeRoom(state, static_cast<size_t>(least), static_cast<size_t>(Times(result, kMostShare)));
}

int64_t ElementBytes(lua_State* state, int index) {
  if (lua_type(state, index) == LUA_TSTRING) return static_cast<int64_t>(lua_rawlen(state, index));
  return lua_type(state, index) == LUA_TNUMBER ? kNumberTextBytes : 0;
}

// table.concat gathers the elements and the separators between them.
int64_t ConcatenatedBytes(lua_State* state) {
  if (lua_type(state, 1) != LUA_TTABLE) return 0;
  const lua_Integer first = IntegerOr(state, 3, 1);
  const lua_Integer last = lua_isnoneornil(state, 4) ? TableLength(state) : IntegerOr(state, 4, 0);
  const int64_t elements = Span(first, last);
  int64_t bytes = Times(elements, static_cast<int64_t>(StringSize(state, 2)));
  // A span that no heap could hold is refused by its separators alone, or by the original.
  if (elements >= static_cast<int64_t>(kScriptMemoryCap)) return bytes;
  for (lua_Integer at = first; at <= last; ++at) {
    lua_rawgeti(state, 1, at);
    bytes = Plus(bytes, ElementBytes(state, -1));
    lua_pop(state, 1);
  }
  return bytes;
}

// string.format writes its format beside each item, whose text is at most its width, or its precision and the digits
// of a number beside it, or the string it is given; %q escapes each byte in up to four.
int64_t FormattedBytes(lua_State* state) {
  constexpr int64_t kQuotedByteShare = 4;
  constexpr int64_t kDigitsBesidePrecision = 10;
  constexpr int64_t kFixedPointDigits = 309;  // Before the point, for the largest double.
  const std::string_view format = lua_type(state, 1) == LUA_TSTRING ? StringAt(state, 1) : std::string_view();
  int64_t bytes = static_cast<int64_t>(format.size());
  ForEachConversion(format, [&](const FormatConversion& conversion) {
    const char letter = conversion.letter;
    const int64_t digits = letter == 'f' || letter == 'F' ? kFixedPointDigits : kDigitsBesidePrecision;
    int64_t item = std::max(conversion.width, std::max<int64_t>(conversion.precision, 0) + digits + kNumberTextBytes);
    if (letter == 's') item = Plus(item, ElementBytes(state, conversion.argument));
    if (letter == 'q') item = Plus(item, Times(ElementBytes(state, conversion.argument), kQuotedByteShare));
    bytes = Plus(bytes, item);
  });
  return bytes;
}

// string.pack writes the strings it is given beside what its format lays out.
int64_t PackedResultBytes(lua_State* state) {
  int64_t bytes = PackedLayoutBytes(state);
  for (int at = 2; at <= lua_gettop(state); ++at) bytes = Plus(bytes, static_cast<int64_t>(StringSize(state, at)));
  return bytes;
}

// string.char writes a byte for each argument, utf8.char up to four, by way of a short text of each.
int64_t CharacterBytes(lua_State* state) { return Times(lua_gettop(state), kNumberTextBytes); }

// Each conversion of string.format writes its item through the C library, at about ten instructions for each
// character it makes: a number with a precision of 99, or a fixed-point number of 308 digits, takes microseconds. %q
// writes its string a byte at a time, escaping each.
int64_t FormatWork(lua_State* state) {
  constexpr int64_t kItemCost = 40;
  constexpr int64_t kCharacterCost = 10;
  constexpr int64_t kQuotedByteCost = 20;
  constexpr int64_t kDefaultPrecision = 6;
  constexpr int64_t kDigitsBesidePrecision = 10;
  constexpr int64_t kFixedPointDigits = 309;  // Before the point, for the largest double.
  const std::string_view format = lua_type(state, 1) == LUA_TSTRING ? StringAt(state, 1) : std::string_view();
  int64_t work = 0;
  ForEachConversion(format, [&](const FormatConversion& conversion) {
    const char letter = conversion.letter;
    const int64_t precision = conversion.precision < 0 ? kDefaultPrecision : conversion.precision;
    const int64_t digits = letter == 'f' || letter == 'F' ? kFixedPointDigits : kDigitsBesidePrecision;
    work = Plus(work, kItemCost + kCharacterCost * std::max(conversion.width, precision + digits));
    if (letter == 'q') {
      work = Plus(work, Times(static_cast<int64_t>(StringSize(state, conversion.argument)), kQuotedByteCost));
    }
  });
  return work;
}

// string.unpack pushes a result for each option of its format.
int64_t FormatOptions(lua_State* state) { return static_cast<int64_t>(StringSize(state, 1)); }

template <ElementCount Count>
int64_t Elements(lua_State* state) {
  return Times(Count(state), kScriptElementCost);
}

// string.byte and utf8.codepoint read their positions as numbers, from text too.
int64_t SliceWork(lua_State* state) { return Plus(Elements<SliceElements>(state), NumberTextBytes<2>(state)); }

int64_t PackWork(lua_State* state) { return Plus(Elements<EachArgument>(state), PackedBytes(state)); }

// Every call of a wrapped function, and every step of an iterator that one made, counts for the call as well.
void ChargeCall(lua_State* state, int64_t work) { BudgetOf(state).ChargeWork(state, Plus(work, kLibraryCallCost)); }

template <WorkEstimate Work>
int Charged(lua_State* state) {
  ChargeCall(state, Plus(ScannedBytes(state), Work(state)));
  return CallOriginal(state);
}

// For the functions that build a result of a size known beforehand in Lua's auxiliary buffer, which meets the cap with
// no collection first: the room for it is made, and decided, before they start (see ScriptBudget::MakeRoom).
template <WorkEstimate Work, WorkEstimate Bytes>
int ChargedWithRoom(lua_State* state) {
  ChargeCall(state, Plus(ScannedBytes(state), Work(state)));
  BudgetOf(state).MakeRoom(state, static_cast<size_t>(Bytes(state)));
  return CallOriginal(state);
}

// As ChargedWithResult, with the room made first.
template <WorkEstimate Bytes>
int ChargedCopy(lua_State* state) {
  ChargeCall(state, ScannedBytes(state));
  BudgetOf(state).MakeRoom(state, static_cast<size_t>(Bytes(state)));
  const int results = CallOriginal(state);
  BudgetOf(state).ChargeWork(state, static_cast<int64_t>(StringSize(state, 1)) / kMadeBytesPerInstruction);
  return results;
}

// For the functions that gather a result of a size bounded beforehand in a buffer that grows as it goes, with its
// bytes charged once made as ChargedWithResult does.
template <WorkEstimate Work, WorkEstimate Bytes>
int ChargedWithBuffer(lua_State* state) {
  ChargeCall(state, Plus(ScannedBytes(state), Work(state)));
  MakeBufferRoom(state, Bytes(state), true);
  const int results = CallOriginal(state);
  BudgetOf(state).ChargeWork(state, static_cast<int64_t>(StringSize(state, 1)) / kMadeBytesPerInstruction);
  return results;
}

bool HasMetatable(lua_State* state, int index) {
  if (!lua_getmetatable(state, index)) return false;
  lua_pop(state, 1);
  return true;
}

bool IsIntegerOrNone(lua_State* state, int index) {
  int is_integer = 0;
  lua_tointegerx(state, index, &is_integer);
  return is_integer || lua_isnoneornil(state, index);
}

// table.concat reads its elements through the table's metamethods, which give what no look at the table itself finds.
// Once charged, they are read into a plain list at the same places, which the original joins, so that the room for
// their bytes is made before it starts. The reading stops at the first element that cannot be joined, where the
// original raises its error, and arguments of the wrong kind are left to the original before anything is read.
int ChargedConcat(lua_State* state) {
  constexpr int kElements = 5;
  const bool separator = lua_isnoneornil(state, 2) || lua_type(state, 2) == LUA_TSTRING || lua_isnumber(state, 2);
  if (lua_type(state, 1) == LUA_TTABLE && HasMetatable(state, 1) && separator && IsIntegerOrNone(state, 3) &&
      IsIntegerOrNone(state, 4)) {
    lua_settop(state, 4);
    const lua_Integer first = IntegerOr(state, 3, 1);
    const lua_Integer last = lua_isnil(state, 4) ? TableLength(state) : IntegerOr(state, 4, 0);
    ChargeCall(state, Times(Span(first, last), kScriptElementCost));
    lua_newtable(state);
    for (lua_Integer at = first; at <= last; ++at) {
      const int type = lua_geti(state, 1, at);
      lua_rawseti(state, kElements, at);
      if ((type != LUA_TSTRING && type != LUA_TNUMBER) || at == last) break;
    }
    lua_replace(state, 1);
    lua_pushinteger(state, last);
    lua_replace(state, 4);
  }
  return ChargedWithBuffer<Elements<ConcatenatedElements>, ConcatenatedBytes>(state);
}

// For the functions that read only part of their string arguments, or none of them.
template <WorkEstimate Work>
int ChargedForPart(lua_State* state) {
  ChargeCall(state, Work(state));
  return CallOriginal(state);
}

// For the functions that do a fixed amount of work for each call, once their numbers are read: a number's text is
// read whole, however long, so that a loop of math.abs on a long string of digits would take milliseconds a turn. Only
// such a text is charged, and an honest call with numbers costs nothing more than it did.
int ChargedForNumberTexts(lua_State* state) {
  if (const int64_t work = NumberTextBytes<1>(state); work > 0) BudgetOf(state).ChargeWork(state, work);
  return CallOriginal(state);
}

// error reads its level as a number, from text too, however long, before it raises: the text is charged, and the rest
// done here as the library does, so that the level still counts from the script that called it.
int ChargedError(lua_State* state) {
  constexpr int kLevel = 2;
  if (const int64_t work = NumberTextAt<kLevel>(state); work > 0) BudgetOf(state).ChargeWork(state, work);
  const auto level = luaL_optinteger(state, kLevel, 1);
  lua_settop(state, 1);
  if (lua_type(state, 1) == LUA_TSTRING && level > 0) {
    luaL_where(state, static_cast<int>(level));
    lua_pushvalue(state, 1);
    lua_concat(state, 2);
  }
  return lua_error(state);
}

// For the functions whose work shows only in what they make: the bytes of their first result, which the memory cap
// bounds, are charged once they are made, so that a loop of them runs out of budget as soon as a loop of copies.
template <WorkEstimate Work, int64_t kBytesPerInstruction>
int ChargedWithResult(lua_State* state) {
  ChargeCall(state, Plus(ScannedBytes(state), Work(state)));
  const int results = CallOriginal(state);
  BudgetOf(state).ChargeWork(state, static_cast<int64_t>(StringSize(state, 1)) / kBytesPerInstruction);
  return results;
}

int CountDumpedBytes(lua_State*, const void*, size_t size, void* bytes) {
  auto& counted = *static_cast<int64_t*>(bytes);
  counted = Plus(counted, static_cast<int64_t>(size));
  return 0;
}

// string.dump writes a function's chunk a piece at a time into a buffer that grows as it goes, and the size of the
// chunk shows only once it is written: a first pass counts the pieces' bytes without keeping them, charged as a scan
// of them, so that the room for the chunk is made before the real pass. A function that cannot be dumped is left to
// the original to report.
int ChargedDump(lua_State* state) {
  int64_t bytes = 0;
  if (lua_type(state, 1) == LUA_TFUNCTION) {
    const int strip = lua_toboolean(state, 2);
    lua_pushvalue(state, 1);
    lua_dump(state, CountDumpedBytes, &bytes, strip);
    lua_pop(state, 1);
  }
  BudgetOf(state).ChargeWork(state, bytes / kScriptBytesPerInstruction);
  MakeBufferRoom(state, bytes, true);
  return ChargedWithResult<NoMoreWork, kMadeBytesPerInstruction>(state);
}

constexpr char kChunkTooLarge[] = "the chunk is too large to compile";

// Gathers the pieces that a reader function gives, as load would, into one string at 1, each piece charged as a call
// and for its bytes. Leaves the error message alone on the stack and answers false when the reader fails, as load
// reports it.
bool ReadWholeChunk(lua_State* state) {
  std::string chunk;
  for (;;) {
    BudgetOf(state).ChargeWork(state, kScriptCallCost);
    lua_pushvalue(state, 1);
    if (lua_pcall(state, 0, 1, 0) != LUA_OK) return false;
    if (lua_isnil(state, -1) || (lua_type(state, -1) == LUA_TSTRING && lua_rawlen(state, -1) == 0)) break;
    if (lua_type(state, -1) != LUA_TSTRING) {
      lua_pushstring(state, "reader function must return a string");
      return false;
    }
    BudgetOf(state).ChargeWork(state, static_cast<int64_t>(lua_rawlen(state, -1)) / kScriptBytesPerInstruction);
    if (chunk.size() + lua_rawlen(state, -1) > kScriptChunkSizeLimit) {
      lua_pushstring(state, kChunkTooLarge);
      return false;
    }
    chunk.append(StringAt(state, -1));
    lua_pop(state, 1);
  }
  lua_pop(state, 1);
  constexpr int kChunkName = 2;
  lua_settop(state, std::max(lua_gettop(state), kChunkName));
  if (lua_isnil(state, kChunkName)) {
    lua_pushstring(state, "(load)");  // What load names a chunk read from a function, shown as one a script made.
    lua_replace(state, kChunkName);
  }
  lua_pushlstring(state, chunk.data(), chunk.size());
  lua_replace(state, 1);
  return true;
}

int RefuseChunk(lua_State* state, int message) {
  lua_pushnil(state);
  lua_insert(state, message);
  lua_settop(state, message + 1);
  return 2;
}

// Gives the chunk at its first upvalue once, charged for the worst case of compiling it. load calls it inside its
// protected call, so that a refusal is load's error, as a chunk that does not compile is, and the script meets the
// spent budget at its next instruction, where the error names the place in the script.
int ReadChargedChunk(lua_State* state) {
  constexpr int kGiven = 2;
  if (lua_toboolean(state, lua_upvalueindex(kGiven))) return 0;
  lua_pushboolean(state, true);
  lua_replace(state, lua_upvalueindex(kGiven));
  lua_pushvalue(state, lua_upvalueindex(1));
  ChargeCall(state, CompileWork(StringAt(state, -1)));
  return 1;
}

// A name that would show a chunk as a file, such as "@./script/c10001.lua", loses its marks, however many it begins
// with: a chunk that a script makes shows in its errors as one, never at a place of a card's file, by which the log
// knows an error again and the card whose script raised it.
void MarkAsMadeByAScript(lua_State* state) {
  constexpr int kChunkName = 2;
  if (lua_type(state, kChunkName) != LUA_TSTRING) return;
  const std::string_view name = StringAt(state, kChunkName);
  const size_t marks = std::min(name.find_first_not_of("@="), name.size());
  if (marks == 0) return;
  lua_pushlstring(state, name.data() + marks, name.size() - marks);
  lua_replace(state, kChunkName);
}

// Compiling is charged for its worst case before it starts; a chunk read piece by piece is gathered first, so that
// the charge sees it whole.
int ChargedLoad(lua_State* state) {
  MarkAsMadeByAScript(state);
  if (lua_type(state, 1) == LUA_TFUNCTION && !ReadWholeChunk(state)) return RefuseChunk(state, lua_gettop(state));
  if (lua_type(state, 1) != LUA_TSTRING) return CallOriginal(state);
  if (StringSize(state, 1) > kScriptChunkSizeLimit) {
    lua_pushstring(state, kChunkTooLarge);
    return RefuseChunk(state, lua_gettop(state));
  }
  constexpr int kChunkName = 2;
  lua_settop(state, std::max(lua_gettop(state), kChunkName));
  if (lua_isnil(state, kChunkName)) {
    lua_pushvalue(state, 1);  // What load names a chunk given as a string.
    lua_replace(state, kChunkName);
  }
  // Lua measures the name, compares it with the one it made last, and copies it into the new function.
  if (lua_type(state, kChunkName) == LUA_TSTRING) {
    ChargeCall(state, static_cast<int64_t>(StringSize(state, kChunkName)) * kScriptInstructionsPerByte);
  }
  lua_pushvalue(state, 1);
  lua_pushboolean(state, false);
  lua_pushcclosure(state, ReadChargedChunk, 2);
  lua_replace(state, 1);
  // The chunk's functions are the calling script's: a text that they raise is written as its own.
  ScriptBudget& budget = BudgetOf(state);
  const ScriptOwner maker = budget.WriterAt(state, 1);
  const CreationOrder::Mark since = budget.MarkBeforeCompile();
  const int results = CallOriginal(state);
  budget.NoteCompiled(since, maker);
  return results;
}

// The steps of the search that the pattern arguments ask for. A search that could backtrack for too long is refused
// before it starts.
int64_t SearchWork(lua_State* state, PatternCaret caret = PatternCaret::kAnchors) {
  // Else the original reports the wrong argument.
  if (!lua_isstring(state, 1) || !lua_isstring(state, 2)) return 0;
  size_t subject_size = 0;
  size_t pattern_size = 0;
  const char* subject = lua_tolstring(state, 1, &subject_size);
  const char* pattern = lua_tolstring(state, 2, &pattern_size);
  const double work = PatternSearchWork({subject, subject_size}, {pattern, pattern_size}, caret);
  if (work > kPatternWorkLimit) luaL_error(state, "the pattern could search this text for too long");
  return Times(static_cast<int64_t>(work), kPatternStepCost);
}

// A search starts where its third argument says, which may be the text of a number.
constexpr int kSearchStart = 3;

int BoundedSearch(lua_State* state) {
  ChargeCall(state, Plus(SearchWork(state), NumberTextAt<kSearchStart>(state)));
  return CallOriginal(state);
}

// gsub makes at most one match at each start, and at most as many as its fourth argument allows. For each it reads
// the whole replacement string, or looks the match up in a table, or calls a function, whose instructions the hook
// counts.
int64_t MostMatches(lua_State* state) {
  constexpr int kMostMatches = 4;
  const std::string_view pattern = lua_type(state, 2) == LUA_TSTRING ? StringAt(state, 2) : std::string_view();
  int64_t matches = pattern.starts_with('^') ? 1 : static_cast<int64_t>(StringSize(state, 1)) + 1;
  if (!lua_isnoneornil(state, kMostMatches)) {
    matches = std::clamp<lua_Integer>(IntegerOr(state, kMostMatches, 0), 0, matches);
  }
  return matches;
}

int64_t ReplacementWork(lua_State* state) {
  constexpr int kReplacement = 3;
  const int64_t matches = MostMatches(state);
  const int64_t each = lua_type(state, kReplacement) == LUA_TSTRING
                           ? Times(static_cast<int64_t>(StringSize(state, kReplacement)), kReplacementByteCost)
                           : kScriptElementCost;
  return Times(matches, each);
}

// What a replacement string makes: the text between the matches, the string at each match, and its captures, which lie
// in matches that never overlap, so that each capture it names adds at most the text once over.
int64_t ReplacedBytes(lua_State* state) {
  constexpr int kReplacement = 3;
  const std::string_view replacement = StringAt(state, kReplacement);
  const auto subject = static_cast<int64_t>(StringSize(state, 1));
  const auto captures = static_cast<int64_t>(std::count(replacement.begin(), replacement.end(), '%'));
  const int64_t each = Plus(static_cast<int64_t>(replacement.size()), Times(captures, kNumberTextBytes));
  return Plus(Plus(subject, Times(MostMatches(state), each)), Times(captures, subject));
}

// Until the next match the buffer of a replacement by a function or table grows, however many times, to no more than
// half as much again as all that it will have gathered by then, the rest of the text included: the value's growth and
// those of the text after it ask for no more together.
void MakeReplacementRoom(lua_State* state, int64_t gathered) {
  constexpr int64_t kMostShare = 3;
  const int64_t next = Plus(Times(gathered, kMostShare) / 2, LUAL_BUFFERSIZE);
  BudgetOf(state).MakeRoom(state, 0, static_cast<size_t>(Times(gathered, kMostShare)), static_cast<size_t>(next));
}

// Stands for a replacement function or table of gsub: before gsub gathers the value, it makes room for all gathered so
// far, which a collection the callbacks may have left undone cannot decide.
int RoomForReplacement(lua_State* state) {
  constexpr int kGiven = 1;
  constexpr int kGathered = 2;
  const int arguments = lua_gettop(state);
  lua_pushvalue(state, lua_upvalueindex(kGiven));
  if (lua_type(state, -1) == LUA_TTABLE) {
    lua_pushvalue(state, 1);
    lua_gettable(state, -2);
  } else {
    lua_insert(state, 1);
    lua_call(state, arguments, 1);
  }
  const int64_t gathered = Plus(lua_tointeger(state, lua_upvalueindex(kGathered)), ElementBytes(state, -1));
  lua_pushinteger(state, gathered);
  lua_replace(state, lua_upvalueindex(kGathered));
  MakeReplacementRoom(state, gathered);
  return 1;
}

// What the captures copied into the result comes out only in it, which the memory cap bounds.
int BoundedReplace(lua_State* state) {
  constexpr int kReplacement = 3;
  constexpr int kMostMatches = 4;
  ChargeCall(state, Plus(Plus(SearchWork(state), ReplacementWork(state)), NumberTextAt<kMostMatches>(state)));
  const int replacement = lua_type(state, kReplacement);
  if (replacement == LUA_TSTRING || replacement == LUA_TNUMBER) {
    MakeBufferRoom(state, ReplacedBytes(state), false);
  } else if (replacement == LUA_TFUNCTION || replacement == LUA_TTABLE) {
    // Before its first match, which may come late or never, the buffer copies the text as it goes.
    MakeReplacementRoom(state, static_cast<int64_t>(StringSize(state, 1)));
    lua_pushvalue(state, kReplacement);
    lua_pushinteger(state, static_cast<lua_Integer>(StringSize(state, 1)));
    lua_pushcclosure(state, RoomForReplacement, 2);
    lua_replace(state, kReplacement);
  }
  const int results = CallOriginal(state);
  BudgetOf(state).ChargeWork(state, static_cast<int64_t>(StringSize(state, 1)) / kMadeBytesPerInstruction);
  return results;
}

// A plain search compares the text at each place where its first byte occurs.
int64_t PlainSearchWork(lua_State* state) {
  const auto subject_size = static_cast<int64_t>(StringSize(state, 1));
  return Times(subject_size, static_cast<int64_t>(StringSize(state, 2))) / kScriptBytesPerInstruction;
}

int BoundedFind(lua_State* state) {
  constexpr int kPlainArgument = 4;
  return lua_toboolean(state, kPlainArgument) ? Charged<PlainSearchWork>(state) : BoundedSearch(state);
}

// The iterator searches on from its last match at each call, and once nothing is left, from the same place again at
// each call. The first pass is charged with gmatch itself, and every call after the end as another; each call counts as
// a call besides.
int ChargedMatchIterator(lua_State* state) {
  constexpr int kWork = 2;
  constexpr int kFinished = 3;
  const bool finished = lua_toboolean(state, lua_upvalueindex(kFinished));
  ChargeCall(state, finished ? lua_tointeger(state, lua_upvalueindex(kWork)) : 0);
  const int results = CallOriginal(state);
  if (results == 0) {
    lua_pushboolean(state, true);
    lua_replace(state, lua_upvalueindex(kFinished));
  }
  return results;
}

// For gmatch an opening caret is a plain character: every start is tried.
int BoundedMatchIterator(lua_State* state) {
  const int64_t work = SearchWork(state, PatternCaret::kIsLiteral);
  ChargeCall(state, Plus(work, NumberTextAt<kSearchStart>(state)));
  CallOriginal(state);
  lua_pushinteger(state, work);
  lua_pushboolean(state, false);
  lua_pushcclosure(state, ChargedMatchIterator, 3);
  return 1;
}

// Each step skips the continuation bytes after the character it stood on, however many a script strings together.
int ChargedCodeIterator(lua_State* state) {
  const std::string_view text(lua_type(state, 1) == LUA_TSTRING ? lua_tostring(state, 1) : "", StringSize(state, 1));
  // The first step, at 0, skips nothing.
  const lua_Integer at = IntegerOr(state, 2, 0);
  const size_t start = at > 0 ? std::min(static_cast<size_t>(at), text.size()) : text.size();
  constexpr unsigned char kContinuationMask = 0xC0;
  constexpr unsigned char kContinuation = 0x80;
  size_t end = start;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & kContinuationMask) == kContinuation) ++end;
  ChargeCall(state, static_cast<int64_t>(end - start) / kScriptBytesPerInstruction);
  return CallOriginal(state);
}

int ChargedCodes(lua_State* state) {
  ChargeCall(state, 0);
  const int results = CallOriginal(state);
  lua_pushvalue(state, 1);
  lua_pushcclosure(state, ChargedCodeIterator, 1);
  lua_replace(state, 1);
  return results;
}

struct BoundFunction {
  const char* library;
  const char* name;
  lua_CFunction wrapper;
};

// Every function of the opened libraries whose work grows with its arguments. The rest do a fixed amount of work, or
// call back into scripts, where the hook counts: pcall and pairs must stay as they are, so that scripts can yield
// through them.
constexpr BoundFunction kBoundFunctions[] = {
    {kBaseLibrary, "collectgarbage", Charged<NoMoreWork>},  // which never reaches the collector
    {kBaseLibrary, "error", ChargedError},
    {kBaseLibrary, "load", ChargedLoad},
    {kBaseLibrary, "print", Charged<Elements<EachArgument>>},
    {kBaseLibrary, "rawequal", Charged<NoMoreWork>},
    {kBaseLibrary, "rawget", Charged<NoMoreWork>},
    {kBaseLibrary, "rawset", Charged<NoMoreWork>},
    {kBaseLibrary, "select", Charged<Elements<EachArgument>>},
    {kBaseLibrary, "tonumber", Charged<NoMoreWork>},
    {kBaseLibrary, "tostring", ChargedForPart<NoMoreWork>},
    {kBaseLibrary, "warn", ChargedForPart<Elements<EachArgument>>},  // which checks each, and writes nowhere
    {LUA_STRLIBNAME, "byte", ChargedForPart<SliceWork>},
    {LUA_STRLIBNAME, "char", ChargedWithBuffer<Elements<EachArgument>, CharacterBytes>},
    {LUA_STRLIBNAME, "dump", ChargedDump},
    {LUA_STRLIBNAME, "find", BoundedFind},
    {LUA_STRLIBNAME, "format", ChargedWithBuffer<FormatWork, FormattedBytes>},
    {LUA_STRLIBNAME, "gmatch", BoundedMatchIterator},
    {LUA_STRLIBNAME, "gsub", BoundedReplace},
    {LUA_STRLIBNAME, "lower", ChargedCopy<CopiedBytes>},
    {LUA_STRLIBNAME, "match", BoundedSearch},
    {LUA_STRLIBNAME, "pack", ChargedWithBuffer<PackWork, PackedResultBytes>},
    {LUA_STRLIBNAME, "packsize", Charged<NoMoreWork>},
    {LUA_STRLIBNAME, "rep", ChargedWithRoom<RepeatWork, RepeatedBytes>},
    {LUA_STRLIBNAME, "reverse", ChargedCopy<CopiedBytes>},
    {LUA_STRLIBNAME, "sub", ChargedForPart<SubstringWork>},
    {LUA_STRLIBNAME, "unpack", Charged<Elements<FormatOptions>>},
    {LUA_STRLIBNAME, "upper", ChargedCopy<CopiedBytes>},
    {LUA_UTF8LIBNAME, "char", ChargedWithBuffer<Elements<EachArgument>, CharacterBytes>},
    {LUA_UTF8LIBNAME, "codepoint", ChargedForPart<SliceWork>},
    {LUA_UTF8LIBNAME, "codes", ChargedCodes},
    {LUA_UTF8LIBNAME, "len", Charged<NoMoreWork>},
    {LUA_UTF8LIBNAME, "offset", Charged<NoMoreWork>},
    {LUA_TABLIBNAME, "concat", ChargedConcat},
    {LUA_TABLIBNAME, "insert", Charged<Elements<InsertMovedElements>>},
    {LUA_TABLIBNAME, "move", Charged<Elements<MovedElements>>},
    {LUA_TABLIBNAME, "pack", Charged<Elements<EachArgument>>},
    {LUA_TABLIBNAME, "remove", Charged<Elements<RemoveMovedElements>>},
    {LUA_TABLIBNAME, "sort", Charged<Elements<SortComparisons>>},
    {LUA_TABLIBNAME, "unpack", Charged<Elements<UnpackedElements>>},
    {LUA_MATHLIBNAME, "max", Charged<Elements<EachArgument>>},
    {LUA_MATHLIBNAME, "min", Charged<Elements<EachArgument>>},
};

// The functions of the math library that read numbers and then do a fixed amount of work.
constexpr const char* kNumberFunctions[] = {"abs", "acos",  "asin", "atan",      "ceil", "cos",
                                            "exp", "floor", "fmod", "log",       "modf", "random",
                                            "sin", "sqrt",  "tan",  "tointeger", "ult"};
// Arithmetic on a string converts it to a number in these, which the string library sets on every string.
constexpr const char* kStringArithmetic[] = {"__add", "__sub", "__mul", "__mod", "__pow", "__div", "__idiv", "__unm"};

void WrapStringArithmetic(lua_State* state) {
  lua_pushliteral(state, "");
  if (!lua_getmetatable(state, -1)) return lua_pop(state, 1);
  for (const char* name : kStringArithmetic) {
    lua_pushstring(state, name);
    if (lua_rawget(state, -2) != LUA_TFUNCTION) {
      lua_pop(state, 1);
      continue;
    }
    lua_pushcclosure(state, ChargedForNumberTexts, 1);
    lua_pushstring(state, name);
    lua_insert(state, -2);
    lua_rawset(state, -3);
  }
  lua_pop(state, 2);
}

// Raw accesses only: nothing here runs inside a protected call.
void PushLibrary(lua_State* state, const char* library) {
  lua_pushglobaltable(state);
  if (std::string_view(library) == kBaseLibrary) return;
  lua_pushstring(state, library);
  lua_rawget(state, -2);
  lua_remove(state, -2);
}

// Lua names a function in an argument error by where it finds it among the opened libraries, walking its record of
// them in the order of their hashes, which differs in every process. So the record holds nothing but copies of the
// libraries as they were opened, in which each function has one name, and no table that a script can reach: an alias
// that a script made would otherwise name the function in one process and not in another. The copies hold the
// originals, since the tables that scripts see will hold the wrappers. The base library goes in under the name that
// Lua leaves out of its messages.
void KeepOriginalNames(lua_State* state) {
  lua_newtable(state);
  for (const char* library : {kBaseLibrary, LUA_STRLIBNAME, LUA_UTF8LIBNAME, LUA_TABLIBNAME, LUA_MATHLIBNAME}) {
    lua_pushstring(state, library);
    lua_newtable(state);
    PushLibrary(state, library);
    for (lua_pushnil(state); lua_next(state, -2);) {
      lua_pushvalue(state, -2);
      lua_insert(state, -2);
      lua_rawset(state, -5);
    }
    lua_pop(state, 1);
    lua_rawset(state, -3);
  }
  lua_setfield(state, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
}

struct CoreChunk {
  std::string_view chunk;
  bool given = false;
  bool refused = false;
};

// The core's own chunks are charged from inside the compiler's protected call, where a refusal becomes the load's
// error.
const char* ReadCoreChunk(lua_State* state, void* data, size_t* size) {
  auto& reading = *static_cast<CoreChunk*>(data);
  *size = 0;
  if (std::exchange(reading.given, true)) return nullptr;
  reading.refused = true;  // Until both checks are through.
  if (reading.chunk.size() > kScriptChunkSizeLimit) luaL_error(state, kChunkTooLarge);
  BudgetOf(state).ChargeWork(state, CompileWork(reading.chunk));
  reading.refused = false;
  *size = reading.chunk.size();
  return reading.chunk.data();
}

}  // namespace

int LoadChunk(lua_State* state, std::string_view chunk, const char* name) {
  CoreChunk reading{chunk};
  const int status = lua_load(state, ReadCoreChunk, &reading, name, "t");
  if (status != LUA_OK && reading.refused) {
    // The message of a refused chunk says nothing of where it comes from.
    lua_pushfstring(state, "%s: %s", name, lua_tostring(state, -1));
    lua_remove(state, -2);
  }
  return status;
}

void WrapLibraryFunction(lua_State* state, const char* library, const char* name, lua_CFunction wrapper,
                         int extra_upvalues) {
  PushLibrary(state, library);
  lua_pushstring(state, name);
  lua_rawget(state, -2);
  lua_rotate(state, -2 - extra_upvalues, 2);  // The library and the original below the extra upvalues.
  lua_pushcclosure(state, wrapper, 1 + extra_upvalues);
  lua_pushstring(state, name);
  lua_insert(state, -2);
  lua_rawset(state, -3);
  lua_pop(state, 1);
}

void PushWeakKeyedTable(lua_State* state) {
  lua_newtable(state);
  lua_createtable(state, 0, 1);
  lua_pushliteral(state, "k");
  lua_setfield(state, -2, "__mode");
  lua_setmetatable(state, -2);
}

int CallOriginal(lua_State* state) {
  lua_pushvalue(state, lua_upvalueindex(1));
  lua_insert(state, 1);
  lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
  return lua_gettop(state);
}

void BoundLibraryWork(lua_State* state) {
  KeepOriginalNames(state);
  // Scripts reach the string table also as the methods of every string, so the wrappers go in the table itself.
  for (const auto& [library, name, wrapper] : kBoundFunctions) WrapLibraryFunction(state, library, name, wrapper);
  for (const char* name : kNumberFunctions) WrapLibraryFunction(state, LUA_MATHLIBNAME, name, ChargedForNumberTexts);
  WrapStringArithmetic(state);
}

}  // namespace vantor
