// What scripts see of the collector, which runs at other moments in a room than in its replay: nothing they can read
// may depend on how much was allocated before.
#include "tests/support/duel/duel_test.h"

namespace vantor {
namespace {

using SteadyCollector = DuelTest;

TEST_F(SteadyCollector, NothingAScriptReadsDependsOnWhenTheCollectorRan) {
  RunLua(R"(function Garbage(count) for i = 1, count do local _ = {i} end end
            function CountAfter(count) Garbage(count) return collectgarbage('count') end
            function KeptAcrossCollections(mode)
              local t = setmetatable({}, {__mode = mode})
              t[1], t[{}] = {}, {}
              collectgarbage()
              Garbage(100000)
              collectgarbage('step', 1 << 20)
              local kept = 0
              for _ in pairs(t) do kept = kept + 1 end
              return kept
            end)");
  const std::pair<const char*, const char*> kCases[] = {
      {"CountAfter(10) == CountAfter(100000)", "true"},
      {"collectgarbage('step', 1 << 20), collectgarbage('step')", "true true"},
      {"(function() repeat until collectgarbage('step') return 'done' end)()", "done"},
      {"KeptAcrossCollections('k'), KeptAcrossCollections('v'), KeptAcrossCollections('kv')", "2 2 2"},
      {"getmetatable(setmetatable({}, {__mode = 'k', __index = {x = 1}})).__mode", "nil"},
      {"collectgarbage('stop'), collectgarbage('isrunning'), collectgarbage('generational'), collectgarbage()",
       "0 true incremental 0"},
      {"(pcall(collectgarbage, 'bogus'))", "false"},
  };
  for (const auto& [lua, answer] : kCases) EXPECT_EQ(Eval(lua), answer) << lua;
}

}  // namespace
}  // namespace vantor
