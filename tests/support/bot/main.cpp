// The random player as a program, started the way the client starts "./bot":
//
//   test_bot COMMAND OPTION PORT
//
// COMMAND holds any of Name=..., Seed=..., DeckFile='...', Password=..., First=0|1 (the turn order it chooses) and
// Host=0|1|2 (creates a single, match or tag room instead of joining). With OPTION 1 it always shows hand sign 1. It
// talks to loopback only, and exits with 0 when the game was played to its end.

#include <iostream>
#include <map>
#include <regex>
#include <string>
#include <thread>

#include "common/text.h"
#include "tests/support/host/net_player.h"

namespace vantor {
namespace {

using namespace std::chrono_literals;

constexpr auto kJoinRetryDelay = 100ms;
constexpr auto kJoinAnswerTime = 1s;
constexpr auto kLongestSilence = 120s;

using Command = std::map<std::string, std::string>;

Command ParseCommand(const std::string& text) {
  const std::regex setting(R"((\w+)=(?:'([^']*)'|(\S*)))");
  Command command = {{"Name", "Bot"}, {"Seed", "1"}, {"Password", ""}};
  for (std::sregex_iterator match(text.begin(), text.end(), setting), end; match != end; ++match) {
    command[match->str(1)] = match->str(2) + match->str(3);
  }
  return command;
}

NetPlayerSettings SettingsOf(const Command& command, bool fixed_sign) {
  NetPlayerSettings settings{.seed = static_cast<uint32_t>(std::stoul(command.at("Seed")))};
  if (command.contains("DeckFile")) settings.deck = ReadDeck(command.at("DeckFile"));
  if (command.contains("First")) settings.moves_first = command.at("First") != "0";
  if (fixed_sign) settings.hand_sign = 1;
  return settings;
}

void AskForSeat(NetPlayer& player, const Command& command) {
  const std::wstring name = Utf8ToWide(command.at("Name"));
  const std::wstring password = Utf8ToWide(command.at("Password"));
  if (!command.contains("Host")) return player.Enter(name, {.password = password});
  player.Host(name, {{.room_mode = static_cast<uint8_t>(std::stoi(command.at("Host")))}, name, password});
}

// The client starts the bot before its server, and the server ignores whoever comes before the room exists.
bool Play(const Command& command, bool fixed_sign, uint16_t port) {
  const auto deadline = std::chrono::steady_clock::now() + kClientPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    NetPlayer player(port, SettingsOf(command, fixed_sign));
    AskForSeat(player, command);
    if (player.Step(kJoinAnswerTime)) {
      return player.received.front().type != DOWN_REFUSED && player.PlayToEnd(kLongestSilence);
    }
    std::this_thread::sleep_for(kJoinRetryDelay);
  }
  return false;
}

}  // namespace
}  // namespace vantor

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: test_bot COMMAND OPTION PORT\n";
    return 2;
  }
  return vantor::Play(vantor::ParseCommand(argv[1]), std::string(argv[2]) == "1", std::stoi(argv[3])) ? 0 : 1;
}
