// What the core's walks over the effects that answer an event, or a script's question, cost, and who pays: the raiser
// or the asker, or the core's course between two calls, for a few effects of each card, and each card for the rest of
// its own.
#pragma once

#include <cstdint>
#include <vector>

#include "core/objects/duel.h"
#include "core/objects/effect.h"

namespace vantor {

class EffectWalkCharges {
 public:
  // Each effect met costs `work` instructions: kEffectOfferWork for a walk that asks whether each can be activated.
  explicit EffectWalkCharges(DuelInstance& duel, int64_t work = kEffectVisitWork)
      : duel_(duel), raiser_(duel.script_host.owners.Running()), work_(work) {}

  // The walks of the next event begin: each card's share starts afresh.
  void NextEvent();
  // An effect met in a walk. Answers it.
  template <typename Effect>
  Effect* Visit(Effect* effect) {
    Meet(*effect);
    return effect;
  }
  // The same, for a walk over effects that run no function of their own as they are met, such as limits, immunities,
  // prohibitions and counts, which silencing their card would leave in force, and its clones by the tens of thousands
  // would weigh on every honest walk. Answers whether the walk leaves the effect out for good: it is beyond the
  // raiser's share of its card's, and the duel has silenced that card or file, or the function that the walk would
  // call for it. The few of a real card, within the share, stay in force, so that what it grants or forbids holds
  // however its card fares. What the host's questions silence leaves it be.
  bool LeavesSilenced(const DuelEffect& effect, WalkCalls calls = WalkCalls::kValue);
  // Whether the function that the walk would call for the effect is silenced, so that the effect answers nothing: a
  // count whose value cannot be reckoned counts for nothing, as an effect whose condition is silenced is in force no
  // more, and never as a count of none, which the clones of a silenced card that reach both players would otherwise
  // impose on the honest player too.
  bool AnswersNothing(const DuelEffect& effect, WalkCalls calls) const;
  // Whether the effect met last is within the raiser's share of its card's effects at this event, so that what the
  // core makes for it, such as its card's relation to its candidate, is the raiser's to keep as the walk is its to pay.
  bool InRaisersShare(const DuelEffect& effect);
  // For the calls that the core makes for the effect met last, such as a limit's condition or an immunity's value:
  // within the raiser's share of its card's effects they are the raiser's calls, and beyond it they keep what they
  // spend, however little, so that the clones of one effect that each spend a little at every ask weigh for their
  // card and not for the asker, and the bounds silence their function (after which they leave the walks).
  [[nodiscard]] ScriptBudget::CallsOnTheirOwnAccount CallsFor(const DuelEffect& effect) {
    return {duel_.script_host.budget, !InRaisersShare(effect)};
  }
  // Once the walks are done, as the charge may end the call that raised the events.
  void Charge() const;
  // For a walk that a library function makes for a script, to answer its question or to reset effects: charged only
  // within one, and to the asker alone in the host's questions, whose tallies keep apart from the duel's.
  void ChargeTheQuestion() const;

 private:
  // The card or file whose effects were met, known by the function of the first of them; nobody's without one.
  struct Card {
    ScriptOwner owner;
    ScriptRef function;
    int64_t at_this_event = 0;
    int64_t beyond_share = 0;
  };

  // Answers whether the effect is beyond the raiser's share.
  bool Meet(const DuelEffect& effect);
  // The function beside its condition that the walk calls for the effect, the target of both; none, 0.
  static ScriptRef Called(const DuelEffect& effect, WalkCalls calls);
  // Nothing for the raiser's own effects.
  Card* CardOf(const DuelEffect& effect);
  Card* CardOf(const ScriptOwner& owner, ScriptRef function);

  DuelInstance& duel_;
  ScriptOwner raiser_;
  int64_t work_;
  int64_t raisers_ = 0;
  std::vector<Card> cards_;
  size_t last_ = 0;  // Clones come one after another.
};

}  // namespace vantor
