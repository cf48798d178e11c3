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
  const auto [found, added] = ledger.index.try_emplace(function, ledger.entries.size());
  if (added) ledger.entries.push_back({.function = function, .owner = function.owner});
  ledger.last = found->second;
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
  return std::ranges::any_of(frames_, [&](const Frame& frame) {
    const Ledger& ledger = frame.question ? questions_ : action_;
    return IsSilenced(ledger.entries[frame.entry].function, frame.question);
  });
}

// Each open call is counted up to now, and from now on afresh.
void ScriptRunaways::CountOpenCalls(int64_t spent) {
  int64_t until = spent;
  for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
    Add(EntryOf(*frame), {.instructions = std::max<int64_t>(until - frame->entered - frame->within, 0)});
    until = frame->entered;
  }
  for (Frame& frame : frames_) {
    frame.entered = spent;
    frame.within = 0;
  }
}

std::optional<ScriptRunaways::Silenced> ScriptRunaways::Silence(Ledger& ledger, size_t entry, bool question) {
  Entry& chosen = ledger.entries[entry];
  if (chosen.function.kind == ScriptFunction::Kind::kNone) return std::nullopt;
  auto& silenced = question ? silenced_in_questions_ : silenced_;
  if (!silenced.insert(chosen.function).second) return std::nullopt;
  Silenced result{.function = chosen.function, .owner = chosen.owner, .spent = std::exchange(chosen.action, {})};
  chosen.call = {};
  if (chosen.owner.known()) ledger.lost_a_function.insert(KeyOf(chosen.owner));
  newly_silenced_.push_back(result);
  return result;
}

