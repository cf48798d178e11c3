// The dialogue in which a player chooses the materials of a synchro summon: a tuner, and then the monsters whose levels
// make up the rest. The script that asked for it is suspended meanwhile, and receives the materials as a group.
#include <algorithm>
#include <iterator>
#include <utility>

#include "core/constants/effect_codes.h"
#include "core/field/field.h"
#include "core/field/sum_checks.h"
#include "core/flow/prompt_texts.h"
#include "core/operations/selection_support.h"

namespace vantor {
namespace {

// The script has left its two filters and the synchro monster on top of its stack.
constexpr int kTunerFilter = -3;
// Counted from the top of the stack, where the synchro monster lies at -1. Anything pushed and
// left there would shift these positions.
constexpr int kOtherFilter = -2;
constexpr int kScriptValues = 3;

// A step that returns kContinue is followed by the next one. The answer about exclusions lies
// outside this sequence and is reached only when OfferRest names it.
enum class SynchroStep : uint16_t {
  kOfferTuners = 0,
  kTakeTuner = 1,
  kTakeCustomChoice = 2,
  kNarrowCount = 3,
  kCollectCandidates = 4,
  kOfferZoneFreeing = 5,
  kTakeZoneFreeing = 6,
  kOfferRest = 7,
  kTakeRest = 8,
  kAnswerExclusion = 10,
};

struct SynchroState {
  uint8_t player = 0;
  DuelCard* monster = nullptr;
  // The tuner is not counted in these bounds. Force lowers them for every other material that is
  // fixed in advance.
  CardsToChoose left{};  // Besides the forced materials.
  DuelCard* required = nullptr;
  WeakObject group{};  // The script's own, which replaces the search of field and hand.
  DuelCard* tuner = nullptr;
  CardVector forced{};
  CardVector candidates{};
  bool handed_over = false;  // Its partners' filter, to the tuner's own way of choosing them.
};

DuelEffect* GetExclusion(DuelCard* card) { return card->GetAffectingEffect(EFC_SYNCHRO_EXCLUDES_PARTNERS); }

class SynchroSelection {
 public:
  // Built anew for each step. The references lead into the unit's state, so changes to the bounds,
  // the forced cards and the candidates last from step to step.
  SynchroSelection(DuelField& field, ProcessingUnit& unit)
      : field_(field),
        scripts_(field.duel.script_host),
        unit_(unit),
        state_(unit.State<SynchroState>()),
        monster_(state_.monster),
        group_(state_.group.As<DuelGroup>()),
        left_(state_.left),
        forced_(state_.forced),
        candidates_(state_.candidates) {}

  StepResult Run() {
    switch (unit_.Step<SynchroStep>()) {
      case SynchroStep::kOfferTuners: return OfferTuners();
      case SynchroStep::kTakeTuner: return TakeTuner();
      case SynchroStep::kTakeCustomChoice: return Deliver(field_.flow.custom_synchro_materials);
      case SynchroStep::kNarrowCount: return NarrowCount();
      case SynchroStep::kCollectCandidates: return CollectCandidates();
      case SynchroStep::kOfferZoneFreeing: return OfferZoneFreeing();
      case SynchroStep::kTakeZoneFreeing: return TakeZoneFreeing();
      case SynchroStep::kOfferRest: return OfferRest();
      case SynchroStep::kTakeRest: return TakeRest();
      case SynchroStep::kAnswerExclusion: return AnswerExclusion();
    }
    return StepResult::kFinished;
  }

 private:
  // ---- Endings ----

  StepResult End() {
    // The exchange clears the mark, so the filter is taken back only if it was handed over, and
    // only once.
    if (std::exchange(state_.handed_over, false)) scripts_.TakeBackFilter();
    scripts_.PopValues(kScriptValues);
    field_.flow.procedure_summon_args.synchro_card = nullptr;
    return StepResult::kFinished;
  }

  // The forced materials join the `chosen` ones.
  StepResult Deliver(CardSet chosen) {
    // The set merges duplicates, so a forced card that is also among the chosen ones is delivered
    // once.
    chosen.insert(forced_.begin(), forced_.end());
    scripts_.AddParams(field_.duel.CreateGroupOfSet(std::move(chosen)));
    field_.duel.ClearAssumedCards();
    return End();
  }

  // ---- The tuner ----

  CardSet GatherCards(DuelEffect* rule) {
    // The script's group is taken as it is, without regard to `rule`. CanAccompanyTuner therefore
    // checks the rule's locations itself when there is a group.
    if (group_) return group_->cards;
    CardSet cards;
    field_.GetSynchroMaterial(state_.player, cards, rule);
    return cards;
  }

