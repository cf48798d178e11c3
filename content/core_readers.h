// The two readers through which a duel core gets card data and scripts. Every host installs them before its duel, and
// they run on whichever thread runs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vantor {

struct CardProfile;

inline constexpr size_t kMaxScriptFileSize = 0x20000;

// A `CardProfileLoaderFn` that answers from `card_database`; an unknown code gives an all-zero profile.
void ReadCardForCore(uint32_t code, CardProfile& profile);

// A script looked for under its own name and under "expansions/". A card without effects has none, and neither has
// one whose script is too long: that is the script's fault, and every run of the duel meets it alike. But a script that
// is there and cannot be read (the process has no descriptor left, or the disk fails) would leave its card without
// them where another run of the duel would not.
struct FoundScript {
  std::optional<std::string> text;
  bool too_long = false;    // longer than kMaxScriptFileSize
  bool unreadable = false;  // there is such a file, but it gave no text
};
FoundScript FindScript(const std::string& name);

// A `ScriptLoaderFn` that answers the text of FindScript.
std::optional<std::string> ReadScriptForCore(const std::string& name);
std::optional<std::string> ReadScriptFile(const std::string& path);

// Passes on the `prefer_expansion_script` setting: call it after the settings are read and whenever it changes.
void SetPreferExpansionScript(bool prefer);

}  // namespace vantor
