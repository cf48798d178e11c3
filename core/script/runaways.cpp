#include "core/script/runaways.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <numeric>
#include <utility>

namespace vantor {
namespace {

int64_t Amount(const ScriptSpending& spent, SpendingKind kind) {
  switch (kind) {
    case SpendingKind::kInstructions: return spent.instructions;
    case SpendingKind::kMessages: return spent.messages;
    case SpendingKind::kBytes: return spent.bytes;
    case SpendingKind::kEvents: return spent.events;
  }
  return 0;
}

std::pair<uint32_t, int> KeyOf(const ScriptOwner& owner) { return {owner.code, owner.file}; }

}  // namespace

size_t ScriptFunctionHash::operator()(const ScriptFunction& function) const {
  const size_t kind = static_cast<size_t>(function.kind);
  return std::hash<uint64_t>()(function.id) ^ (std::hash<uint64_t>()(function.owner.code) << 1) ^
         (static_cast<size_t>(function.owner.file) << 7) ^ (kind << 13);
}

ScriptSpending& ScriptSpending::operator+=(const ScriptSpending& other) {
  instructions += other.instructions;
  messages += other.messages;
  bytes += other.bytes;
  events += other.events;
  return *this;
}

void ScriptRunaways::FindEntry(Ledger& ledger, const ScriptFunction& function) {
  if (const auto found = ledger.index.find(function); found != ledger.index.end()) {
    ledger.last = found->second;
    return;
  }
  if (function.kind != ScriptFunction::Kind::kOwner) {
    size_t& functions = ledger.functions_of[KeyOf(function.owner)];
    if (functions >= kMostFunctionsOfOwner) {
      return FindEntry(ledger, ScriptFunction{.kind = ScriptFunction::Kind::kOwner, .owner = function.owner});
    }
    ++functions;
  }
  ledger.index.emplace(function, ledger.entries.size());
  ledger.last = ledger.entries.size();
  ledger.entries.push_back({.function = function, .owner = function.owner});
  most_functions_kept_apart_ = std::max(most_functions_kept_apart_, ledger.entries.size());
}

void ScriptRunaways::SpentFor(const std::optional<ScriptFunction>& function, int64_t instructions) {
  if (!frames_.empty()) frames_.back().within += instructions;
  if (!function) return;
  const size_t last = action_.last;
  const bool had_entries = !action_.entries.empty();
  FindEntry(action_, *function);
  Entry& entry = action_.entries[action_.last];
  entry.action.instructions += instructions;
  entry.instructions_in_all += instructions;
  if (had_entries) action_.last = last;
}

void ScriptRunaways::Wrote(const ScriptSpending& output) {
  if (!frames_.empty()) Add(EntryOf(frames_.back()), output);
}

// Only the action's own calls are told of: the host's questions write nothing that counts.
void ScriptRunaways::WroteAfterLastCall(const ScriptSpending& output) {
  if (frames_.empty() && action_.last_from_core) action_.entries[*action_.last_from_core].action += output;
}

void ScriptRunaways::Add(Entry& entry, const ScriptSpending& spent) {
  if (entry.call_serial != call_serial_) {
    entry.call_serial = call_serial_;
    entry.call = {};
  }
  entry.call += spent;
  entry.action += spent;
  entry.instructions_in_all += spent.instructions;
}

bool ScriptRunaways::IsOwnerSilenced(const OwnerKey& owner, bool question) const {
  if (!silenced_owners_.empty() && silenced_owners_.contains(owner)) return true;
  return question && !silenced_owners_in_questions_.empty() && silenced_owners_in_questions_.contains(owner);
}

bool ScriptRunaways::IsAmongSilenced(const ScriptFunction& function, bool question) const {
  if (!silenced_.empty() && silenced_.contains(function)) return true;
  if (IsOwnerSilenced(KeyOf(function.owner), question)) return true;
  return question && !silenced_in_questions_.empty() && silenced_in_questions_.contains(function);
}

bool ScriptRunaways::RunsSilenced() const {
  return std::ranges::any_of(frames_, [&](const Frame& frame) { return IsSilenced(frame.function, frame.question); });
}

int64_t ScriptRunaways::ReturnCallsApart(Frame& frame, bool big) {
  if (frame.apart.empty()) return 0;
  Ledger& ledger = LedgerOf(frame.question);
  for (const Apart& apart : frame.apart) {
    AddInstructions(ledger.entries[apart.entry], apart.heavy + (big ? apart.big : 0));
  }
  const int64_t returned = std::exchange(frame.heavy_total, 0) + (big ? std::exchange(frame.big_total, 0) : 0);
  frame.apart.clear();
  frame.big_total = 0;
  frame.borrowed -= std::min(frame.borrowed, returned);
  return returned;
}

void ScriptRunaways::PassCallsApart(Frame& frame, Frame& caller, int64_t passed, int64_t itself, int64_t heavy,
                                    int64_t big) {
  const auto pass = [&](size_t entry, int64_t heavy_part, int64_t big_part) {
    auto same = std::ranges::find(caller.apart, entry, &Apart::entry);
    if (same == caller.apart.end()) same = caller.apart.insert(caller.apart.end(), {.entry = entry});
    same->heavy += heavy_part;
    same->big += big_part;
    caller.heavy_total += heavy_part;
    caller.big_total += big_part;
  };
  for (const Apart& apart : frame.apart) pass(apart.entry, apart.heavy, apart.big);
  if (const int64_t rest = passed - frame.heavy_total - frame.big_total; rest > heavy) {
    pass(frame.entry, rest, 0);
  } else if (itself > big) {
    pass(frame.entry, 0, itself);
  }
}

// Each open call is counted up to now, and from now on afresh. The heavy and big calls within it are their functions'
// own, whether or not it would pass them on as it ends (see Leave): the heavy ones are heavier than any honest call,
// and the big ones, were they the open call's, would be counted for it now and again as it ends over the share.
void ScriptRunaways::CountOpenCalls(int64_t spent) {
  int64_t until = spent;
  for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
    const int64_t returned = ReturnCallsApart(*frame, /*big=*/true);
    const int64_t own = std::max<int64_t>(until - frame->entered - frame->within - returned, 0);
    Entry& entry = EntryOf(*frame);
    Add(entry, {.instructions = own});
    const int64_t booked = BookRebate(*frame, entry, own);
    frame->borrowed = std::max<int64_t>(frame->borrowed - booked, 0);
    if (frame->run != 0 && frame->run <= runs_.size()) runs_[frame->run - 1].own += own - booked;
    until = frame->entered;
  }
  for (Frame& frame : frames_) {
    frame.entered = spent;
    frame.within = 0;
  }
}

