// The candidates for an xyz summon, and whether enough of them can be used together.
#include <algorithm>
#include <iterator>
#include <utility>

#include "core/constants/effect_codes.h"
#include "core/field/field.h"
#include "core/objects/duel.h"

namespace vantor {
namespace {

// The least number of materials that a card demands, from the level value that matched.
int32_t DemandOf(uint32_t matched_level) { return static_cast<int32_t>(matched_level >> 12 & 0xf); }

// Materials that exclude partners divide the candidates into classes, one bit of `sum_value` each. One class alone has
// to be enough.
class ClassCheck {
 public:
  ClassCheck(DuelField& field, const CardSet& must, const CardSet& zone_freeing)
      : field_(field), must_(must), zone_freeing_(zone_freeing), candidates_(field.xyz_candidates) {}

  // Works once per object, since the remaining candidates are moved back into the field, whatever
  // the result. TakeMustMaterials may raise `min`, and the `&&` makes sure that this happens
  // before the classes are measured.
  bool Run(int32_t min, int32_t max, int32_t must_count, int32_t free_zones) {
    const bool possible = TakeMustMaterials(min) && HasSufficientClass(min, max, must_count, free_zones);
    field_.xyz_candidates = std::move(candidates_);
    return possible;
  }

 private:
  static constexpr uint32_t kPlainClass = 1;

  bool TakeMustMaterials(int32_t& min) {
    for (DuelCard* card : must_) {
      DuelEffect* exclusion = card->GetAffectingEffect(EFC_XYZ_EXCLUDES_PARTNERS);
      if (!exclusion) continue;
      // Another material that must be used can be dropped here too. The second loop then fails to
      // find it, and the check fails. That is why the two loops are separate.
      std::erase_if(candidates_, [&](const auto& entry) {
        return entry.second != card && exclusion->EvaluateIntForCard(entry.second) != 0;
      });
    }
    for (DuelCard* card : must_) {
      const auto entry = std::ranges::find(candidates_, card, &XyzCandidates::value_type::second);
      if (entry == candidates_.end()) return false;
      // A material that demands 3 raises a minimum of 2 to 3. It then leaves the candidates,
      // because `must_count` already stands for it.
      min = std::max(min, entry->first);
      candidates_.erase(entry);
    }
    return true;
  }

  // Returns the bits of all classes.
  uint32_t AssignClasses() {
    // Classify only adds bits, so a value left by an earlier check would put cards into classes
    // they do not belong to.
    for (const auto& entry : candidates_) entry.second->sum_value = 0;
    uint32_t classes = kPlainClass;
    std::erase_if(candidates_, [&](const auto& entry) { return !Classify(entry.second, classes); });
    return classes;
  }

  // False for a card that refuses a material which must be used.
  bool Classify(DuelCard* card, uint32_t& classes) {
    DuelEffect* exclusion = card->GetAffectingEffect(EFC_XYZ_EXCLUDES_PARTNERS);
    if (!exclusion) {
      card->sum_value |= kPlainClass;
      return true;
    }
    const auto is_refused = [&](DuelCard* partner) { return exclusion->EvaluateIntForCard(partner) != 0; };
    if (std::ranges::any_of(must_, is_refused)) return false;
    // The bits in use are always the lowest ones, so adding 1 gives the next free bit: 1 leads to
    // 2, then 3 leads to 4.
    const uint32_t own_class = classes + 1;  // No bit at all once the word is full.
    classes |= own_class;
    for (const auto& entry : candidates_) {
      if (!is_refused(entry.second)) entry.second->sum_value |= own_class;
    }
    // The card belongs to its own class even if its effect would refuse the card itself. It gets
    // no plain bit, so the plain class holds just the candidates without an exclusion.
    card->sum_value |= own_class;
    return true;
  }

  bool HasSufficientClass(int32_t min, int32_t max, int32_t must_count, int32_t free_zones) {
    const uint32_t classes = AssignClasses();
    const auto frees_a_zone = [&](const DuelCard* card) { return zone_freeing_.contains(card); };
    const bool has_zone = free_zones > 0 || std::ranges::any_of(must_, frees_a_zone);
    // The class bits have no gaps, so the first clear bit ends the loop. With all 32 in use, the
    // shift finally yields 0 and ends it as well.
    for (uint32_t bit = kPlainClass; bit & classes; bit <<= 1) {
      const CardVector members = UsableMembers(bit, max, must_count);
      if (std::ssize(members) + must_count >= min && (has_zone || std::ranges::any_of(members, frees_a_zone))) {
        return true;
      }
    }
    return false;
  }

