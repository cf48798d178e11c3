// One duel of the core, driven through its flat interface, with made-up cards beside the starter set. The rules tests'
// fixture, the random duels and the benchmarks all play on it. Only one exists at a time.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/objects/core_api.h"
#include "tests/support/duel/prompt.h"
#include "tests/support/duel/test_card.h"

namespace vantor {

class TestTable {
 public:
  explicit TestTable(uint32_t seed = 1);
  ~TestTable();
  TestTable(const TestTable&) = delete;
  TestTable& operator=(const TestTable&) = delete;

  DuelInstance* duel() const { return duel_.get(); }
  // Puts a new duel of the first one's seed in its place, with nothing played, and hands back the one played so far,
  // for a test that keeps it alive beside the new one. The cards and scripts defined stay defined.
  DuelHandle ReplaceDuel();

  // Makes a card known to the duel. Placing one does so too; a token or a card to declare needs this.
  void Define(const TestCard& card);
  // Gives the duel a script under a name; it hides a starter script of that name.
  void DefineScript(const std::string& name, std::string source) { scripts_[name] = std::move(source); }
  // Runs Lua at once, outside any effect, and answers whether it ran without an error.
  bool RunLua(const std::string& source);

  // Advances until a prompt waits or the duel is won. Throws when neither ever happens.
  void RunToPrompt();
  // Gives a reply and runs on. After a refusal the same prompt still waits.
  void SendReply(const ByteBuffer& reply);

  // Null when the duel is won.
  const Prompt* waiting_prompt() const { return prompt_ ? &*prompt_ : nullptr; }
  bool reply_was_rejected() const { return rejected_; }
  std::optional<int> winner() const { return winner_; }

  std::vector<CoreMessage> messages;       // all that the duel has written
  std::vector<std::string> script_errors;  // all that it has logged, by kind
  std::vector<std::string> debug_texts;

  // The duel's log handler, for a test that puts its own in front of it.
  static void Log(DuelInstance* duel, LogKind kind);

 private:
  static std::optional<std::string> LoadScript(const std::string& name);
  static void LoadProfile(uint32_t code, CardProfile& profile);

  // Answers whether the new messages give a reason to stop.
  bool TakeMessages();

  std::map<uint32_t, CardProfile> profiles_;
  std::map<std::string, std::string> scripts_;
  std::optional<Prompt> prompt_;
  bool rejected_ = false;
  std::optional<int> winner_;
  uint32_t seed_;
  DuelHandle duel_;
};

}  // namespace vantor