std::optional<ScriptRunaways::Silenced> ScriptRunaways::Silence(Ledger& ledger, size_t entry, bool question) {
  Entry& chosen = ledger.entries[entry];
  if (chosen.function.kind == ScriptFunction::Kind::kOwner && chosen.owner.known()) {
    return SilenceOwner(ledger, KeyOf(chosen.owner), question);
  }
  if (chosen.function.kind == ScriptFunction::Kind::kNone) return std::nullopt;
  auto& silenced = question ? silenced_in_questions_ : silenced_;
  if (chosen.function.kind == ScriptFunction::Kind::kOwner) return SilenceFurtherOfNobody(ledger, entry, question);
  if (!silenced.insert(chosen.function).second) return std::nullopt;
  Silenced result{.function = chosen.function, .owner = chosen.owner, .spent = std::exchange(chosen.action, {})};
  chosen.call = {};
  chosen.borrowed = 0;
  if (chosen.owner.known()) ledger.lost_a_function.insert(KeyOf(chosen.owner));
  newly_silenced_.push_back(result);
  return result;
}

// Nobody's further functions, booked together, are silenced as those of them that run now, each on its own: one that
// runs later is stopped for nothing that they spent. What they spent together is set aside, whether or not one runs.
std::optional<ScriptRunaways::Silenced> ScriptRunaways::SilenceFurtherOfNobody(Ledger& ledger, size_t entry,
                                                                               bool question) {
  auto& silenced = question ? silenced_in_questions_ : silenced_;
  Entry& further = ledger.entries[entry];
  ScriptSpending spent = std::exchange(further.action, {});
  further.call = {};
  further.borrowed = 0;
  std::optional<Silenced> first;
  for (const Frame& frame : frames_) {
    if (frame.question != question || frame.entry != entry || !silenced.insert(frame.function).second) continue;
    newly_silenced_.push_back({.function = frame.function, .owner = further.owner, .spent = std::exchange(spent, {})});
    if (!first) first = newly_silenced_.back();
  }
  return first;
}

