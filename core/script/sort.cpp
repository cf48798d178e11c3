// The merge sort that stands in for table.sort.
#include "core/script/sort.h"

#include <lua.hpp>

namespace vantor {
namespace {

// Runs of a width, merged pairwise from one copy into the other, widths doubling: each merge takes from the left run
// whatever the right one does not come strictly before, which keeps equal elements in their order.
constexpr char kMergeSort[] = R"lua(
local min, type, error = math.min, type, error
local function less(a, b) return a < b end
return function(t, lt)
  if type(t) ~= 'table' then error("bad argument #1 to 'sort' (table expected)", 2) end
  if lt ~= nil and type(lt) ~= 'function' then error("bad argument #2 to 'sort' (function expected)", 2) end
  lt = lt or less
  local n = #t
  local from, to = {}, {}
  for i = 1, n do from[i] = t[i] end
  local width = 1
  while width < n do
    for low = 1, n, 2 * width do
      local middle, high = min(low + width, n + 1), min(low + 2 * width, n + 1)
      local left, right = low, middle
      for k = low, high - 1 do
        if right < high and (left >= middle or lt(from[right], from[left])) then
          to[k], right = from[right], right + 1
        else
          to[k], left = from[left], left + 1
        end
      end
    end
    from, to = to, from
    width = width * 2
  end
  for i = 1, n do t[i] = from[i] end
end
)lua";

}  // namespace

void SortStably(lua_State* state) {
  if (luaL_loadbufferx(state, kMergeSort, sizeof(kMergeSort) - 1, "=sort", "t") != LUA_OK ||
      lua_pcall(state, 0, 1, 0) != LUA_OK) {
    lua_pop(state, 1);
    return;
  }
  lua_pushglobaltable(state);
  lua_pushliteral(state, LUA_TABLIBNAME);
  lua_rawget(state, -2);
  if (lua_istable(state, -1)) {
    lua_pushliteral(state, "sort");
    lua_pushvalue(state, -4);
    lua_rawset(state, -3);
  }
  lua_pop(state, 3);
}

}  // namespace vantor
