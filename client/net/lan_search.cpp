/*
 * Sends probes from the machine's network addresses and lists the rooms that answer. Probe opens
 * the answer socket first, then starts a thread that runs the event loop of a Search, and only
 * then sends the probes. The loop stops when the time is up, the list is full or Shutdown asks. A
 * set running_search is also the sign that a search runs: the search thread clears it under the
 * GUI lock, and the next Probe or Shutdown joins that thread.
 */
#include "client/net/lan_search.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "client/net/room_window.h"
#include "client/net/screen_hold.h"
#include "content/deck_store.h"
#include "shell/system_strings.h"

namespace vantor {
namespace {

constexpr size_t kMaxSourceAddresses = 8;

// The host's name often resolves to loopback alone, so the addresses come from the interfaces. Loopback serves only
// when there is no other, or a room on this machine would be listed twice.
std::vector<uint32_t> SourceAddresses(uint32_t destination) {
  ifaddrs* first = nullptr;
  if (destination == kLoopbackAddress || getifaddrs(&first) != 0) return {kLoopbackAddress};
  const std::unique_ptr<ifaddrs, FreeWith<freeifaddrs>> interfaces(first);

  std::vector<uint32_t> addresses;
  for (const ifaddrs* entry = first; entry && addresses.size() < kMaxSourceAddresses; entry = entry->ifa_next) {
    const bool usable = (entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK);
    // An interface may have no address at all, and the cast below holds only for AF_INET.
    if (!usable || !entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    addresses.push_back(ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr));
  }
  if (addresses.empty()) addresses.push_back(kLoopbackAddress);
  return addresses;
}

void SendProbes(const LanSearchOptions& options) {
  for (const uint32_t address : SourceAddresses(options.destination.address)) {
    const Socket source = OpenUdpSocket({address, options.source_port});
    // The first socket that cannot be opened ends the probing, but the search still listens for
    // answers to the probes already sent.
    if (!source) return;
    SendDatagram(source, options.destination, RecordBytes(LanProbe()));
  }
}

// The four copied fields always compare equal, so only the others decide: another start_lp makes
// the rules custom, another turn_time does not.
bool AreStandard(const RoomRules& rules) {
  return rules == RoomRules{.banlist_hash = rules.banlist_hash,
                            .card_pool = rules.card_pool,
                            .room_mode = rules.room_mode,
                            .turn_time = rules.turn_time};
}

std::wstring ListLine(const LanRoomAnswer& room) {
  const RoomRules& rules = room.rules;
  return FormatWide(
      L"[%ls][%ls][%ls][%ls]%ls", deck_store.BanListName(rules.banlist_hash), CardPoolName(rules), DuelModeName(rules),
      card_database.SystemString(AreStandard(rules) ? kTextStandardRules : kTextCustomRules), room.room_name);
}

// False once the list is full.
bool ListRoom(const LanRoomAnswer& room) {
  const auto lock = client_app->LockGui();
  const auto same_room = [&room](const LanRoomAnswer& listed) {
    return listed.address == room.address && listed.port == room.port;
  };
  const auto same_address = [&room](const LanRoomAnswer& listed) { return listed.address == room.address; };
  // True here only lets the search go on; nothing is added for a room already listed.
  if (std::ranges::any_of(LanSearch::lan_rooms, same_room)) return true;
  // One machine that answers for many ports would otherwise fill the list before the rooms of others have answered.
  if (std::ranges::count_if(LanSearch::lan_rooms, same_address) >= LanSearch::kMostRoomsPerAddress) return true;
  // Both lists grow together under the lock, so the index of a line also finds its room in
  // lan_rooms.
  LanSearch::lan_rooms.push_back(room);
  client_app->lobby.lan_room_list->addItem(ListLine(room).c_str());
  return LanSearch::lan_rooms.size() < LanSearch::kMostRooms;
}

class Search {
 public:
  Search(EventBaseHandle base, Socket socket, std::chrono::milliseconds search_time)
      : base_(std::move(base)), socket_(std::move(socket)) {
    listening_.Arm();
    time_up_.Arm(search_time);
  }

  void RunLoop() { event_base_dispatch(base_.get()); }
  // Shutdown calls this from another thread, so it only triggers an event, whose callback breaks
  // the loop on the loop's own thread.
  void End() { stop_.Trigger(); }

 private:
  void OnDatagram() {
    const auto datagram = ReceiveDatagram(socket_);
    auto room = datagram ? ParseRecord<LanRoomAnswer>(datagram->bytes) : std::nullopt;
    // Nobody can join a room on port 0.
    if (!room || room->port == 0) return;
    // The address is taken from the sender of the datagram, whatever the record itself holds.
    room->address = datagram->source.address;
    if (!ListRoom(*room)) End();
  }

  // The order of the members matters: the events are built from base_ and socket_, and as later
  // members they are destroyed before them.
  EventBaseHandle base_;
  Socket socket_;
  LoopEvent listening_{base_.get(), socket_.get(), EV_READ | EV_PERSIST, [this](short) { OnDatagram(); }};
  LoopEvent time_up_{base_.get(), [this](short) { End(); }};
  LoopEvent stop_{base_.get(), [this](short) { event_base_loopbreak(base_.get()); }};
};

std::unique_ptr<Search> running_search;
std::thread search_thread;

void RunSearchThread(Search& search) {
  search.RunLoop();
  const auto lock = client_app->LockGui();
  // This destroys the object that `search` refers to, so nothing may use it afterwards. The loop
  // has ended by now.
  running_search.reset();
  client_app->lobby.lan_rescan_button->setEnabled(true);
}

}  // namespace

void LanSearch::Probe() {
  const auto lock = client_app->LockGui();
  if (running_search) return;
  // The last thread has let go of its search, and needs no lock to finish.
  if (search_thread.joinable()) search_thread.join();
  client_app->lobby.lan_room_list->clear();
  lan_rooms.clear();

  EventBaseHandle base = MakeEventBase();
  Socket answers = OpenUdpSocket({kAnyAddress, options.answer_port});
  if (!base || !answers) return;
  client_app->lobby.lan_rescan_button->setEnabled(false);
  running_search = std::make_unique<Search>(std::move(base), std::move(answers), options.search_time);
  search_thread = std::thread(RunSearchThread, std::ref(*running_search));
  SendProbes(options);
}

bool LanSearch::IsSearching() { return running_search != nullptr; }

void LanSearch::Shutdown() {
  // The lock lasts only as long as this if statement. Held during the join, it would keep
  // RunSearchThread from taking it to finish, and both threads would wait forever.
  if (const auto lock = client_app->LockGui(); running_search) running_search->End();
  if (search_thread.joinable()) search_thread.join();
}

}  // namespace vantor
