// The system strings that the core names in hints and prompts. The texts themselves are in the hosts' string table.
#pragma once

#include <cstdint>

namespace vantor {

// The moment that a window answers (HINT_EVENT_TEXT).
inline constexpr uint32_t kTextDrawPhaseEnd = 20;
inline constexpr uint32_t kTextStandbyPhaseEnd = 21;
inline constexpr uint32_t kTextMainPhaseEnd = 23;
inline constexpr uint32_t kTextBattleStep = 24;
inline constexpr uint32_t kTextBattlePhaseEnd = 25;
inline constexpr uint32_t kTextEndPhase = 26;
// The numbers don't follow the course of a turn: this one is above kTextDrawPhaseEnd, so comparing
// two of them doesn't tell which moment comes first.
inline constexpr uint32_t kTextBeforeDraw = 27;
inline constexpr uint32_t kTextBattlePhaseStart = 28;
inline constexpr uint32_t kTextBattleStepEnd = 29;
// 30 and 31 are taken by yes-or-no questions further down. The groups share one range of numbers,
// so a new constant has to be checked against the whole list and not just its own group.
inline constexpr uint32_t kTextDamageStepStart = 40;
inline constexpr uint32_t kTextBeforeDamageCalculation = 41;
inline constexpr uint32_t kTextDuringDamageCalculation = 42;
inline constexpr uint32_t kTextAfterDamageCalculation = 43;
inline constexpr uint32_t kTextDamageStepEnd = 44;

// Options.
inline constexpr uint32_t kTextNormalSummon = 1;
inline constexpr uint32_t kTextRemoveCounters = 10;
inline constexpr uint32_t kTextPayLifePoints = 11;
inline constexpr uint32_t kTextDetachMaterials = 12;
inline constexpr uint32_t kTextHeads = 60;
inline constexpr uint32_t kTextTails = 61;
inline constexpr uint32_t kTextMonsterCard = 70;
inline constexpr uint32_t kTextSpellCard = 71;
inline constexpr uint32_t kTextTrapCard = 72;
inline constexpr uint32_t kTextGoToBattlePhase = 80;
inline constexpr uint32_t kTextGoToEndPhase = 81;

// Shown on a card.
inline constexpr uint32_t kTextDualSummoned = 64;
// This group lies between the options 61 and 70, so a range test can't tell which group a text
// belongs to.
inline constexpr uint32_t kTextEffectUsedAtOnce = 65;
inline constexpr uint32_t kTextOwnedByOpponent = 67;

// Yes-or-no questions.
inline constexpr uint32_t kTextAskAttackAgain = 30;
inline constexpr uint32_t kTextAskAttackDirectly = 31;
inline constexpr uint32_t kTextAskNoTributes = 90;
inline constexpr uint32_t kTextAskTributeOpponents = 92;
inline constexpr uint32_t kTextAskMoreMaterials = 93;
inline constexpr uint32_t kTextAskUseEffectAtOnce = 94;
inline constexpr uint32_t kTextAskUseEffect = 95;
inline constexpr uint32_t kTextAskPlaceAsSpell = 97;
inline constexpr uint32_t kTextAskReleaseOpponents = 98;
inline constexpr uint32_t kTextAskMoreTributes = 210;
inline constexpr uint32_t kTextAskPayInstead = 218;
inline constexpr uint32_t kTextAskDetachInstead = 219;
inline constexpr uint32_t kTextAskRemoveCountersInstead = 220;
// Asked when exactly one optional trigger is eligible and the chain is empty. With several, or
// with a chain under way, TriggerCollection uses a chain prompt instead.
inline constexpr uint32_t kTextAskUseTrigger = 221;

// What the next prompt selects (HINT_SELECT_TEXT).
inline constexpr uint32_t kTextSelectRelease = 500;
// RunDiscardHandUnit takes this when the reason contains WHY_DISCARD and kTextSelectToGrave
// otherwise, so the hint follows the reason that the cards are then sent with.
inline constexpr uint32_t kTextSelectDiscard = 501;
inline constexpr uint32_t kTextSelectDestroy = 502;
inline constexpr uint32_t kTextSelectToGrave = 504;
inline constexpr uint32_t kTextSelectSynchroMaterial = 512;
inline constexpr uint32_t kTextSelectXyzMaterial = 513;
inline constexpr uint32_t kTextSelectDetach = 519;
inline constexpr uint32_t kTextSelectKeepOnField = 534;
inline constexpr uint32_t kTextSelectAttackTarget = 549;

}  // namespace vantor