  StepResult OfferTuners() {
    const SynchroRequest request{monster_, kTunerFilter, kOtherFilter, left_.min, left_.max, state_.required, group_};
    CardVector tuners;
    std::ranges::copy_if(GatherCards(nullptr), std::back_inserter(tuners),
                         [&](DuelCard* card) { return field_.CheckTunerMaterial(request, card); });
    if (tuners.empty()) {
      scripts_.PopValues(kScriptValues);
      return StepResult::kFinished;
    }
    AskForCards(field_, state_.player, kTextSelectSynchroMaterial, tuners, {1, 1}, field_.flow.summon_cancelable);
    return StepResult::kContinue;
  }

  // The tuner's hook may make the card assume other properties until the selection ends.
  void RunHook(DuelCard* card) {
    if (DuelEffect* hook = state_.tuner->GetAffectingEffect(EFC_TUNER_MATERIAL_HOOK)) hook->EvaluateIntForCard(card);
  }

  StepResult TakeTuner() {
    // The tuner is already known if the unit was started by QueueSelectTunerMaterial; otherwise it
    // is the answer to OfferTuners. None means that the player has cancelled, and the script is
    // given null.
    if (!state_.tuner) state_.tuner = ChosenCard(field_);
    DuelCard* tuner = state_.tuner;
    if (!tuner) {
      scripts_.AddParams(nullptr);
      return End();
    }
    RunHook(tuner);
    // Assigned directly and not through Force, because the bounds do not include the tuner.
    forced_ = {tuner};
    DuelEffect* procedure = tuner->GetAffectingEffectWithTarget(EFC_TUNER_CUSTOM_PROCEDURE, monster_);
    if (!procedure) return unit_.ContinueAt(SynchroStep::kNarrowCount);
    field_.flow.custom_synchro_materials.clear();
    // A custom procedure replaces the whole choice of partners, and what it leaves in
    // `custom_synchro_materials` is delivered in the next step. The list was cleared first, so a
    // procedure without an operation yields the tuner alone.
    if (procedure->operation != 0) {
      scripts_.HandOverFilter(kOtherFilter);
      state_.handed_over = true;
      scripts_.AddParams(monster_, StackParam{kOtherFilter}, left_.min, left_.max);
      field_.QueueRunOperation(procedure, state_.player);
    }
    return StepResult::kContinue;
  }

  // ---- The materials that are no choice ----

  int32_t Level() { return static_cast<int32_t>(monster_->GetLevel()); }

  // The value depends on the monster being summoned, so each card has to be rated before its level
  // enters a sum.
  void Rate(DuelCard* card) { card->sum_value = card->GetSynchroLevel(monster_); }

  void Force(DuelCard* card) {
    forced_.push_back(card);
    left_.Reduce(1);
  }

  bool IsForced(const DuelCard* card) const { return std::ranges::count(forced_, card) != 0; }

  int32_t ForcedCount() const { return static_cast<int32_t>(forced_.size()); }

  // Tightens the bounds before any candidate is sought. A rule's own range is a minimum and its
  // opponent range a maximum, with 0 for no maximum: bounds of 1 to 5 under a rule of 2 and 0
  // become 2 to 5. A monster limit exceeded by 2 likewise raises the minimum to 2.
  StepResult NarrowCount() {
    const DuelEffect* rule = state_.tuner->GetAffectingEffect(EFC_NONTUNER_MATERIAL_RULE);
    if (rule && rule->HasProperty(EFP_NOT_ON_CARDS)) {
      left_.min = std::max<int32_t>(left_.min, rule->target_range_own);
      if (rule->target_range_opponent != 0) left_.max = std::min<int32_t>(left_.max, rule->target_range_opponent);
    }
    // A player above the monster limit has to use enough monsters to get below it.
    left_.min = std::max(left_.min, -field_.GetMZoneLimitLeft(state_.player, state_.player, ZONE_USE_PLACE));
    if (!state_.required) return StepResult::kContinue;

    Force(state_.required);
    RunHook(state_.required);
    if (left_.min > 0) return StepResult::kContinue;
    if (!std::ranges::all_of(MustMaterials(), [&](const DuelCard* card) { return IsForced(card); })) {
      field_.duel.ClearAssumedCards();
      return End();
    }
    // If the fixed cards already make up the level, no question is needed. For a level 8 monster,
    // a tuner of 3 and a required card of 5 are delivered at once; otherwise the search for
    // further materials goes on.
    for (DuelCard* card : forced_) Rate(card);
    return CheckSumEqual(forced_, Level(), 0, 0, ForcedCount()) ? Deliver({}) : StepResult::kContinue;
  }

