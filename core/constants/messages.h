// What a duel and its host say to each other: message types, hints, query flags, options and the words of replies.
#pragma once

#include <cstdint>

namespace vantor {

// The first byte of every duel message.
inline constexpr uint8_t DMSG_REPLY_REJECTED = 1;
inline constexpr uint8_t DMSG_HINT = 2;
inline constexpr uint8_t DMSG_WAITING = 3;     // written by the rooms only
inline constexpr uint8_t DMSG_DUEL_START = 4;  // written by the rooms only
inline constexpr uint8_t DMSG_WIN = 5;
inline constexpr uint8_t DMSG_ZONE_UPDATE = 6;  // written by hosts only
inline constexpr uint8_t DMSG_CARD_UPDATE = 7;  // written by hosts only
inline constexpr uint8_t DMSG_PROMPT_BATTLE = 10;
inline constexpr uint8_t DMSG_PROMPT_MAIN = 11;
inline constexpr uint8_t DMSG_PROMPT_EFFECT_YESNO = 12;
inline constexpr uint8_t DMSG_PROMPT_YESNO = 13;
inline constexpr uint8_t DMSG_PROMPT_OPTION = 14;
inline constexpr uint8_t DMSG_PROMPT_CARDS = 15;
inline constexpr uint8_t DMSG_PROMPT_CHAIN = 16;
inline constexpr uint8_t DMSG_PROMPT_ZONE = 18;
inline constexpr uint8_t DMSG_PROMPT_POSITION = 19;
inline constexpr uint8_t DMSG_PROMPT_TRIBUTE = 20;
inline constexpr uint8_t DMSG_PROMPT_COUNTERS = 22;
inline constexpr uint8_t DMSG_PROMPT_SUM = 23;
inline constexpr uint8_t DMSG_PROMPT_ZONE_DISABLE = 24;
inline constexpr uint8_t DMSG_PROMPT_ORDER = 25;
inline constexpr uint8_t DMSG_PROMPT_PICK_UNPICK = 26;
inline constexpr uint8_t DMSG_REVEAL_DECK_TOP = 30;
inline constexpr uint8_t DMSG_REVEAL_CARDS = 31;
inline constexpr uint8_t DMSG_DECK_SHUFFLED = 32;
inline constexpr uint8_t DMSG_HAND_SHUFFLED = 33;
inline constexpr uint8_t DMSG_DECK_REFRESH = 34;  // reserved: understood by clients, never written
inline constexpr uint8_t DMSG_DECK_GRAVE_SWAPPED = 35;
inline constexpr uint8_t DMSG_SET_CARDS_SHUFFLED = 36;
inline constexpr uint8_t DMSG_DECK_REVERSED = 37;
inline constexpr uint8_t DMSG_DECK_TOP = 38;
inline constexpr uint8_t DMSG_EXTRA_SHUFFLED = 39;
inline constexpr uint8_t DMSG_NEW_TURN = 40;
inline constexpr uint8_t DMSG_NEW_PHASE = 41;
inline constexpr uint8_t DMSG_REVEAL_EXTRA_TOP = 42;
inline constexpr uint8_t DMSG_MOVE = 50;
inline constexpr uint8_t DMSG_POSITION_CHANGE = 53;
inline constexpr uint8_t DMSG_CARD_SET = 54;
inline constexpr uint8_t DMSG_CARDS_SWAPPED = 55;
inline constexpr uint8_t DMSG_ZONES_DISABLED = 56;
inline constexpr uint8_t DMSG_SUMMONING = 60;
inline constexpr uint8_t DMSG_SUMMONED = 61;
inline constexpr uint8_t DMSG_SPECIAL_SUMMONING = 62;
inline constexpr uint8_t DMSG_SPECIAL_SUMMONED = 63;
inline constexpr uint8_t DMSG_FLIP_SUMMONING = 64;
inline constexpr uint8_t DMSG_FLIP_SUMMONED = 65;
inline constexpr uint8_t DMSG_CHAIN_ADDING = 70;
inline constexpr uint8_t DMSG_CHAIN_ADDED = 71;
inline constexpr uint8_t DMSG_CHAIN_RESOLVING = 72;
inline constexpr uint8_t DMSG_CHAIN_RESOLVED = 73;
inline constexpr uint8_t DMSG_CHAIN_FINISHED = 74;
inline constexpr uint8_t DMSG_ACTIVATION_NEGATED = 75;
inline constexpr uint8_t DMSG_EFFECT_NEGATED = 76;
inline constexpr uint8_t DMSG_RANDOM_PICKED = 81;
inline constexpr uint8_t DMSG_CARDS_TARGETED = 83;
inline constexpr uint8_t DMSG_DRAW = 90;
inline constexpr uint8_t DMSG_DAMAGE = 91;
inline constexpr uint8_t DMSG_RECOVER = 92;
inline constexpr uint8_t DMSG_EQUIP = 93;
inline constexpr uint8_t DMSG_LP_SET = 94;
inline constexpr uint8_t DMSG_UNEQUIP = 95;  // reserved: understood by clients, never written
inline constexpr uint8_t DMSG_TARGET_LINKED = 96;
inline constexpr uint8_t DMSG_TARGET_UNLINKED = 97;
inline constexpr uint8_t DMSG_LP_COST = 100;
inline constexpr uint8_t DMSG_COUNTER_ADDED = 101;
inline constexpr uint8_t DMSG_COUNTER_REMOVED = 102;
inline constexpr uint8_t DMSG_ATTACK = 110;
inline constexpr uint8_t DMSG_BATTLE = 111;
inline constexpr uint8_t DMSG_ATTACK_NEGATED = 112;
inline constexpr uint8_t DMSG_DAMAGE_STEP_BEGIN = 113;
inline constexpr uint8_t DMSG_DAMAGE_STEP_END = 114;
inline constexpr uint8_t DMSG_TRIGGER_MISSED = 120;
inline constexpr uint8_t DMSG_COIN_RESULT = 130;
inline constexpr uint8_t DMSG_DICE_RESULT = 131;
inline constexpr uint8_t DMSG_HAND_GAME_PROMPT = 132;
inline constexpr uint8_t DMSG_HAND_GAME_RESULT = 133;
inline constexpr uint8_t DMSG_PROMPT_RACE = 140;
inline constexpr uint8_t DMSG_PROMPT_ATTRIBUTE = 141;
inline constexpr uint8_t DMSG_PROMPT_CARD_CODE = 142;
inline constexpr uint8_t DMSG_PROMPT_NUMBER = 143;
inline constexpr uint8_t DMSG_CARD_HINT = 160;
inline constexpr uint8_t DMSG_PARTNERS_SWAPPED = 161;
inline constexpr uint8_t DMSG_FIELD_SNAPSHOT = 162;
inline constexpr uint8_t DMSG_AI_NAME = 163;
inline constexpr uint8_t DMSG_SHOW_HINT = 164;
inline constexpr uint8_t DMSG_PLAYER_HINT = 165;
inline constexpr uint8_t DMSG_MATCH_WIN_BY_CARD = 170;

// Set in a card code of a message.
// Draws, deck tops and partner swaps: everybody may see the card.
inline constexpr uint32_t CODE_FACE_UP = 0x80000000;
// Command prompts: the effect belongs to a player, not a card.
inline constexpr uint32_t CODE_OWNER_RELATIVE = 0x80000000;
inline constexpr uint32_t CODE_MASK = 0x7fffffff;

// Kinds of DMSG_HINT.
inline constexpr uint8_t HINT_EVENT_TEXT = 1;    // what is happening now
inline constexpr uint8_t HINT_NOTICE_TEXT = 2;   // a text the player has to acknowledge
inline constexpr uint8_t HINT_SELECT_TEXT = 3;   // the caption of the next prompt
inline constexpr uint8_t HINT_DESCRIPTION = 4;   // the effect or option a player chose
inline constexpr uint8_t HINT_CARD_PICTURE = 5;  // shows a card to one player
inline constexpr uint8_t HINT_DECLARED_RACE = 6;
inline constexpr uint8_t HINT_DECLARED_ATTRIBUTE = 7;
inline constexpr uint8_t HINT_DECLARED_CODE = 8;
inline constexpr uint8_t HINT_DECLARED_NUMBER = 9;
inline constexpr uint8_t HINT_CARD_CODE = 10;  // shows a card to everybody
inline constexpr uint8_t HINT_ZONE_LIST = 11;  // the zones a player chose, as a zone mask

// Kinds of DMSG_CARD_HINT. Scripts may write those below CARD_HINT_DESCRIPTION_ADDED.
inline constexpr uint8_t CARD_HINT_TURN_COUNTER = 1;
inline constexpr uint8_t CARD_HINT_CODE = 2;
inline constexpr uint8_t CARD_HINT_RACE = 3;
inline constexpr uint8_t CARD_HINT_ATTRIBUTE = 4;
inline constexpr uint8_t CARD_HINT_NUMBER = 5;
inline constexpr uint8_t CARD_HINT_DESCRIPTION_ADDED = 6;
inline constexpr uint8_t CARD_HINT_DESCRIPTION_REMOVED = 7;

// Kinds of DMSG_PLAYER_HINT.
inline constexpr uint8_t PLAYER_HINT_DESCRIPTION_ADDED = 6;
inline constexpr uint8_t PLAYER_HINT_DESCRIPTION_REMOVED = 7;

// Reasons of DMSG_WIN. A script that ends the duel gives a reason of its own.
inline constexpr uint8_t WIN_CONCEDED = 0;
inline constexpr uint8_t WIN_LIFE_POINTS = 1;
inline constexpr uint8_t WIN_DECK_OUT = 2;
inline constexpr uint8_t WIN_TIME_OUT = 3;
inline constexpr uint8_t WIN_PLAYER_LEFT = 4;

// The fields of a card query record, in the order they are written.
inline constexpr uint32_t QF_CODE = 0x1;
inline constexpr uint32_t QF_PLACE = 0x2;
inline constexpr uint32_t QF_CURRENT_CODE = 0x4;
inline constexpr uint32_t QF_TYPE = 0x8;
inline constexpr uint32_t QF_LEVEL = 0x10;
inline constexpr uint32_t QF_RANK = 0x20;
inline constexpr uint32_t QF_ATTRIBUTE = 0x40;
inline constexpr uint32_t QF_RACE = 0x80;
inline constexpr uint32_t QF_ATTACK = 0x100;
inline constexpr uint32_t QF_DEFENSE = 0x200;
inline constexpr uint32_t QF_BASE_ATTACK = 0x400;
inline constexpr uint32_t QF_BASE_DEFENSE = 0x800;
inline constexpr uint32_t QF_REASON = 0x1000;
inline constexpr uint32_t QF_REASON_CARD = 0x2000;
inline constexpr uint32_t QF_EQUIP_CARD = 0x4000;
inline constexpr uint32_t QF_TARGET_CARDS = 0x8000;
inline constexpr uint32_t QF_OVERLAY_CARDS = 0x10000;
inline constexpr uint32_t QF_COUNTERS = 0x20000;
inline constexpr uint32_t QF_OWNER = 0x40000;
inline constexpr uint32_t QF_STATUS = 0x80000;
inline constexpr uint32_t QF_RESERVED = 0x100000;  // stays in the flag word and carries no value
inline constexpr uint32_t QF_LEFT_SCALE = 0x200000;
inline constexpr uint32_t QF_RIGHT_SCALE = 0x400000;
inline constexpr uint32_t QF_LINK = 0x800000;  // two words: rating, then markers

// The result of advancing a duel.
inline constexpr uint32_t RUN_LENGTH_MASK = 0x0fffffff;  // the number of message bytes that wait
inline constexpr uint32_t RUN_NEEDS_REPLY = 0x10000000;
inline constexpr uint32_t RUN_DUEL_OVER = 0x20000000;  // no unit is left; the end of the game is told by DMSG_WIN
// Comes with RUN_DUEL_OVER when the clock had to stop a script: on another machine it may have stopped elsewhere, so
// the duel cannot go on the same way anywhere. The bytes of the batch that was running are dropped.
inline constexpr uint32_t RUN_STOPPED = 0x40000000;

// Duel options: the low half of the word that starts a duel. The high half is the rule number.
inline constexpr uint32_t DOPT_FIRST_TURN_BATTLE = 0x2;
inline constexpr uint32_t DOPT_SCALED_RANDOM = 0x4;  // scale random numbers instead of redrawing them
inline constexpr uint32_t DOPT_RULE_ONE = 0x8;       // rule 1, when the word carries no rule number
inline constexpr uint32_t DOPT_NO_DECK_SHUFFLE = 0x10;
inline constexpr uint32_t DOPT_TAG = 0x20;
inline constexpr uint32_t DOPT_AUTO_ANSWER_SECOND = 0x40;  // the core answers the prompts of player 1
inline constexpr uint32_t DOPT_DECK_APPEND = 0x80;         // a card shuffled into a deck goes on top, not to the bottom
inline constexpr uint32_t DOPT_MASK = 0xffff;
inline constexpr uint32_t DOPT_RULE_SHIFT = 16;

// Kinds of text given to the log handler.
inline constexpr uint32_t LOG_SCRIPT_ERROR = 1;
inline constexpr uint32_t LOG_DEBUG_TEXT = 2;

// The low half of a reply to DMSG_PROMPT_MAIN. The high half is an index into the command's list.
inline constexpr uint16_t MAIN_COMMAND_SUMMON = 0;
inline constexpr uint16_t MAIN_COMMAND_SPECIAL_SUMMON = 1;
inline constexpr uint16_t MAIN_COMMAND_CHANGE_POSITION = 2;
inline constexpr uint16_t MAIN_COMMAND_SET_MONSTER = 3;
inline constexpr uint16_t MAIN_COMMAND_SET_SPELL_TRAP = 4;
inline constexpr uint16_t MAIN_COMMAND_ACTIVATE = 5;
inline constexpr uint16_t MAIN_COMMAND_TO_BATTLE = 6;
inline constexpr uint16_t MAIN_COMMAND_TO_END = 7;
inline constexpr uint16_t MAIN_COMMAND_SHUFFLE_HAND = 8;

// The low half of a reply to DMSG_PROMPT_BATTLE.
inline constexpr uint16_t BATTLE_COMMAND_ACTIVATE = 0;
inline constexpr uint16_t BATTLE_COMMAND_ATTACK = 1;
inline constexpr uint16_t BATTLE_COMMAND_TO_MAIN2 = 2;
inline constexpr uint16_t BATTLE_COMMAND_TO_END = 3;

// The kind byte of an entry of DMSG_PROMPT_CHAIN.
inline constexpr uint8_t CHAIN_ENTRY_ACTIVATION = 0;
inline constexpr uint8_t CHAIN_ENTRY_OWNER_RELATIVE = 1;
inline constexpr uint8_t CHAIN_ENTRY_RESET = 2;  // an effect without an action, offered so that it may expire

// The mode byte of DMSG_PROMPT_SUM.
inline constexpr uint8_t SUM_MODE_EXACT = 0;
inline constexpr uint8_t SUM_MODE_AT_LEAST = 1;

}  // namespace vantor
