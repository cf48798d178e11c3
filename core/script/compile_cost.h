// What compiling a chunk of script costs. Lua compiles in C, where no instruction hook fires, and some shapes of source
// cost far more than their bytes: each `and` of a long chain walks the chain's whole list of jumps, and each name is
// looked for among the locals and upvalues of every function around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantor {

// Eight times the largest card script file that the loader reads. Real scripts stay below a twentieth of it.
inline constexpr size_t kScriptChunkSizeLimit = size_t{1} << 20;

// An upper bound, in instructions, on the time that compiling `chunk` takes, by one linear reading of it. Scripts
// that compile in a millisecond are charged well under a million.
int64_t CompileWork(std::string_view chunk);

}  // namespace vantor