// What each owner's functions spent is set aside at once, and the log names the owner once, in the order that its
// functions were first called. `chosen` is indexed as the ledger's owners.
void ScriptRunaways::SilenceOwners(Ledger& ledger, const std::vector<bool>& chosen, bool question) {
  std::vector<std::optional<Silenced>> silenced(chosen.size());
  for (size_t at = 0; at < ledger.entries.size(); ++at) {
    Entry& entry = ledger.entries[at];
    const size_t owner = ledger.owner_of[at];
    if (!chosen[owner] || !entry.owner.known() || IsSilenced(entry.function, question)) continue;
    if (!silenced[owner]) {
      silenced[owner] = Silenced{.function = entry.function, .owner = entry.owner, .whole_owner = true};
    }
    silenced[owner]->spent += std::exchange(entry.action, {});
    entry.call = {};
    entry.borrowed = 0;
  }
  for (size_t owner = 0; owner < chosen.size(); ++owner) {
    if (!silenced[owner]) continue;
    (question ? silenced_owners_in_questions_ : silenced_owners_).insert(ledger.owners[owner]);
    newly_silenced_.push_back(*silenced[owner]);
  }
}

std::optional<ScriptRunaways::Silenced> ScriptRunaways::SilenceOwner(Ledger& ledger, const OwnerKey& owner,
                                                                     bool question) {
  NumberOwners(ledger);
  std::vector<bool> chosen(ledger.owners.size());
  chosen[ledger.owner_index.at(owner)] = true;
  const size_t silenced_before = newly_silenced_.size();
  SilenceOwners(ledger, chosen, question);
  if (newly_silenced_.size() == silenced_before) return std::nullopt;
  return newly_silenced_.back();
}

// Entries are numbered by their owners only as a silencing looks at them, and never again.
void ScriptRunaways::NumberOwners(Ledger& ledger) {
  for (size_t at = ledger.owner_of.size(); at < ledger.entries.size(); ++at) {
    const OwnerKey key = KeyOf(ledger.entries[at].owner);
    const auto [found, added] = ledger.owner_index.try_emplace(key, ledger.owners.size());
    if (added) ledger.owners.push_back(key);
    ledger.owner_of.push_back(found->second);
  }
}

std::optional<size_t> ScriptRunaways::TopEntry(const Ledger& ledger, bool question, int64_t floor,
                                               const std::function<int64_t(const Entry&)>& amount) const {
  std::optional<size_t> top;
  int64_t most = floor;
  for (size_t at = 0; at < ledger.entries.size(); ++at) {
    const Entry& entry = ledger.entries[at];
    if (IsSilenced(entry.function, question)) continue;
    if (const int64_t spent = amount(entry); spent > most) {
      most = spent;
      top = at;
    }
  }
  return top;
}

std::optional<size_t> ScriptRunaways::TopOfCall(const Ledger& ledger, SpendingKind kind, bool question) const {
  return TopEntry(ledger, question, 0,
                  [&](const Entry& entry) { return entry.call_serial == call_serial_ ? Amount(entry.call, kind) : 0; });
}

// A card that runs away with one function after another is silenced as a whole at its second.
std::optional<ScriptRunaways::Silenced> ScriptRunaways::SilenceForTheCall(Ledger& ledger, size_t entry, bool question) {
  const int64_t of_call =
      ledger.entries[entry].call_serial == call_serial_ ? ledger.entries[entry].call.instructions : 0;
  const ScriptOwner& owner = ledger.entries[entry].owner;
  std::optional<Silenced> silenced = owner.known() && ledger.lost_a_function.contains(KeyOf(owner))
                                         ? SilenceOwner(ledger, KeyOf(owner), question)
                                         : Silence(ledger, entry, question);
  if (silenced) silenced->of_call = of_call;
  return silenced;
}

std::optional<ScriptRunaways::Silenced> ScriptRunaways::SilenceTopOfCall(SpendingKind kind, int64_t spent,
                                                                         bool question) {
  CountOpenCalls(spent);
  Ledger& ledger = LedgerOf(question);
  const auto top = TopOfCall(ledger, kind, question);
  return top ? SilenceForTheCall(ledger, *top, question) : std::nullopt;
}

