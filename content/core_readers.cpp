#include "content/core_readers.h"

#include <IReadFile.h>

#include <atomic>
#include <utility>

#include "content/card_database.h"
#include "content/file_system.h"
#include "core/objects/card_profile.h"

namespace vantor {
namespace {

// The main thread changes it while duels run on others.
std::atomic<bool> prefer_expansion_script = false;

// A file whose size the engine reports, beyond what a script may be. A folder reports a size beyond any file's.
bool IsTooLong(const std::string& path) {
  const EngineFile file(path);
  if (!file) return false;
  const auto size = static_cast<size_t>(file.get()->getSize());
  return size > kMaxScriptFileSize && size <= kAnyFileSize;
}

}  // namespace

void ReadCardForCore(uint32_t code, CardProfile& profile) {
  if (!card_database.CopyCardProfile(code, &profile)) profile = {};
}

FoundScript FindScript(const std::string& name) {
  // Archives know their members without a leading "./".
  std::string first = name.starts_with("./") ? name.substr(2) : name;
  std::string second = "expansions/" + first;
  if (second.size() > kMaxFilePathSize) return {};
  if (prefer_expansion_script) std::swap(first, second);
  // A script that is there but cannot be used is not passed over for the other one, which is not what the card meant.
  for (const std::string& path : {first, second}) {
    if (IsTooLong(path)) return {.too_long = true};
    if (auto text = ReadScriptFile(path)) return {std::move(text)};
    if (EngineFileExists(path)) return {.unreadable = true};
  }
  return {};
}

std::optional<std::string> ReadScriptForCore(const std::string& name) { return FindScript(name).text; }

std::optional<std::string> ReadScriptFile(const std::string& path) { return ReadEngineFile(path, kMaxScriptFileSize); }

void SetPreferExpansionScript(bool prefer) { prefer_expansion_script = prefer; }

}  // namespace vantor
