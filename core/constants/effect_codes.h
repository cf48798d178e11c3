// Effect codes: what an effect changes, forbids or grants. They share one number space with the event codes.
#pragma once

#include <cstdint>

namespace vantor {

// Immunity, negation, control and activation.
inline constexpr uint32_t EFC_IMMUNE = 1;
inline constexpr uint32_t EFC_DISABLE = 2;
inline constexpr uint32_t EFC_CANNOT_BE_DISABLED = 3;
inline constexpr uint32_t EFC_SET_CONTROL = 4;
inline constexpr uint32_t EFC_CANNOT_CHANGE_CONTROL = 5;
inline constexpr uint32_t EFC_CANNOT_ACTIVATE = 6;        // on a player: the effects its value accepts
inline constexpr uint32_t EFC_CANNOT_TRIGGER = 7;         // on a card: any of its effects
inline constexpr uint32_t EFC_DISABLE_ACTIVATED = 8;      // marks each link of the card with EFC_DISABLED_LINK
inline constexpr uint32_t EFC_DISABLED_LINK = 9;          // value: the id of a link that is negated when it resolves
inline constexpr uint32_t EFC_DISABLE_TRAP_MONSTER = 10;  // sends a trap monster back to a spell/trap zone
inline constexpr uint32_t EFC_CANNOT_NEGATE_ACTIVATION = 12;
inline constexpr uint32_t EFC_CANNOT_NEGATE_EFFECT = 13;
inline constexpr uint32_t EFC_CANNOT_CHANGE_POSITION = 14;  // by its controller's command
inline constexpr uint32_t EFC_TRAP_FROM_HAND = 15;
inline constexpr uint32_t EFC_TRAP_IN_SET_TURN = 16;
inline constexpr uint32_t EFC_KEEP_ON_FIELD = 17;      // an activated card stays when the chain ends
inline constexpr uint32_t EFC_SET_AS_SPELL_TRAP = 18;  // value: the type a monster takes when set there

// Summoning.
inline constexpr uint32_t EFC_CANNOT_SUMMON = 20;
inline constexpr uint32_t EFC_CANNOT_FLIP_SUMMON = 21;
inline constexpr uint32_t EFC_CANNOT_SPSUMMON = 22;
inline constexpr uint32_t EFC_CANNOT_MSET = 23;
inline constexpr uint32_t EFC_CANNOT_SSET = 24;
inline constexpr uint32_t EFC_CANNOT_DRAW = 25;
inline constexpr uint32_t EFC_CANNOT_NEGATE_SUMMON = 26;
inline constexpr uint32_t EFC_CANNOT_NEGATE_SPSUMMON = 27;
inline constexpr uint32_t EFC_SUMMON_COUNT_LIMIT = 28;  // value: normal summons per turn
inline constexpr uint32_t EFC_EXTRA_SUMMON = 29;
inline constexpr uint32_t EFC_SPSUMMON_CONDITION = 30;
inline constexpr uint32_t EFC_NEEDS_PROPER_SUMMON = 31;
inline constexpr uint32_t EFC_SUMMON_PROC = 32;
inline constexpr uint32_t EFC_ONLY_SUMMON_PROC = 33;  // a procedure that rules out the ordinary summon
inline constexpr uint32_t EFC_SPSUMMON_PROC = 34;
inline constexpr uint32_t EFC_EXTRA_SET = 35;
inline constexpr uint32_t EFC_SET_PROC = 36;
inline constexpr uint32_t EFC_ONLY_SET_PROC = 37;  // a procedure that rules out the ordinary set
inline constexpr uint32_t EFC_NO_FACE_DOWN_SUMMON = 38;
inline constexpr uint32_t EFC_CANNOT_NEGATE_FLIP_SUMMON = 39;

// Destruction, release and their replacements.
inline constexpr uint32_t EFC_INDESTRUCTIBLE = 40;
inline constexpr uint32_t EFC_INDESTRUCTIBLE_BY_EFFECT = 41;
inline constexpr uint32_t EFC_INDESTRUCTIBLE_BY_BATTLE = 42;
inline constexpr uint32_t EFC_UNRELEASABLE_FOR_SUMMON = 43;
inline constexpr uint32_t EFC_UNRELEASABLE_OTHERWISE = 44;
inline constexpr uint32_t EFC_DESTROY_SUBSTITUTE = 45;  // its handler is destroyed instead
inline constexpr uint32_t EFC_CANNOT_RELEASE = 46;      // on a player
inline constexpr uint32_t EFC_INDESTRUCTIBLE_COUNT = 47;
inline constexpr uint32_t EFC_UNRELEASABLE_BY_EFFECT = 48;
inline constexpr uint32_t EFC_DESTROY_REPLACE = 50;
inline constexpr uint32_t EFC_RELEASE_REPLACE = 51;
inline constexpr uint32_t EFC_SEND_REPLACE = 52;

// Moving cards. The value of a redirect is the location the card goes to instead.
inline constexpr uint32_t EFC_CANNOT_DISCARD_HAND = 55;
inline constexpr uint32_t EFC_CANNOT_DISCARD_DECK = 56;
inline constexpr uint32_t EFC_NO_USE_AS_COST = 57;
inline constexpr uint32_t EFC_NO_COUNTER_PLACING = 58;
inline constexpr uint32_t EFC_CANNOT_GO_TO_GRAVE_AS_COST = 59;
inline constexpr uint32_t EFC_LEAVE_FIELD_REDIRECT = 60;
inline constexpr uint32_t EFC_TO_HAND_REDIRECT = 61;
inline constexpr uint32_t EFC_TO_DECK_REDIRECT = 62;
inline constexpr uint32_t EFC_TO_GRAVE_REDIRECT = 63;
inline constexpr uint32_t EFC_REMOVE_REDIRECT = 64;
inline constexpr uint32_t EFC_CANNOT_GO_TO_HAND = 65;
inline constexpr uint32_t EFC_CANNOT_GO_TO_DECK = 66;
inline constexpr uint32_t EFC_CANNOT_REMOVE = 67;
inline constexpr uint32_t EFC_CANNOT_GO_TO_GRAVE = 68;
inline constexpr uint32_t EFC_CANNOT_TURN_SET = 69;

// Being targeted, equipped and summoned again.
inline constexpr uint32_t EFC_CANNOT_BE_BATTLE_TARGET = 70;
inline constexpr uint32_t EFC_CANNOT_BE_EFFECT_TARGET = 71;
inline constexpr uint32_t EFC_IGNORED_AS_BATTLE_TARGET = 72;  // nor does it stand in the way of a direct attack
inline constexpr uint32_t EFC_NO_DIRECT_ATTACK = 73;
inline constexpr uint32_t EFC_DIRECT_ATTACK = 74;
inline constexpr uint32_t EFC_DUAL_ENABLED = 75;
inline constexpr uint32_t EFC_EQUIP_LIMIT = 76;  // value: the monsters it may be equipped to
inline constexpr uint32_t EFC_DUAL_SUMMONABLE = 77;
inline constexpr uint32_t EFC_UNION_LIMIT = 78;  // value: the monsters it may join as a union

// Damage and attack bans.
inline constexpr uint32_t EFC_REVERSE_DAMAGE = 80;
inline constexpr uint32_t EFC_REVERSE_RECOVER = 81;
inline constexpr uint32_t EFC_CHANGE_DAMAGE = 82;
inline constexpr uint32_t EFC_REFLECT_DAMAGE = 83;
inline constexpr uint32_t EFC_CANNOT_ATTACK = 85;
inline constexpr uint32_t EFC_CANNOT_DECLARE_ATTACK = 86;
inline constexpr uint32_t EFC_NO_POSITION_CHANGE_BY_EFFECT = 87;

// Costs that an effect puts on other actions.
inline constexpr uint32_t EFC_ACTIVATION_OPERATION = 90;
inline constexpr uint32_t EFC_SUMMON_COST = 91;
inline constexpr uint32_t EFC_SPSUMMON_COST = 92;
inline constexpr uint32_t EFC_FLIP_SUMMON_COST = 93;
inline constexpr uint32_t EFC_MSET_COST = 94;
inline constexpr uint32_t EFC_SSET_COST = 95;
inline constexpr uint32_t EFC_ATTACK_COST = 96;

// Attack and defence.
inline constexpr uint32_t EFC_UPDATE_ATTACK = 100;
inline constexpr uint32_t EFC_SET_ATTACK = 101;
inline constexpr uint32_t EFC_SET_FINAL_ATTACK = 102;
inline constexpr uint32_t EFC_SET_BASE_ATTACK = 103;
inline constexpr uint32_t EFC_UPDATE_DEFENSE = 104;
inline constexpr uint32_t EFC_SET_DEFENSE = 105;
inline constexpr uint32_t EFC_SET_FINAL_DEFENSE = 106;
inline constexpr uint32_t EFC_SET_BASE_DEFENSE = 107;
inline constexpr uint32_t EFC_REVERSE_UPDATES = 108;  // gains become losses and losses gains
inline constexpr uint32_t EFC_SWAP_ATTACK_DEFENSE = 109;
inline constexpr uint32_t EFC_SWAP_BASE_ATTACK_DEFENSE = 110;
inline constexpr uint32_t EFC_SET_FINAL_BASE_ATTACK = 111;
inline constexpr uint32_t EFC_SET_FINAL_BASE_DEFENSE = 112;

// The other properties of a card.
inline constexpr uint32_t EFC_ADD_CODE = 113;
inline constexpr uint32_t EFC_CHANGE_CODE = 114;
inline constexpr uint32_t EFC_ADD_TYPE = 115;
inline constexpr uint32_t EFC_REMOVE_TYPE = 116;
inline constexpr uint32_t EFC_CHANGE_TYPE = 117;
inline constexpr uint32_t EFC_ADD_RACE = 120;
inline constexpr uint32_t EFC_REMOVE_RACE = 121;
inline constexpr uint32_t EFC_CHANGE_RACE = 122;
inline constexpr uint32_t EFC_ADD_ATTRIBUTE = 125;
inline constexpr uint32_t EFC_REMOVE_ATTRIBUTE = 126;
inline constexpr uint32_t EFC_CHANGE_ATTRIBUTE = 127;
inline constexpr uint32_t EFC_UPDATE_LEVEL = 130;
inline constexpr uint32_t EFC_CHANGE_LEVEL = 131;
inline constexpr uint32_t EFC_UPDATE_RANK = 132;
inline constexpr uint32_t EFC_CHANGE_RANK = 133;
inline constexpr uint32_t EFC_UPDATE_LEFT_SCALE = 134;
inline constexpr uint32_t EFC_CHANGE_LEFT_SCALE = 135;
inline constexpr uint32_t EFC_UPDATE_RIGHT_SCALE = 136;
inline constexpr uint32_t EFC_CHANGE_RIGHT_SCALE = 137;

// Enforced by the adjustment.
inline constexpr uint32_t EFC_SET_POSITION = 140;
inline constexpr uint32_t EFC_SELF_DESTROY = 141;
inline constexpr uint32_t EFC_SELF_TO_GRAVE = 142;

// Tributes.
inline constexpr uint32_t EFC_COUNTS_AS_TWO_TRIBUTES = 150;
inline constexpr uint32_t EFC_DECREASE_TRIBUTE = 151;
inline constexpr uint32_t EFC_DECREASE_TRIBUTE_SET = 152;
inline constexpr uint32_t EFC_RELEASABLE_BY_OPPONENT = 153;
inline constexpr uint32_t EFC_TRIBUTE_LIMIT = 154;  // value: the monsters that cannot be tributed for this one
inline constexpr uint32_t EFC_ONCE_TRIBUTABLE_BY_OPPONENT = 155;
inline constexpr uint32_t EFC_TRIBUTE_SOURCE_RANGE = 157;  // its target ranges hold further tributes for this monster
inline constexpr uint32_t EFC_ONCE_RELEASABLE_BY_OPPONENT = 158;

// Hand and life point costs.
inline constexpr uint32_t EFC_REVEALED_IN_HAND = 160;
inline constexpr uint32_t EFC_CHANGE_LP_COST = 170;
inline constexpr uint32_t EFC_PAY_LP_COST_INSTEAD = 171;

// Phases.
inline constexpr uint32_t EFC_SKIP_DRAW = 180;
inline constexpr uint32_t EFC_SKIP_STANDBY = 181;
inline constexpr uint32_t EFC_SKIP_MAIN1 = 182;
inline constexpr uint32_t EFC_SKIP_BATTLE = 183;
inline constexpr uint32_t EFC_SKIP_MAIN2 = 184;
inline constexpr uint32_t EFC_CANNOT_ENTER_BATTLE = 185;
inline constexpr uint32_t EFC_CANNOT_ENTER_MAIN2 = 186;
inline constexpr uint32_t EFC_MUST_ENTER_BATTLE = 187;  // no way from main phase 1 straight to the end phase
inline constexpr uint32_t EFC_SKIP_TURN = 188;
inline constexpr uint32_t EFC_SKIP_END = 189;

// Attacking.
inline constexpr uint32_t EFC_DEFENSE_KEEPS_ATTACK = 190;  // may attack in face-up defence position
inline constexpr uint32_t EFC_MUST_ATTACK = 191;
inline constexpr uint32_t EFC_ATTACKS_FIRST = 192;
inline constexpr uint32_t EFC_ATTACK_ALL = 193;
inline constexpr uint32_t EFC_EXTRA_ATTACK = 194;  // value: how many more attacks it has
inline constexpr uint32_t EFC_MUST_BE_ATTACKED = 196;
inline constexpr uint32_t EFC_ATTACK_NEGATED_MARK = 197;

// Battle damage.
inline constexpr uint32_t EFC_NO_BATTLE_DAMAGE = 200;     // deals none
inline constexpr uint32_t EFC_AVOID_BATTLE_DAMAGE = 201;  // takes none
inline constexpr uint32_t EFC_REFLECT_BATTLE_DAMAGE = 202;
inline constexpr uint32_t EFC_PIERCE = 203;
inline constexpr uint32_t EFC_BATTLE_DESTROY_REDIRECT = 204;
inline constexpr uint32_t EFC_BATTLE_DAMAGE_AS_EFFECT = 205;
inline constexpr uint32_t EFC_BOTH_BATTLE_DAMAGE = 206;
inline constexpr uint32_t EFC_ALSO_BATTLE_DAMAGE = 207;
inline constexpr uint32_t EFC_CHANGE_BATTLE_DAMAGE = 208;

// Continuous effects that take over a toss.
inline constexpr uint32_t EFC_COIN_DECIDER = 220;
inline constexpr uint32_t EFC_DICE_DECIDER = 221;

// Materials.
inline constexpr uint32_t EFC_FUSION_MATERIAL = 230;  // a fusion monster's own recipe
inline constexpr uint32_t EFC_CHAIN_MATERIAL_SOURCE = 231;
inline constexpr uint32_t EFC_EXTRA_SYNCHRO_MATERIAL = 232;  // usable from the hand or the other side
inline constexpr uint32_t EFC_EXTRA_XYZ_MATERIAL = 233;      // usable from the other side
inline constexpr uint32_t EFC_FUSION_SUBSTITUTE = 234;
inline constexpr uint32_t EFC_CANNOT_BE_FUSION_MATERIAL = 235;
inline constexpr uint32_t EFC_CANNOT_BE_SYNCHRO_MATERIAL = 236;
inline constexpr uint32_t EFC_TUNER_CUSTOM_PROCEDURE = 237;
inline constexpr uint32_t EFC_CANNOT_BE_XYZ_MATERIAL = 238;
inline constexpr uint32_t EFC_CANNOT_BE_LINK_MATERIAL = 239;
inline constexpr uint32_t EFC_SYNCHRO_LEVEL = 240;
inline constexpr uint32_t EFC_RITUAL_LEVEL = 241;
inline constexpr uint32_t EFC_XYZ_LEVEL = 242;
inline constexpr uint32_t EFC_EXTRA_RITUAL_MATERIAL = 243;  // usable from the graveyard
inline constexpr uint32_t EFC_COUNTS_AS_NONTUNER = 244;
inline constexpr uint32_t EFC_DETACH_INSTEAD = 245;
inline constexpr uint32_t EFC_SYNCHRO_EXCLUDES_PARTNERS = 246;
inline constexpr uint32_t EFC_XYZ_EXCLUDES_PARTNERS = 247;
inline constexpr uint32_t EFC_ACTS_AS_MONSTER = 250;  // value: the type a spell or trap takes in a monster zone
inline constexpr uint32_t EFC_MATERIAL_CHECK = 251;   // its value runs when the card's materials are recorded

// Zones.
inline constexpr uint32_t EFC_DISABLE_ZONES = 260;
inline constexpr uint32_t EFC_DISABLE_MONSTER_ZONES = 261;
inline constexpr uint32_t EFC_DISABLE_SPELL_ZONES = 262;
inline constexpr uint32_t EFC_MONSTER_ZONE_LIMIT = 263;
inline constexpr uint32_t EFC_SPELL_ZONE_LIMIT = 264;
inline constexpr uint32_t EFC_ZONE_RESTRICTION = 265;  // value: the zones that may be used

// Rules of the duel.
inline constexpr uint32_t EFC_HAND_LIMIT = 270;
inline constexpr uint32_t EFC_DRAW_COUNT = 271;
inline constexpr uint32_t EFC_FIELD_AS_ENVIRONMENT = 290;
inline constexpr uint32_t EFC_FORBIDDEN = 292;  // seals the card: see CSTAT_FORBIDDEN
inline constexpr uint32_t EFC_DECKS_REVERSED = 294;
inline constexpr uint32_t EFC_CONTROL_LOCK = 295;  // monsters go back to their owners and stay there
inline constexpr uint32_t EFC_EXTRA_BATTLE_PHASE = 296;
inline constexpr uint32_t EFC_UNIQUE_CHECK = 297;  // carries a card's one-copy-only rule
inline constexpr uint32_t EFC_MATCH_WIN_BY_DAMAGE = 300;

// Further summon, material and battle rules.
inline constexpr uint32_t EFC_TUNER_MATERIAL_HOOK = 310;   // its value runs for each card considered with this tuner
inline constexpr uint32_t EFC_QUICK_PLAY_FROM_HAND = 311;  // in the opponent's turn
inline constexpr uint32_t EFC_MUST_BE_SYNCHRO_MATERIAL = 312;
inline constexpr uint32_t EFC_PLACE_AS_SPELL = 313;  // to a spell/trap zone instead of the graveyard
inline constexpr uint32_t EFC_CHANGE_INVOLVED_BATTLE_DAMAGE = 314;
inline constexpr uint32_t EFC_MUST_BE_XYZ_MATERIAL = 317;
inline constexpr uint32_t EFC_SPSUMMON_GROUP_PROC = 320;   // a procedure that summons several monsters at once
inline constexpr uint32_t EFC_SPSUMMON_COUNT_LIMIT = 330;  // value: special summons per turn, counted on its handler
inline constexpr uint32_t EFC_SPSUMMONS_LEFT = 331;        // value: how many more special summons the player has
inline constexpr uint32_t EFC_CANNOT_SELECT_BATTLE_TARGET = 332;
inline constexpr uint32_t EFC_CANNOT_SELECT_EFFECT_TARGET = 333;
inline constexpr uint32_t EFC_ADD_SET_CODE = 334;
inline constexpr uint32_t EFC_SYNCHRO_FROM_HAND = 339;
inline constexpr uint32_t EFC_EXTRA_FUSION_CODE = 340;
inline constexpr uint32_t EFC_EXTRA_FUSION_SET_CODE = 341;
inline constexpr uint32_t EFC_ONLY_ATTACK_MONSTER = 343;
inline constexpr uint32_t EFC_MUST_ATTACK_MONSTER = 344;
inline constexpr uint32_t EFC_OPPONENT_CHOOSES_ATTACK_TARGET = 345;
inline constexpr uint32_t EFC_EXTRA_ATTACK_ON_MONSTERS = 346;
inline constexpr uint32_t EFC_UNION_EQUIP = 347;
inline constexpr uint32_t EFC_SECOND_UNION_EQUIP = 348;  // a union that shares its monster with no other union
inline constexpr uint32_t EFC_CHANGE_FUSION_ATTRIBUTE = 351;
inline constexpr uint32_t EFC_EXTRA_FUSION_SOURCE = 352;  // fusion material from a spell/trap zone or the graveyard
inline constexpr uint32_t EFC_NONTUNER_MATERIAL_RULE = 353;
inline constexpr uint32_t EFC_EXTRA_LINK_CODE = 354;
inline constexpr uint32_t EFC_EXTRA_LINK_ATTRIBUTE = 356;
inline constexpr uint32_t EFC_EXTRA_LINK_RACE = 357;
inline constexpr uint32_t EFC_QUICK_PLAY_IN_SET_TURN = 359;
inline constexpr uint32_t EFC_FUSION_MATERIAL_LIMIT = 361;  // value: the cards this fusion monster may be made of
inline constexpr uint32_t EFC_SET_BATTLE_ATTACK = 362;
inline constexpr uint32_t EFC_SET_BATTLE_DEFENSE = 363;
inline constexpr uint32_t EFC_RITUAL_OVERLAY_SOURCE = 364;  // its overlay materials are ritual material
inline constexpr uint32_t EFC_CHANGE_GRAVE_ATTRIBUTE = 365;
inline constexpr uint32_t EFC_CHANGE_GRAVE_RACE = 366;
inline constexpr uint32_t EFC_SUMMON_POSITION_LIMIT = 368;
inline constexpr uint32_t EFC_COUNTS_AS_TUNER = 369;
inline constexpr uint32_t EFC_CHANGE_DAMAGE_LAST = 371;

// Add a counter type.
inline constexpr uint32_t EFC_COUNTER_PERMIT_BASE = 0x10000;
inline constexpr uint32_t EFC_COUNTER_LIMIT_BASE = 0x20000;
inline constexpr uint32_t EFC_REMOVE_COUNTER_INSTEAD_BASE = 0x30000;

// A script's flag k is an effect of code EFC_FLAG_BASE | (k & EFC_FLAG_MASK).
inline constexpr uint32_t EFC_FLAG_BASE = 0x20000000;
inline constexpr uint32_t EFC_FLAG_MASK = 0x0fffffff;

}  // namespace vantor
