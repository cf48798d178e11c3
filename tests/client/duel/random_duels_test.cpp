// Whole duels in a real room. The random player decides this client's answers, and they are then given with the mouse.
// Each reply that leaves the client has to be the one decided on, and the client's field has to be the core's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/net/pending_reply.h"
#include "client/net/server_link.h"
#include "host/room_server.h"
#include "shell/command_line.h"
#include "tests/client/duel/field_facts.h"
#include "tests/client/duel/gui_player.h"
#include "tests/support/client/screen_test.h"
#include "tests/support/duel/random_duel.h"
#include "tests/support/host/net_player.h"

namespace vantor {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMostPrompts = 5000;
constexpr std::chrono::seconds kLongestSilence(30);

// The first nine play each rule with and without partners, and meet every kind of prompt.
uint32_t DuelCount() {
  const char* count = std::getenv("VANTOR_GUI_DUELS");
  return count ? std::stoul(count) : 9;
}

// With the side deck shuffled in: its cards ask the rarer questions.
StarterDeck WholeDeck(uint32_t number) {
  const std::vector<StarterDeck>& decks = StarterSet::Get().decks();
  StarterDeck deck = decks[number % decks.size()];
  for (const uint32_t code : std::exchange(deck.side, {})) deck.main.push_back(code);
  return deck;
}

// The client lists chosen zones row by row, whatever the order of the clicks.
ByteBuffer Normalised(const Prompt& prompt, ByteSpan reply) {
  constexpr size_t kZoneBytes = 3;
  ByteBuffer bytes(reply.begin(), reply.end());
  if (prompt.type != DMSG_PROMPT_ZONE && prompt.type != DMSG_PROMPT_ZONE_DISABLE) return bytes;
  std::vector<PackedLocation> zones;
  for (ByteReader reader(reply); reader.remaining() >= kZoneBytes;) {
    zones.push_back({reader.ReadU8(), reader.ReadU8(), reader.ReadU8()});
  }
  std::ranges::sort(zones, {}, &PackedLocation::Word);
  return ZoneReply(zones);
}

class GuiDuel : public ScreenTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  ~GuiDuel() override {
    if (app) app->StopThreads();
    SetReplySink({});
  }

  void JoinRoom() {
    // Some games leave the choice of zones and empty chain windows to the client's own automatic answers.
    const std::string automatic = seed_ % 4 == 0 ? "1" : "0";
    const std::string always_ask = seed_ % 4 == 1 ? "1" : "0";
    WriteDeck();
    Start("use_image_scale = 0\nautomonsterpos = " + automatic + "\nautospellpos = " + automatic +
          "\nshowchain = " + always_ask + "\n");
    app->frame_waiter = [](int) {};
    SetReplySink([this](ByteSpan reply) { OnReply(reply); });
    ASSERT_TRUE(server_.Start(0));
    for (uint8_t seat = 0; seat < (settings_.tag ? kMaxSeats : 2); ++seat) {
      seat == lobby_seat_ ? SeatClient() : SeatRandomPlayer(seat);
    }
    const auto lock = app->LockGui();
    UserHand hand(*app);
    hand.Settle();
    hand.Click(app->lobby.room_ready_button);
  }

