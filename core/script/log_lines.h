// How many lines of the host's log each card or file has written by its errors, debug messages and prints. Each line
// costs the host a write to its error log, and a card may fail or write in a loop, in each of a hundred thousand clones
// of one effect, or at every call over a long duel: its lines are counted by its script's code or file, over the action
// and over the duel, and past either count they are left out, with one line that says so. Another card's lines have
// counts of their own, so one card's flood never hides an honest card's error.
//
// Another card can still make an honest card fail: by raising, again and again, an event that a buggy function of the
// honest card answers, or by calling it through the core. Who caused a call is not always known, so an error that its
// card has written before is not counted again: within an action it is left out, and in a later action it is written
// once more with the number of times it was left out since, on counts of its own. The other card may also vary the
// error's text by the values it hands over, or raise a text of its own that shows any place, so an error is known
// again by where it arose, as the host finds it on the stack (see ScriptHost::ErrorPlaceOnStack), and its text without
// its numbers, and one place tells only a few texts apart for each card or file whose call led to the failing one: the
// rest of those are one error. The lines of an error that another's call led to, or that arose answering an event
// that another's script raised or that the core raised by another's effect, or in what the core runs while another's
// operation waits for it, are on counts of the two together, since either may be the hostile one: a card that
// makes an honest card's line fail in ways of its own, or that fails in ways of its own in a call that an honest card's
// led to, or that has spent its own lines, never spends the honest card's own lines, and the honest card's own errors,
// at that place or any other, keep all of its counts and texts.
//
// The host's questions, which a replay never asks, count apart, so that the duel's lines are the same in a room and in
// its replay.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string_view>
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
// kMostLogLinesInDuel, each card or file may write no more than kLogLinesOfOwnerPastDuelTotal further lines, and all of
// them together kMostLogLinesPastDuelTotal, so that an honest card's few errors are still logged and the log no longer
// grows with the number of hostile scripts.
inline constexpr int kMostLogLinesInDuel = 20'000;
inline constexpr int kLogLinesOfOwnerPastDuelTotal = 10;
inline constexpr int kMostLogLinesPastDuelTotal = 10'000;
// Past the duel's total, the first error that a card or file writes in the duel, the first in its own calls, its first
// debug message or print, and the first line that names a function of it that a bound has silenced, come out of a
// store of their own, so that a flood by others never hides what an honest card says first, whatever it said before:
// four for each of the 5,000 cards that a duel may hold, and the loaded files. Only the scripts of the duel's cards and
// the loaded files take from it: a copy of the effects of any code brings in a script without a card, and a card that
// copies thousands of codes would spend it. When even that is spent, one line says that the log takes no more.
inline constexpr int kMostFirstLogLinesPastDuelTotal = 21'000;
// The texts of errors at one place of a script that are told apart; the further ones there are repeats of one error. A
// place of an honest script fails in one way or two, by the kinds of value it meets.
inline constexpr int kMostErrorTextsOfAPlace = 4;
// The lines that name a function of one card or file that a bound has silenced, in the duel: they are left out of its
// counts above, so that a card that has flooded the log still says what stopped it, but a card of many distinct
// functions could lose one in each action, each time with a line. An honest card never loses one.
inline constexpr int kMostSilencingLinesOfOwner = 100;
// So the duel's log holds at most this many lines, whatever the number of scripts, and the host's questions as many.
inline constexpr int64_t kMostLogLinesOfADuel =
    kMostLogLinesInDuel + kMostLogLinesPastDuelTotal + kMostFirstLogLinesPastDuelTotal + 1;

class ScriptLogLines {
 public:
  enum class Take : uint8_t { kLog, kSayLeftOutInAction, kSayLeftOutInDuel, kSayLogIsFull, kLeaveOut };
  struct Line {
    Take take = Take::kLog;
    int64_t repeats_left_out = 0;  // Of an error written before, since it was last written.
    // Whose error or message it is, and whose call led to it: the line is on the two's counts together where they
    // differ, and the further lines left out are those of the two.
    ScriptOwner owner;
    ScriptOwner cause;
  };