std::optional<ScriptRunaways::Silenced> ScriptRunaways::SilenceIdleTopOfCall(int64_t spent, bool question) {
  CountOpenCalls(spent);
  Ledger& ledger = LedgerOf(question);
  const auto top = TopOfCall(ledger, SpendingKind::kInstructions, question);
  if (!top) return std::nullopt;
  const ScriptOwner& owner = ledger.entries[*top].owner;
  const bool whole = owner.known() && ledger.lost_a_function.contains(KeyOf(owner));
  const bool open = std::ranges::any_of(frames_, [&](const Frame& frame) {
    if (frame.question != question) return false;
    return frame.entry == *top || (whole && KeyOf(ledger.entries[frame.entry].owner) == KeyOf(owner));
  });
  return open ? std::nullopt : SilenceForTheCall(ledger, *top, question);
}

std::optional<ScriptRunaways::Silenced> ScriptRunaways::SilenceRunning(bool question) {
  Ledger& ledger = LedgerOf(question);
  std::optional<size_t> running = ledger.last_from_core;
  if (!frames_.empty() && frames_.back().question == question) running = frames_.back().entry;
  if (!running || *running >= ledger.entries.size()) return std::nullopt;
  const ScriptOwner& owner = ledger.entries[*running].owner;
  if (owner.known() && ledger.lost_a_function.contains(KeyOf(owner)))
    return SilenceOwner(ledger, KeyOf(owner), question);
  return Silence(ledger, *running, question);
}

std::optional<ScriptRunaways::Silenced> ScriptRunaways::SilenceOpenForTheCall(size_t out, int64_t spent,
                                                                              bool question) {
  if (frames_.size() <= out) return std::nullopt;
  const Frame& frame = frames_[frames_.size() - 1 - out];
  if (frame.question != question) return std::nullopt;
  const size_t entry = frame.entry;
  CountOpenCalls(spent);
  return SilenceForTheCall(LedgerOf(question), entry, question);
}

// A call from the core goes on with its coroutine's run, or begins one that the event's raiser started; a call that
// the core makes within a started run is one that the run started, whatever event the core answers with it, so that
// what an answer spends in the filters it gives weighs for the answer first.
size_t ScriptRunaways::StartRun(size_t entry, ScriptRun resumed, ScriptRun cause, uint64_t raise, size_t& spills_to) {
  if (const size_t going_on = PlaceOf(resumed); going_on != 0 && frames_.empty()) return going_on;
  const size_t by = !frames_.empty() && frames_.back().caused ? frames_.back().run : PlaceOf(cause);
  if (by == 0) return 0;
  if (const auto found = run_index_.find(RunKey(entry, by)); found != run_index_.end()) {
    Run& run = runs_[found->second];
    if (run.raise != raise) {
      ++run.repeats;
      run.raise = raise;
    }
    return found->second + 1;
  }
  if (runs_.size() >= kMostRuns) {
    spills_to = by;
    return 0;
  }
  run_index_.emplace(RunKey(entry, by), runs_.size());
  runs_.push_back({.entry = entry, .cause = by, .raise = raise});
  return runs_.size();
}

// A raiser that fills the runs with calls of one function makes one run of them, and one that fills them with many
// functions then raises in the run of its card or file, so that whatever it raises next still weighs for it.
size_t ScriptRunaways::RunOfRaiser(size_t entry) {
  if (const auto found = run_index_.find(RunKey(entry, 0)); found != run_index_.end()) {
    ++runs_[found->second].repeats;
    return found->second + 1;
  }
  if (runs_.size() < kMostRuns) {
    run_index_.emplace(RunKey(entry, 0), runs_.size());
    runs_.push_back({.entry = entry, .cause = 0});
    return runs_.size();
  }
  const auto [found, added] = owner_runs_.try_emplace(KeyOf(action_.entries[entry].owner), runs_.size());
  if (added) {
    runs_.push_back({.entry = entry, .cause = 0});
  } else {
    ++runs_[found->second].repeats;
  }
  return found->second + 1;
}

ScriptRun ScriptRunaways::RaisingRun() {
  if (frames_.empty() || frames_.back().question) return 0;
  Frame& frame = frames_.back();
  if (frame.run == 0 || frame.run > runs_.size()) frame.run = RunOfRaiser(frame.entry);
  ++runs_[frame.run - 1].raised;
  return first_run_ + frame.run - 1;
}

ScriptRun ScriptRunaways::RaisingRun(ScriptRun& kept, const ScriptFunction& function) {
  if (const size_t place = PlaceOf(kept); place != 0) {
    ++runs_[place - 1].raised;
    return kept;
  }
  FindEntry(action_, function);
  const size_t run = RunOfRaiser(action_.last);
  ++runs_[run - 1].raised;
  kept = first_run_ + run - 1;
  return kept;
}

