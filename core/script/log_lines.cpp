/*
 * Decides whether a line that a script wants logged is written, left out, or replaced by a notice
 * that lines are missing. Messages and errors enter through TakeLine, where an error is hashed to
 * tell a repeat from a new one; silencing lines have their own entry and limit. Two separate
 * ledgers, one for the duel and one for questions, hold the counts by owner and by owner with
 * cause, which the decisions both read and update. BeginAction has to mark the start of an action,
 * or the limits for one action stay used up.
 */
#include "core/script/log_lines.h"

#include <algorithm>

namespace vantor {
namespace {

constexpr uint64_t kEmptyHash = 0xcbf29ce484222325;

// The same in every process, so that a room and its replay leave out the same repeats.
uint64_t HashOfByte(uint64_t hash, char byte) { return (hash ^ static_cast<uint8_t>(byte)) * 0x100000001b3; }

bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

// Lowest byte first by shifting, so the result does not depend on the machine's byte order: 258
// feeds 2, 1, 0, 0.
uint64_t HashOfNumber(uint64_t hash, uint32_t number) {
  for (int shift = 0; shift < 32; shift += 8) hash = HashOfByte(hash, static_cast<char>(number >> shift));
  return hash;
}

std::pair<uint32_t, int> KeyOfOwner(const ScriptOwner& owner) { return {owner.code, owner.file}; }

}  // namespace

uint64_t ScriptLogLines::KeyOfError(const Count& count, std::string_view place, std::string_view text,
                                    const ScriptOwner& cause, uint64_t& place_hash) {
  uint64_t hash = kEmptyHash;
  for (const char byte : place) hash = HashOfByte(hash, byte);
  uint64_t key = HashOfByte(hash, '\n');
  for (const char byte : text) {
    if (!IsDigit(byte)) key = HashOfByte(key, byte);
  }
  // Kept apart from the place's own key for the cause, which stands for the further texts of the place from it.
  key = HashOfByte(key, '\n');
  place_hash = HashOfNumber(HashOfNumber(HashOfByte(hash, '\t'), cause.code), static_cast<uint32_t>(cause.file));
  // A text already logged keeps its own key even when its place is full. Other texts then share
  // place_hash, so together they count as one more error of that place and cause.
  if (count.errors.contains(key)) return key;
  const auto texts = count.texts_of_place.find(place_hash);
  return texts != count.texts_of_place.end() && texts->second >= kMostErrorTextsOfAPlace ? place_hash : key;
}

ScriptLogLines::Line ScriptLogLines::TakeLine(const ScriptOwner& owner, const ScriptOwner& cause, bool error,
                                              std::string_view text, std::string_view place, bool question) {
  Ledger& ledger = question ? questions_ : duel_;
  Count& count = ledger.by_owner[KeyOfOwner(owner)];
  if (!error) {
    // A card that has written an error still has its first message.
    const Take take = TakeNew(ledger, count, count.past_total, !count.wrote_message && HasFirstLines(owner));
    if (take == Take::kLog) count.wrote_message = true;
    return {.take = take, .owner = owner, .cause = owner};
  }
  // Either of the two may be the hostile one: the one that fails chooses the text, the one that called it the values.
  const bool own = KeyOfOwner(cause) == KeyOfOwner(owner);
  // An error caused by another script uses up the limits of that pair, not the failing script's
  // own. The known errors and the lines past the total stay with the failing script, whoever calls
  // it.
  Count& payer = own ? count : ledger.by_cause[{KeyOfOwner(owner), KeyOfOwner(cause)}];
  uint64_t place_hash = 0;
  const uint64_t hash = KeyOfError(count, place, text, cause, place_hash);
  if (const auto found = count.errors.find(hash); found != count.errors.end()) {
    Line line = TakeRepeat(ledger, payer, count.past_total, found->second);
    line.owner = owner;
    line.cause = cause;
    return line;
  }
  // Past the duel's total, the first error of the failing script, and the first of its own calls, are logged: once
  // each for each script, however many cards call it.
  const bool first = HasFirstLines(owner) && (own ? !payer.wrote_error : count.errors.empty());
  const Take take = TakeNew(ledger, payer, count.past_total, first);
  if (take == Take::kLog) {
    // Recorded when logged and not before: an error that was refused is tried as new the next
    // time.
    count.errors.emplace(hash, Repeat{.action = ledger.action});
    ++count.texts_of_place[place_hash];
    payer.wrote_error = true;
  }
  return {.take = take, .owner = owner, .cause = cause};
}

// Logs a known error at most once in an action, and counts the times it was left out.
ScriptLogLines::Line ScriptLogLines::TakeRepeat(Ledger& ledger, Count& count, int& past_total, Repeat& repeat) {
  if (repeat.action == ledger.action || count.in_action >= kMostLogLinesOfOwnerInAction ||
      count.repeats >= kMostLogLinesOfOwnerInDuel) {
    ++repeat.left_out;
    return {.take = Take::kLeaveOut};
  }
  if (ledger.IsPastTotal()) {
    // A repeat is one of the few further lines too, or a script of many errors would write them all again.
    if (past_total >= kLogLinesOfOwnerPastDuelTotal) {
      ++repeat.left_out;
      return {.take = Say(ledger, count.said_in_duel, Take::kSayLeftOutInDuel)};
    }
    if (ledger.past_total >= kMostLogLinesPastDuelTotal) {
      ++repeat.left_out;
      return {.take = Full(ledger)};
    }
    ++past_total;
    ++ledger.past_total;
  }
  repeat.action = ledger.action;
  ++count.repeats;
  Charge(ledger, count);
  // Logged in action 1 and met three more times there, an error is logged again in action 2 with
  // repeats_left_out 3, and the count restarts at 0.
  return {.take = Take::kLog, .repeats_left_out = std::exchange(repeat.left_out, 0)};
}

ScriptLogLines::Take ScriptLogLines::TakeNew(Ledger& ledger, Count& count, int& past_total, bool first) {
  if (ledger.IsPastTotal()) return TakeNewPastTotal(ledger, count, past_total, first);
  // The duel's limit is tested first, so an owner over both limits gets the notice that holds for
  // longer.
  if (count.in_duel >= kMostLogLinesOfOwnerInDuel) return Say(ledger, count.said_in_duel, Take::kSayLeftOutInDuel);
  if (count.in_action >= kMostLogLinesOfOwnerInAction) {
    return Say(ledger, count.said_in_action, Take::kSayLeftOutInAction);
  }
  ++count.in_duel;
  Charge(ledger, count);
  return Take::kLog;
}

// A first line draws on a reserve of its own and skips the owner's limits, so scripts that filled
// the log cannot use up its place.
ScriptLogLines::Take ScriptLogLines::TakeNewPastTotal(Ledger& ledger, Count& count, int& past_total, bool first) {
  if (first) {
    if (ledger.first_past_total >= kMostFirstLogLinesPastDuelTotal) return Full(ledger);
    ++ledger.first_past_total;
  } else if (past_total >= kLogLinesOfOwnerPastDuelTotal || count.in_duel >= kMostLogLinesOfOwnerInDuel) {
    return Say(ledger, count.said_in_duel, Take::kSayLeftOutInDuel);
  } else if (count.in_action >= kMostLogLinesOfOwnerInAction) {
    return Say(ledger, count.said_in_action, Take::kSayLeftOutInAction);
  } else if (ledger.past_total >= kMostLogLinesPastDuelTotal) {
    return Full(ledger);
  } else {
    ++past_total;
    ++ledger.past_total;
  }
  ++count.in_duel;
  Charge(ledger, count);
  return Take::kLog;
}

// Bypasses Charge, so these lines leave the owner's room for messages and errors untouched, though
// they still count towards the ledger's total.
ScriptLogLines::Take ScriptLogLines::TakeSilencingLine(const ScriptOwner& owner, bool question) {
  Ledger& ledger = question ? questions_ : duel_;
  Count& count = ledger.by_owner[{owner.code, owner.file}];
  if (count.silencing >= kMostSilencingLinesOfOwner) return Say(ledger, count.said_silencing, Take::kSayLeftOutInDuel);
  if (ledger.IsPastTotal()) {
    if (count.silencing == 0 && HasFirstLines(owner)) {
      if (ledger.first_past_total >= kMostFirstLogLinesPastDuelTotal) return Full(ledger);
      ++ledger.first_past_total;
    } else if (ledger.past_total >= kMostLogLinesPastDuelTotal) {
      return Full(ledger);
    } else {
      ++ledger.past_total;
    }
  }
  ++count.silencing;
  ++ledger.in_duel;
  return Take::kLog;
}

void ScriptLogLines::BeginAction() {
  for (Ledger* ledger : {&duel_, &questions_}) {
    // A new action number lets errors logged earlier be logged again.
    ++ledger->action;
    for (auto& [owner, count] : ledger->by_owner) {
      count.in_action = 0;
      count.said_in_action = false;
    }
    for (auto& [owners, count] : ledger->by_cause) {
      count.in_action = 0;
      count.said_in_action = false;
    }
  }
}

// A notice is a line too and takes room. The flag is set after the room is found, so a notice that
// did not fit is not marked as given.
ScriptLogLines::Take ScriptLogLines::Say(Ledger& ledger, bool& said, Take take) {
  if (said) return Take::kLeaveOut;
  if (ledger.IsPastTotal()) {
    if (ledger.past_total >= kMostLogLinesPastDuelTotal) return Full(ledger);
    ++ledger.past_total;
  }
  said = true;
  ++ledger.in_duel;
  return take;
}

// Gives its notice once for the ledger, even past the limits; BeginAction does not reset it.
ScriptLogLines::Take ScriptLogLines::Full(Ledger& ledger) {
  if (std::exchange(ledger.said_full, true)) return Take::kLeaveOut;
  ++ledger.in_duel;
  return Take::kSayLogIsFull;
}

// A caller that raises count.in_duel must do so first, since the maximum is read from it here.
void ScriptLogLines::Charge(Ledger& ledger, Count& count) {
  ++ledger.in_duel;
  ledger.most_in_action = std::max(ledger.most_in_action, ++count.in_action);
  ledger.most_in_duel = std::max(ledger.most_in_duel, count.in_duel);
}

}  // namespace vantor
