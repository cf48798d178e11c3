// The dialogue in which a player chooses the materials of an xyz summon. The script that asked for it is suspended
// meanwhile, and receives the materials as a group.
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "core/constants/effect_codes.h"
#include "core/field/field.h"
#include "core/flow/prompt_texts.h"
#include "core/operations/selection_support.h"

namespace vantor {
namespace {

enum class XyzStep : uint16_t {
  kOfferMust = 0,
  kTakeMust = 1,
  kChooseTrack = 2,
  kOfferZoneFreeing = 3,
  kTakeZoneFreeing = 4,
  kOfferAll = 5,
  kTakeAll = 6,
  // While some candidate demands more materials than are sure to be chosen, they are chosen in portions.
  kOfferMinimum = 7,
  kTakePortion = 8,
  kOfferMore = 9,
  kTakeLast = 10,
  // While the candidates belong to different classes, they are chosen one by one.
  kOfferZoneFreeingOfClass = 20,
  kOfferOneOfClass = 21,
  kTakeOneOfClass = 22,
  kAnswerMoreOfClass = 23,
};

// Each material that refuses partners forms a class with those it accepts, one bit for each; all others form this one.
constexpr uint32_t kPlainClass = 1;

struct Candidate {
  DuelCard* card = nullptr;
  int32_t demand = 0;  // The least number of materials of a summon that uses it.
  uint32_t classes = 0;
};

struct XyzState {
  uint8_t player = 0;
  DuelCard* monster = nullptr;
  CardsToChoose left{};
  std::vector<Candidate> candidates{};  // The most demanding first.
  uint32_t open_classes = 0;
};

DuelEffect* GetExclusion(DuelCard* card) { return card->GetAffectingEffect(EFC_XYZ_EXCLUDES_PARTNERS); }

bool Refuses(DuelEffect* exclusion, const DuelCard* partner) { return exclusion->EvaluateIntForCard(partner) != 0; }

// Whether there is a zone for the xyz monster, or would be once some materials have left theirs.
class ZoneSupply {
 public:
  ZoneSupply(DuelField& field, DuelCard* monster, uint8_t player)
      : free_(field.CountFreeMonsterZones(monster, player)),
        in_the_way_(free_ > 0 ? CardSet() : field.GetZoneFreeingCards(monster, player)) {}

  bool IsFreedBy(const DuelCard* card) const { return in_the_way_.contains(card); }
  bool SufficesWith(const CardSet& materials) const {
    return free_ + std::ranges::count_if(materials, [&](const DuelCard* card) { return IsFreedBy(card); }) > 0;
  }

 private:
  int32_t free_;
  CardSet in_the_way_;
};

class XyzSelection {
 public:
  XyzSelection(DuelField& field, ProcessingUnit& unit)
      : field_(field),
        unit_(unit),
        state_(unit.State<XyzState>()),
        left_(state_.left),
        candidates_(state_.candidates),
        chosen_(field.flow.operated_cards) {}

  StepResult Run() {
    switch (unit_.Step<XyzStep>()) {
      case XyzStep::kOfferMust: return OfferMust();
      case XyzStep::kTakeMust: return TakePortion(XyzStep::kChooseTrack);
      case XyzStep::kChooseTrack: return IsDeclined() ? Deliver(chosen_) : ChooseTrack();
      case XyzStep::kOfferZoneFreeing: return OfferZoneFreeing();
      case XyzStep::kTakeZoneFreeing: return TakePortion(XyzStep::kOfferAll);
      case XyzStep::kOfferAll: return IsDeclined() ? Deliver(chosen_) : OfferAll();
      case XyzStep::kTakeAll: return TakeLast();
      case XyzStep::kOfferMinimum: return Offer(AllCandidates(), {left_.min, left_.min}, XyzStep::kTakePortion);
      case XyzStep::kTakePortion: return TakePortion(XyzStep::kOfferMore);
      case XyzStep::kOfferMore: return IsDeclined() ? Deliver(chosen_) : OfferMore();
      case XyzStep::kTakeLast: return TakeLast();
      case XyzStep::kOfferZoneFreeingOfClass: return OfferZoneFreeingOfClass();
      case XyzStep::kOfferOneOfClass: return Offer(AllCandidates(), {1, 1}, XyzStep::kTakeOneOfClass);
      case XyzStep::kTakeOneOfClass: return TakeOneOfClass();
      case XyzStep::kAnswerMoreOfClass:
        return IsDeclined() ? Deliver(chosen_) : unit_.ContinueAt(XyzStep::kOfferOneOfClass);
    }
    return StepResult::kFinished;
  }

