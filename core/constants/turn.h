// The words that describe the course of a duel: phases, timings, rule switches, activities and chain links.
#pragma once

#include <cstdint>

namespace vantor {

// Phases and the steps of the battle phase.
inline constexpr uint16_t STEP_DRAW = 0x1;
inline constexpr uint16_t STEP_STANDBY = 0x2;
inline constexpr uint16_t STEP_MAIN1 = 0x4;
inline constexpr uint16_t STEP_BATTLE_START = 0x8;
inline constexpr uint16_t STEP_BATTLE_STEP = 0x10;
inline constexpr uint16_t STEP_DAMAGE = 0x20;
inline constexpr uint16_t STEP_DAMAGE_CALC = 0x40;
inline constexpr uint16_t STEP_BATTLE = 0x80;  // the end of the battle phase
inline constexpr uint16_t STEP_MAIN2 = 0x100;
inline constexpr uint16_t STEP_END = 0x200;
inline constexpr uint16_t STEP_MASK = 0x3ff;

// Hint timings: what has just happened, so that a client need only ask about effects that care.
inline constexpr uint32_t HTIME_DRAW_PHASE = 0x1;
inline constexpr uint32_t HTIME_STANDBY_PHASE = 0x2;
inline constexpr uint32_t HTIME_MAIN_END = 0x4;
inline constexpr uint32_t HTIME_BATTLE_START = 0x8;
inline constexpr uint32_t HTIME_BATTLE_PHASE_END = 0x10;  // the closing window of the battle phase
inline constexpr uint32_t HTIME_END_PHASE = 0x20;
inline constexpr uint32_t HTIME_SUMMON = 0x40;
inline constexpr uint32_t HTIME_SPECIAL_SUMMON = 0x80;
inline constexpr uint32_t HTIME_FLIP_SUMMON = 0x100;
inline constexpr uint32_t HTIME_MSET = 0x200;
inline constexpr uint32_t HTIME_SSET = 0x400;
inline constexpr uint32_t HTIME_POSITION_CHANGED = 0x800;
inline constexpr uint32_t HTIME_ATTACK = 0x1000;
inline constexpr uint32_t HTIME_DAMAGE_STEP = 0x2000;
inline constexpr uint32_t HTIME_DAMAGE_CALC = 0x4000;
inline constexpr uint32_t HTIME_CHAIN_END = 0x8000;
inline constexpr uint32_t HTIME_DRAW = 0x10000;
inline constexpr uint32_t HTIME_DAMAGE = 0x20000;
inline constexpr uint32_t HTIME_RECOVER = 0x40000;
inline constexpr uint32_t HTIME_DESTROYED = 0x80000;
inline constexpr uint32_t HTIME_BANISHED = 0x100000;
inline constexpr uint32_t HTIME_TO_HAND = 0x200000;
inline constexpr uint32_t HTIME_TO_DECK = 0x400000;
inline constexpr uint32_t HTIME_TO_GRAVE = 0x800000;
inline constexpr uint32_t HTIME_BATTLE_STEP = 0x1000000;
inline constexpr uint32_t HTIME_EQUIP = 0x2000000;
inline constexpr uint32_t HTIME_BATTLE_END = 0x4000000;  // the turn player leaves the battle step
inline constexpr uint32_t HTIME_BATTLED = 0x8000000;
// The timings that outlast a closed window.
inline constexpr uint32_t HTIME_LASTING = HTIME_DAMAGE_STEP | HTIME_DAMAGE_CALC;

// Rare rules that are only checked once a card's script has switched them on.
inline constexpr uint32_t GFLAG_DECK_REVERSAL = 0x1;           // EFC_DECKS_REVERSED and face-up cards in a deck
inline constexpr uint32_t GFLAG_CONTROL_LOCK = 0x2;            // EFC_CONTROL_LOCK
inline constexpr uint32_t GFLAG_SYNCHRO_EXCLUSION = 0x4;       // EFC_SYNCHRO_EXCLUDES_PARTNERS
inline constexpr uint32_t GFLAG_DETACH_EVENT = 0x10;           // EVC_MATERIAL_DETACHED
inline constexpr uint32_t GFLAG_SPSUMMON_COUNT = 0x40;         // EFC_SPSUMMON_COUNT_LIMIT
inline constexpr uint32_t GFLAG_XYZ_MIN_MATERIALS = 0x80;      // xyz materials that demand a least number of materials
inline constexpr uint32_t GFLAG_SELF_TO_GRAVE = 0x100;         // EFC_SELF_TO_GRAVE
inline constexpr uint32_t GFLAG_SPECIAL_SUMMON_ONCE = 0x200;   // cards that may be special summoned once a turn
inline constexpr uint32_t GFLAG_XYZ_MATERIAL_CLASSES = 0x400;  // EFC_XYZ_EXCLUDES_PARTNERS

// Activities counted per player and turn.
inline constexpr uint8_t ACTV_SUMMON = 1;
inline constexpr uint8_t ACTV_SUMMON_OR_SET = 2;
inline constexpr uint8_t ACTV_SPECIAL_SUMMON = 3;
inline constexpr uint8_t ACTV_FLIP_SUMMON = 4;
inline constexpr uint8_t ACTV_ATTACK = 5;
inline constexpr uint8_t ACTV_BATTLE_PHASE = 6;  // no custom counter
inline constexpr uint8_t ACTV_CHAIN = 7;         // custom counters only

// The flags of a chain link.
inline constexpr uint32_t CHAIN_ACTIVATION_NEGATED = 0x1;
inline constexpr uint32_t CHAIN_EFFECT_NEGATED = 0x2;
inline constexpr uint32_t CHAIN_FROM_HAND = 0x4;
// The effect applies only while its handler stays related to the link.
inline constexpr uint32_t CHAIN_NEEDS_RELATION = 0x8;
// EFT_CARD_ACTIVATION was lent to the effect for this link.
inline constexpr uint32_t CHAIN_ACTIVATION_TYPE_ADDED = 0x10;
// A copy of the candidate waits among the deferred triggers.
inline constexpr uint32_t CHAIN_DEFERRED = 0x20;

// What a script may ask about a chain link. Places and properties are the handler's when the link was made.
inline constexpr uint32_t CHINFO_CHAIN_NUMBER = 0x1;
inline constexpr uint32_t CHINFO_EFFECT = 0x2;
inline constexpr uint32_t CHINFO_PLAYER = 0x4;
inline constexpr uint32_t CHINFO_CONTROLLER = 0x8;
inline constexpr uint32_t CHINFO_LOCATION = 0x10;
inline constexpr uint32_t CHINFO_SEQUENCE = 0x20;
inline constexpr uint32_t CHINFO_TARGET_CARDS = 0x40;
inline constexpr uint32_t CHINFO_TARGET_PLAYER = 0x80;
inline constexpr uint32_t CHINFO_TARGET_PARAM = 0x100;
inline constexpr uint32_t CHINFO_NEGATING_EFFECT = 0x200;
inline constexpr uint32_t CHINFO_NEGATING_PLAYER = 0x400;
inline constexpr uint32_t CHINFO_LINK_ID = 0x800;
inline constexpr uint32_t CHINFO_CARD_KIND = 0x1000;
inline constexpr uint32_t CHINFO_ACTIVE_TYPE = 0x2000;
inline constexpr uint32_t CHINFO_POSITION = 0x4000;
inline constexpr uint32_t CHINFO_CODE = 0x8000;
inline constexpr uint32_t CHINFO_SECOND_CODE = 0x10000;
inline constexpr uint32_t CHINFO_LEVEL = 0x40000;
inline constexpr uint32_t CHINFO_RANK = 0x80000;
inline constexpr uint32_t CHINFO_ATTRIBUTE = 0x100000;
inline constexpr uint32_t CHINFO_RACE = 0x200000;
inline constexpr uint32_t CHINFO_ATTACK = 0x400000;
inline constexpr uint32_t CHINFO_DEFENSE = 0x800000;

}  // namespace vantor
