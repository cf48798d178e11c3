/*
 * Drives the application from a test and turns its field into lines of text that can be compared.
 * The waiting helpers rest on each other: CloseNoticesUntil asks its question through DrawUntil,
 * which draws a frame and then polls through Eventually. DescribeField gathers the cards with
 * AllCards and names each related card by its place, never by its pointer, so two fields built
 * from different objects compare equal when they look alike.
 */
#include "tests/client/net/net_fixture.h"

#include <set>
#include <sstream>
#include <thread>

#include "client/net/analyser/analyser.h"
#include "client/net/pending_reply.h"
#include "client/net/screen_hold.h"
#include "core/constants/messages.h"

namespace vantor {
namespace {

// Each value is followed by a space, so the integers 1 and 2 give "1 2 " and joined places stay
// apart.
template <typename... Values>
std::string Words(const Values&... values) {
  std::ostringstream line;
  ((line << ::testing::PrintToString(values) << ' '), ...);
  return line.str();
}

// A material's place begins with that of its host, because its own sequence only counts within the
// host.
std::string PlaceOf(const CardView* card) {
  if (!card) return "-";
  const std::string place = Words(card->controller, card->location, card->Sequence());
  return card->overlay_host ? PlaceOf(card->overlay_host) + place : place;
}

// Sorting by text makes the order independent of how the set of pointers is ordered.
std::set<std::string> PlacesOf(const CardViewSet& cards) {
  std::set<std::string> places;
  for (const CardView* card : cards) places.insert(PlaceOf(card));
  return places;
}

std::string Describe(const CardView& card) {
  return PlaceOf(&card) + Words(card.code, card.position, card.owner, card.type, card.attack, card.defense,
                                card.counter_table, card.desc_hints, card.hint_value, card.shown_reversed,
                                card.highlighted, PlaceOf(card.equip_host), PlacesOf(card.targets));
}

}  // namespace

ByteBuffer BusyField() {
  constexpr int kTaken = 3;
  Message snapshot = Message(DMSG_FIELD_SNAPSHOT).U8(5);
  for (int player = 0; player < 2; ++player) {
    snapshot.U32(8000);
    for (int slot = 0; slot < MONSTER_SLOT_COUNT; ++slot) {
      // A taken slot writes three bytes, an empty one a single zero.
      slot < kTaken ? snapshot.U8({1, FACE_UP_ATTACK, 2}) : snapshot.U8(0);
    }
    for (int slot = 0; slot < SPELL_SLOT_COUNT; ++slot) slot < kTaken ? snapshot.U8({1, FACE_DOWN}) : snapshot.U8(0);
    snapshot.U16({10, 10, 10, 10, 10, 0});
  }
  return snapshot.U8(0);
}

void NetTest::PlayWithoutWaiting() {
  SkipMessageWaits(true);
  SetReplySink([this](ByteSpan reply) { replies.emplace_back(reply.begin(), reply.end()); });
  app->screen_info.duel_running = app->screen_info.local_is_player0 = true;
  app->engine_device->setEventReceiver(&field());
}

void NetTest::TearDown() {
  // Threads stop first, as they might still reply. The sink goes next, because it holds a pointer
  // to this test.
  app->StopThreads();
  SetReplySink({});
  ResetAnalyser();
}

bool NetTest::Eventually(const std::function<bool()>& done) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  // The condition is asked before the clock, so one that already holds succeeds at once.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(100us);
  }
  return true;
}

bool NetTest::DrawUntil(const std::function<bool()>& done) {
  return Eventually([&] {
    // A frame is drawn before each question, so at least one is drawn even if the condition
    // already holds.
    app->StepFrame();
    const auto lock = LockGuiBesidePile();  // as a frame does
    return done();
  });
}

std::vector<std::wstring> NetTest::CloseNoticesUntil(const std::function<bool()>& done, size_t most) {
  std::vector<std::wstring> closed;
  const auto close_or_done = [&] {
    // With `most` at 2 this stops at three closed notices, so the caller can see that there were
    // too many.
    if (closed.size() > most || done()) return true;
    if (app->dialogs.notice_window->isVisible() && app->window_fades.empty()) {
      // The text is read before the flag lets the waiting side go on and perhaps write the next
      // notice.
      closed.emplace_back(app->dialogs.notice_text->getText());
      app->dialogs.notice_window->setVisible(false);
      app->user_reply_flag.Set();
    }
    return false;
  };
  EXPECT_TRUE(DrawUntil(close_or_done));
  return closed;
}

CardViewList NetTest::AllCards() {
  // Materials lie in no container, so they come from the pool.
  CardViewList cards = field().overlay_pool;
  for (const int side : kSides) {
    for (const uint32_t location : kContainerLocations) {
      const CardViewList& container = *field().Container(side, location);
      cards.insert(cards.end(), container.begin(), container.end());
    }
  }
  // Empty slots are null in their containers, and callers dereference every card.
  std::erase(cards, nullptr);
  return cards;
}

std::vector<std::string> NetTest::DescribeField() {
  const auto lock = app->LockGui();
  const DuelScreenInfo& screen = app->screen_info;
  std::vector<std::string> lines = {Words(screen.turn_count, screen.life_points, screen.tag_partner_active,
                                          field().extra_face_up_count, field().player_desc_hints,
                                          field().disabled_zones, field().deck_top_shown)};
  for (const CardView* card : AllCards()) lines.push_back(Describe(*card));
  for (const ClientChainEntry& link : field().chain_entries) {
    lines.push_back(Words(link.code, link.solved, PlaceOf(link.card), PlacesOf(link.targets)));
  }
  return lines;
}

}  // namespace vantor
