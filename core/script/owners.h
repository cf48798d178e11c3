// Whose script a call from the core runs: the card whose effect, rule or own script it is, or the script file that a
// host or the core loaded (a puzzle, a shared script). A stop by the clock is named from here, never from what the
// running chunk calls itself, which its script chooses, nor from the shared script whose helper happens to run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/script/creation_order.h"
#include "core/script/object.h"

namespace vantor {

class DuelCard;

struct ScriptOwner {
  const DuelCard* card = nullptr;  // Where it lies says who may know it.
  uint32_t code = 0;               // Of the card's script.
  int file = -1;                   // Else one of the loaded files.

  bool known() const { return code != 0 || file >= 0; }
};

// An owner as the log knows it, without where its card lies: what an event keeps of whose script raised it.
struct ScriptOwnerId {
  uint32_t code = 0;
  int file = -1;

  ScriptOwnerId() = default;
  explicit ScriptOwnerId(const ScriptOwner& owner) : code(owner.code), file(owner.file) {}
  ScriptOwner owner() const { return {.code = code, .file = file}; }
};

class ScriptOwners {
 public:
  // What an event that no script raised, nor the core for any effect, was raised by: the duel's rules. It is nobody's
  // for every count and bound, and the log says so of the calls that answer it.
  static ScriptOwner Rules() { return {.file = kRulesFile}; }
  static bool IsRules(const ScriptOwner& owner) { return owner.code == 0 && owner.file == kRulesFile; }
  static ScriptOwner OfEvent(const ScriptOwnerId& raiser) { return raiser.owner().known() ? raiser.owner() : Rules(); }
  // Whether the innermost call, or the calls around it of its own owner, answer an event of the rules.
  bool AnswersTheRules() const;

  // For as long as a call from the core runs. A call for nobody in particular, such as a filter that a library function
  // calls, runs for its caller's owner. It answers an event that `raiser`'s script raised, if any: by default the one
  // that the core answers now (see RaisedBy), and the calls within it answer none of their own.
  class Scope {
   public:
    Scope(ScriptOwners& owners, ScriptOwner owner) : Scope(owners, owner, owners.raiser_) {}
    Scope(ScriptOwners& owners, ScriptOwner owner, ScriptOwner raiser)
        : owners_(owners), callers_raiser_(std::exchange(owners.raiser_, {})) {
      owners_.running_.push_back({.owner = owner.known() ? owner : owners_.Running(), .raiser = raiser});
    }
    ~Scope() {
      owners_.running_.pop_back();
      owners_.raiser_ = callers_raiser_;
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ScriptOwners& owners_;
    ScriptOwner callers_raiser_;
  };
  // While the core answers an event that `raiser`'s script raised, or that the core raised by its effect: the calls
  // from the core that begin now were led to by that script as well as by their own card, as if it had called them.
  class RaisedBy {
   public:
    RaisedBy(ScriptOwners& owners, ScriptOwner raiser)
        : owners_(owners), callers_raiser_(std::exchange(owners.raiser_, raiser)) {}
    ~RaisedBy() { owners_.raiser_ = callers_raiser_; }
    RaisedBy(const RaisedBy&) = delete;
    RaisedBy& operator=(const RaisedBy&) = delete;

   private:
    ScriptOwners& owners_;
    ScriptOwner callers_raiser_;
  };

  // The innermost call's owner; nobody outside any.
  ScriptOwner Running() const { return running_.empty() ? ScriptOwner() : running_.back().owner; }
  // Whose call led to the innermost one: the nearest call around it that runs for another card or file, as one whose
  // script asked the core for what runs the innermost, or the other card or file whose script raised the event that a
  // call answers, or else the innermost's own owner.
  ScriptOwner Causer() const;
  // Whose event the core answers now, for the calls that begin (see RaisedBy).
  const ScriptOwner& raiser() const { return raiser_; }
  ScriptOwner ForFile(const std::string& name);

  // A function that a script hands to the core belongs to whoever's call made it, wherever its text came from: an
  // effect that a card's script builds with a helper of the shared script is that card's. `maker` stands for the
  // running call where that call runs another card's script for its own asker (a copy of that card's effects).
  void NoteNewRef(ScriptRef ref, const ScriptOwner& maker);
  void NoteCopiedRef(ScriptRef from, ScriptRef to, const ScriptOwner& maker);
  void ForgetRef(ScriptRef ref);
  ScriptOwner OfRef(ScriptRef ref) const {
    return IsNoted(ref) ? by_ref_[static_cast<size_t>(ref)].owner : ScriptOwner();
  }

  // What the bounds know the function of a noted reference by (see ScriptBudget::FunctionAt), once it has been worked
  // out: a reference holds its function alive, and the same one until it is noted anew or forgotten.
  std::optional<CreationOrder::Identity> IdentityOfRef(ScriptRef ref) const {
    if (!IsNoted(ref) || !by_ref_[static_cast<size_t>(ref)].identified) return std::nullopt;
    return by_ref_[static_cast<size_t>(ref)].identity;
  }
  void RememberIdentityOfRef(ScriptRef ref, CreationOrder::Identity identity) {
    if (!IsNoted(ref)) return;
    Noted& noted = by_ref_[static_cast<size_t>(ref)];
    noted.identity = identity;
    noted.identified = true;
  }

  // "c10001" for a card's script, a file by its name without folders ("duel.lua"), and "a script" for nobody.
  std::string Name(const ScriptOwner& owner) const;
  // The chunk name of the owner's own script, "@./script/c10001.lua" or the loaded file's, as the host loads it; none
  // for nobody.
  std::string SourceOf(const ScriptOwner& owner) const;

 private:
  struct Noted {
    ScriptOwner owner;
    CreationOrder::Identity identity;
    bool identified = false;
  };
  bool IsNoted(ScriptRef ref) const { return ref > 0 && static_cast<size_t>(ref) < by_ref_.size(); }

  struct RunningCall {
    ScriptOwner owner;
    ScriptOwner raiser;
  };
  static constexpr int kRulesFile = -2;
  std::vector<RunningCall> running_;
  ScriptOwner raiser_;
  std::vector<Noted> by_ref_;  // Indexed by reference.
  std::vector<std::string> files_;
};

}  // namespace vantor
