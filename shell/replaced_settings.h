// How the program says that settings of system.conf stood in the way of the start, and gave way to their defaults.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vantor {

// "a, b, c": the keys of system.conf as a log line names them.
std::string JoinKeys(std::span<const std::string_view> keys);

// Logs "Could not <failed> as system.conf says; <done> with the defaults of <keys>." unless `keys` is empty.
void LogReplacedSettings(std::string_view failed, std::string_view done, std::span<const std::string_view> keys);

// Logs "Brought <keys> of system.conf within the screen." unless `keys` is empty.
void LogFittedSettings(std::span<const std::string_view> keys);

}  // namespace vantor