  CardSet MustMaterials() {
    CardSet cards;
    field_.GetMustMaterial(state_.player, EFC_MUST_BE_SYNCHRO_MATERIAL, cards);
    return cards;
  }

  // ---- The candidates for the rest ----

  bool CanAccompanyTuner(DuelCard* card, DuelEffect* rule) {
    if (!card->IsCanBeSynchroMaterial(monster_, state_.tuner)) return false;
    if (rule && rule->target != 0 && scripts_.CallForInt(rule->target, rule, card) == 0) return false;
    if (group_ && rule && rule->value != 0 && !(card->current.location & rule->value)) return false;
    // The hook comes before the tests of position and filter, since these must see the properties
    // that the card assumes.
    RunHook(card);
    if (card->IsLocation(ZONE_MONSTER) && !card->IsPosition(FACE_UP)) return false;
    return scripts_.CallFilter(card, kOtherFilter, 1);
  }

  StepResult CollectCandidates() {
    for (DuelCard* card : MustMaterials()) {
      // A card may be both required and compulsory. Forcing it twice would list it twice and lower
      // the bounds once too often.
      if (!IsForced(card)) Force(card);
    }
    for (DuelCard* card : forced_) Rate(card);
    CardVector materials = forced_;
    DuelEffect* rule = state_.tuner->GetAffectingEffect(EFC_NONTUNER_MATERIAL_RULE);
    for (DuelCard* card : GatherCards(rule)) {
      if (IsForced(card) || !CanAccompanyTuner(card, rule)) continue;
      Rate(card);
      materials.push_back(card);
    }
    // Only a card with which the level can still be reached is offered.
    const int32_t level = Level();
    // The forced cards stay at the front, since the sum check is told only how many leading cards
    // are fixed. Each candidate is swapped in right behind them and tested as one more fixed card,
    // with the bounds lowered by 1, then swapped back. For level 8, a tuner of 3 and up to two
    // others, candidates of 5, 4 and 1 stay (3+5, 3+4+1), while a 7 is left out.
    const size_t first_free = forced_.size();
    for (size_t index = first_free; index < materials.size(); ++index) {
      std::swap(materials[first_free], materials[index]);
      const bool fits = field_.CheckSynchroLevelSum(materials, level, left_.min - 1, left_.max - 1, ForcedCount() + 1);
      std::swap(materials[first_free], materials[index]);
      if (fits) candidates_.push_back(materials[index]);
    }
    return StepResult::kContinue;
  }

  StepResult OfferZoneFreeing() {
    // A monster without a controller yet is taken to arrive on the choosing player's side.
    const uint8_t side = monster_->current.controller < PLAYER_NONE ? monster_->current.controller : state_.player;
    const int32_t free_zones = field_.CountFreeMonsterZones(monster_, side);
    if (free_zones > 0) return unit_.ContinueAt(SynchroStep::kOfferRest);
    const CardSet in_the_way = field_.GetZoneFreeingCards(monster_, side);
    const auto frees_a_zone = [&](const DuelCard* card) { return card && in_the_way.contains(card); };
    CardVector freeing;
    std::ranges::copy_if(candidates_, std::back_inserter(freeing), frees_a_zone);
    // Each of the two cards counts as one zone if its leaving frees one: with 0 free zones and a
    // tuner that occupies one, the sum is 1 and no question is needed. Nor is it when every
    // candidate frees a zone, since any choice will then do.
    if (free_zones + frees_a_zone(state_.tuner) + frees_a_zone(state_.required) > 0 || freeing == candidates_) {
      return unit_.ContinueAt(SynchroStep::kOfferRest);
    }
    AskForCards(field_, side, kTextSelectSynchroMaterial, freeing, {1, 1}, false);
    return StepResult::kContinue;
  }

  StepResult TakeZoneFreeing() {
    if (DuelCard* card = ChosenCard(field_)) {
      // Taken out of the candidates, as it would otherwise be offered again beside its forced
      // entry.
      std::erase(candidates_, card);
      Force(card);
    }
    return StepResult::kContinue;
  }

  // ---- Materials that refuse certain partners: either such a card takes part with those it accepts, or none does ----

  DuelEffect* FindExclusion() const {
    for (DuelCard* card : candidates_) {
      if (DuelEffect* exclusion = GetExclusion(card)) return exclusion;
    }
    return nullptr;
  }

  static CardVector AcceptedBy(DuelEffect* exclusion, CardVector cards) {
    // A result other than 0 means that the exclusion refuses the card.
    std::erase_if(cards, [&](DuelCard* card) { return exclusion->EvaluateIntForCard(card) != 0; });
    return cards;
  }

