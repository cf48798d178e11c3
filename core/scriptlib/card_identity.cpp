// The `Card` functions that tell which card a card counts as: its codes, sets and types.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/constants/effect_codes.h"
#include "core/field/asked_player_effects.h"
#include "core/scriptlib/card_library.h"

namespace vantor {
namespace {

// Answers scripts that ask for a card's codes, sets and types by running a few templates over
// different readers of the card. A reader returns a pair of codes in which a second code of 0
// means there is none, and the templates either push that pair to the script or compare it with
// the wanted codes. For fusion and link material, the values of the card's code-giving effects are
// added to its current codes, which means evaluating those effects for the card.
CodePair CurrentCodes(DuelCard* card) { return {card->GetCode(), card->GetSecondCode()}; }

CodePair PreviousCodes(DuelCard* card) { return {card->previous.code, card->previous.second_code}; }

template <auto kCodes>
void GetCodes(ScriptCall& call, DuelCard* card) {
  const CodePair codes = std::invoke(kCodes, card);
  call.Push(codes.code);
  if (codes.second_code != 0) call.Push(codes.second_code);
}

template <auto kCodes>
bool IsAnyCode(DuelCard* card, OneOrMoreArgs wanted) {
  const CodePair codes = std::invoke(kCodes, card);
  // Without the test for 0, asking for code 0 would match each card that has no second code.
  return wanted.Contains(codes.code) || (codes.second_code != 0 && wanted.Contains(codes.second_code));
}

// The effects that give the card further codes as fusion or link material.
EffectList MaterialCodeEffects(DuelCard* card, uint32_t effect_code) {
  // The field's flag silences only the added fusion codes; link codes are still collected, and
  // both callers go on using the card's current codes.
  if (effect_code == EFC_EXTRA_FUSION_CODE && card->field().fusion_not_material) return {};
  return card->CollectEffects(effect_code);
}

std::vector<int32_t> EvaluateAll(const EffectList& effects, DuelCard* card) {
  std::vector<int32_t> values;
  AskEachOf(card->duel, effects, WalkCalls::kValue, [&](DuelEffect& effect, const auto& counts) {
    // A value that errs gives no code, as a silenced one does.
    const std::optional<int32_t> value = effect.TryEvaluateInt(card);
    // The optional is tested, not the number in it, so a value of 0 is kept; counts() is asked
    // only when there is a value.
    if (value && counts()) values.push_back(*value);
    return false;
  });
  return values;
}

template <uint32_t kEffectCode>
std::vector<int32_t> GetMaterialCodes(ScriptCall& call, DuelCard* card) {
  GetCodes<CurrentCodes>(call, card);
  return EvaluateAll(MaterialCodeEffects(card, kEffectCode), card);
}

template <uint32_t kEffectCode>
bool IsMaterialCode(DuelCard* card, OneOrMoreArgs wanted) {
  const EffectList effects = MaterialCodeEffects(card, kEffectCode);
  const bool is_own_code = IsAnyCode<CurrentCodes>(card, wanted);
  // Evaluated even when is_own_code already settles the answer, so which code the script asks for
  // does not decide whether the effects run. The own codes were compared beforehand, so nothing
  // that runs here can change that result.
  const std::vector<int32_t> added = EvaluateAll(effects, card);
  // Effect values are signed while wanted codes are unsigned, so the cast compares equal bits: -1
  // matches 4294967295.
  return is_own_code ||
         std::ranges::any_of(added, [&](int32_t code) { return wanted.Contains(static_cast<uint32_t>(code)); });
}

template <auto kIsInSet>
bool IsInAnySet(DuelCard* card, OneOrMoreArgs sets) {
  // One matching set is enough; the member pointer picks whether current, original, previous or
  // material sets are compared.
  return sets.AnyOf([card](uint32_t set_code) { return (card->*kIsInSet)(set_code); });
}

constexpr LibraryFunction kFunctions[] = {
    {"GetCode", Bind<GetCodes<CurrentCodes>>},
    {"GetOriginalCode", Bind<&DuelCard::GetOriginalCode>},
    {"GetOriginalCodeRule", Bind<GetCodes<&DuelCard::GetOriginalCodeRule>>},
    {"GetPreviousCodeOnField", Bind<GetCodes<PreviousCodes>>},
    {"GetFusionCode", Bind<GetMaterialCodes<EFC_EXTRA_FUSION_CODE>>},
    {"GetLinkCode", Bind<GetMaterialCodes<EFC_EXTRA_LINK_CODE>>},
    {"IsCode", Bind<IsAnyCode<CurrentCodes>>},
    {"IsOriginalCodeRule", Bind<IsAnyCode<&DuelCard::GetOriginalCodeRule>>},
    {"IsFusionCode", Bind<IsMaterialCode<EFC_EXTRA_FUSION_CODE>>},
    {"IsLinkCode", Bind<IsMaterialCode<EFC_EXTRA_LINK_CODE>>},

    {"IsSetCard", Bind<IsInAnySet<&DuelCard::IsSetCard>>},
    {"IsOriginalSetCard", Bind<IsInAnySet<&DuelCard::IsOriginalSetCard>>},
    {"IsPreviousSetCard", Bind<IsInAnySet<&DuelCard::IsPreviousSetCard>>},
    {"IsFusionSetCard", Bind<IsInAnySet<&DuelCard::IsFusionSetCard>>},
    {"IsLinkSetCard", Bind<IsInAnySet<&DuelCard::IsLinkSetCard>>},
    {"IsSpecialSummonSetCard", Bind<IsInAnySet<&DuelCard::IsSpecialSummonSetCard>>},

    {"GetType", Bind<&DuelCard::GetType>},
    {"GetOriginalType", [](DuelCard* card) { return card->profile.type; }},
    {"GetPreviousTypeOnField", Bind<Previous<&CardSnapshot::type>>},
    {"GetFusionType", Bind<&DuelCard::GetFusionType>},
    {"GetSynchroType", Bind<&DuelCard::GetSynchroType>},
    {"GetXyzType", Bind<&DuelCard::GetXyzType>},
    {"GetLinkType", Bind<&DuelCard::GetLinkType>},
    {"IsType", Bind<HasAnyOf<&DuelCard::GetType>>},
    {"IsAllTypes", Bind<HasAllOf<&DuelCard::GetType>>},
    {"IsFusionType", Bind<HasAnyOf<&DuelCard::GetFusionType>>},
    {"IsSynchroType", Bind<HasAnyOf<&DuelCard::GetSynchroType>>},
    {"IsXyzType", Bind<HasAnyOf<&DuelCard::GetXyzType>>},
    {"IsLinkType", Bind<HasAnyOf<&DuelCard::GetLinkType>>},
    {"IsExtraDeckMonster", [](DuelCard* card) { return card->HasPrintedType(CTYPE_EXTRA_DECK); }},
};

}  // namespace

LibraryTable CardIdentityFunctions() { return kFunctions; }

}  // namespace vantor
