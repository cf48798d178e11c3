// The words that describe a card: whose it is, where and how it lies, what it is, and how it came there.
#pragma once

#include <cstdint>

namespace vantor {

// Players are 0 and 1. These stand in their place.
inline constexpr uint8_t PLAYER_NONE = 2;  // as a winner: a draw; as a destination: each card's owner
inline constexpr uint8_t PLAYER_BOTH = 3;  // scripts' event player and operation info
inline constexpr uint8_t PLAYER_KEEP = 5;  // as a reason player: keep the one already stamped on each card

// Locations. A card is in exactly one of the first eight; queries and ranges combine them.
inline constexpr uint8_t ZONE_DECK = 0x1;
inline constexpr uint8_t ZONE_HAND = 0x2;
inline constexpr uint8_t ZONE_MONSTER = 0x4;
inline constexpr uint8_t ZONE_SPELL = 0x8;
inline constexpr uint8_t ZONE_GRAVE = 0x10;
inline constexpr uint8_t ZONE_REMOVED = 0x20;
inline constexpr uint8_t ZONE_EXTRA = 0x40;
inline constexpr uint8_t ZONE_OVERLAY = 0x80;  // attached to a monster as material
inline constexpr uint8_t ZONE_ONFIELD = ZONE_MONSTER | ZONE_SPELL;
inline constexpr uint16_t ZONE_FIELD_SPELL = 0x100;  // within ZONE_SPELL: the field zone
inline constexpr uint16_t ZONE_PENDULUM = 0x200;     // within ZONE_SPELL: the two pendulum zones

// Added to ZONE_DECK in the value of a redirecting effect: the high half is the deck sequence.
inline constexpr uint32_t REDIRECT_DECK_BOTTOM = 0x10000;
inline constexpr uint32_t REDIRECT_DECK_SHUFFLE = 0x20000;

// The sequence given to a card that goes to the deck.
inline constexpr uint8_t SEQ_DECK_TOP = 0;
inline constexpr uint8_t SEQ_DECK_BOTTOM = 1;
inline constexpr uint8_t SEQ_DECK_SHUFFLE = 2;

// Slots of the monster and spell/trap zones. The main zones of both rows are 0 to 4.
inline constexpr uint8_t SEQ_EXTRA_MONSTER_LEFT = 5;  // the opponent's right one
inline constexpr uint8_t SEQ_EXTRA_MONSTER_RIGHT = 6;
inline constexpr uint8_t SEQ_FIELD_SPELL = 5;
// Before rule 4; from then on slots 0 and 4 are the pendulum zones.
inline constexpr uint8_t SEQ_OLD_PENDULUM_LEFT = 6;
inline constexpr uint8_t SEQ_OLD_PENDULUM_RIGHT = 7;
inline constexpr uint8_t MAIN_SLOT_COUNT = 5;
inline constexpr uint8_t MONSTER_SLOT_COUNT = 7;
inline constexpr uint8_t SPELL_SLOT_COUNT = 8;

// Positions.
inline constexpr uint8_t FACE_UP_ATTACK = 0x1;
inline constexpr uint8_t FACE_DOWN_ATTACK = 0x2;
inline constexpr uint8_t FACE_UP_DEFENSE = 0x4;
inline constexpr uint8_t FACE_DOWN_DEFENSE = 0x8;
inline constexpr uint8_t FACE_UP = FACE_UP_ATTACK | FACE_UP_DEFENSE;
inline constexpr uint8_t FACE_DOWN = FACE_DOWN_ATTACK | FACE_DOWN_DEFENSE;
inline constexpr uint8_t FACE_ATTACK = FACE_UP_ATTACK | FACE_DOWN_ATTACK;
inline constexpr uint8_t FACE_DEFENSE = FACE_UP_DEFENSE | FACE_DOWN_DEFENSE;
inline constexpr uint8_t FACE_ANY = FACE_UP | FACE_DOWN;
// Added to a requested position: flip effects do not trigger.
inline constexpr uint32_t FACE_NO_FLIP_EFFECT = 0x10000;

// Zone masks: one bit per slot, seen from one player, with the opponent's slots in the high half.
inline constexpr uint32_t ZMASK_MAIN_MONSTER = 0x1f;
inline constexpr uint32_t ZMASK_EXTRA_MONSTER = 0x60;
inline constexpr uint32_t ZMASK_MONSTER = ZMASK_MAIN_MONSTER | ZMASK_EXTRA_MONSTER;
inline constexpr uint32_t ZMASK_MAIN_SPELL = 0x1f00;
inline constexpr uint32_t ZMASK_FIELD_SPELL = 0x2000;
inline constexpr uint32_t ZMASK_OLD_PENDULUM = 0xc000;
inline constexpr uint32_t ZMASK_SPELL = ZMASK_MAIN_SPELL | ZMASK_FIELD_SPELL | ZMASK_OLD_PENDULUM;
inline constexpr uint32_t ZMASK_DISABLEABLE = ZMASK_MONSTER | ZMASK_MAIN_SPELL;
inline constexpr uint32_t ZMASK_ANY_SLOT = 0xff;  // in a mask relative to one location: no restriction
inline constexpr uint32_t ZMASK_OWN_SIDE = 0xffff;
inline constexpr uint32_t ZMASK_OPPONENT_SIDE = 0xffff0000;
inline constexpr uint32_t ZMASK_SPELL_SHIFT = 8;
inline constexpr uint32_t ZMASK_OPPONENT_SHIFT = 16;

// What a free zone is wanted for, as told to the effects that limit zones.
inline constexpr uint32_t ZONE_USE_PLACE = 1;
inline constexpr uint32_t ZONE_USE_CONTROL = 2;

// Card types. The rules attach nothing to the families; they are there for card texts to name.
inline constexpr uint32_t CTYPE_MONSTER = 0x1;
inline constexpr uint32_t CTYPE_SPELL = 0x2;
inline constexpr uint32_t CTYPE_TRAP = 0x4;
inline constexpr uint32_t CTYPE_NORMAL = 0x10;
inline constexpr uint32_t CTYPE_EFFECT = 0x20;
inline constexpr uint32_t CTYPE_FUSION = 0x40;
inline constexpr uint32_t CTYPE_RITUAL = 0x80;
inline constexpr uint32_t CTYPE_TRAP_MONSTER = 0x100;
inline constexpr uint32_t CTYPE_WANDERER = 0x200;  // a monster family
inline constexpr uint32_t CTYPE_UNION = 0x400;
inline constexpr uint32_t CTYPE_DUAL = 0x800;
inline constexpr uint32_t CTYPE_TUNER = 0x1000;
inline constexpr uint32_t CTYPE_SYNCHRO = 0x2000;
inline constexpr uint32_t CTYPE_TOKEN = 0x4000;
inline constexpr uint32_t CTYPE_QUICK_PLAY = 0x10000;
inline constexpr uint32_t CTYPE_CONTINUOUS = 0x20000;
inline constexpr uint32_t CTYPE_EQUIP = 0x40000;
inline constexpr uint32_t CTYPE_FIELD = 0x80000;
inline constexpr uint32_t CTYPE_COUNTER = 0x100000;
inline constexpr uint32_t CTYPE_FLIP = 0x200000;
inline constexpr uint32_t CTYPE_MIRAGE = 0x400000;  // a monster family
inline constexpr uint32_t CTYPE_XYZ = 0x800000;
inline constexpr uint32_t CTYPE_PENDULUM = 0x1000000;
inline constexpr uint32_t CTYPE_SPECIAL_SUMMON = 0x2000000;  // comes to the field by special summon only
inline constexpr uint32_t CTYPE_LINK = 0x4000000;
inline constexpr uint32_t CTYPE_KIND_MASK = CTYPE_MONSTER | CTYPE_SPELL | CTYPE_TRAP;
inline constexpr uint32_t CTYPE_EXTRA_DECK = CTYPE_FUSION | CTYPE_SYNCHRO | CTYPE_XYZ | CTYPE_LINK;
inline constexpr uint32_t CTYPE_BIT_COUNT = 27;

// Attributes.
inline constexpr uint32_t ATTRIBUTE_STONE = 0x1;
inline constexpr uint32_t ATTRIBUTE_TIDE = 0x2;
inline constexpr uint32_t ATTRIBUTE_FLAME = 0x4;
inline constexpr uint32_t ATTRIBUTE_GALE = 0x8;
inline constexpr uint32_t ATTRIBUTE_DAWN = 0x10;
inline constexpr uint32_t ATTRIBUTE_DUSK = 0x20;
inline constexpr uint32_t ATTRIBUTE_VOID = 0x40;
inline constexpr uint32_t ATTRIBUTE_ALL = 0x7f;
inline constexpr uint32_t ATTRIBUTE_BIT_COUNT = 7;

// Races.
inline constexpr uint32_t RACE_KNIGHT = 0x1;
inline constexpr uint32_t RACE_MAGE = 0x2;
inline constexpr uint32_t RACE_HERALD = 0x4;
inline constexpr uint32_t RACE_DEMON = 0x8;
inline constexpr uint32_t RACE_REVENANT = 0x10;
inline constexpr uint32_t RACE_CONSTRUCT = 0x20;
inline constexpr uint32_t RACE_MERFOLK = 0x40;
inline constexpr uint32_t RACE_SALAMANDER = 0x80;
inline constexpr uint32_t RACE_GOLEM = 0x100;
inline constexpr uint32_t RACE_BIRD = 0x200;
inline constexpr uint32_t RACE_TREANT = 0x400;
inline constexpr uint32_t RACE_SWARM = 0x800;
inline constexpr uint32_t RACE_STORMBORN = 0x1000;
inline constexpr uint32_t RACE_DRAKE = 0x2000;
inline constexpr uint32_t RACE_WOLFKIN = 0x4000;
inline constexpr uint32_t RACE_GIANT = 0x8000;
inline constexpr uint32_t RACE_SAURIAN = 0x10000;
inline constexpr uint32_t RACE_ANGLER = 0x20000;
inline constexpr uint32_t RACE_KRAKEN = 0x40000;
inline constexpr uint32_t RACE_SERPENT = 0x80000;
inline constexpr uint32_t RACE_ORACLE = 0x100000;
inline constexpr uint32_t RACE_TITAN = 0x200000;
inline constexpr uint32_t RACE_ANCIENT = 0x400000;
inline constexpr uint32_t RACE_CHIMERA = 0x800000;
inline constexpr uint32_t RACE_AUTOMATON = 0x1000000;
inline constexpr uint32_t RACE_SHADE = 0x2000000;
inline constexpr uint32_t RACE_ALL = 0x3ffffff;
inline constexpr uint32_t RACE_BIT_COUNT = 26;

// Link markers, as the card's controller sees them.
inline constexpr uint32_t MARKER_BOTTOM_LEFT = 0x1;
inline constexpr uint32_t MARKER_BOTTOM = 0x2;
inline constexpr uint32_t MARKER_BOTTOM_RIGHT = 0x4;
inline constexpr uint32_t MARKER_LEFT = 0x8;
inline constexpr uint32_t MARKER_RIGHT = 0x20;
inline constexpr uint32_t MARKER_TOP_LEFT = 0x40;
inline constexpr uint32_t MARKER_TOP = 0x80;
inline constexpr uint32_t MARKER_TOP_RIGHT = 0x100;

// The status word of a card.
inline constexpr uint32_t CSTAT_DISABLED = 0x1;       // its effects are negated
inline constexpr uint32_t CSTAT_JUST_ENABLED = 0x2;   // during a refresh: it stopped being disabled
inline constexpr uint32_t CSTAT_JUST_DISABLED = 0x4;  // during a refresh: it became disabled
inline constexpr uint32_t CSTAT_SUMMONED_PROPERLY = 0x8;
inline constexpr uint32_t CSTAT_SET_TURN = 0x10;
inline constexpr uint32_t CSTAT_NO_PRINTED_STATS = 0x20;     // it has no level, rank or link rating
inline constexpr uint32_t CSTAT_BATTLE_DESTROY_MARK = 0x40;  // damage calculation found that it is to be destroyed
inline constexpr uint32_t CSTAT_SPSUMMON_STEP = 0x80;        // placed by a special summon that is not complete yet
inline constexpr uint32_t CSTAT_POSITION_CHANGED = 0x100;    // by its controller's command, this turn
inline constexpr uint32_t CSTAT_SUMMONING = 0x200;           // its summon waits in the negation window
inline constexpr uint32_t CSTAT_EFFECTS_IN_FORCE = 0x400;
inline constexpr uint32_t CSTAT_SUMMON_TURN = 0x800;
inline constexpr uint32_t CSTAT_BEING_DESTROYED = 0x1000;
inline constexpr uint32_t CSTAT_TO_GRAVE_AFTER_CHAIN = 0x2000;
inline constexpr uint32_t CSTAT_BATTLE_DESTROYED = 0x4000;
inline constexpr uint32_t CSTAT_COPYING_EFFECTS = 0x8000;
inline constexpr uint32_t CSTAT_CHAIN_CHOSEN = 0x10000;  // one of its effects is in the chain being built
inline constexpr uint32_t CSTAT_SUMMON_NEGATED = 0x20000;
inline constexpr uint32_t CSTAT_ACTIVATION_NEGATED = 0x40000;
inline constexpr uint32_t CSTAT_EFFECTS_REPLACED = 0x80000;
// Its flip or dual summon waits in the negation window.
inline constexpr uint32_t CSTAT_SUMMONING_IN_PLACE = 0x100000;
inline constexpr uint32_t CSTAT_ATTACK_CANCELLED = 0x200000;
inline constexpr uint32_t CSTAT_INITIALIZING = 0x400000;        // its script is registering its initial effects
inline constexpr uint32_t CSTAT_JUST_ADDED_TO_HAND = 0x800000;  // cleared when it leaves the hand
// Its position changed since the last adjustment looked at it.
inline constexpr uint32_t CSTAT_JUST_REPOSITIONED = 0x1000000;
// An effect that fixes its position undid such a change.
inline constexpr uint32_t CSTAT_POSITION_FORCED_BACK = 0x2000000;
inline constexpr uint32_t CSTAT_FORBIDDEN = 0x4000000;  // sealed by EFC_FORBIDDEN
inline constexpr uint32_t CSTAT_ACTIVATED_FROM_HAND = 0x8000000;
inline constexpr uint32_t CSTAT_OPPONENT_BATTLE = 0x10000000;  // it battles a monster of the other player
inline constexpr uint32_t CSTAT_FLIP_SUMMON_TURN = 0x20000000;
inline constexpr uint32_t CSTAT_SPSUMMON_TURN = 0x40000000;
inline constexpr uint32_t CSTAT_IN_PLACE_SUMMON_NEGATED = 0x80000000;
// The card stands in a zone but does not count as being there.
// Being summoned, or its summon or activation was negated.
inline constexpr uint32_t CSTAT_LOCATION_PENDING = 0x60280;
// What the card did this turn: set, summoned in any way, or repositioned.
inline constexpr uint32_t CSTAT_THIS_TURN = 0x60000910;
// The bits that hosts learn through QF_STATUS.
inline constexpr uint32_t CSTAT_PUBLIC = CSTAT_DISABLED | CSTAT_SUMMONED_PROPERLY | CSTAT_FORBIDDEN;

// Summon types. A card's summon word adds the location it was summoned from in bits 16 to 23.
inline constexpr uint32_t SUMT_NORMAL = 0x10000000;
inline constexpr uint32_t SUMT_TRIBUTE = 0x11000000;
inline constexpr uint32_t SUMT_DUAL = 0x12000000;  // the second normal summon of a face-up monster
inline constexpr uint32_t SUMT_FLIP = 0x20000000;
inline constexpr uint32_t SUMT_SPECIAL = 0x40000000;  // carried by every kind of special summon
inline constexpr uint32_t SUMT_FUSION = 0x43000000;
inline constexpr uint32_t SUMT_RITUAL = 0x45000000;
inline constexpr uint32_t SUMT_SYNCHRO = 0x46000000;
inline constexpr uint32_t SUMT_XYZ = 0x49000000;
inline constexpr uint32_t SUMT_PENDULUM = 0x4a000000;
inline constexpr uint32_t SUMT_LINK = 0x4c000000;
inline constexpr uint32_t SUMT_KIND_MASK = 0xff000000;
inline constexpr uint32_t SUMT_TYPE_MASK = 0xff00ffff;    // everything but the location
inline constexpr uint32_t SUMT_DETAIL_MASK = 0x0f00ffff;  // the bits a script or procedure may choose
inline constexpr uint32_t SUMT_LOCATION_SHIFT = 16;

// Reasons. Bits without a name pass through from scripts unchanged.
inline constexpr uint32_t WHY_DESTROY = 0x1;
inline constexpr uint32_t WHY_RELEASE = 0x2;
inline constexpr uint32_t WHY_TEMPORARY = 0x4;  // the card left the field only for a while
inline constexpr uint32_t WHY_MATERIAL = 0x8;
inline constexpr uint32_t WHY_SUMMON = 0x10;
inline constexpr uint32_t WHY_BATTLE = 0x20;
inline constexpr uint32_t WHY_EFFECT = 0x40;
inline constexpr uint32_t WHY_COST = 0x80;
inline constexpr uint32_t WHY_HAND_LIMIT = 0x100;
inline constexpr uint32_t WHY_TARGET_GONE = 0x200;  // an equip card lost its monster
inline constexpr uint32_t WHY_RULE = 0x400;
inline constexpr uint32_t WHY_SPECIAL_SUMMON = 0x800;
inline constexpr uint32_t WHY_DISCARD = 0x4000;
inline constexpr uint32_t WHY_REVERSED_DAMAGE = 0x8000;    // a recovery that began as damage
inline constexpr uint32_t WHY_REVERSED_RECOVER = 0x10000;  // damage that began as a recovery
inline constexpr uint32_t WHY_RETURN = 0x20000;            // from the banished pile to the graveyard
inline constexpr uint32_t WHY_FUSION = 0x40000;
inline constexpr uint32_t WHY_SYNCHRO = 0x80000;
inline constexpr uint32_t WHY_RITUAL = 0x100000;
inline constexpr uint32_t WHY_XYZ = 0x200000;
inline constexpr uint32_t WHY_SUBSTITUTE = 0x1000000;  // in place of another card
inline constexpr uint32_t WHY_DRAW = 0x2000000;
inline constexpr uint32_t WHY_REDIRECTED = 0x4000000;
inline constexpr uint32_t WHY_LINK = 0x10000000;
inline constexpr uint32_t WHY_HOLDER_LEFT = 0x20000000;  // an overlay material lost its monster

// Set in a counter type: any face-up card may hold it, and being disabled does not remove it.
inline constexpr uint16_t COUNTER_NEEDS_NO_PERMIT = 0x1000;

// The properties that a script may assume for the length of one call.
inline constexpr uint8_t APROP_NONE = 0;
inline constexpr uint8_t APROP_CODE = 1;
inline constexpr uint8_t APROP_TYPE = 2;
inline constexpr uint8_t APROP_LEVEL = 3;
inline constexpr uint8_t APROP_RANK = 4;
inline constexpr uint8_t APROP_ATTRIBUTE = 5;
inline constexpr uint8_t APROP_RACE = 6;
inline constexpr uint8_t APROP_ATTACK = 7;
inline constexpr uint8_t APROP_DEFENSE = 8;

// What a script may ask about the card whose effect special summoned a monster.
inline constexpr uint32_t SPINFO_CODE = 0x1;
inline constexpr uint32_t SPINFO_CODE2 = 0x2;
inline constexpr uint32_t SPINFO_TYPE = 0x4;
inline constexpr uint32_t SPINFO_LEVEL = 0x8;
inline constexpr uint32_t SPINFO_RANK = 0x10;
inline constexpr uint32_t SPINFO_ATTRIBUTE = 0x20;
inline constexpr uint32_t SPINFO_RACE = 0x40;
inline constexpr uint32_t SPINFO_ATTACK = 0x80;
inline constexpr uint32_t SPINFO_DEFENSE = 0x100;
inline constexpr uint32_t SPINFO_REASON_EFFECT = 0x200;
inline constexpr uint32_t SPINFO_REASON_PLAYER = 0x400;

}  // namespace vantor
