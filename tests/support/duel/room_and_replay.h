// A duel played twice: in its room, whose host asks about a card between the duel's steps, and in its replay, which
// nobody asks. What the host asks must never change the duel, so whatever it shows is the same in both.
#pragma once

#include <utility>
#include <vector>

#include "core/objects/core_api.h"
#include "tests/support/duel/duel_test.h"

namespace vantor {

// One run of the duel, in the room or in its replay.
class RoomOrReplay : public DuelTest {
 public:
  explicit RoomOrReplay(bool room) : room_(room) {}
  using DuelTest::Await;
  using DuelTest::EndTurn;
  using DuelTest::Eval;
  using DuelTest::Field;
  using DuelTest::Hand;
  using DuelTest::PassAll;
  using DuelTest::Resolve;
  using DuelTest::RunLua;
  using DuelTest::Start;
  using DuelTest::Summon;
  using DuelTest::TakeScriptErrors;
  using DuelTest::Yes;
  void TestBody() override {}

  bool room() const { return room_; }
  // The room asks for the code and attack of player 0's first monster; its replay asks nothing.
  void Ask() {
    if (room_) CoreDescribeCard(duel(), 0, ZONE_MONSTER, 0, QF_CODE | QF_ATTACK, false);
  }

 private:
  bool room_;
};

// What `play` shows of the duel, in its replay and then in its room.
template <typename Play>
auto InReplayAndRoom(Play play) {
  std::vector<decltype(play(std::declval<RoomOrReplay&>()))> shown;
  for (const bool room : {false, true}) {
    RoomOrReplay run(room);
    shown.push_back(play(run));
  }
  return shown;
}

}  // namespace vantor