 private:
  // ---- Asking and answering ----

  bool IsDeclined() const { return field_.reply.Int() == 0; }

  StepResult Deliver(const CardSet& materials) {
    field_.duel.script_host.AddParams(field_.duel.CreateGroupOfSet(materials));
    return StepResult::kFinished;
  }

  StepResult Cancel() {
    field_.duel.script_host.AddParams(nullptr);
    return StepResult::kFinished;
  }

  StepResult Offer(const CardVector& cards, CardsToChoose count, XyzStep next, bool may_cancel = true) {
    AskForCards(field_, state_.player, kTextSelectXyzMaterial, cards, count,
                may_cancel && field_.flow.summon_cancelable);
    return unit_.ContinueAt(next);
  }

  CardVector AllCandidates() const {
    CardVector cards;
    std::ranges::transform(candidates_, std::back_inserter(cards), &Candidate::card);
    return cards;
  }

  CardVector FreeingCandidates(const ZoneSupply& zones) const {
    CardVector cards = AllCandidates();
    std::erase_if(cards, [&](const DuelCard* card) { return !zones.IsFreedBy(card); });
    return cards;
  }

  int32_t HighestDemand() const { return candidates_.empty() ? 0 : candidates_.front().demand; }

  int32_t ChosenCount() const { return static_cast<int32_t>(chosen_.size()); }

  // Moves the cards of the answer from the candidates to the chosen, and sees to it that their demands are met.
  void TakeAnswer() {
    const CardVector cards = field_.ChosenCards();
    chosen_.insert(cards.begin(), cards.end());
    left_.Reduce(std::ssize(cards));
    std::erase_if(candidates_, [&](const Candidate& candidate) {
      if (!chosen_.contains(candidate.card)) return false;
      left_.min = std::max(left_.min, candidate.demand - ChosenCount());
      return true;
    });
  }

  // `next` finds in the reply whether more materials are to be chosen.
  StepResult GoOnIfWanted(XyzStep next) {
    if (left_.max == 0 || candidates_.empty()) return Deliver(chosen_);
    if (left_.min > 0) return AssumeYes(field_, unit_, next);
    field_.QueueSelectYesNo(state_.player, kTextAskMoreMaterials);
    return unit_.ContinueAt(next);
  }

  StepResult TakePortion(XyzStep next) {
    if (field_.reply.IsCancelled()) return Cancel();
    TakeAnswer();
    return GoOnIfWanted(next);
  }

  StepResult TakeLast() {
    if (field_.reply.IsCancelled()) return Cancel();
    CardSet materials = chosen_;
    AddChosenCards(field_, materials);
    return Deliver(materials);
  }

  // ---- The ordinary track ----

  StepResult OfferMust() {
    chosen_.clear();
    // A player at or above the monster limit has to use enough monsters to get below it.
    left_.min = std::max(left_.min, 1 - field_.GetMZoneLimitLeft(state_.player, state_.player, ZONE_USE_PLACE));
    CardSet must;
    const int32_t count = field_.GetMustMaterial(state_.player, EFC_MUST_BE_XYZ_MATERIAL, must);
    if (must.empty()) return AssumeYes(field_, unit_, XyzStep::kChooseTrack);
    return Offer(Snapshot(must), {count, count}, XyzStep::kTakeMust);
  }

  StepResult OfferZoneFreeing() {
    const ZoneSupply zones(field_, state_.monster, state_.player);
    const CardVector freeing = FreeingCandidates(zones);
    const bool any_choice_frees = std::ssize(candidates_) - std::ssize(freeing) < left_.min;
    if (zones.SufficesWith(chosen_) || any_choice_frees) return AssumeYes(field_, unit_, XyzStep::kOfferAll);
    return Offer(freeing, {1, 1}, XyzStep::kTakeZoneFreeing);
  }

  StepResult OfferAll() {
    if (HighestDemand() > left_.min) return unit_.ContinueAt(XyzStep::kOfferMinimum);
    return Offer(AllCandidates(), left_, XyzStep::kTakeAll);
  }

  StepResult OfferMore() {
    const int32_t least = std::max(left_.min, 1);
    const bool meets_every_demand = ChosenCount() + least >= HighestDemand();
    return meets_every_demand ? Offer(AllCandidates(), {least, left_.max}, XyzStep::kTakeLast, false)
                              : Offer(AllCandidates(), {least, least}, XyzStep::kTakePortion, false);
  }

  // ---- The track of classes ----