  // A line of `owner`'s, within the questions or the duel: an error, which arose at `place` in a call that `cause`'s
  // call led to, or a debug message or print, which a card writes of its own will.
  Line TakeLine(const ScriptOwner& owner, const ScriptOwner& cause, bool error, std::string_view text,
                std::string_view place, bool question);

  // A line that names a function of `owner`'s that a bound has silenced, within the questions or the duel.
  Take TakeSilencingLine(const ScriptOwner& owner, bool question);

  // A card of the duel has the script of `code`: its first lines are among the store past the duel's total.
  void NoteScriptOfCard(uint32_t code) { codes_of_cards_.insert(code); }

  // The duel's counts of the action start over at each action, and the questions' at each reply.
  void BeginAction();

  // The most lines that one owner wrote in the duel's course, for the bench.
  int most_of_an_owner_in_action() const { return duel_.most_in_action; }
  int most_of_an_owner_in_duel() const { return duel_.most_in_duel; }
  // All lines of the duel, for the bench and the tests.
  int64_t lines_of_duel() const { return duel_.in_duel; }

 private:
  struct Repeat {
    uint64_t action = 0;  // The last in which the error was written.
    int64_t left_out = 0;
  };
  struct Count {
    int in_action = 0;
    int in_duel = 0;     // Its lines but for the repeats of its errors.
    int repeats = 0;     // Of its errors, written again in a later action.
    int past_total = 0;  // Its own lines past the duel's total, and those of its errors in others' calls.
    int silencing = 0;
    bool said_in_action = false;
    bool said_in_duel = false;
    bool said_silencing = false;
    bool wrote_message = false;
    bool wrote_error = false;
    std::map<uint64_t, Repeat> errors;  // By the hash of their key: only those written, so as many as all lines.
    // How many of those each place has from each card or file whose calls led to them, by the hash of both.
    std::map<uint64_t, int> texts_of_place;
  };
  struct Ledger {
    std::map<std::pair<uint32_t, int>, Count> by_owner;  // By the script's code and file, as the bounds know it.
    // The lines of errors that another's call led to, by the failing script and that other: neither one spends the
    // other's own lines, whichever of them is hostile.
    std::map<std::pair<std::pair<uint32_t, int>, std::pair<uint32_t, int>>, Count> by_cause;
    uint64_t action = 0;
    int most_in_action = 0;
    int most_in_duel = 0;
    int64_t in_duel = 0;  // All owners' together, every kind of line.
    int64_t past_total = 0;
    int64_t first_past_total = 0;
    bool said_full = false;

    bool IsPastTotal() const { return in_duel >= kMostLogLinesInDuel; }
  };

  // What an error of `count`'s is known by when it repeats: its place and its text without numbers, or only its place
  // and `cause` once that place has had its texts apart from `cause`.
  static uint64_t KeyOfError(const Count& count, std::string_view place, std::string_view text,
                             const ScriptOwner& cause, uint64_t& place_hash);
  // On `count`'s lines; past the duel's total, of the few further lines of the failing or writing script, `past_total`,
  // so that no more scripts share those than there are scripts, however many cards call each other.
  Line TakeRepeat(Ledger& ledger, Count& count, int& past_total, Repeat& repeat);
  Take TakeNew(Ledger& ledger, Count& count, int& past_total, bool first);
  Take TakeNewPastTotal(Ledger& ledger, Count& count, int& past_total, bool first);
  // The line that says, once, that the owner's further lines of some kind are left out.
  static Take Say(Ledger& ledger, bool& said, Take take);
  // Says that the log is full, once; after that nothing.
  static Take Full(Ledger& ledger);
  static void Charge(Ledger& ledger, Count& count);
  // Whether `owner` writes its first lines past the duel's total from the store of its own: a loaded file, or the
  // script of a card of the duel.
  bool HasFirstLines(const ScriptOwner& owner) const { return owner.code == 0 || codes_of_cards_.contains(owner.code); }

  Ledger duel_;
  Ledger questions_;
  std::set<uint32_t> codes_of_cards_;
};

}  // namespace vantor
