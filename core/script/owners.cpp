#include "core/script/owners.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace vantor {

ScriptOwner ScriptOwners::ForFile(const std::string& name) {
  auto found = std::ranges::find(files_, name);
  if (found == files_.end()) found = files_.insert(files_.end(), name);
  return {.file = static_cast<int>(std::distance(files_.begin(), found))};
}

void ScriptOwners::NoteNewRef(ScriptRef ref, const ScriptOwner& maker) {
  if (ref <= 0) return;
  const auto index = static_cast<size_t>(ref);
  if (index >= by_ref_.size()) by_ref_.resize(index + 1);
  by_ref_[index] = {.owner = maker};
}

// A copy that a script's call makes is that script's, as a function it made would be: a card that clones another's
// effect runs the other's function for itself, and its runaway there silences nobody else. The core's own copies, made
// outside any call, keep the owner of the original.
void ScriptOwners::NoteCopiedRef(ScriptRef from, ScriptRef to, const ScriptOwner& maker) {
  NoteNewRef(to, maker.known() ? maker : OfRef(from));
}

void ScriptOwners::ForgetRef(ScriptRef ref) {
  if (IsNoted(ref)) by_ref_[static_cast<size_t>(ref)] = {};
}

ScriptOwner ScriptOwners::Causer() const {
  const ScriptOwner running = Running();
  const auto other = [&](const ScriptOwner& outer) { return outer.code != running.code || outer.file != running.file; };
  // A call's raiser stands between it and the call around it.
  for (auto call = running_.rbegin(); call != running_.rend(); ++call) {
    if (other(call->owner)) return call->owner;
    if (call->raiser.known() && other(call->raiser)) return call->raiser;
  }
  return running;
}

bool ScriptOwners::AnswersTheRules() const {
  const ScriptOwner running = Running();
  for (auto call = running_.rbegin(); call != running_.rend(); ++call) {
    if (call->owner.code != running.code || call->owner.file != running.file) return false;
    if (IsRules(call->raiser)) return true;
  }
  return false;
}

std::string ScriptOwners::Name(const ScriptOwner& owner) const {
  if (owner.code != 0) return "c" + std::to_string(owner.code);
  if (owner.file < 0) return "a script";
  std::string_view name = files_[static_cast<size_t>(owner.file)];
  name.remove_prefix(std::min(name.size(), name.find_last_of('/') + 1));
  return std::string(name);
}

std::string ScriptOwners::SourceOf(const ScriptOwner& owner) const {
  if (owner.code != 0) return "@./script/c" + std::to_string(owner.code) + ".lua";
  if (owner.file < 0) return {};
  return "@" + files_[static_cast<size_t>(owner.file)];
}

}  // namespace vantor
