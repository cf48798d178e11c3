// Joining a room and hosting one.
#include <event2/util.h>
#include <netinet/in.h>

#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <utility>

#include "client/net/lan_search.h"
#include "client/net/server_link.h"
#include "client/net/start_window.h"
#include "common/text.h"
#include "common/wide_format.h"
#include "content/card_database.h"
#include "host/room_server.h"
#include "shell/client_app.h"
#include "shell/menus/menu_actions.h"
#include "shell/system_strings.h"

namespace vantor {
namespace {

// trim() changes the string in place, so the box shows exactly the text that is returned and used.
std::wstring TrimElementText(irr::gui::IGUIElement* element) {
  irr::core::stringw text(element->getText());
  element->setText(text.trim().c_str());
  return text.c_str();
}

// A dotted IPv4 address or the name of a host. The result is in host byte order.
std::optional<uint32_t> ResolveHost(const std::string& host) {
  in_addr dotted{};
  // Tried first so that a numeric address needs no lookup. Any result but 1 means that the text is
  // not a dotted address, and it is then looked up as a name.
  if (evutil_inet_pton(AF_INET, host.c_str(), &dotted) == 1) return ntohl(dotted.s_addr);

  const evutil_addrinfo hints = {
      .ai_flags = EVUTIL_AI_ADDRCONFIG, .ai_family = AF_INET, .ai_socktype = SOCK_STREAM, .ai_protocol = IPPROTO_TCP};
  evutil_addrinfo* found = nullptr;
  // The lookup blocks, and as joining runs on the main thread under the GUI lock, the window
  // stands still until it returns.
  if (evutil_getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return std::nullopt;
  // The hints admit only AF_INET, which is what makes this cast valid. Of several results the
  // first is taken, and it has to be read before the list is freed.
  const uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  evutil_freeaddrinfo(found);
  return address;
}

// Nobody listens on port 0, which stands for every text that is no port.
uint16_t ParsePort(const std::wstring& text) {
  // "7000" gives 7000. "70000" and "-1" do not fit 16 bits and give 0, as does text without
  // digits, for which wcstol returns 0.
  const long port = std::wcstol(text.c_str(), nullptr, 10);
  return std::in_range<uint16_t>(port) ? static_cast<uint16_t>(port) : 0;
}

void FailToJoin(SystemStringId reason) { ReportFailedConnection(card_database.SystemString(reason)); }

}  // namespace

void ShowFoundRoom(ClientApp& app) {
  const int index = app.lobby.lan_room_list->getSelected();
  // No selection is -1. The row is used directly as an index, so the list box must keep the order
  // of lan_rooms.
  if (index < 0 || std::cmp_greater_equal(index, LanSearch::lan_rooms.size())) return;
  const auto& room = LanSearch::lan_rooms[index];
  // The address is in host byte order, highest byte first in the text: for 0x01020304, byte(3) is
  // 1 and byte(0) is 4.
  const auto byte = [&](int place) { return room.address >> (8 * place) & 0xff; };
  app.lobby.lan_host_edit->setText(FormatWide(L"%d.%d.%d.%d", byte(3), byte(2), byte(1), byte(0)).c_str());
  app.lobby.lan_port_edit->setText(std::to_wstring(room.port).c_str());
}

void JoinRoom(ClientApp& app) {
  app.room_from_bot = false;
  const std::wstring host = TrimElementText(app.lobby.lan_host_edit);
  const std::wstring port = TrimElementText(app.lobby.lan_port_edit);
  const std::optional<uint32_t> address = ResolveHost(WideToUtf8(host));
  if (!address) return FailToJoin(kTextUnknownHost);

  // Remembered once the host resolves, even if connecting then fails; a host that cannot be
  // resolved leaves the old values.
  app.config.lasthost = host.substr(0, SystemConfig::kMaxHostLength);
  app.config.lastport = port.substr(0, SystemConfig::kMaxPortLength);
  if (!ServerLink::Connect(*address, ParsePort(port), /*create=*/false)) return FailToJoin(kTextCannotConnect);
  // Keeps the player from starting a second connection while this one is under way.
  SetEnabled({app.lobby.lan_host_button, app.lobby.lan_join_button, app.lobby.lan_back_button}, false);
}

void HostRoom(ClientApp& app) {
  app.room_from_bot = false;
  app.config.gamename =
      std::wstring_view(app.lobby.host_room_name_edit->getText()).substr(0, SystemConfig::kMaxNameLength);
  if (OpenOwnRoom(app)) {
    SetEnabled({app.lobby.host_ok_button, app.lobby.host_back_button}, false);
  } else if (!app.lobby.host_setup_window->isVisible()) {
    // Connect() in launch.cpp hides the main menu without opening the setup window, so a failure
    // would leave no menu to go on from.
    ShowStartWindow();  // hosted from the command line
  }
}

bool OpenOwnRoom(ClientApp& app) {
  RoomServer& server = *app.room_server;
  if (server.Start(app.config.serverport)) {
    // Connects to the port that the server reports, not to the configured one.
    if (ServerLink::Connect(kLoopbackAddress, server.server_port(), /*create=*/true)) return true;
    // The server is already running here; without this it would stay up with no host in it.
    server.Stop();
  }
  // Both failures end here. Closing a box with this id makes MenuEventReceiver call ExitIfDone.
  app.ShowErrorBox(card_database.SystemString(kTextNetworkError), GID_CONNECTION_FAILED_BOX);
  return false;
}

}  // namespace vantor
