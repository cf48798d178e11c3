// How many lines of the host's log each card or file has written by its errors, debug messages and prints. Each line
// costs the host a write to its error log, and a card may fail or write in a loop, in each of a hundred thousand clones
// of one effect, or at every call over a long duel: its lines are counted by its script's code or file, over the action
// and over the duel, and past either count they are left out, with one line that says so. Another card's lines have
// counts of their own, so one card's flood never hides an honest card's error.
//
// The host's questions, which a replay never asks, count apart, so that the duel's lines are the same in a room and in
// its replay.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "core/script/owners.h"

namespace vantor {

// An honest card writes nothing to the log over the starter set's puzzles and random duels; a card that is being
// written may write a line for each card it looks at, and a tool that lists a library writes a line for each of its few
// hundred functions. These are the lines that one card or file may write in one action, and in the whole duel: a
// hostile deck of sixty distinct scripts writes at most about 60,000 lines in an action, and 300,000 in the duel.
inline constexpr int kMostLogLinesOfOwnerInAction = 1'000;
inline constexpr int kMostLogLinesOfOwnerInDuel = 5'000;
// Cards of many distinct scripts could each write their count: once the duel's lines of all of them together reach
// kMostLogLinesInDuel, each card or file may write no more than kLogLinesOfOwnerPastDuelTotal in the duel, so that an
// honest card's few errors are still logged and the log no longer grows with the number of hostile scripts.
inline constexpr int kMostLogLinesInDuel = 20'000;
inline constexpr int kLogLinesOfOwnerPastDuelTotal = 100;
// The lines that name a function of one card or file that a bound has silenced, in the duel: they are left out of its
// counts above, so that a card that has flooded the log still says what stopped it, but a card of many distinct
// functions could lose one in each action, each time with a line. An honest card never loses one.
inline constexpr int kMostSilencingLinesOfOwner = 100;

class ScriptLogLines {
 public:
  enum class Take : uint8_t { kLog, kSayLeftOutInAction, kSayLeftOutInDuel, kLeaveOut };

  // A line of `owner`'s, within the questions or the duel.
  Take TakeLine(const ScriptOwner& owner, bool question) {
    Ledger& ledger = question ? questions_ : duel_;
    Count& count = ledger.by_owner[{owner.code, owner.file}];
    const int owner_cap =
        ledger.in_duel >= kMostLogLinesInDuel ? kLogLinesOfOwnerPastDuelTotal : kMostLogLinesOfOwnerInDuel;
    if (count.in_duel >= owner_cap) {
      return std::exchange(count.said_in_duel, true) ? Take::kLeaveOut : Take::kSayLeftOutInDuel;
    }
    if (count.in_action >= kMostLogLinesOfOwnerInAction) {
      return std::exchange(count.said_in_action, true) ? Take::kLeaveOut : Take::kSayLeftOutInAction;
    }
    ++count.in_duel;
    ++ledger.in_duel;
    ledger.most_in_action = std::max(ledger.most_in_action, ++count.in_action);
    ledger.most_in_duel = std::max(ledger.most_in_duel, count.in_duel);
    return Take::kLog;
  }

  // A line that names a function of `owner`'s that a bound has silenced, within the questions or the duel.
  Take TakeSilencingLine(const ScriptOwner& owner, bool question) {
    Count& count = (question ? questions_ : duel_).by_owner[{owner.code, owner.file}];
    if (count.silencing < kMostSilencingLinesOfOwner) {
      ++count.silencing;
      return Take::kLog;
    }
    return std::exchange(count.said_silencing, true) ? Take::kLeaveOut : Take::kSayLeftOutInDuel;
  }

  // The duel's counts of the action start over at each action, and the questions' at each reply.
  void BeginAction() {
    for (Ledger* ledger : {&duel_, &questions_}) {
      for (auto& [owner, count] : ledger->by_owner) {
        count.in_action = 0;
        count.said_in_action = false;
      }
    }
  }

  // The most lines that one owner wrote in the duel's course, for the bench.
  int most_of_an_owner_in_action() const { return duel_.most_in_action; }
  int most_of_an_owner_in_duel() const { return duel_.most_in_duel; }

 private:
  struct Count {
    int in_action = 0;
    int in_duel = 0;
    bool said_in_action = false;
    bool said_in_duel = false;
    int silencing = 0;
    bool said_silencing = false;
  };
  struct Ledger {
    std::map<std::pair<uint32_t, int>, Count> by_owner;  // By the script's code and file, as the bounds know it.
    int most_in_action = 0;
    int most_in_duel = 0;
    int64_t in_duel = 0;  // All owners' together.
  };

  Ledger duel_;
  Ledger questions_;
};

}  // namespace vantor
