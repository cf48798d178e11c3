// A card's code, type, level, rank, attribute, race and scales: the printed value, changed by each effect in turn from
// the oldest to the newest.
#include <algorithm>
#include <array>
#include <optional>

#include "core/constants/effect_codes.h"
#include "core/field/asked_player_effects.h"
#include "core/objects/card.h"
#include "core/objects/effect.h"
#include "core/objects/property_guard.h"

namespace vantor {
namespace {

// Rows are searched by their first number alone, so the pairing runs one way:
// SecondCodeOf(78734254) gives 17955766, while SecondCodeOf(17955766) gives 0.
constexpr std::array<CodePair, 5> kSecondCodeTable{{
    {78734254, 17955766},
    {13857930, 17732278},
    {1784686, 10000050},
    {11082056, 10000060},
    {46232525, 10000070},
}};

// An alias this close to the code marks a variant of the same card, such as another artwork.
constexpr uint32_t kVariantCodeDistance = 20;
// Lies that close to its alias and is nevertheless a card of its own.
constexpr uint32_t kCodeThatIsNoVariant = 5405695;

// The effect codes that change one property, and where its interim value is kept.
struct PropertyRule {
  Property property;
  // Points into the card's computing snapshot. The value lives there while effects are applied, so
  // a script that asks for the same property in the middle reads the value reached so far.
  uint32_t CardSnapshot::*interim;
  uint32_t add;
  uint32_t change;
  // Stays 0 for level, rank and scales, whose compute functions do not look at it.
  uint32_t remove = 0;
};

constexpr PropertyRule kLevel{Property::kLevel, &CardSnapshot::level, EFC_UPDATE_LEVEL, EFC_CHANGE_LEVEL};
constexpr PropertyRule kRank{Property::kRank, &CardSnapshot::rank, EFC_UPDATE_RANK, EFC_CHANGE_RANK};
constexpr PropertyRule kLeftScale{Property::kLeftScale, &CardSnapshot::left_scale, EFC_UPDATE_LEFT_SCALE,
                                  EFC_CHANGE_LEFT_SCALE};
constexpr PropertyRule kRightScale{Property::kRightScale, &CardSnapshot::right_scale, EFC_UPDATE_RIGHT_SCALE,
                                   EFC_CHANGE_RIGHT_SCALE};
constexpr PropertyRule kType{Property::kType, &CardSnapshot::type, EFC_ADD_TYPE, EFC_CHANGE_TYPE, EFC_REMOVE_TYPE};
constexpr PropertyRule kAttribute{Property::kAttribute, &CardSnapshot::attribute, EFC_ADD_ATTRIBUTE,
                                  EFC_CHANGE_ATTRIBUTE, EFC_REMOVE_ATTRIBUTE};
constexpr PropertyRule kRace{Property::kRace, &CardSnapshot::race, EFC_ADD_RACE, EFC_CHANGE_RACE, EFC_REMOVE_RACE};

// Nothing for an effect whose value is silenced.
std::optional<uint32_t> ValueFor(AskedValues& asked, DuelEffect* effect, DuelCard& card) {
  // The cast keeps the bits of a negative value, and unsigned addition then wraps to the right
  // sum: -1 becomes 0xFFFFFFFF, and level 4 plus that is 3.
  const std::optional<int32_t> value = asked.ForCard(*effect, card);
  return value ? std::optional(static_cast<uint32_t>(*value)) : std::nullopt;
}

// The newest of the effects whose value counts, or nothing.
std::optional<uint32_t> NewestValue(DuelCard& card, const EffectList& effects) {
  const std::optional<int32_t> value = NewestValueForCard(card, effects);
  return value ? std::optional(static_cast<uint32_t>(*value)) : std::nullopt;
}

// Works on the interim value in place, in the order of the list, so a replacement wipes out what
// came before it but not what follows. From 0x1, adding 0x2 gives 0x3, changing to 0x10 gives
// 0x10, and adding 0x2 after that gives 0x12.
void ApplyToBits(DuelCard& card, const PropertyRule& rule, const EffectList& effects) {
  uint32_t& bits = card.computing.*rule.interim;
  AskedValues asked(card.duel);
  for (DuelEffect* effect : effects) {
    const std::optional<uint32_t> asked_value = ValueFor(asked, effect, card);
    if (!asked_value) continue;
    const uint32_t value = *asked_value;
    if (effect->code == rule.add) {
      bits |= value;
    } else if (effect->code == rule.remove) {
      bits &= ~value;
    } else {
      bits = value;
    }
  }
  asked.Charge();
}

// For these two, a replacement beats every addition and removal, however new.
uint32_t ComputeAttributeOrRace(DuelCard& card, const PropertyRule& rule, uint32_t printed) {
  if (!card.HasMonsterProperties()) return 0;
  uint32_t& bits = card.computing.*rule.interim;
  const PropertyGuard guard(card, rule.property);
  // An effect's value may depend on the property being computed. The inner question then gets the
  // interim bits instead of starting the computation again without end.
  if (guard.nested()) return bits;
  // Must follow the nested check, or an inner question would throw away the changes already
  // applied by the outer one.
  bits = printed;
  ApplyToBits(card, rule, card.CollectEffects({rule.add, rule.remove}));
  // The second pass is what makes age irrelevant between the two groups: printed 0x1 with a change
  // to 0x4 and a newer addition of 0x2 becomes 0x3 in the first pass and 0x4 in this one.
  ApplyToBits(card, rule, card.CollectEffects(rule.change));
  return bits;
}

// Additions and changes share one age order here: level 4 with +2, then a change to 1, then +1
// goes 6, 1, 2.
uint32_t ComputeLevelOrRank(DuelCard& card, const PropertyRule& rule) {
  uint32_t& level = card.computing.*rule.interim;
  const PropertyGuard guard(card, rule.property);
  if (guard.nested()) return level;
  level = card.profile.level;
  AskedValues asked(card.duel);
  for (DuelEffect* effect : card.CollectEffects({rule.add, rule.change})) {
    if (const auto value = ValueFor(asked, effect, card)) level = effect->code == rule.add ? level + *value : *value;
  }
  asked.Charge();
  // Read as signed, because a reduction can wrap: 2 with -3 is 0xFFFFFFFF, which counts as -1 and
  // is returned as 1 for a monster. The interim value itself is not raised.
  const bool below_one = static_cast<int32_t>(level) < 1;
  return below_one && (card.GetType() & CTYPE_MONSTER) != 0 ? 1 : level;
}

uint32_t ComputeScale(DuelCard& card, const PropertyRule& rule, uint32_t printed) {
  if (!card.IsLocation(ZONE_PENDULUM)) return printed;
  uint32_t& base = card.computing.*rule.interim;
  const PropertyGuard guard(card, rule.property);
  if (guard.nested()) return base;
  // An inner question sees this base alone, without the updates gathered below, which are added
  // only at the end.
  base = printed;
  uint32_t lasting = 0;     // Updates put on the card, which a new base wipes out.
  uint32_t continuous = 0;  // Updates that go on applying to a new base.
  AskedValues asked(card.duel);
  // With a printed scale of 4, a lasting +2, a continuous +1 and then a change to 8, the base
  // becomes 8, the lasting sum 0 and the continuous sum stays 1, which gives 9.
  for (DuelEffect* effect : card.CollectEffects({rule.add, rule.change})) {
    const std::optional<uint32_t> value = ValueFor(asked, effect, card);
    if (!value) continue;
    if (effect->code == rule.change) {
      base = *value;
      lasting = 0;
    } else {
      (effect->IsLastingOnCard() ? lasting : continuous) += *value;
    }
  }
  asked.Charge();
  // The sum is compared as signed, so a scale pushed below zero comes out as 0 and not as a huge
  // number.
  return static_cast<uint32_t>(std::max(static_cast<int32_t>(base + lasting + continuous), 0));
}

}  // namespace

uint32_t SecondCodeOf(uint32_t code) {
  const auto row = std::ranges::find(kSecondCodeTable, code, &CodePair::code);
  return row == kSecondCodeTable.end() ? 0 : row->second_code;
}

void DuelCard::AssumeProperty(uint8_t kind, uint32_t value) {
  // The card joins the duel's list only with its first assumption, so a second one does not list
  // it again. It replaces the first, since a card holds one assumed property at a time.
  if (assume_kind == APROP_NONE) duel.assumed_cards.push_back(this);
  assume_kind = kind;
  assume_value = value;
}

bool DuelCard::HasMonsterProperties() {
  // The printed type is tested first, which spares a printed monster the computation of its type
  // and the search for an effect.
  return HasPrintedType(CTYPE_MONSTER) || (GetType() & CTYPE_MONSTER) != 0 || GetAffectingEffect(EFC_ACTS_AS_MONSTER);
}

uint32_t DuelCard::GetCode() {
  if (assume_kind == APROP_CODE) return assume_value;
  const PropertyGuard guard(*this, Property::kCode);
  if (guard.nested()) return computing.code;
  computing.code = GetOriginalCodeRule().code;
  // Changes do not build on each other, so only the newest counts. The interim code stays at the
  // starting value, which is what an inner question gets.
  return NewestValue(*this, CollectEffects(EFC_CHANGE_CODE)).value_or(computing.code);
}

uint32_t DuelCard::GetSecondCode() {
  const uint32_t code = GetCode();
  // A changed code brings its own second code from the table, and added codes no longer count.
  if (GetAffectingEffect(EFC_CHANGE_CODE)) return SecondCodeOf(code);
  const uint32_t second_code = NewestValue(*this, CollectEffects(EFC_ADD_CODE)).value_or(SecondCodeOf(profile.code));
  // A second code equal to the first adds nothing and is reported as none.
  return second_code == code ? 0 : second_code;
}

uint32_t DuelCard::GetOriginalCode() const {
  const uint32_t code = profile.code;
  const uint32_t alias = profile.alias_code;
  // The distance must be below 20 in both directions. Code 1010 with alias 1000 yields 1000, but
  // code 1020 keeps 1020, as 1020 < 1000 + 20 fails. Adding on both sides avoids an unsigned
  // subtraction that could wrap.
  const bool is_variant = alias != 0 && code != kCodeThatIsNoVariant && alias < code + kVariantCodeDistance &&
                          code < alias + kVariantCodeDistance;
  return is_variant ? alias : code;
}

CodePair DuelCard::GetOriginalCodeRule() const {
  // A row in the table outranks the alias. Without one, an alias counts at whatever distance,
  // unlike in GetOriginalCode.
  if (const uint32_t second_code = SecondCodeOf(profile.code)) return {profile.code, second_code};
  return {profile.alias_code != 0 ? profile.alias_code : profile.code};
}

uint32_t DuelCard::GetType() {
  if (assume_kind == APROP_TYPE) return assume_value;
  if (!IsLocation(ZONE_HAND | ZONE_ONFIELD | ZONE_GRAVE)) return profile.type;
  if (IsLocation(ZONE_PENDULUM)) return CTYPE_SPELL | CTYPE_PENDULUM;
  const PropertyGuard guard(*this, Property::kType);
  if (guard.nested()) return computing.type;
  computing.type = profile.type;
  // One list for all three codes, so here an addition newer than a replacement survives it, unlike
  // for attribute and race.
  ApplyToBits(*this, kType, CollectEffects({kType.add, kType.remove, kType.change}));
  // The printed token bit is put back, whatever the effects replaced or removed.
  return computing.type | (profile.type & CTYPE_TOKEN);
}

bool DuelCard::IsRetypedSpellTrap() {
  if (!IsLocation(ZONE_SPELL) || Sequence() >= MAIN_SLOT_COUNT || !HasPrintedType(CTYPE_SPELL | CTYPE_TRAP)) {
    return false;
  }
  // The card may itself carry an area effect that changes types, whose being in force depends on this very answer.
  const PropertyGuard guard(*this, Property::kRetyped);
  return !guard.nested() && GetAffectingEffect(EFC_CHANGE_TYPE);
}

uint32_t DuelCard::GetLevel() {
  // Comes before the assumption, so an assumed level gives none to a card that cannot have one.
  if (!CanHaveLevel() || !HasMonsterProperties()) return 0;
  return assume_kind == APROP_LEVEL ? assume_value : ComputeLevelOrRank(*this, kLevel);
}

uint32_t DuelCard::GetRank() {
  if (!HasPrintedType(CTYPE_XYZ) || TestStatus(CSTAT_NO_PRINTED_STATS)) return 0;
  if (assume_kind == APROP_RANK) return assume_value;
  // Effects on rank count only in the monster zone; elsewhere the printed number stands.
  return IsLocation(ZONE_MONSTER) ? ComputeLevelOrRank(*this, kRank) : profile.level;
}

uint32_t DuelCard::GetLink() const {
  return HasPrintedType(CTYPE_LINK) && !TestStatus(CSTAT_NO_PRINTED_STATS) ? profile.level : 0;
}

uint32_t DuelCard::GetLinkMarker() const { return HasPrintedType(CTYPE_LINK) ? profile.link_marker : 0; }

uint32_t DuelCard::GetAttribute() {
  // The assumption is returned before the test for monster properties, so it holds even for a card
  // that would otherwise answer 0.
  return assume_kind == APROP_ATTRIBUTE ? assume_value : ComputeAttributeOrRace(*this, kAttribute, profile.attribute);
}

uint32_t DuelCard::GetRace() {
  return assume_kind == APROP_RACE ? assume_value : ComputeAttributeOrRace(*this, kRace, profile.race);
}

uint32_t DuelCard::GetLeftScale() { return ComputeScale(*this, kLeftScale, profile.left_scale); }

uint32_t DuelCard::GetRightScale() { return ComputeScale(*this, kRightScale, profile.right_scale); }

}  // namespace vantor
