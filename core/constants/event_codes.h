// Event codes: what happened. An effect that answers an event carries the event's code as its own.
#pragma once

#include <cstdint>

namespace vantor {

// Cards turning and moving.
inline constexpr uint32_t EVC_FLIP = 1001;
inline constexpr uint32_t EVC_FREE_CHAIN = 1002;  // no event: the effect may be used at any open moment
inline constexpr uint32_t EVC_DESTROYING = 1010;  // before the cards move
inline constexpr uint32_t EVC_BANISHED = 1011;
inline constexpr uint32_t EVC_TO_HAND = 1012;
inline constexpr uint32_t EVC_TO_DECK = 1013;
inline constexpr uint32_t EVC_TO_GRAVE = 1014;
inline constexpr uint32_t EVC_LEFT_FIELD = 1015;
inline constexpr uint32_t EVC_POSITION_CHANGED = 1016;
inline constexpr uint32_t EVC_RELEASED = 1017;
inline constexpr uint32_t EVC_DISCARDED = 1018;
inline constexpr uint32_t EVC_LEAVING_FIELD = 1019;  // before the cards move

// Chains. The event value is the link's number.
inline constexpr uint32_t EVC_CHAIN_EFFECT_APPLYING = 1020;
inline constexpr uint32_t EVC_CHAIN_SOLVING = 1021;
inline constexpr uint32_t EVC_CHAIN_SOLVED = 1022;
inline constexpr uint32_t EVC_CHAIN_ACTIVATION_NEGATED = 1024;
inline constexpr uint32_t EVC_CHAIN_EFFECT_NEGATED = 1025;
inline constexpr uint32_t EVC_CHAIN_END = 1026;
inline constexpr uint32_t EVC_CHAINING = 1027;
inline constexpr uint32_t EVC_BECAME_TARGET = 1028;

// After a move.
inline constexpr uint32_t EVC_DESTROYED = 1029;  // other than by battle
inline constexpr uint32_t EVC_MOVED = 1030;
inline constexpr uint32_t EVC_LEFT_GRAVE = 1031;
inline constexpr uint32_t EVC_LEFT_DECK = 1032;

// Answered by continuous effects only.
inline constexpr uint32_t EVC_ADJUST = 1040;
inline constexpr uint32_t EVC_BREAK_EFFECT = 1050;

// Summons and sets. The three that end in -ING open the negation window.
inline constexpr uint32_t EVC_SUMMON_SUCCESS = 1100;
inline constexpr uint32_t EVC_FLIP_SUMMON_SUCCESS = 1101;
inline constexpr uint32_t EVC_SPSUMMON_SUCCESS = 1102;
inline constexpr uint32_t EVC_SUMMONING = 1103;
inline constexpr uint32_t EVC_FLIP_SUMMONING = 1104;
inline constexpr uint32_t EVC_SPSUMMONING = 1105;
inline constexpr uint32_t EVC_MONSTER_SET = 1106;
inline constexpr uint32_t EVC_SPELL_TRAP_SET = 1107;
inline constexpr uint32_t EVC_USED_AS_MATERIAL = 1108;
inline constexpr uint32_t EVC_BECOMING_MATERIAL = 1109;

// Draws and life points.
inline constexpr uint32_t EVC_DRAW = 1110;
inline constexpr uint32_t EVC_DAMAGE = 1111;
inline constexpr uint32_t EVC_RECOVER = 1112;
inline constexpr uint32_t EVC_BEFORE_DRAW = 1113;  // the draw phase, before its draw

// The end of a summon, control and equips.
inline constexpr uint32_t EVC_SUMMON_NEGATED = 1114;
inline constexpr uint32_t EVC_FLIP_SUMMON_NEGATED = 1115;
inline constexpr uint32_t EVC_SPSUMMON_NEGATED = 1116;
inline constexpr uint32_t EVC_PROCEDURE_SUMMON_DONE = 1117;  // continuous effects only
inline constexpr uint32_t EVC_CONTROL_CHANGED = 1120;
inline constexpr uint32_t EVC_EQUIPPED = 1121;

// Battle.
inline constexpr uint32_t EVC_ATTACK_DECLARED = 1130;
inline constexpr uint32_t EVC_ATTACK_TARGETED = 1131;
inline constexpr uint32_t EVC_DAMAGE_STEP_START = 1132;
inline constexpr uint32_t EVC_BEFORE_DAMAGE_CALC = 1133;
inline constexpr uint32_t EVC_DAMAGE_CALCULATING = 1134;
inline constexpr uint32_t EVC_BATTLE_DAMAGE_CALCULATED = 1136;  // continuous effects only
inline constexpr uint32_t EVC_BATTLED = 1138;
inline constexpr uint32_t EVC_BATTLE_DESTROYING = 1139;  // raised on the winner
inline constexpr uint32_t EVC_BATTLE_DESTROYED = 1140;
inline constexpr uint32_t EVC_DAMAGE_STEP_END = 1141;
inline constexpr uint32_t EVC_ATTACK_NEGATED = 1142;
inline constexpr uint32_t EVC_BATTLE_DAMAGE = 1143;
// Never raised: codes from EVC_DAMAGE_STEP_START to here may be answered in the damage step.
inline constexpr uint32_t EVC_DAMAGE_STEP_LAST = 1149;

// Coins and dice. Continuous effects may still change results that were just made.
inline constexpr uint32_t EVC_DICE_ROLLED = 1150;
inline constexpr uint32_t EVC_COIN_TOSSED = 1151;
inline constexpr uint32_t EVC_COIN_RESULTS_MADE = 1152;
inline constexpr uint32_t EVC_DICE_RESULTS_MADE = 1153;

// Others.
inline constexpr uint32_t EVC_LEVEL_RAISED = 1200;
inline constexpr uint32_t EVC_LP_PAID = 1201;
inline constexpr uint32_t EVC_MATERIAL_DETACHED = 1202;
inline constexpr uint32_t EVC_TURN_END = 1210;  // continuous effects only

// Add a STEP_ value.
inline constexpr uint32_t EVC_PHASE_WINDOW_BASE = 0x1000;  // the window that closes the phase
inline constexpr uint32_t EVC_PHASE_START_BASE = 0x2000;   // continuous effects only

// Add a counter type.
inline constexpr uint32_t EVC_ADD_COUNTER_BASE = 0x10000;
inline constexpr uint32_t EVC_REMOVE_COUNTER_BASE = 0x20000;

// Add a number of the script's own choosing.
inline constexpr uint32_t EVC_CUSTOM_BASE = 0x10000000;

// The ranges of the code space.
inline constexpr uint32_t EVC_PHASE_CODE_MASK = 0xf000;
inline constexpr uint32_t EVC_COUNTER_CODE_MASK = 0xf0000;
inline constexpr uint32_t EVC_CUSTOM_CODE_MASK = 0xf0000000;

}  // namespace vantor
