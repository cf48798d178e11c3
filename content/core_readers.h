// The two readers through which a duel core gets card data and scripts. Every host installs them before its duel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantor {

struct CardProfile;

inline constexpr size_t kMaxScriptFileSize = 0x20000;

// A `CardProfileLoaderFn` that answers from `card_database`; an unknown code gives an all-zero profile.
uint32_t ReadCardForCore(uint32_t code, CardProfile* out);

// A `ScriptLoaderFn` that looks for the script under its own name and under "expansions/". Null when neither can be
// read. The bytes stay valid until the same thread reads its next script.
const uint8_t* ReadScriptForCore(const char* name, uint32_t* length);
const uint8_t* ReadScriptFile(const std::string& path, uint32_t* length);

// Passes on the `prefer_expansion_script` setting: call it after the settings are read and whenever it changes.
void SetPreferExpansionScript(bool prefer);

}  // namespace vantor