// What each owner's functions spent is set aside at once, and the log names the owner once, in the order that its
// functions were first called. `chosen` is indexed as the ledger's owners.
void ScriptRunaways::SilenceOwners(Ledger& ledger, const std::vector<bool>& chosen, bool question) {
  std::vector<std::optional<Silenced>> silenced(chosen.size());
  for (size_t at = 0; at < ledger.entries.size(); ++at) {
    Entry& entry = ledger.entries[at];
    const size_t owner = ledger.owner_of[at];
    if (!chosen[owner] || !entry.owner.known() || IsSilenced(entry.function, question)) continue;
    if (!silenced[owner]) silenced[owner] = Silenced{.function = entry.function, .owner = entry.owner};
    silenced[owner]->spent += std::exchange(entry.action, {});
    entry.call = {};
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

std::optional<ScriptRunaways::Silenced> ScriptRunaways::SilenceTopOfCall(SpendingKind kind, int64_t spent,
                                                                         bool question) {
  CountOpenCalls(spent);
  Ledger& ledger = LedgerOf(question);
  const auto top = TopEntry(ledger, question, 0, [&](const Entry& entry) {
    return entry.call_serial == call_serial_ ? Amount(entry.call, kind) : 0;
  });
  if (!top) return std::nullopt;
  // A card that runs away with one function after another is silenced as a whole at its second.
  const ScriptOwner& owner = ledger.entries[*top].owner;
  if (owner.known() && ledger.lost_a_function.contains(KeyOf(owner)))
    return SilenceOwner(ledger, KeyOf(owner), question);
  return Silence(ledger, *top, question);
}

std::vector<ScriptRunaways::Silenced> ScriptRunaways::SilenceOffenders(int64_t least, int64_t share, int64_t spent,
                                                                       bool question) {
  CountOpenCalls(spent);
  Ledger& ledger = LedgerOf(question);
  NumberOwners(ledger);
  const size_t silenced_before = newly_silenced_.size();
  // What the heaviest function, and the heaviest card or file, spent of the run of calls, what was set aside when
  // they were silenced included: at every look in the overtime, the runaway silenced at the first still weighs.
  int64_t heaviest = 0;
  std::vector<int64_t> owner_totals(ledger.owners.size());
  for (size_t at = 0; at < ledger.entries.size(); ++at) {
    const Entry& entry = ledger.entries[at];
    heaviest = std::max(heaviest, entry.instructions_in_all);
    if (entry.owner.known()) owner_totals[ledger.owner_of[at]] += entry.instructions_in_all;
  }
  int64_t heaviest_owner = 0;
  for (const int64_t total : owner_totals) heaviest_owner = std::max(heaviest_owner, total);
  const int64_t least_of_function = std::max(least, heaviest / share);
  const int64_t least_of_owner = std::max(least, heaviest_owner / share);
  const auto offends = [&](const Entry& entry) {
    return entry.action.instructions >= least_of_function && !IsSilenced(entry.function, question);
  };
  // How many functions of each card or file offend, counting one that it lost before in this run of calls.
  std::vector<int> offenders(ledger.owners.size());
  for (size_t owner = 0; owner < ledger.owners.size(); ++owner) {
    offenders[owner] = ledger.lost_a_function.contains(ledger.owners[owner]) ? 1 : 0;
  }
  for (size_t at = 0; at < ledger.entries.size(); ++at) {
    if (offends(ledger.entries[at])) ++offenders[ledger.owner_of[at]];
  }
  std::vector<bool> whole(ledger.owners.size());
  for (size_t at = 0; at < ledger.entries.size(); ++at) {
    const Entry& entry = ledger.entries[at];
    if (!offends(entry)) continue;
    if (const size_t owner = ledger.owner_of[at]; entry.owner.known() && offenders[owner] >= 2) {
      whole[owner] = true;
    } else {
      Silence(ledger, at, question);
    }
  }
  // What the rest of each card's or file's functions spent together.
  std::vector<int64_t> rest(ledger.owners.size());
  for (size_t at = 0; at < ledger.entries.size(); ++at) {
    const Entry& entry = ledger.entries[at];
    if (entry.owner.known() && !IsSilenced(entry.function, question))
      rest[ledger.owner_of[at]] += entry.action.instructions;
  }
  for (size_t owner = 0; owner < ledger.owners.size(); ++owner) {
    if (rest[owner] >= least_of_owner) whole[owner] = true;
  }
  SilenceOwners(ledger, whole, question);
  return {newly_silenced_.begin() + static_cast<std::ptrdiff_t>(silenced_before), newly_silenced_.end()};
}

std::vector<ScriptRunaways::Silenced> ScriptRunaways::SilenceHeaviestOwners(int64_t kept, int64_t spent,
                                                                            bool question) {
  CountOpenCalls(spent);
  Ledger& ledger = LedgerOf(question);
  NumberOwners(ledger);
  const size_t silenced_before = newly_silenced_.size();
  std::vector<int64_t> totals(ledger.owners.size());
  int64_t rest = 0;
  for (size_t at = 0; at < ledger.entries.size(); ++at) {
    const Entry& entry = ledger.entries[at];
    if (!entry.owner.known() || IsSilenced(entry.function, question)) continue;
    totals[ledger.owner_of[at]] += entry.action.instructions;
    rest += entry.action.instructions;
  }
  // Ties go to the first called.
  std::vector<size_t> heaviest(ledger.owners.size());
  std::iota(heaviest.begin(), heaviest.end(), size_t{0});
  std::ranges::stable_sort(heaviest, std::greater{}, [&](size_t owner) { return totals[owner]; });
  std::vector<bool> chosen(ledger.owners.size());
  for (const size_t owner : heaviest) {
    if (rest <= kept || totals[owner] == 0) break;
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

std::optional<ScriptRunaways::Silenced> ScriptRunaways::SilenceOwner(const ScriptOwner& owner, bool question) {
  if (!owner.known() || IsSilenced(ScriptFunction{.owner = owner}, question)) return std::nullopt;
  auto& owners = question ? silenced_owners_in_questions_ : silenced_owners_;
  owners.insert(owners.end(), std::pair<uint32_t, int>{owner.code, owner.file});
  const Silenced silenced{.owner = owner};
  newly_silenced_.push_back(silenced);
  return silenced;
}

}  // namespace vantor
