// A Lua function whose answer shows where Lua placed a table's string keys.
#pragma once

namespace vantor {

// The border that `#` finds in a table with a hole depends on the size of its array, which Lua chooses each time it
// grows the table; and whether a new key grows it, or takes the place of a key that went, depends on where Lua places
// the key by its text. Each trial keys its table by texts of its own.
inline constexpr char kLengthOfATableWithAHole[] = R"(
  local function LengthOfATableWithAHole(trial)
    local t, keys = {1, 2, 3, 4}, {}
    t[4] = nil
    for i = 1, 13 do keys[i] = 'key ' .. trial .. ' ' .. i  t[keys[i]] = true end
    for i = 1, 8 do t[keys[i]] = nil end
    t[6], t[7], t[8] = 6, 7, 8
    for i = 1, 3 do t['new ' .. trial .. ' ' .. i] = true end
    t[5] = nil
    return #t
  end
)";

}  // namespace vantor
