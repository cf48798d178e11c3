// Offering the replay of a duel that has ended.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "client/net/screen_hold.h"

namespace vantor {

// The name to save the replay under: its time, unless the user types another. Nothing when the user declines.
std::optional<std::wstring> AskForReplayName(ScreenHold& hold, std::time_t recorded_at);

}  // namespace vantor
