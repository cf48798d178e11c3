// The sets that a card belongs to, and what it counts as when it is used as material or lies in the graveyard.
#include <algorithm>
#include <optional>

#include "common/set_code.h"
#include "core/constants/effect_codes.h"
#include "core/field/asked_player_effects.h"
#include "core/field/field.h"
#include "core/objects/card.h"
#include "core/objects/effect.h"

namespace vantor {
namespace {

constexpr uint32_t kXyzLevelMask = 0xfff;

bool AnyCodeInSet(const DuelCard& card, CodePair codes, uint32_t set_code) {
  const bool first =
      codes.code == card.profile.code ? MatchSetCode(card.profile, set_code) : IsCodeInSet(codes.code, set_code);
  return first || (codes.second_code != 0 && IsCodeInSet(codes.second_code, set_code));
}

bool SnapshotInSet(const DuelCard& card, const CardSnapshot& snapshot, uint32_t set_code) {
  return AnyCodeInSet(card, {snapshot.code, snapshot.second_code}, set_code) ||
         std::ranges::any_of(snapshot.set_codes, [&](uint16_t added) { return SetCodeMatches(added, set_code); });
}

// Whether an effect of `code` gives the card a value that `matches` the set code.
bool IsGivenSet(DuelCard& card, uint32_t code, bool (*matches)(uint32_t value, uint32_t set_code), uint32_t set_code) {
  return AskAnyOf(card.duel, card.CollectEffects(code), WalkCalls::kValue, [&](DuelEffect& effect) {
    return matches(static_cast<uint32_t>(effect.EvaluateIntForCard(&card)), set_code);
  });
}

// A monster card in a spell/trap zone is material as the monster that it is printed as.
uint32_t MaterialType(DuelCard& card) {
  return card.IsLocation(ZONE_SPELL) && card.HasPrintedType(CTYPE_MONSTER) ? card.profile.type : card.GetType();
}

uint32_t MaterialLevel(DuelCard& card, uint32_t code, DuelCard* summoned) {
  if (!card.CanHaveLevel()) return 0;
  // The oldest that counts decides.
  std::optional<uint32_t> level;
  AskEachOf(card.duel, card.CollectEffects(code), WalkCalls::kValue, [&](DuelEffect& effect, const auto& counts) {
    const std::optional<int32_t> value = effect.TryEvaluateInt(summoned);
    if (value && counts()) level = static_cast<uint32_t>(*value);
    return level.has_value();
  });
  return level ? *level : card.GetLevel();
}

uint32_t AddLinkBits(DuelCard& card, uint32_t bits, uint32_t code, uint8_t player) {
  AskEachOf(card.duel, card.CollectEffects(code), WalkCalls::kValue, [&](DuelEffect& effect, const auto& counts) {
    const auto added = static_cast<uint32_t>(effect.EvaluateIntForCard(&card, player));
    if (counts()) bits |= added;
    return false;
  });
  return bits;
}

// What the printed bits would become if the card were sent to the player's graveyard.
uint32_t ForecastInGrave(DuelCard& card, uint32_t bits, uint32_t code, uint8_t player) {
  AskEachOf(card.duel, card.field().FilterPlayerEffects(player, code), WalkCalls::kValue,
            [&](DuelEffect& effect, const auto& counts) {
              if (!effect.PassesTargetScript(&card)) return false;
              const std::optional<int32_t> changed = effect.TryEvaluateInt(&card);
              if (changed && counts()) bits = static_cast<uint32_t>(*changed);
              return false;
            });
  return bits;
}

}  // namespace

bool IsCodeInSet(uint32_t code, uint32_t set_code) { return MatchSetCode(CallCardProfileLoader(code), set_code); }

bool DuelCard::IsSetCard(uint32_t set_code) {
  if (AnyCodeInSet(*this, {GetCode()}, set_code)) return true;
  const uint32_t second_code = GetSecondCode();
  if (second_code != 0 && IsCodeInSet(second_code, set_code)) return true;
  return IsGivenSet(*this, EFC_ADD_SET_CODE, SetCodeMatches, set_code);
}

bool DuelCard::IsOriginalSetCard(uint32_t set_code) const {
  return AnyCodeInSet(*this, {profile.code, SecondCodeOf(profile.code)}, set_code);
}

bool DuelCard::IsPreviousSetCard(uint32_t set_code) const { return SnapshotInSet(*this, previous, set_code); }

bool DuelCard::IsSpecialSummonSetCard(uint32_t set_code) const {
  return SnapshotInSet(*this, special_summon, set_code);
}

bool DuelCard::IsFusionSetCard(uint32_t set_code) {
  if (IsSetCard(set_code)) return true;
  return !field().fusion_not_material && (IsGivenSet(*this, EFC_EXTRA_FUSION_CODE, IsCodeInSet, set_code) ||
                                          IsGivenSet(*this, EFC_EXTRA_FUSION_SET_CODE, SetCodeMatches, set_code));
}

bool DuelCard::IsLinkSetCard(uint32_t set_code) {
  return IsSetCard(set_code) || IsGivenSet(*this, EFC_EXTRA_LINK_CODE, IsCodeInSet, set_code);
}

std::vector<uint16_t> DuelCard::GetAddedSetCodes() {
  std::vector<uint16_t> set_codes;
  AskEachOf(duel, CollectEffects(EFC_ADD_SET_CODE), WalkCalls::kValue, [&](DuelEffect& effect, const auto& counts) {
    const auto set_code = static_cast<uint16_t>(effect.EvaluateIntForCard(this));
    if (counts()) set_codes.push_back(set_code);
    return false;
  });
  return set_codes;
}

uint32_t DuelCard::GetFusionType() { return field().fusion_not_material ? GetType() : MaterialType(*this); }

uint32_t DuelCard::GetSynchroType() { return MaterialType(*this); }

uint32_t DuelCard::GetXyzType() { return MaterialType(*this); }

uint32_t DuelCard::GetLinkType() { return IsLocation(ZONE_SPELL) ? profile.type | CTYPE_MONSTER : GetType(); }

uint32_t DuelCard::GetSynchroLevel(DuelCard* synchro_card) {
  return MaterialLevel(*this, EFC_SYNCHRO_LEVEL, synchro_card);
}

uint32_t DuelCard::GetRitualLevel(DuelCard* ritual_card) { return MaterialLevel(*this, EFC_RITUAL_LEVEL, ritual_card); }

uint32_t DuelCard::IsXyzLevel(DuelCard* xyz_card, uint32_t level) {
  if (TestStatus(CSTAT_NO_PRINTED_STATS)) return 0;
  // One whose value fails names no level, as though it did not apply.
  bool named = false;
  for (DuelEffect* effect : CollectEffects(EFC_XYZ_LEVEL)) {
    const std::optional<int32_t> answer = effect->TryEvaluateInt(this, xyz_card);
    if (!answer) continue;
    named = true;
    const auto both = static_cast<uint32_t>(*answer);
    for (const uint32_t half : {both & 0xffff, both >> 16}) {
      if ((half & kXyzLevelMask) == level) return half;
    }
  }
  return !named && GetLevel() == level ? level : 0;
}

uint32_t DuelCard::GetFusionAttribute(uint8_t player) {
  const EffectList effects = CollectEffects(EFC_CHANGE_FUSION_ATTRIBUTE);
  if (effects.empty() || field().fusion_not_material) return GetAttribute();
  // The newest that counts decides, though every one is asked.
  std::optional<uint32_t> attribute;
  AskEachOf(duel, effects, WalkCalls::kValue, [&](DuelEffect& effect, const auto& counts) {
    const std::optional<int32_t> value = effect.TryEvaluateInt(this, player);
    if (value && counts()) attribute = static_cast<uint32_t>(*value);
    return false;
  });
  return attribute ? *attribute : GetAttribute();
}

uint32_t DuelCard::GetLinkAttribute(uint8_t player) {
  return AddLinkBits(*this, GetAttribute(), EFC_EXTRA_LINK_ATTRIBUTE, player);
}

uint32_t DuelCard::GetLinkRace(uint8_t player) { return AddLinkBits(*this, GetRace(), EFC_EXTRA_LINK_RACE, player); }

uint32_t DuelCard::GetAttributeInGrave(uint8_t player) {
  if (!HasPrintedType(CTYPE_MONSTER)) return 0;
  if (IsLocation(ZONE_GRAVE)) return GetAttribute();
  return ForecastInGrave(*this, profile.attribute, EFC_CHANGE_GRAVE_ATTRIBUTE, player);
}

uint32_t DuelCard::GetRaceInGrave(uint8_t player) {
  if (!HasPrintedType(CTYPE_MONSTER)) return 0;
  if (IsLocation(ZONE_GRAVE)) return GetRace();
  return ForecastInGrave(*this, profile.race, EFC_CHANGE_GRAVE_RACE, player);
}

}  // namespace vantor
