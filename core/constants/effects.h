// The words that describe an effect: its type, properties, resets, count limit and categories.
#pragma once

#include <cstdint>

namespace vantor {

// Effect types.
inline constexpr uint16_t EFT_OWN_CARD = 0x1;
inline constexpr uint16_t EFT_AREA = 0x2;        // applies to the cards or players in its target ranges
inline constexpr uint16_t EFT_EQUIPPED = 0x4;    // applies to the card its handler is equipped to
inline constexpr uint16_t EFT_HAS_ACTION = 0x8;  // activated or triggered, never simply in force
inline constexpr uint16_t EFT_CARD_ACTIVATION = 0x10;
inline constexpr uint16_t EFT_ON_FLIP = 0x20;
inline constexpr uint16_t EFT_IGNITION = 0x40;
inline constexpr uint16_t EFT_TRIGGER_OPTIONAL = 0x80;
inline constexpr uint16_t EFT_QUICK_OPTIONAL = 0x100;
inline constexpr uint16_t EFT_TRIGGER_FORCED = 0x200;
inline constexpr uint16_t EFT_QUICK_FORCED = 0x400;
inline constexpr uint16_t EFT_CONTINUOUS = 0x800;    // answers an event at once, without a chain link
inline constexpr uint16_t EFT_AS_MATERIAL = 0x1000;  // an overlay material's effect, acting for its holder
inline constexpr uint16_t EFT_GRANTING = 0x2000;     // gives its label object to the cards in its target ranges
inline constexpr uint16_t EFT_TARGETED = 0x4000;     // applies to the cards its handler targets
inline constexpr uint16_t EFT_TRIGGER_MASK = EFT_TRIGGER_OPTIONAL | EFT_TRIGGER_FORCED;
inline constexpr uint16_t EFT_QUICK_MASK = EFT_QUICK_OPTIONAL | EFT_QUICK_FORCED;
inline constexpr uint16_t EFT_CHAINING_MASK = 0x7f0;  // every type that makes a chain link

// The first property word.
inline constexpr uint32_t EFP_BUILT_IN = 0x1;  // registered by its card's initial_effect
inline constexpr uint32_t EFP_VALUE_IS_FUNCTION = 0x2;
inline constexpr uint32_t EFP_COUNT_LIMITED = 0x4;
inline constexpr uint32_t EFP_OWNER_RELATIVE = 0x8;  // belongs to a player, not to a card
inline constexpr uint32_t EFP_CARD_TARGET = 0x10;    // takes cards as targets
inline constexpr uint32_t EFP_NO_RANGE_TEST = 0x20;
inline constexpr uint32_t EFP_ABSOLUTE_RANGE = 0x40;  // the target ranges are player 0's and player 1's
inline constexpr uint32_t EFP_PIERCES_IMMUNITY = 0x80;
inline constexpr uint32_t EFP_FACEDOWN_TOO = 0x100;
inline constexpr uint32_t EFP_SEALABLE = 0x200;  // stopped by CSTAT_FORBIDDEN in spite of EFP_UNDISABLEABLE
inline constexpr uint32_t EFP_UNDISABLEABLE = 0x400;
inline constexpr uint32_t EFP_TARGETS_PLAYERS = 0x800;
inline constexpr uint32_t EFP_EITHER_PLAYER = 0x1000;  // either player may activate it
inline constexpr uint32_t EFP_FOLLOWS_COPY = 0x2000;   // ends with the copied effect that registered it
inline constexpr uint32_t EFP_DURING_DAMAGE_STEP = 0x4000;
inline constexpr uint32_t EFP_DURING_DAMAGE_CALC = 0x8000;
inline constexpr uint32_t EFP_DELAYED = 0x10000;  // may answer its event later; a quick effect must then be in range
inline constexpr uint32_t EFP_NEEDS_RANGE = 0x20000;  // an own-card effect that works only face-up and in its range
inline constexpr uint32_t EFP_NEVER_COPIED = 0x40000;
inline constexpr uint32_t EFP_CREATOR_BOUND = 0x80000;  // removed when the activation that registered it is negated
// The target ranges hold parameters instead of locations: the positions and side of a summon procedure, or the least
// and most non-tuners of EFC_NONTUNER_MATERIAL_RULE.
inline constexpr uint32_t EFP_NOT_ON_CARDS = 0x100000;
inline constexpr uint32_t EFP_COUNT_BOTH = 0x400000;  // using a shared count limit also uses the effect's own
// Activated by the event's player, who need not control the card.
inline constexpr uint32_t EFP_EVENT_PLAYER = 0x800000;
inline constexpr uint32_t EFP_OWNER_DISABLES = 0x1000000;  // stops while its owner card is disabled
inline constexpr uint32_t EFP_UNNEGATABLE_ACTIVATION = 0x2000000;
inline constexpr uint32_t EFP_SHOW_HINT = 0x4000000;  // its description is shown on its card or players
// Disabling its card does not negate its resolving link.
inline constexpr uint32_t EFP_UNDISABLEABLE_EFFECT = 0x8000000;
inline constexpr uint32_t EFP_ZONE_BY_VALUE = 0x10000000;  // its value names the zones its card may be activated in
// A trigger's condition is asked at activation, not at the event.
inline constexpr uint32_t EFP_SKIP_EVENT_CONDITION = 0x20000000;
inline constexpr uint32_t EFP_NO_INFORCE_TEST = 0x80000000;  // works before its card's effects are in force
inline constexpr uint32_t EFP_CORE_MASK = 0x4f;              // the bits that a script's SetProperty leaves alone

// The second property word.
inline constexpr uint32_t EFP2_LATE_UPDATE = 0x1;  // an attack or defence change applied after the others were summed
// A card activation of spell speed 1 that may still be chained.
inline constexpr uint32_t EFP2_CHAINS_AT_SPEED_ONE = 0x2;
inline constexpr uint32_t EFP2_AFTER_SWAP = 0x4;   // a final attack or defence applied after the two are swapped
inline constexpr uint32_t EFP2_LAST_OF_ALL = 0x8;  // a final attack or defence applied after every other

// Kinds of reset. RSTF_KIND_EVENT also stands in the reset word of an effect that events may end.
inline constexpr uint32_t RSTF_KIND_EVENT = 0x1000;
inline constexpr uint32_t RSTF_KIND_CARD = 0x2000;  // by the printed code of the effect's owner
inline constexpr uint32_t RSTF_KIND_CODE = 0x4000;  // by effect code
inline constexpr uint32_t RSTF_KIND_COPY = 0x8000;  // by copy id

// What happened to a card, for resets of RSTF_KIND_EVENT.
inline constexpr uint32_t RSTF_DISABLE = 0x10000;
inline constexpr uint32_t RSTF_TURN_SET = 0x20000;
inline constexpr uint32_t RSTF_TO_GRAVE = 0x40000;
inline constexpr uint32_t RSTF_REMOVED = 0x80000;
inline constexpr uint32_t RSTF_TEMP_REMOVED = 0x100000;
inline constexpr uint32_t RSTF_TO_HAND = 0x200000;
inline constexpr uint32_t RSTF_TO_DECK = 0x400000;
inline constexpr uint32_t RSTF_LEAVE_FIELD = 0x800000;
inline constexpr uint32_t RSTF_TO_FIELD = 0x1000000;
inline constexpr uint32_t RSTF_CONTROL = 0x2000000;
inline constexpr uint32_t RSTF_OVERLAY = 0x4000000;     // attached as overlay material
inline constexpr uint32_t RSTF_FIELD_MOVE = 0x8000000;  // moved between the monster and spell/trap zones
inline constexpr uint32_t RSTF_EVENT_MASK = 0xffff0000;
// The card reached the graveyard, the hand or a deck, or was banished for good.
inline constexpr uint32_t RSTF_TO_PILE = RSTF_TO_GRAVE | RSTF_REMOVED | RSTF_TO_HAND | RSTF_TO_DECK;
// The usual end of an effect put on a card: it is turned face-down, reaches a pile, or leaves or enters the field.
inline constexpr uint32_t RSTF_STANDARD = 0x1fe0000;

// Resets by time. The phases that count are STEP_ bits in the same word.
inline constexpr uint32_t RSTF_OWN_TURNS = 0x10000000;
inline constexpr uint32_t RSTF_OPPONENT_TURNS = 0x20000000;
inline constexpr uint32_t RSTF_EVERY_TURN = RSTF_OWN_TURNS | RSTF_OPPONENT_TURNS;
inline constexpr uint32_t RSTF_AT_PHASE = 0x40000000;  // also the kind of a reset at the end of a phase
inline constexpr uint32_t RSTF_CHAIN_END = 0x80000000;

// The code of a shared count limit: a key, and how the count is kept (per turn unless a bit says otherwise).
inline constexpr uint32_t COUNT_KEY_MASK = 0x0fffffff;
// As the whole key: one count per card instance, for both players together.
inline constexpr uint32_t COUNT_PER_CARD = 0x1;
inline constexpr uint32_t COUNT_OATH = 0x10000000;  // given back when the activation is negated
inline constexpr uint32_t COUNT_PER_DUEL = 0x20000000;
inline constexpr uint32_t COUNT_PER_CHAIN = 0x40000000;

// Special values of EFC_PIERCE and of the effects that change battle damage.
inline constexpr uint32_t DAMAGE_DOUBLE = 0x80000000;
inline constexpr uint32_t DAMAGE_HALF = 0x80000001;

// Categories: what an effect announces that it will do. The core only stores them for other scripts to read.
inline constexpr uint32_t CATEGORY_DRAW = 0x1;
inline constexpr uint32_t CATEGORY_SEARCH = 0x2;
inline constexpr uint32_t CATEGORY_TO_HAND = 0x4;
inline constexpr uint32_t CATEGORY_TO_DECK = 0x8;
inline constexpr uint32_t CATEGORY_TO_GRAVE = 0x10;
inline constexpr uint32_t CATEGORY_DISCARD = 0x20;
inline constexpr uint32_t CATEGORY_DESTROY = 0x40;
inline constexpr uint32_t CATEGORY_RELEASE = 0x80;
inline constexpr uint32_t CATEGORY_BANISH = 0x100;
inline constexpr uint32_t CATEGORY_SUMMON = 0x200;
inline constexpr uint32_t CATEGORY_SPECIAL_SUMMON = 0x400;
inline constexpr uint32_t CATEGORY_TOKEN = 0x800;
inline constexpr uint32_t CATEGORY_DAMAGE = 0x1000;
inline constexpr uint32_t CATEGORY_RECOVER = 0x2000;
inline constexpr uint32_t CATEGORY_CHANGE_STATS = 0x4000;
inline constexpr uint32_t CATEGORY_POSITION = 0x8000;
inline constexpr uint32_t CATEGORY_CONTROL = 0x10000;
inline constexpr uint32_t CATEGORY_EQUIP = 0x20000;
inline constexpr uint32_t CATEGORY_COUNTER = 0x40000;
inline constexpr uint32_t CATEGORY_NEGATE_ACTIVATION = 0x80000;
inline constexpr uint32_t CATEGORY_NEGATE_EFFECT = 0x100000;
inline constexpr uint32_t CATEGORY_NEGATE_SUMMON = 0x200000;
inline constexpr uint32_t CATEGORY_COIN = 0x400000;
inline constexpr uint32_t CATEGORY_DICE = 0x800000;

}  // namespace vantor
