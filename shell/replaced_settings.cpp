#include "shell/replaced_settings.h"

#include <string>

#include "shell/client_app.h"

namespace vantor {

namespace {

std::string& AppendKeys(std::string& line, std::span<const std::string_view> keys) {
  for (size_t key = 0; key < keys.size(); ++key) line.append(key > 0 ? ", " : "").append(keys[key]);
  return line;
}

}  // namespace

void LogReplacedSettings(std::string_view failed, std::string_view done, std::span<const std::string_view> keys) {
  if (keys.empty()) return;
  std::string line = std::string("Could not ").append(failed).append(" as system.conf says; ").append(done);
  line.append(" with the defaults of ");
  ClientApp::AppendErrorLog(AppendKeys(line, keys).append("."));
}

void LogFittedSettings(std::span<const std::string_view> keys) {
  if (keys.empty()) return;
  std::string line = "Brought ";
  ClientApp::AppendErrorLog(AppendKeys(line, keys).append(" of system.conf within the screen."));
}

}  // namespace vantor
