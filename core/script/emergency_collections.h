// Lua's own flag that stops the full collection with which it answers a refused request. Lua collects in full and asks
// again whenever its allocator refuses, even with its collector stopped: a refusal that meets a question of the host's
// would free the duel's garbage at the host's pace, which its replay, never asked, does not. While the host asks, the
// flag is set, and a refusal fails the question at once.
#pragma once

struct lua_State;

namespace vantor {

class EmergencyCollections {
 public:
  // Finds the flag in the global state of `state`, which has just opened with its collector stopped, beside the seed
  // of string hashes at `seed` (see SeedStringHashes), where a refusal proves it to be the flag: with it clear, Lua
  // asks again after a refusal, and with it set, not. Knows nothing where either fails, and stops nothing then.
  static EmergencyCollections Find(lua_State* state, char* seed);

  bool known() const { return flag_ != nullptr; }
  // Stops Lua's emergency collections, or lets them run again.
  void Stop(bool stopped) const {
    if (flag_) *flag_ = stopped ? 1 : 0;
  }

 private:
  unsigned char* flag_ = nullptr;
};

}  // namespace vantor
