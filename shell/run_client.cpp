#include "shell/run_client.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/event_handles.h"
#include "shell/client_app.h"
#include "shell/command_line.h"

namespace vantor {
namespace {

// The game's files lie beside the program. Empty when the system does not say where that is.
std::filesystem::path ProgramFolder() {
  std::error_code ignored;
  return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
}

}  // namespace

int RunClient(int argc, char* argv[]) {
  if (!std::setlocale(LC_CTYPE, "UTF-8")) std::setlocale(LC_CTYPE, "C.UTF-8");
  PrepareNetworking();

  ClientApp app;
  if (!app.StartUp({.game_folder = ProgramFolder()})) return EXIT_FAILURE;
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  ApplyCommandLine(ParseCommandLine(arguments), app);
  app.RunFrames();
  return EXIT_SUCCESS;
}

}  // namespace vantor