  StepResult ChooseTrack() {
    if (!(field_.global_flags & GFLAG_XYZ_MATERIAL_CLASSES)) return unit_.ContinueAt(XyzStep::kOfferZoneFreeing);
    const ZoneSupply zones(field_, state_.monster, state_.player);
    DropRefusedByChosen();
    const uint32_t classes = AssignClasses();
    uint32_t feasible = 0;
    for (uint32_t bit = kPlainClass; bit & classes; bit <<= 1) {
      if (IsFeasible(bit, zones)) feasible |= bit;
    }
    KeepClasses(feasible);
    uint32_t common = feasible;
    for (const Candidate& candidate : candidates_) common &= candidate.classes;
    return unit_.ContinueAt(common != 0 ? XyzStep::kOfferZoneFreeing : XyzStep::kOfferZoneFreeingOfClass);
  }

  void DropRefusedByChosen() {
    for (DuelCard* material : chosen_) {
      if (DuelEffect* exclusion = GetExclusion(material)) {
        std::erase_if(candidates_, [&](const Candidate& candidate) { return Refuses(exclusion, candidate.card); });
      }
    }
  }

  // Returns the bits of all classes.
  uint32_t AssignClasses() {
    uint32_t classes = kPlainClass;
    for (auto candidate = candidates_.begin(); candidate != candidates_.end();) {
      DuelEffect* exclusion = GetExclusion(candidate->card);
      const auto is_refused = [&](const DuelCard* partner) { return Refuses(exclusion, partner); };
      if (exclusion && std::ranges::any_of(chosen_, is_refused)) {
        candidate = candidates_.erase(candidate);
        continue;
      }
      const uint32_t own_class = exclusion ? classes + 1 : kPlainClass;  // No bit at all once the word is full.
      for (Candidate& partner : candidates_) {
        if (exclusion && !is_refused(partner.card)) partner.classes |= own_class;
      }
      candidate->classes |= own_class;
      classes |= own_class;
      ++candidate;
    }
    return classes;
  }

  bool IsFeasible(uint32_t class_bit, const ZoneSupply& zones) const {
    const auto is_member = [&](const Candidate& candidate) { return (candidate.classes & class_bit) != 0; };
    const int64_t most = std::min<int64_t>(std::ranges::count_if(candidates_, is_member), left_.max) + ChosenCount();
    const bool demands_count = (field_.global_flags & GFLAG_XYZ_MIN_MATERIALS) != 0;
    CardSet materials = chosen_;
    for (const Candidate& candidate : candidates_) {
      if (is_member(candidate) && (!demands_count || candidate.demand <= most)) materials.insert(candidate.card);
    }
    return std::ssize(materials) - ChosenCount() >= left_.min && zones.SufficesWith(materials);
  }

  void KeepClasses(uint32_t classes) {
    state_.open_classes = classes;
    std::erase_if(candidates_, [&](const Candidate& candidate) { return !(candidate.classes & classes); });
  }

  StepResult OfferZoneFreeingOfClass() {
    const ZoneSupply zones(field_, state_.monster, state_.player);
    if (zones.SufficesWith(chosen_)) return unit_.ContinueAt(XyzStep::kOfferOneOfClass);
    return Offer(FreeingCandidates(zones), {1, 1}, XyzStep::kTakeOneOfClass);
  }

  StepResult TakeOneOfClass() {
    if (field_.reply.IsCancelled()) return Cancel();
    const auto taken = std::ranges::find(candidates_, ChosenCard(field_), &Candidate::card);
    if (taken == candidates_.end()) return Deliver(chosen_);  // There was nothing to offer.
    const uint32_t classes = taken->classes & state_.open_classes;
    TakeAnswer();
    KeepClasses(classes);
    return GoOnIfWanted(XyzStep::kAnswerMoreOfClass);
  }

  DuelField& field_;
  ProcessingUnit& unit_;
  XyzState& state_;
  CardsToChoose& left_;
  std::vector<Candidate>& candidates_;
  CardSet& chosen_;
};

}  // namespace

void DuelField::QueueSelectXyzMaterial(uint8_t player, DuelCard* monster, uint16_t min, uint16_t max) {
  // The unit works on a copy: the scripts that it asks may run an xyz check of their own.
  XyzState state{player, monster, {min, max}};
  for (const auto& [demand, card] : xyz_candidates) state.candidates.push_back({card, demand});
  AddUnit(PROC_SELECT_XYZ_MATERIAL).With(std::move(state));
}

StepResult DuelField::RunXyzMaterialSelectUnit(ProcessingUnit& unit) { return XyzSelection(*this, unit).Run(); }

}  // namespace vantor