// The share is put on the account of the run that started the call as if that run's function had spent it, and so
// passes on to the runs that started that one in turn.
int64_t ScriptRunaways::Spill(const Frame& frame, int64_t spent, int64_t answer) {
  if (frame.spills_to > runs_.size()) return 0;
  Run& run = runs_[frame.spills_to - 1];
  const int64_t room = std::max<int64_t>((run.raised + run.repeats) * answer - run.spilled, 0);
  const int64_t spilled = std::min({spent, answer, room});
  run.spilled += spilled;
  run.own += spilled;
  Entry& raiser = action_.entries[run.entry];
  raiser.action.instructions += spilled;
  raiser.instructions_in_all += spilled;
  return spilled;
}

// A run passes on to the run that started it what it spent, with what the runs it started passed on to it, up to
// `answer` for each repeat: that much is the starter's, and what is beyond it the run's own. A run takes on at most
// `answer` for each event it raised and each repeat, and what the runs it started passed on beyond that goes back to
// them, to each by its share. A run that a silenced function started, itself or through others, passes on all of it,
// and a silenced function's run passes on nothing. A run comes after the run that started it, so that one walk from
// the last to the first has each run's whole load before it passes it on.
ScriptRunaways::Weights ScriptRunaways::Weigh(const Ledger& ledger, bool question, int64_t answer,
                                              const std::function<bool(size_t)>& out) const {
  Weights weights{.now = std::vector<int64_t>(ledger.entries.size()),
                  .in_all = std::vector<int64_t>(ledger.entries.size())};
  for (size_t at = 0; at < ledger.entries.size(); ++at) {
    weights.now[at] = ledger.entries[at].action.instructions;
    weights.in_all[at] = ledger.entries[at].instructions_in_all;
  }
  if (question || runs_.empty()) return weights;
  std::vector<bool> excused(runs_.size());
  for (size_t at = 0; at < runs_.size(); ++at) {
    if (const size_t cause = runs_[at].cause; cause != 0) {
      excused[at] = excused[cause - 1] || out(runs_[cause - 1].entry);
    }
  }
  std::vector<int64_t> received(runs_.size());
  std::vector<int64_t> offered(runs_.size());
  std::vector<int64_t> passed(runs_.size());
  for (size_t at = runs_.size(); at-- > 0;) {
    const Run& run = runs_[at];
    offered[at] = received[at];
    if (!excused[at] && !out(run.entry)) received[at] = std::min(received[at], (run.raised + run.repeats) * answer);
    if (run.cause != 0 && !out(run.entry)) {
      const int64_t load = run.own + received[at];
      passed[at] = excused[at] ? load : std::min(load, run.repeats * answer);
      received[run.cause - 1] += passed[at];
    }
    weights.now[run.entry] += received[at] - passed[at];
    weights.in_all[run.entry] += received[at] - passed[at];
  }
  for (size_t at = 0; at < runs_.size(); ++at) {
    const size_t cause = runs_[at].cause;
    if (cause == 0 || offered[cause - 1] == received[cause - 1]) continue;
    const int64_t back = passed[at] - passed[at] * received[cause - 1] / offered[cause - 1];
    weights.now[runs_[at].entry] += back;
    weights.in_all[runs_[at].entry] += back;
  }
  return weights;
}

