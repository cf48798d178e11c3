/*
 * Runs one duel against the core and sorts what comes out of it. `RunToPrompt` advances the core
 * until `TakeMessages` sees a prompt, a rejected reply or a win, and `SendReply` hands in an
 * answer and runs on in the same way. The core's callbacks reach the table through one global
 * pointer, so only one table can exist at a time. Scripts and profiles that a test defines come
 * before those of the starter set.
 */
#include "tests/support/duel/test_table.h"

#include <stdexcept>
#include <utility>

#include "tests/support/duel/starter_set.h"

namespace vantor {
namespace {

constexpr int kMostAdvancesToAPrompt = 100'000;

// The core's callbacks are plain functions, shared by the whole process.
TestTable* current_table = nullptr;

}  // namespace

TestTable::TestTable(uint32_t seed) : seed_(seed) {
  if (current_table) throw std::logic_error("there is a table already");
  // Set before the callbacks and the duel, since the callbacks use it without a check.
  current_table = this;
  CoreSetScriptLoader(LoadScript);
  CoreSetCardProfileLoader(LoadProfile);
  CoreSetLogHandler(Log);
  duel_.reset(CoreCreateDuel(seed));
}

TestTable::~TestTable() {
  // The duel goes first, while the callbacks and the table they use are still there.
  duel_.reset();
  CoreSetScriptLoader(nullptr);
  CoreSetCardProfileLoader(nullptr);
  CoreSetLogHandler(nullptr);
  current_table = nullptr;
}

DuelHandle TestTable::ReplaceDuel() {
  messages.clear();
  prompt_.reset();
  rejected_ = false;
  winner_.reset();
  // The new duel has the same seed and the same defined cards; the old one passes to the caller,
  // who now owns it. Logged errors and texts are kept.
  return std::exchange(duel_, DuelHandle(CoreCreateDuel(seed_)));
}

void TestTable::Define(const TestCard& card) {
  if (card.is_starter) return;
  const std::string table = "c" + std::to_string(card.profile.code);
  profiles_[card] = card.profile;
  // Card 101 becomes "./script/c101.lua", which defines c101.initial_effect.
  DefineScript("./script/" + table + ".lua", "function " + table + ".initial_effect(c)\n" + card.effects + "end");
}

bool TestTable::RunLua(const std::string& source) {
  DefineScript("test", source);
  const bool ran = CoreLoadScript(duel(), "test");
  TakeMessages();
  return ran;
}

void TestTable::RunToPrompt() {
  for (int i = 0; i < kMostAdvancesToAPrompt; ++i) {
    // A win returns below as soon as its message is taken, so this is reached only when the core
    // finishes without one having been seen.
    if (CoreAdvance(duel()) & RUN_DUEL_OVER) throw std::runtime_error("the duel has nothing left to process");
    if (TakeMessages()) return;
  }
  throw std::runtime_error("the duel runs on without asking anything");
}

void TestTable::SendReply(const ByteBuffer& reply) {
  if (!prompt_) throw std::runtime_error("no prompt waits for a reply");
  // The prompt itself stays, so after a rejection it still waits and can be answered again.
  rejected_ = false;
  CoreSetReplyBytes(duel(), reply);
  RunToPrompt();
}

bool TestTable::TakeMessages() {
  bool stop = false;
  for (CoreMessage& message : SplitMessages(CoreTakeMessages(duel()))) {
    // Only the first win counts; the rest of the batch is still read and stored.
    if (message.type == DMSG_WIN && !winner_) winner_ = message.Body().ReadU8();
    if (message.type == DMSG_REPLY_REJECTED) rejected_ = stop = true;
    if (auto prompt = ParsePrompt(message)) {
      prompt_ = std::move(prompt);
      stop = true;
    }
    messages.push_back(std::move(message));
  }
  // A prompt in the same batch as the win must not be answered any more.
  if (winner_) prompt_.reset();
  return stop || winner_;
}

std::optional<std::string> TestTable::LoadScript(const std::string& name) {
  const auto own = current_table->scripts_.find(name);
  return own != current_table->scripts_.end() ? own->second : StarterSet::Get().Script(name);
}

void TestTable::LoadProfile(uint32_t code, CardProfile& profile) {
  const auto own = current_table->profiles_.find(code);
  // A code that neither the test nor the starter set knows gets a profile of zeros.
  profile = own != current_table->profiles_.end() ? own->second : StarterSet::Get().Profile(code);
}

void TestTable::Log(DuelInstance* duel, LogKind kind) {
  (kind == LogKind::kScriptError ? current_table->script_errors : current_table->debug_texts)
      .push_back(CoreGetLogText(duel));
}

}  // namespace vantor