  CardVector UsableMembers(uint32_t class_bit, int32_t max, int32_t must_count) const {
    const auto is_member = [&](const auto& entry) { return (entry.second->sum_value & class_bit) != 0; };
    // The largest number of materials that this class can bring together with those that must be
    // used. With 3 members, 1 such material and a maximum of 5 it is 4, so a member that demands 5
    // is left out.
    const int64_t most = std::min<int64_t>(std::ranges::count_if(candidates_, is_member) + must_count, max);
    const bool demands_count = (field_.global_flags & GFLAG_XYZ_MIN_MATERIALS) != 0;
    CardVector members;
    for (const auto& entry : candidates_) {
      if (is_member(entry) && (!demands_count || entry.first <= most)) members.push_back(entry.second);
    }
    return members;
  }

  DuelField& field_;
  // Both sets belong to CheckXyzMaterial and have to outlive the check.
  const CardSet& must_;
  const CardSet& zone_freeing_;
  XyzCandidates candidates_;  // A copy: the scripts that are asked may run an xyz check of their own.
};

}  // namespace

void DuelField::CollectXyzMaterials(DuelCard* monster, int filter, int32_t level, int32_t max, DuelGroup* group) {
  // Built locally and stored at the end, since the filter is a script and may start a check that
  // fills `xyz_candidates` itself.
  XyzCandidates candidates;
  const auto consider = [&](DuelCard* card, bool must_be_lent) {
    const uint32_t matched_level = card->IsCanBeXyzMaterial(monster) ? card->IsXyzLevel(monster, level) : 0;
    // A monster on the other side of the field needs an effect that lends it. Cards of a group are
    // exempt, and they skip the face-up test below too.
    if (matched_level == 0 || (must_be_lent && !card->GetAffectingEffect(EFC_EXTRA_XYZ_MATERIAL))) return;
    // The key is the demand: a matched level of 0x3004 gives 3, and one without those bits gives
    // 0.
    if (duel.script_host.CallFilter(card, filter, 0)) candidates.emplace(DemandOf(matched_level), card);
  };
  if (group) {
    // Charged before the first card is looked at, in proportion to the size of the group.
    duel.ChargeScriptWork(static_cast<int64_t>(group->cards.size()) * kMaterialCheckWork);
    for (DuelCard* card : Snapshot(group->cards)) consider(card, false);
  } else {
    const uint8_t player = monster->current.controller;
    for (const uint8_t side : Sides(player, true, true)) {
      for (DuelCard* card : players[side].Monsters()) {
        if (card->IsPosition(FACE_UP) && !card->IsLocationPending()) consider(card, side != player);
      }
    }
  }
  if (global_flags & GFLAG_XYZ_MIN_MATERIALS) {
    const int32_t most = std::min(static_cast<int32_t>(candidates.size()), max);
    candidates.erase(candidates.begin(), candidates.lower_bound(most));
  }
  xyz_candidates = std::move(candidates);
}

bool DuelField::CheckXyzMaterial(DuelCard* monster, int filter, int32_t level, int32_t min, int32_t max,
                                 DuelGroup* group) {
  // Comes before every return, so `xyz_candidates` is replaced even when the answer is false.
  CollectXyzMaterials(monster, filter, level, max, group);
  const uint8_t player = monster->current.controller;
  if (player >= PLAYER_NONE) return false;
  const auto is_candidate = [this](const DuelCard* card) {
    return std::ranges::find(xyz_candidates, card, &XyzCandidates::value_type::second) != xyz_candidates.end();
  };

  const int32_t free_zones = CountFreeMonsterZones(monster, player);
  // Left empty when a zone is free, as no material then has to make room.
  const CardSet zone_freeing = free_zones > 0 ? CardSet() : GetZoneFreeingCards(monster, player);
  if (free_zones == 0 && std::ranges::none_of(zone_freeing, is_candidate)) return false;

  if (const int32_t room = GetMZoneLimitLeft(player, player, ZONE_USE_PLACE); room <= 0) {
    // No material is set apart here as the tuner is in a synchro check, hence the 1: a room of 0
    // needs one material, and a room of -2 needs three.
    min = std::max(min, 1 - room);
    if (min > max) return false;
  }

  CardSet must;
  int32_t must_count = GetMustMaterial(player, EFC_MUST_BE_XYZ_MATERIAL, must);
  if (must_count > 0) {
    // When none of them frees a zone, one more material has to.
    const auto frees_a_zone = [&](const DuelCard* card) { return zone_freeing.contains(card); };
    if (free_zones == 0 && std::ranges::none_of(must, frees_a_zone)) ++must_count;
    // With a maximum of 1, a single such material that frees no zone counts as 2 and fails here.
    if (must_count > max) return false;
  }

  if (global_flags & GFLAG_XYZ_MATERIAL_CLASSES) {
    return ClassCheck(*this, must, zone_freeing).Run(min, max, must_count, free_zones);
  }
  // The materials that must be used are still among the candidates here, so the whole number is
  // compared with `min`; ClassCheck takes them out and adds `must_count` instead.
  return std::ranges::all_of(must, is_candidate) && min <= std::ssize(xyz_candidates);
}

}  // namespace vantor
