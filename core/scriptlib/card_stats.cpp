// The `Card` functions that give a card's numbers: level, rank, link rating, scales, attribute, race, attack, defence.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/constants/effect_codes.h"
#include "core/scriptlib/card_library.h"

namespace vantor {
namespace {

// Gives scripts a card's numbers and tests them against wanted values or bounds. One family of
// templates serves level, rank and link rating, where 0 stands for having none. Another serves
// attack and defence, where std::nullopt stands for having none and a negative number for an
// unknown value. AttackOf and DefenseOf both rest on CountsAsMonster, so a card that is no monster
// fails each attack and defence test whatever the bound. Printed values come from the card's
// profile, and earlier ones from its previous snapshot.
bool CountsAsMonster(DuelCard* card) {
  // One of the three is enough. A monster card now treated as a spell still counts through its
  // printed type, and a spell that has become a monster counts through GetType.
  return card->HasPrintedType(CTYPE_MONSTER) || (card->GetType() & CTYPE_MONSTER) != 0 ||
         card->GetAffectingEffect(EFC_ACTS_AS_MONSTER);
}

// Link monsters are ruled out by their printed type, whatever type they have at the moment.
bool HasDefense(DuelCard* card) { return !card->HasPrintedType(CTYPE_LINK) && CountsAsMonster(card); }

bool HasPrintedLevel(DuelCard* card) {
  // Xyz cards keep their rank in the same profile.level field, as GetOriginalRank shows. Without
  // the type test a rank 4 card would report an original level of 4.
  return !card->HasPrintedType(CTYPE_XYZ | CTYPE_LINK) && !card->TestStatus(CSTAT_NO_PRINTED_STATS);
}

template <auto kMember>
auto PrintedStat(DuelCard* card) {
  // A card with this status reports 0 whatever its profile holds. Otherwise the printed value
  // passes unchanged, so a negative printed attack stays negative, unlike the result of GetAttack.
  return card->TestStatus(CSTAT_NO_PRINTED_STATS) ? 0 : card->profile.*kMember;
}

// Level, rank and link rating. A card that has none is neither above nor below anything.
template <auto kGrade>
bool IsGrade(DuelCard* card, OneOrMoreArgs wanted) {
  // Zero is not shut out here as it is in the two tests below, so asking for level 0 finds cards
  // without a level.
  return wanted.Contains((card->*kGrade)());
}

template <auto kGrade>
bool IsGradeBelow(DuelCard* card, uint32_t bound) {
  const uint32_t grade = (card->*kGrade)();
  // For a bound of 4, grades 1 to 4 pass and 5 fails. Without the test for 0, each card that has
  // no level would count as level 4 or below.
  return grade != 0 && grade <= bound;
}

template <auto kGrade>
bool IsGradeAbove(DuelCard* card, uint32_t bound) {
  const uint32_t grade = (card->*kGrade)();
  // Here the test for 0 matters only when the bound is 0, which a card without a grade would
  // otherwise meet.
  return grade != 0 && grade >= bound;
}

uint32_t GetCurrentScale(DuelCard* card) {
  // Only a card in the pendulum zone at slot 0 uses its left scale. A card anywhere else, even
  // outside the pendulum zone, falls through to the right one.
  const bool is_left = card->current.in_pendulum_zone && card->Sequence() == card->field().PendulumSlot(0);
  return is_left ? card->GetLeftScale() : card->GetRightScale();
}

template <auto kMethod>
bool HasAnyForPlayer(DuelCard* card, uint32_t bits, NilAble<uint8_t> player) {
  // One shared bit is enough: a value of 0b101 matches wanted bits 0b100, and wanted bits of 0
  // match nothing.
  return (ForPlayer<kMethod>(card, player) & bits) != 0;
}

// Attack and defence, for the cards that have them. A negative value is printed for "unknown".
std::optional<int32_t> AttackOf(DuelCard* card) {
  // The empty result keeps a card without attack apart from a monster with 0 attack. A negative
  // value is passed on as it is, for the tests below to recognise.
  return CountsAsMonster(card) ? std::optional(card->GetAttack()) : std::nullopt;
}

std::optional<int32_t> DefenseOf(DuelCard* card) {
  return HasDefense(card) ? std::optional(card->GetDefense()) : std::nullopt;
}

template <auto kMethod>
int32_t NeverNegative(DuelCard* card) {
  // Scripts that read the number see 0 where the method gives -2. The comparisons go through
  // AttackOf and DefenseOf instead, which keep the sign.
  return std::max((card->*kMethod)(), 0);
}

template <auto kPoints>
bool IsPoints(DuelCard* card, OneOrMoreArgs wanted) {
  const std::optional<int32_t> points = kPoints(card);
  // The cast keeps the bits, so -2 is looked up as 4294967294, the form that -2 takes in a
  // uint32_t.
  return points && wanted.Contains(static_cast<uint32_t>(*points));
}

template <auto kPoints>
bool IsPointsBelow(DuelCard* card, int32_t bound) {
  const std::optional<int32_t> points = kPoints(card);
  // An unknown value is below nothing. Without the sign test, -2 would pass for a bound of 1500.
  return points && *points >= 0 && *points <= bound;
}

template <auto kPoints>
bool IsPointsAbove(DuelCard* card, int32_t bound) {
  const std::optional<int32_t> points = kPoints(card);
  // No sign test is needed for ordinary bounds, since -2 already fails a bound of 0. Only a
  // negative bound can let an unknown value through.
  return points && *points >= bound;
}

// IsNonAttribute asks whether the card has an attribute outside the given ones. With bits 0b01 and
// 0b10 both in ATTRIBUTE_ALL, a card of 0b11 tested against 0b01 passes through its second bit, a
// card of 0b01 fails, and so does a card with no attribute.
constexpr LibraryFunction kFunctions[] = {
    {"GetLevel", Bind<&DuelCard::GetLevel>},
    {"GetRank", Bind<&DuelCard::GetRank>},
    {"GetLink", Bind<&DuelCard::GetLink>},
    {"GetSynchroLevel", Bind<&DuelCard::GetSynchroLevel>},
    {"GetRitualLevel", Bind<&DuelCard::GetRitualLevel>},
    {"GetOriginalLevel", [](DuelCard* card) { return HasPrintedLevel(card) ? card->profile.level : 0; }},
    {"GetOriginalRank", [](DuelCard* card) { return card->HasPrintedType(CTYPE_XYZ) ? card->profile.level : 0; }},
    {"IsHasLevel", [](DuelCard* card) { return HasPrintedLevel(card) && CountsAsMonster(card); }},
    {"IsXyzLevel", [](DuelCard* card, DuelCard* xyz, uint32_t level) { return card->IsXyzLevel(xyz, level) != 0; }},
    {"IsLevel", Bind<IsGrade<&DuelCard::GetLevel>>},
    {"IsRank", Bind<IsGrade<&DuelCard::GetRank>>},
    {"IsLink", Bind<IsGrade<&DuelCard::GetLink>>},
    {"IsLevelBelow", Bind<IsGradeBelow<&DuelCard::GetLevel>>},
    {"IsLevelAbove", Bind<IsGradeAbove<&DuelCard::GetLevel>>},
    {"IsRankBelow", Bind<IsGradeBelow<&DuelCard::GetRank>>},
    {"IsRankAbove", Bind<IsGradeAbove<&DuelCard::GetRank>>},
    {"IsLinkBelow", Bind<IsGradeBelow<&DuelCard::GetLink>>},
    {"IsLinkAbove", Bind<IsGradeAbove<&DuelCard::GetLink>>},

    {"GetLeftScale", Bind<&DuelCard::GetLeftScale>},
    {"GetRightScale", Bind<&DuelCard::GetRightScale>},
    {"GetOriginalLeftScale", [](DuelCard* card) { return card->profile.left_scale; }},
    {"GetOriginalRightScale", [](DuelCard* card) { return card->profile.right_scale; }},
    {"GetCurrentScale", Bind<GetCurrentScale>},

    {"GetAttribute", Bind<&DuelCard::GetAttribute>},
    {"GetOriginalAttribute", Bind<PrintedStat<&CardProfile::attribute>>},
    {"GetFusionAttribute", Bind<ForPlayer<&DuelCard::GetFusionAttribute>>},
    {"GetLinkAttribute", Bind<ForPlayer<&DuelCard::GetLinkAttribute>>},
    {"GetAttributeInGrave", Bind<ForPlayer<&DuelCard::GetAttributeInGrave>>},
    {"IsAttribute", Bind<HasAnyOf<&DuelCard::GetAttribute>>},
    {"IsFusionAttribute", Bind<HasAnyForPlayer<&DuelCard::GetFusionAttribute>>},
    {"IsLinkAttribute", Bind<HasAnyForPlayer<&DuelCard::GetLinkAttribute>>},
    {"IsNonAttribute",
     [](DuelCard* card, uint32_t attributes) { return (card->GetAttribute() & ATTRIBUTE_ALL & ~attributes) != 0; }},
    {"GetRace", Bind<&DuelCard::GetRace>},
    {"GetOriginalRace", Bind<PrintedStat<&CardProfile::race>>},
    {"GetLinkRace", Bind<ForPlayer<&DuelCard::GetLinkRace>>},
    {"GetRaceInGrave", Bind<ForPlayer<&DuelCard::GetRaceInGrave>>},
    {"IsRace", Bind<HasAnyOf<&DuelCard::GetRace>>},
    {"IsLinkRace", Bind<HasAnyForPlayer<&DuelCard::GetLinkRace>>},

    {"GetAttack", Bind<NeverNegative<&DuelCard::GetAttack>>},
    {"GetBaseAttack", Bind<NeverNegative<&DuelCard::GetBaseAttack>>},
    {"GetTextAttack", Bind<PrintedStat<&CardProfile::attack>>},
    {"IsAttack", Bind<IsPoints<AttackOf>>},
    {"IsAttackBelow", Bind<IsPointsBelow<AttackOf>>},
    {"IsAttackAbove", Bind<IsPointsAbove<AttackOf>>},
    {"GetDefense", Bind<NeverNegative<&DuelCard::GetDefense>>},
    {"GetBaseDefense", Bind<NeverNegative<&DuelCard::GetBaseDefense>>},
    {"GetTextDefense", Bind<PrintedStat<&CardProfile::defense>>},
    {"IsDefense", Bind<IsPoints<DefenseOf>>},
    {"IsDefenseBelow", Bind<IsPointsBelow<DefenseOf>>},
    {"IsDefenseAbove", Bind<IsPointsAbove<DefenseOf>>},
    {"IsHasDefense", Bind<HasDefense>},

    {"GetPreviousLevelOnField", Bind<Previous<&CardSnapshot::level>>},
    {"GetPreviousRankOnField", Bind<Previous<&CardSnapshot::rank>>},
    {"GetPreviousAttributeOnField", Bind<Previous<&CardSnapshot::attribute>>},
    {"GetPreviousRaceOnField", Bind<Previous<&CardSnapshot::race>>},
    {"GetPreviousAttackOnField", Bind<Previous<&CardSnapshot::attack>>},
    {"GetPreviousDefenseOnField", Bind<Previous<&CardSnapshot::defense>>},
    {"GetPreviousOverlayCountOnField", Bind<CardValue<&DuelCard::previous_overlay_count>>},
};

}  // namespace

LibraryTable CardStatFunctions() { return kFunctions; }

}  // namespace vantor
