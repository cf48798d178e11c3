/*
 * Builds the sentences that name settings in the error log, from key lists that the callers have
 * gathered; an empty list logs nothing.
 */
#include "shell/replaced_settings.h"

#include <string>

#include "shell/client_app.h"

namespace vantor {

std::string JoinKeys(std::span<const std::string_view> keys) {
  std::string list;
  // The separator goes before every key but the first, so one key stands alone and no keys give an
  // empty string, which LoadSystemConfig tests for.
  for (size_t key = 0; key < keys.size(); ++key) list.append(key > 0 ? ", " : "").append(keys[key]);
  return list;
}

void LogReplacedSettings(std::string_view failed, std::string_view done, std::span<const std::string_view> keys) {
  if (keys.empty()) return;
  std::string line = std::string("Could not ").append(failed).append(" as system.conf says; ").append(done);
  line.append(" with the defaults of ");
  ClientApp::AppendErrorLog(line.append(JoinKeys(keys)).append("."));
}

void LogFittedSettings(std::span<const std::string_view> keys) {
  if (keys.empty()) return;
  std::string line = "Brought ";
  ClientApp::AppendErrorLog(line.append(JoinKeys(keys)).append(" of system.conf within the screen."));
}

}  // namespace vantor