std::vector<ScriptRunaways::Silenced> ScriptRunaways::SilenceOffenders(int64_t least, int64_t share, int64_t answer,
                                                                       int64_t borrowed_from, int64_t spent,
                                                                       bool question) {
  CountOpenCalls(spent);
  Ledger& ledger = LedgerOf(question);
  NumberOwners(ledger);
  const size_t entries = ledger.entries.size();
  const size_t owners = ledger.owners.size();
  std::vector<int64_t> borrowed(entries);
  for (size_t at = 0; at < entries; ++at) borrowed[at] = ledger.entries[at].borrowed;
  for (const Frame& frame : frames_) {
    if (frame.question == question) borrowed[frame.entry] += frame.borrowed;
  }
  const auto counted = [&](int64_t weight, int64_t without) { return weight >= borrowed_from ? weight : without; };
  // Chosen in this look, and silenced together once none offends any more.
  std::vector<bool> chosen(entries);
  std::vector<bool> whole(owners);
  const auto out = [&](size_t at) {
    const Entry& entry = ledger.entries[at];
    return chosen[at] || (entry.owner.known() && whole[ledger.owner_of[at]]) || IsSilenced(entry.function, question);
  };
  for (;;) {
    const Weights weights = Weigh(ledger, question, answer, out);
    // What the heaviest function, and the heaviest card or file, weigh of the run of calls, what was set aside when
    // they were silenced included: at every look in the overtime, the runaway silenced at the first still weighs.
    int64_t heaviest = 0;
    std::vector<int64_t> owner_totals(owners);
    for (size_t at = 0; at < entries; ++at) {
      heaviest = std::max(heaviest, weights.in_all[at]);
      if (ledger.entries[at].owner.known()) owner_totals[ledger.owner_of[at]] += weights.in_all[at];
    }
    int64_t heaviest_owner = 0;
    for (const int64_t total : owner_totals) heaviest_owner = std::max(heaviest_owner, total);
    const int64_t least_of_function = std::max(least, heaviest / share);
    const int64_t least_of_owner = std::max(least, heaviest_owner / share);
    std::vector<int64_t> weight(entries);
    for (size_t at = 0; at < entries; ++at) {
      weight[at] = counted(weights.now[at], std::max<int64_t>(weights.now[at] - borrowed[at], 0));
    }
    const auto offends = [&](size_t at) { return !out(at) && weight[at] >= least_of_function; };
    // How many functions of each card or file offend, counting one that it lost before in this run of calls, and what
    // the rest of its functions weigh together.
    std::vector<int> offenders(owners);
    std::vector<int64_t> rest(owners);
    std::vector<int64_t> rest_borrowed(owners);
    for (size_t owner = 0; owner < owners; ++owner) {
      offenders[owner] = ledger.lost_a_function.contains(ledger.owners[owner]) ? 1 : 0;
    }
    for (size_t at = 0; at < entries; ++at) {
      if (!ledger.entries[at].owner.known()) continue;
      const size_t owner = ledger.owner_of[at];
      if (chosen[at]) offenders[owner] = std::max(offenders[owner], 1);
      if (offends(at)) {
        ++offenders[owner];
      } else if (!out(at)) {
        rest[owner] += weights.now[at];
        rest_borrowed[owner] += weights.now[at] - weight[at];
      }
    }
    for (size_t owner = 0; owner < owners; ++owner)
      rest[owner] = counted(rest[owner], rest[owner] - rest_borrowed[owner]);
    // The heaviest offender, the first of equals: a function, or a card or file by its rest.
    std::optional<size_t> top_function;
    std::optional<size_t> top_owner;
    int64_t most = 0;
    for (size_t at = 0; at < entries; ++at) {
      if (offends(at) && (!top_function || weight[at] > most)) {
        top_function = at;
        most = weight[at];
      }
    }
    for (size_t owner = 0; owner < owners; ++owner) {
      if (!whole[owner] && rest[owner] >= least_of_owner && rest[owner] > most) {
        top_owner = owner;
        most = rest[owner];
      }
    }
    if (top_owner) {
      whole[*top_owner] = true;
    } else if (!top_function) {
      break;
    } else if (const size_t owner = ledger.owner_of[*top_function];
               ledger.entries[*top_function].owner.known() &&
               (offenders[owner] >= 2 || ledger.entries[*top_function].function.kind == ScriptFunction::Kind::kOwner)) {
      whole[owner] = true;
    } else {
      chosen[*top_function] = true;
    }
  }
  const size_t silenced_before = newly_silenced_.size();
  for (size_t at = 0; at < entries; ++at) {
    const Entry& entry = ledger.entries[at];
    if (chosen[at] && !(entry.owner.known() && whole[ledger.owner_of[at]])) Silence(ledger, at, question);
  }
  SilenceOwners(ledger, whole, question);
  return {newly_silenced_.begin() + static_cast<std::ptrdiff_t>(silenced_before), newly_silenced_.end()};
}

