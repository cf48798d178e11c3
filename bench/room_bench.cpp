// How long a duelist waits, over loopback, from sending a reply until the next prompt has arrived, beside the round
// trip of a bare TCP echo. A delayed acknowledgement would show as a tail of some 40 ms. And how long a seated player's
// chat line takes to reach a watcher while two crowds join and leave as fast as they can.
#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "tests/support/host/crowd.h"
#include "tests/support/host/hosted_game.h"
#include "tests/support/host/starter_game.h"

namespace vantor {
namespace {

using Clock = std::chrono::steady_clock;

// Gathers one sample per wait, so that the spread can be reported beside the mean time that the
// benchmark library prints.
class Latencies {
 public:
  void Add(Clock::time_point start) {
    microseconds_.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }

  // Sorts the samples in place and reads the percentiles by index: of 200 samples the median is at
  // index 100 and the 99th percentile at 198, the second largest. At least one sample is needed,
  // since `at` throws on an empty vector.
  void Report(benchmark::State& state) {
    std::ranges::sort(microseconds_);
    state.counters["samples"] = microseconds_.size();
    state.counters["median_us"] = microseconds_.at(microseconds_.size() / 2);
    state.counters["p99_us"] = microseconds_.at(microseconds_.size() * 99 / 100);
  }

 private:
  std::vector<double> microseconds_;
};

// The clock starts when a prompt arrives, so it also covers the random player's choice and the watcher's reading.
void ReplyToNextPrompt(benchmark::State& state) {
  const StarterGame folder;
  Latencies latencies;
  // Counts up from 0 in each run, so both turn times play the same 30 seeds.
  uint32_t seed = 0;
  for (auto _ : state) {
    // Starts empty for each game: the first prompt only sets the clock, and the gap between two
    // games is never counted. Both players share it, so a sample runs from one prompt to the next,
    // whichever player gets it.
    std::optional<Clock::time_point> replied;
    HostedGame game({.turn_time = static_cast<uint16_t>(state.range(0))}, seed++);
    for (NetPlayer& player : game.players) {
      player.holds = [&](const NetPacket& packet) {
        if (!IsPromptPacket(packet)) return false;
        if (replied) latencies.Add(*replied);
        replied = Clock::now();
        return false;
      };
    }
    game.PlayToEnd();
  }
  latencies.Report(state);
}
BENCHMARK(ReplyToNextPrompt)->ArgName("turn_time")->Arg(0)->Arg(180)->Iterations(30)->Unit(benchmark::kMillisecond);

// Serves a single connection and returns once `recv` reports its end or an error.
void EchoUntilClosed(const Socket& listener) {
  const Socket peer(accept(listener.get(), nullptr, nullptr));
  DisableSendDelay(peer.get());
  std::array<uint8_t, kMaxFrameSize> bytes;
  for (ssize_t size; (size = recv(peer.get(), bytes.data(), bytes.size(), 0)) > 0;) {
    // Without MSG_NOSIGNAL, a send to a peer that has gone would raise SIGPIPE and end the whole
    // program.
    send(peer.get(), bytes.data(), size, MSG_NOSIGNAL);
  }
}

void BareTcpEcho(benchmark::State& state) {
  const Socket listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // Port 0 lets the system pick a free port, which `LocalPort` reads back for the client.
  const sockaddr_in address = Endpoint{kLoopbackAddress, 0}.ToSocketAddress();
  if (bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener.get(), 1) != 0) {
    return state.SkipWithError("cannot listen on loopback");
  }
  // The client is declared after this thread and so is destroyed before it. The thread's
  // destructor joins, and the join can return only once the echo loop has seen the connection end.
  const std::jthread echo([&] { EchoUntilClosed(listener); });
  TestClient client(LocalPort(listener.get()));
  const ByteBuffer reply = IntReply(0);
  Latencies latencies;
  for (auto _ : state) {
    const auto start = Clock::now();
    client.Send(UP_REPLY, reply);
    client.Receive();
    latencies.Add(start);
  }
  latencies.Report(state);
}
BENCHMARK(BareTcpEcho)->Iterations(20'000)->Unit(benchmark::kMicrosecond);

void SeatedChatUnderChurn(benchmark::State& state) {
  constexpr size_t kCrowdAddresses = 64;
  constexpr std::chrono::milliseconds kPause{20};
  const StarterGame folder;
  RoomServer server(LoopbackOptions(folder.PathOf("replay")));
  if (!server.Start(0)) return state.SkipWithError("the server does not start");
  TestClient host(server.server_port());
  host.Host(L"host", {{.banlist_hash = 1, .skip_deck_check = true}, L"room", L""});
  TestClient guest(server.server_port(), kLoopbackAddress + 200);
  guest.Enter(L"guest");
  TestClient watcher(server.server_port(), kLoopbackAddress + 201);
  watcher.Enter(L"watcher");
  if (!guest.Await(DOWN_YOUR_SEAT) || !watcher.Await(DOWN_YOUR_SEAT)) return state.SkipWithError("no seat");
  // Both frames go into one buffer, the name ahead of the request to enter.
  ByteBuffer hello = BuildFrame(UP_PLAYER_NAME, RecordBytes(PlayerNameMsg{L"crowd"}));
  const ByteBuffer enter = BuildFrame(UP_ENTER_ROOM, RecordBytes(EnterRoomMsg{}));
  hello.insert(hello.end(), enter.begin(), enter.end());
  const Churn first(server.server_port(), kCrowdAddresses, kLoopbackAddress + 1, hello);
  // The crowds' addresses start at offsets 1 and 65, 64 for each, so they stay below the guest's
  // 200 and the watcher's 201.
  const Churn second(server.server_port(), kCrowdAddresses, kLoopbackAddress + 1 + kCrowdAddresses, hello);
  const ByteBuffer line = RecordBytes(ChatTextMsg{L"hello"});
  Latencies latencies;
  for (auto _ : state) {
    // The pause comes before the clock starts, so it spaces the lines out without entering the
    // samples.
    std::this_thread::sleep_for(kPause);
    const auto start = Clock::now();
    guest.Send(UP_CHAT_LINE, line);
    // The watcher also receives other packets, which are read and dropped until the chat line
    // comes.
    for (auto packet = watcher.Receive(); packet && packet->type != DOWN_CHAT_LINE; packet = watcher.Receive())
      continue;
    latencies.Add(start);
  }
  latencies.Report(state);
}
BENCHMARK(SeatedChatUnderChurn)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantor
