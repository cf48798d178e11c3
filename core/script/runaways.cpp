#include "core/script/runaways.h"

#include <algorithm>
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

std::pair<uint32_t, int> OwnerKey(const ScriptOwner& owner) { return {owner.code, owner.file}; }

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

void ScriptRunaways::Enter(const ScriptFunction& function, int64_t spent, bool question) {
  Ledger& ledger = LedgerOf(question);
  // A filter is called for every card of a group, one after the other.
  if (ledger.entries.empty() || !(ledger.entries[ledger.last].function == function)) {
    const auto [found, added] = ledger.index.try_emplace(function, ledger.entries.size());
    if (added) ledger.entries.push_back({.function = function, .owner = function.owner});
    ledger.last = found->second;
  }
  frames_.push_back({.question = question, .entry = ledger.last, .entered = spent});
}

void ScriptRunaways::Leave(int64_t spent) {
  if (frames_.empty()) return;
  const Frame frame = frames_.back();
  frames_.pop_back();
  const int64_t whole = spent - frame.entered;
  Add(EntryOf(frame), {.instructions = std::max<int64_t>(whole - frame.within, 0)});
  if (!frames_.empty()) frames_.back().within += whole;
}

void ScriptRunaways::Wrote(const ScriptSpending& output) {
  if (!frames_.empty()) Add(EntryOf(frames_.back()), output);
}

void ScriptRunaways::Add(Entry& entry, const ScriptSpending& spent) {
  if (entry.call_serial != call_serial_) {
    entry.call_serial = call_serial_;
    entry.call = {};
  }
  entry.call += spent;
  entry.action += spent;
}

bool ScriptRunaways::IsSilenced(const ScriptFunction& function, bool question) const {
  if (!silenced_.empty() && silenced_.contains(function)) return true;
  const auto key = OwnerKey(function.owner);
  if (std::ranges::find(silenced_owners_, key) != silenced_owners_.end()) return true;
  if (!question) return false;
  if (std::ranges::find(silenced_owners_in_questions_, key) != silenced_owners_in_questions_.end()) return true;
  return !silenced_in_questions_.empty() && silenced_in_questions_.contains(function);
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
  newly_silenced_.push_back(result);
  return result;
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

std::optional<ScriptRunaways::Silenced> ScriptRunaways::SilenceTopOfCall(SpendingKind kind, bool question) {
  Ledger& ledger = LedgerOf(question);
  const auto top = TopEntry(ledger, question, 0, [&](const Entry& entry) {
    return entry.call_serial == call_serial_ ? Amount(entry.call, kind) : 0;
  });
  return top ? Silence(ledger, *top, question) : std::nullopt;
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
    const auto key = OwnerKey(entry.owner);
    auto found = std::ranges::find(owners, key, &decltype(owners)::value_type::first);
    if (found == owners.end()) found = owners.insert(owners.end(), {key, 0});
    found->second += Amount(entry.action, kind);
  }
  const auto top = std::ranges::max_element(owners, std::less{}, &decltype(owners)::value_type::second);
  if (top == owners.end() || top->second < std::max<int64_t>(least, 1)) return std::nullopt;
  // What the owner's functions spent is set aside at once, and the log names the owner once.
  std::optional<Silenced> result;
  for (Entry& entry : ledger.entries) {
    if (OwnerKey(entry.owner) != top->first || IsSilenced(entry.function, question)) continue;
    if (!result) result = Silenced{.function = entry.function, .owner = entry.owner};
    result->spent += std::exchange(entry.action, {});
    entry.call = {};
  }
  (question ? silenced_owners_in_questions_ : silenced_owners_).push_back(top->first);
  newly_silenced_.push_back(*result);
  return result;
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