  void PlayUntil(const std::function<bool()>& done) {
    auto deadline = Clock::now() + kLongestSilence;
    while (!HasFailure() && !Locked(done)) {
      bool progressed = Locked([this] { return Act(); });
      for (NetPlayer& player : others_) {
        while (player.Step({})) progressed = true;
      }
      if (progressed) deadline = Clock::now() + kLongestSilence;
      if (Clock::now() > deadline) throw std::runtime_error("stalled after " + MessageName(LastAsked().prompt.type));
      if (!progressed) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  const uint32_t seed_ = GetParam();
  const RandomDuelSettings settings_ = RandomDuelSettings::Varied(seed_);
  int prompts_clicked_ = 0;

 private:
  struct Asked {
    Prompt prompt;
    FieldFacts facts;
  };

  bool Locked(const std::function<bool()>& step) {
    const auto lock = app->LockGui();
    return step();
  }

  void WriteDeck() {
    std::string text = "#main\n";
    for (const uint32_t code : Submission(WholeDeck(seed_ / 2)).codes) text += std::to_string(code) + "\n";
    folder.Write("deck/Mine.vtd", text);
  }

  void SeatClient() {
    const std::vector<std::string> arguments = {
        "-d", "Mine", "-h", "127.0.0.1", "-p", std::to_string(server_.server_port()), "-k", "-j"};
    ApplyCommandLine(ParseCommandLine(arguments), *app);
    PlayUntil([this] { return app->screen_info.self_slot == lobby_seat_; });
  }

  void SeatRandomPlayer(uint8_t seat) {
    const uint32_t seed = seed_ * kMaxSeats + seat;
    NetPlayer& player = others_.emplace_back(server_.server_port(), NetPlayerSettings{seed, WholeDeck(seed)});
    if (seat == 0) {
      // Large hands and long lives bring most of a deck into play.
      const RoomRules rules = {.room_mode = settings_.tag ? kRoomModeTag : kRoomModeSingle,
                               .rule_version = static_cast<uint8_t>(settings_.rule),
                               .skip_deck_check = true,
                               .start_lp = 16000,
                               .start_hand = 10,
                               .draw_per_turn = 3};
      player.Host(L"Host", {rules, L"room"});
    } else {
      player.Enter(L"Guest");
    }
    PlayUntil([&player] { return player.lobby_seat() != SEAT_NONE; });
  }

  // Does what the screen is waiting for; false when it waits for nothing.
  bool Act() {
    UserHand hand(*app);
    if (IsPromptOpen()) {
      AnswerPrompt();
      return true;
    }
    hand.Settle();
    if (app->screen_info.duel_finished) app->StepFrame();  // only a frame takes the duel screen down
    const PromptWindows& windows = app->prompts;
    for (irr::gui::IGUIButton* button :
         {windows.hand_sign_buttons[0], seed_ % 2 ? windows.go_first_button : windows.go_second_button,
          windows.pick_ok_button, app->dialogs.notice_close_button, app->dialogs.text_input_cancel_button}) {
      if (!button->getParent()->isVisible()) continue;
      hand.Click(button);
      return true;
    }
    return false;
  }

  void AnswerPrompt() {
    if (++prompts_clicked_ > kMostPrompts) throw std::runtime_error("the duel does not end");
    const Prompt prompt = LastAsked().prompt;
    SCOPED_TRACE(MessageName(prompt.type) + ", click " + std::to_string(prompts_clicked_));
    app->StepFrame();
    const ByteBuffer reply = player_.Answer(prompt);
    decided_ = reply;
    try {
      GuiPlayer(*app, prompt).Give(reply);
    } catch (const std::exception& error) {
      FAIL() << error.what();
    }
    EXPECT_FALSE(decided_) << "the clicks gave no reply";
  }

  // Also for the prompts that the client answers by itself, on the link's thread.
  void OnReply(ByteSpan reply) {
    const auto [prompt, facts] = LastAsked();
    EXPECT_EQ(Disagreements(facts, *app), "") << "at " << MessageName(prompt.type);
    if (const auto decided = std::exchange(decided_, std::nullopt)) {
      EXPECT_EQ(Normalised(prompt, reply), Normalised(prompt, *decided));
    }
    SendToServer(UP_REPLY, reply);
  }

  RoomServerOptions ServerOptions() {
    RoomServerOptions options = LoopbackOptions("replay");
    options.seed_source = std::mt19937(seed_);
    options.log = [](const std::string& text) { ADD_FAILURE() << "script error: " << text; };
    options.on_message_sent = [this](DuelInstance* duel, uint8_t, ByteSpan bytes) {
      EXPECT_NE(bytes.front(), DMSG_REPLY_REJECTED);
      const auto prompt = ParsePrompt({bytes.front(), {bytes.begin(), bytes.end()}});
      if (!prompt) return;
      const bool asks_command = prompt->type == DMSG_PROMPT_MAIN || prompt->type == DMSG_PROMPT_BATTLE;
      const std::lock_guard lock(asked_mutex_);
      asked_ = {*prompt, FactsInCore(*duel, prompt->player, asks_command)};
    };
    return options;
  }

  // The room waits for the reply, so while this client holds a prompt it is the last one asked.
  Asked LastAsked() {
    const std::lock_guard lock(asked_mutex_);
    return asked_;
  }

  const uint8_t lobby_seat_ = settings_.tag ? 1 + (seed_ + seed_ / 6) % 3 : 1;
  RandomPlayer player_{seed_, StarterSet::Get().cards()};
  std::optional<ByteBuffer> decided_;  // guarded by `gui_mutex`
  std::mutex asked_mutex_;
  Asked asked_;
  RoomServer server_{ServerOptions()};
  std::deque<NetPlayer> others_;
};

TEST_P(GuiDuel, EveryAnswerCanBeClickedAndTheFieldFollowsTheCore) {
  SCOPED_TRACE(settings_.Text());
  JoinRoom();
  PlayUntil([] { return !ServerLink::IsActive(); });
  if (HasFailure()) return;
  EXPECT_GT(prompts_clicked_, 0);
  EXPECT_TRUE(app->screen_info.duel_finished);
  EXPECT_TRUE(app->lobby.lan_window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Seeds, GuiDuel, ::testing::Range(0u, DuelCount()));

}  // namespace
}  // namespace vantor
