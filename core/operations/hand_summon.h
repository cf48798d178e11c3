// The steps that a normal summon and a monster set share: choosing the way, the summon of the turn that it uses and
// the tributes, paying for it, and moving the card to the field.
#pragma once

#include <cstdint>

#include "core/field/field.h"
#include "core/objects/summon_rules.h"
#include "core/operations/summon_support.h"

namespace vantor {

// The numbers between kPlace and kRunExtraOperation are each unit's own.
enum class HandSummonStep : uint16_t {
  kChooseWay = 0,
  kChooseCount = 1,
  kChooseTributes = 2,
  kAnswerNoTributes = 3,
  kPayCosts = 4,
  kReleaseTributes = 5,
  kRunProcedure = 6,
  kCommit = 7,
  kPlace = 8,
  kRunExtraOperation = 18,
};

struct HandSummonState {
  DuelCard* card = nullptr;
  uint8_t player = 0;
  DuelEffect* procedure = nullptr;  // Null for the plain way.
  bool ignore_count = false;
  bool deferred = false;
  SummonTerms terms{};
  DuelEffect* extra = nullptr;  // Grants the additional summon that is used instead of the ordinary one.
  bool withdrawn = false;       // The additional summon chosen grants it no more.
  uint8_t max_tributes = 0;
  CardSet tributes{};
  SummonCosts costs{};
  bool in_place = false;  // The second summon of a monster that is on the field.
};

class HandSummon {
 public:
  static void Queue(DuelField& field, UnitType type, uint8_t player, DuelCard* card, DuelEffect* procedure,
                    bool ignore_count, uint8_t min_tributes, uint32_t zone, bool deferred);

 protected:
  HandSummon(DuelField& field, ProcessingUnit& unit, const HandSummonRules& rules);

  // These two are false when there is nothing to choose from.
  bool OfferWays();
  bool OfferCounts();
  StepResult ChooseTributes();
  StepResult AnswerNoTributes();
  // Whether the summon ends before its costs: its tributes were cancelled, or the way chosen is withdrawn.
  bool IsCancelled() const { return state_.withdrawn || (!state_.procedure && field_.reply.IsCancelled()); }
  StepResult PayCosts();
  StepResult ReleaseTributes();
  // Whoever queues the procedure's operation does so between these two.
  void BeginProcedure();
  StepResult EndProcedure();
  // Uses up the player's summon, and goes on at kRunExtraOperation.
  StepResult CountSummon();
  void RunExtraOperation();
  // A procedure may name other positions than the `usual` ones, among the `allowed`; it may name none of those.
  SummonPlacement Placement(uint8_t usual, uint8_t allowed) const;
  // For a card that has no position to take, in place of counting the summon: the card stays where it is, and the
  // summon ends unannounced.
  StepResult Abandon();
  void Place(uint8_t usual, uint8_t allowed);

  DuelField& field_;
  ProcessingUnit& unit_;
  HandSummonState& state_;
  DuelCard* const card_;
  const uint8_t player_;

 private:
  bool AllowsChosenWay(AskedValues& asked, DuelEffect* extra);
  StepResult SkipTributes();
  void AskTributes(int min);
  void SpendTributeReductions();
  void StampSummon(uint32_t summon_type);

  const HandSummonRules& rules_;
};

}  // namespace vantor