  static CardVector WithoutExclusions(CardVector cards) {
    std::erase_if(cards, GetExclusion);
    return cards;
  }

  bool CanReachLevel(const CardVector& optional) {
    CardVector materials = forced_;
    // Forced cards go first, because ForcedCount marks that many leading cards as compulsory.
    materials.insert(materials.end(), optional.begin(), optional.end());
    return CheckSumEqual(materials, Level(), left_.min, left_.max, ForcedCount());
  }

  StepResult OfferRest() {
    DuelEffect* exclusion = field_.global_flags & GFLAG_SYNCHRO_EXCLUSION ? FindExclusion() : nullptr;
    if (!exclusion) return AskForSum(candidates_);
    // If the exclusion accepts everything, there is no conflict. If it refuses a forced card, or
    // its accepted cards cannot reach the level, cards with exclusions are left out. If a forced
    // card has an exclusion itself, or the level cannot be reached without such cards, only the
    // accepted ones are offered. The player is asked only when both ways work: for level 8 and a
    // tuner of 3, a 5 that refuses another 5 leaves either of them possible.
    const bool accepts_forced = AcceptedBy(exclusion, forced_) == forced_;
    const CardVector accepted = AcceptedBy(exclusion, candidates_);
    if (accepts_forced && accepted == candidates_) return AskForSum(candidates_);
    const CardVector plain = WithoutExclusions(candidates_);
    if (!accepts_forced || !CanReachLevel(accepted)) return AskForSum(plain);
    if (std::ranges::any_of(forced_, GetExclusion) || !CanReachLevel(plain)) return AskForSum(accepted);
    field_.QueueSelectYesNo(state_.player, exclusion->description);
    return unit_.ContinueAt(SynchroStep::kAnswerExclusion);
  }

  StepResult AnswerExclusion() {
    // The candidates have not changed since the question, so the search finds the same exclusion
    // again and it need not be stored.
    DuelEffect* exclusion = field_.reply.Int() != 0 ? FindExclusion() : nullptr;
    return AskForSum(exclusion ? AcceptedBy(exclusion, candidates_) : WithoutExclusions(candidates_));
  }

  // ---- The rest ----

  StepResult AskForSum(const CardVector& offered) {
    field_.flow.forced_selection = forced_;
    // The prompt would take a maximum of 0 for no maximum at all.
    field_.flow.select_cards = left_.max > 0 ? offered : CardVector();
    field_.WriteSelectHint(state_.player, kTextSelectSynchroMaterial);
    field_.QueueSelectSum(state_.player, Level(), ToPromptCount(left_.min), ToPromptCount(left_.max));
    // The step is named because both OfferRest and AnswerExclusion end here, and only the first is
    // directly followed by kTakeRest.
    return unit_.ContinueAt(SynchroStep::kTakeRest);
  }

  StepResult TakeRest() {
    const CardVector chosen = field_.ChosenCards(forced_.size());
    // This list is shared by the whole field and must not reach into a later selection. The forced
    // cards are still in `forced_`, from which Deliver adds them.
    field_.flow.forced_selection.clear();
    return Deliver({chosen.begin(), chosen.end()});
  }

  DuelField& field_;
  ScriptHost& scripts_;
  ProcessingUnit& unit_;
  SynchroState& state_;
  DuelCard* const monster_;
  DuelGroup* const group_;
  CardsToChoose& left_;
  CardVector& forced_;
  CardVector& candidates_;
};

}  // namespace

void DuelField::QueueSelectSynchroMaterial(uint8_t player, DuelCard* monster, uint16_t min, uint16_t max,
                                           DuelCard* required, DuelGroup* group) {
  AddUnit(PROC_SELECT_SYNCHRO_MATERIAL).With(SynchroState{player, monster, {min, max}, required, group});
}

void DuelField::QueueSelectTunerMaterial(uint8_t player, DuelCard* monster, DuelCard* tuner, uint16_t min, uint16_t max,
                                         DuelGroup* group) {
  // The tuner is fixed by the caller, so the unit skips the offer of tuners and its check, and
  // starts where a chosen one would be taken.
  AddUnit(PROC_SELECT_SYNCHRO_MATERIAL)
      .With(SynchroState{player, monster, {min, max}, nullptr, group, tuner})
      .StartAt(SynchroStep::kTakeTuner);
}

StepResult DuelField::RunSynchroMaterialSelectUnit(ProcessingUnit& unit) { return SynchroSelection(*this, unit).Run(); }

}  // namespace vantor