std::vector<ScriptRunaways::Silenced> ScriptRunaways::SilenceHeaviestOwners(int64_t kept, int64_t answer, int64_t spent,
                                                                            bool question) {
  CountOpenCalls(spent);
  Ledger& ledger = LedgerOf(question);
  NumberOwners(ledger);
  const size_t silenced_before = newly_silenced_.size();
  const auto silenced = [&](size_t at) { return IsSilenced(ledger.entries[at].function, question); };
  const Weights weights = Weigh(ledger, question, answer, silenced);
  std::vector<int64_t> totals(ledger.owners.size());
  int64_t rest = 0;
  for (size_t at = 0; at < ledger.entries.size(); ++at) {
    const Entry& entry = ledger.entries[at];
    if (!entry.owner.known() || silenced(at)) continue;
    totals[ledger.owner_of[at]] += weights.now[at];
    rest += weights.now[at];
  }
  // Ties go to the first called.
  std::vector<size_t> heaviest(ledger.owners.size());
  std::iota(heaviest.begin(), heaviest.end(), size_t{0});
  std::ranges::stable_sort(heaviest, std::greater{}, [&](size_t owner) { return totals[owner]; });
  std::vector<bool> chosen(ledger.owners.size());
  for (const size_t owner : heaviest) {
    if (rest <= kept || totals[owner] <= 0) break;
    chosen[owner] = true;
    rest -= totals[owner];
  }
  SilenceOwners(ledger, chosen, question);
  return {newly_silenced_.begin() + static_cast<std::ptrdiff_t>(silenced_before), newly_silenced_.end()};
}

std::optional<ScriptRunaways::Silenced> ScriptRunaways::SilenceTopOfAction(SpendingKind kind, int64_t least,
                                                                           int64_t spent, bool question) {
  CountOpenCalls(spent);
  Ledger& ledger = LedgerOf(question);
  const auto top = TopEntry(ledger, question, std::max<int64_t>(least, 1) - 1,
                            [&](const Entry& entry) { return Amount(entry.action, kind); });
  return top ? Silence(ledger, *top, question) : std::nullopt;
}

std::optional<ScriptRunaways::Silenced> ScriptRunaways::SilenceTopOwnerOfAction(SpendingKind kind, int64_t least,
                                                                                int64_t spent, bool question) {
  CountOpenCalls(spent);
  Ledger& ledger = LedgerOf(question);
  // Owners in the order their functions were first called, so that ties go to the first.
  std::vector<std::pair<std::pair<uint32_t, int>, int64_t>> owners;
  for (const Entry& entry : ledger.entries) {
    if (!entry.owner.known() || IsSilenced(entry.function, question)) continue;
    const auto key = KeyOf(entry.owner);
    auto found = std::ranges::find(owners, key, &decltype(owners)::value_type::first);
    if (found == owners.end()) found = owners.insert(owners.end(), {key, 0});
    found->second += Amount(entry.action, kind);
  }
  const auto top = std::ranges::max_element(owners, std::less{}, &decltype(owners)::value_type::second);
  if (top == owners.end() || top->second < std::max<int64_t>(least, 1)) return std::nullopt;
  return SilenceOwner(ledger, top->first, question);
}

int64_t ScriptRunaways::MostSpentByACard() const {
  std::map<OwnerKey, int64_t> owners;
  int64_t most = 0;
  for (const Entry& entry : action_.entries) {
    if (entry.owner.code != 0) most = std::max(most, owners[KeyOf(entry.owner)] += entry.action.instructions);
  }
  return most;
}

ScriptOwner ScriptRunaways::TopSpender(int64_t spent) {
  CountOpenCalls(spent);
  const auto top = std::ranges::max_element(action_.entries, [](const Entry& left, const Entry& right) {
    return left.action.instructions < right.action.instructions;
  });
  return top == action_.entries.end() ? ScriptOwner() : top->owner;
}

ScriptOwner ScriptRunaways::RunningOwner() const {
  if (frames_.empty()) return {};
  const Ledger& ledger = frames_.back().question ? questions_ : action_;
  return ledger.entries[frames_.back().entry].owner;
}

std::optional<ScriptRunaways::Silenced> ScriptRunaways::SilenceOwner(const ScriptOwner& owner, bool question,
                                                                     bool for_another) {
  if (!owner.known() || IsSilenced(ScriptFunction{.owner = owner}, question)) return std::nullopt;
  auto& owners = question ? silenced_owners_in_questions_ : silenced_owners_;
  owners.insert(owners.end(), std::pair<uint32_t, int>{owner.code, owner.file});
  const Silenced silenced{.owner = owner, .whole_owner = true, .for_holding = true, .for_another = for_another};
  newly_silenced_.push_back(silenced);
  return silenced;
}

}  // namespace vantor
