// The three callbacks through which every duel of the process reaches its host.
#include <atomic>

#include "common/plain_file.h"
#include "core/objects/core_api.h"
#include "core/objects/duel.h"

namespace vantor {
namespace {

constexpr size_t kScriptSizeLimit = 0x20000;

// None of the three ever holds null: each starts at its default, and its setter puts that back
// when given null, so the calls below need no check.
std::atomic<ScriptLoaderFn> script_loader = DefaultScriptLoader;
std::atomic<CardProfileLoaderFn> card_profile_loader = DefaultCardProfileLoader;
std::atomic<LogHandlerFn> log_handler = DefaultLogHandler;

}  // namespace

std::optional<std::string> DefaultScriptLoader(const std::string& name) {
  const auto bytes = ReadWholeFile(name, kScriptSizeLimit - 1);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// Leaves the profile untouched, so until a host sets a loader every code gets a
// default-constructed one.
void DefaultCardProfileLoader(uint32_t /*code*/, CardProfile& /*profile*/) {}

void DefaultLogHandler(DuelInstance* /*duel*/, LogKind /*kind*/) {}

void CoreSetScriptLoader(ScriptLoaderFn loader) { script_loader = loader ? loader : DefaultScriptLoader; }

void CoreSetCardProfileLoader(CardProfileLoaderFn loader) {
  card_profile_loader = loader ? loader : DefaultCardProfileLoader;
}

void CoreSetLogHandler(LogHandlerFn handler) { log_handler = handler ? handler : DefaultLogHandler; }

// The pointer is read once a call: a loader replaced meanwhile still finishes the call it is in,
// and the new one serves the next.
std::optional<std::string> CallScriptLoader(const std::string& name) { return script_loader.load()(name); }

// What the loader does not fill in stays as default construction left it.
CardProfile CallCardProfileLoader(uint32_t code) {
  CardProfile profile;
  card_profile_loader.load()(code, profile);
  return profile;
}

void CallLogHandler(DuelInstance* duel, LogKind kind) { log_handler.load()(duel, kind); }

}  // namespace vantor
