/*
 * Finds where each message ends by moving a reader past its body. The type byte picks a layout
 * function from `kByType`, a table built at compile time from the prompt and report lists below,
 * and the reader's final position is the length. SplitBatch repeats this from one message's end to
 * the next, so a layout that is off by a single byte misreads everything behind it in the batch.
 * The same table answers whether a type is known and whether it is a prompt.
 */
#include "host/message_length.h"

#include <array>

#include "core/constants/messages.h"
#include "host/message_fields.h"

namespace vantor {
namespace {

constexpr size_t kWord = 4;
constexpr size_t kShortCardEntry = 7;  // code, controller, location, sequence
constexpr size_t kCardEntry = 8;       // code and a whole location
constexpr size_t kEffectEntry = 11;    // a short entry and a description or value

constexpr int kMainCommandCardLists = 5;
constexpr int kMonsterSlots = 7;
constexpr int kSpellSlots = 8;
constexpr size_t kPileCounts = 6 * 2;  // of two bytes each
constexpr size_t kChainLinkEntry = 15;

// The count is one byte, so a list has at most 255 entries. Three short card entries take 1 + 3 *
// 7 = 22 bytes.
void SkipList(ByteReader& body, size_t entry_size) { body.Skip(body.ReadU8() * entry_size); }

// Moves a reader past one message's body.
using Layout = void (*)(ByteReader& body);

// The size is a template argument so that each size yields a plain function that fits a Layout
// pointer.
template <size_t Size>
void Fixed(ByteReader& body) {
  body.Skip(Size);
}

// Some fixed bytes, then lists that each begin with their count.
template <size_t Head, size_t... EntrySizes>
void Lists(ByteReader& body) {
  // The comma fold below runs from left to right, as it must: a list's count can be found only
  // once the list before it is passed. DMSG_PROMPT_CARDS with two cards takes 4 + 1 + 2 * 8 = 21
  // bytes after its type.
  body.Skip(Head);
  (SkipList(body, EntrySizes), ...);
}

void BattleCommands(ByteReader& body) {
  // The second list's entries are a byte longer than a short entry. One entry in the first list
  // and two in the second make a body of 1 + 12 + 17 + 2 = 32 bytes.
  Lists<1, kEffectEntry, kShortCardEntry + 1>(body);
  body.Skip(2);  // the phases that may follow
}

void MainCommands(ByteReader& body) {
  body.Skip(1);
  // Each list has its count even when empty, so the shortest body is 1 + 5 + 1 + 3 = 10 bytes.
  for (int list = 0; list < kMainCommandCardLists; ++list) SkipList(body, kShortCardEntry);
  SkipList(body, kEffectEntry);
  body.Skip(3);  // the phases that may follow, and shuffling the hand
}

void ChainChoices(ByteReader& body) {
  body.Skip(1);
  // The count stands apart from its entries, with flags and timings between them, so Lists does
  // not fit and the count is kept until they are passed. Two entries of 13 bytes make a body of 1
  // + 1 + 10 + 26 = 38.
  const size_t count = body.ReadU8();
  body.Skip(2 + 2 * kWord);  // two flags and both players' timings
  body.Skip(count * (1 + kCardEntry + kWord));
}

void PartnerSwap(ByteReader& body) {
  body.Skip(2);  // player, deck size
  // Both counts come before the cards they count, with another byte between them, so they must be
  // read in this order. With 15 extra cards and 5 in the hand, the last skip covers 21 words: one
  // for each of these cards and one more.
  const size_t extra = body.ReadU8();
  body.Skip(1);  // face-up extra cards
  const size_t hand = body.ReadU8();
  body.Skip((1 + hand + extra) * kWord);
}

void SkipSlots(ByteReader& body, int count, size_t card_size) {
  for (int slot = 0; slot < count; ++slot) {
    // An empty slot is a single zero byte, and only an occupied one has card bytes behind it. The
    // length therefore depends on the field.
    if (body.ReadU8() != 0) body.Skip(card_size);
  }
}

void FieldSnapshot(ByteReader& body) {
  body.Skip(1);  // rule
  for (int player = 0; player < 2; ++player) {
    // A player with an empty field takes 4 + 7 + 8 + 12 = 31 bytes. With no chain either, the body
    // is 1 + 2 * 31 + 1 = 64 bytes.
    body.Skip(kWord);  // life points
    SkipSlots(body, kMonsterSlots, 2);
    SkipSlots(body, kSpellSlots, 1);
    body.Skip(kPileCounts);
  }
  SkipList(body, kChainLinkEntry);
}

// The 16-bit length leaves out the byte that ends the text: 5 characters take 2 + 5 + 1 bytes.
// Adding a size_t keeps the sum from wrapping at 65535.
void TerminatedText(ByteReader& body) { body.Skip(body.ReadU16() + size_t{1}); }

struct Format {
  uint8_t type;
  Layout layout;
};

// Being in this list is what makes a type a prompt for IsPrompt, so a new prompt belongs here and
// not among the reports.
constexpr Format kPrompts[] = {
    {DMSG_PROMPT_BATTLE, BattleCommands},
    {DMSG_PROMPT_MAIN, MainCommands},
    {DMSG_PROMPT_EFFECT_YESNO, Fixed<13>},
    {DMSG_PROMPT_YESNO, Fixed<5>},
    {DMSG_PROMPT_OPTION, Lists<1, kWord>},
    {DMSG_PROMPT_CARDS, Lists<4, kCardEntry>},
    {DMSG_PROMPT_CHAIN, ChainChoices},
    {DMSG_PROMPT_ZONE, Fixed<6>},
    {DMSG_PROMPT_POSITION, Fixed<6>},
    {DMSG_PROMPT_TRIBUTE, Lists<4, kCardEntry>},
    {DMSG_PROMPT_COUNTERS, Lists<5, kShortCardEntry + 2>},
    {DMSG_PROMPT_SUM, Lists<8, kEffectEntry, kEffectEntry>},
    {DMSG_PROMPT_ZONE_DISABLE, Fixed<6>},
    {DMSG_PROMPT_ORDER, Lists<1, kShortCardEntry>},
    {DMSG_PROMPT_PICK_UNPICK, Lists<5, kCardEntry, kCardEntry>},
    {DMSG_HAND_GAME_PROMPT, Fixed<1>},
    {DMSG_PROMPT_RACE, Fixed<6>},
    {DMSG_PROMPT_ATTRIBUTE, Fixed<6>},
    {DMSG_PROMPT_CARD_CODE, Lists<1, kWord>},
    {DMSG_PROMPT_NUMBER, Lists<1, kWord>},
};

constexpr Format kReports[] = {
    {DMSG_REPLY_REJECTED, Fixed<0>},
    {DMSG_HINT, Fixed<6>},
    {DMSG_WIN, Fixed<2>},
    {DMSG_REVEAL_DECK_TOP, Lists<1, kShortCardEntry>},
    {DMSG_REVEAL_CARDS, Lists<1, kShortCardEntry>},
    {DMSG_DECK_SHUFFLED, Fixed<1>},
    {DMSG_HAND_SHUFFLED, Lists<1, kWord>},
    {DMSG_DECK_REFRESH, Fixed<1>},
    {DMSG_DECK_GRAVE_SWAPPED, Fixed<1>},
    {DMSG_SET_CARDS_SHUFFLED, Lists<1, 2 * kWord>},
    {DMSG_DECK_REVERSED, Fixed<0>},
    {DMSG_DECK_TOP, Fixed<6>},
    {DMSG_EXTRA_SHUFFLED, Lists<1, kWord>},
    {DMSG_NEW_TURN, Fixed<1>},
    {DMSG_NEW_PHASE, Fixed<2>},
    {DMSG_REVEAL_EXTRA_TOP, Lists<1, kShortCardEntry>},
    {DMSG_MOVE, Fixed<16>},
    {DMSG_POSITION_CHANGE, Fixed<9>},
    {DMSG_CARD_SET, Fixed<8>},
    {DMSG_CARDS_SWAPPED, Fixed<16>},
    {DMSG_ZONES_DISABLED, Fixed<4>},
    {DMSG_SUMMONING, Fixed<8>},
    {DMSG_SUMMONED, Fixed<0>},
    {DMSG_SPECIAL_SUMMONING, Fixed<8>},
    {DMSG_SPECIAL_SUMMONED, Fixed<0>},
    {DMSG_FLIP_SUMMONING, Fixed<8>},
    {DMSG_FLIP_SUMMONED, Fixed<0>},
    {DMSG_CHAIN_ADDING, Fixed<16>},
    {DMSG_CHAIN_ADDED, Fixed<1>},
    {DMSG_CHAIN_RESOLVING, Fixed<1>},
    {DMSG_CHAIN_RESOLVED, Fixed<1>},
    {DMSG_CHAIN_FINISHED, Fixed<0>},
    {DMSG_ACTIVATION_NEGATED, Fixed<1>},
    {DMSG_EFFECT_NEGATED, Fixed<1>},
    {kReservedListMessage, Lists<1, kWord>},
    {DMSG_RANDOM_PICKED, Lists<1, kWord>},
    {DMSG_CARDS_TARGETED, Lists<0, kWord>},
    {DMSG_DRAW, Lists<1, kWord>},
    {DMSG_DAMAGE, Fixed<5>},
    {DMSG_RECOVER, Fixed<5>},
    {DMSG_EQUIP, Fixed<8>},
    {DMSG_LP_SET, Fixed<5>},
    {DMSG_UNEQUIP, Fixed<4>},
    {DMSG_TARGET_LINKED, Fixed<8>},
    {DMSG_TARGET_UNLINKED, Fixed<8>},
    {DMSG_LP_COST, Fixed<5>},
    {DMSG_COUNTER_ADDED, Fixed<7>},
    {DMSG_COUNTER_REMOVED, Fixed<7>},
    {DMSG_ATTACK, Fixed<8>},
    {DMSG_BATTLE, Fixed<26>},
    {DMSG_ATTACK_NEGATED, Fixed<0>},
    {DMSG_DAMAGE_STEP_BEGIN, Fixed<0>},
    {DMSG_DAMAGE_STEP_END, Fixed<0>},
    {DMSG_TRIGGER_MISSED, Fixed<8>},
    {DMSG_COIN_RESULT, Lists<1, 1>},
    {DMSG_DICE_RESULT, Lists<1, 1>},
    {DMSG_HAND_GAME_RESULT, Fixed<1>},
    {DMSG_CARD_HINT, Fixed<9>},
    {DMSG_PARTNERS_SWAPPED, PartnerSwap},
    {DMSG_FIELD_SNAPSHOT, FieldSnapshot},
    {DMSG_AI_NAME, TerminatedText},
    {DMSG_SHOW_HINT, TerminatedText},
    {DMSG_PLAYER_HINT, Fixed<6>},
    {DMSG_MATCH_WIN_BY_CARD, Fixed<4>},
};

struct TypeInfo {
  Layout layout = nullptr;
  bool is_prompt = false;
};

constexpr auto kByType = [] {
  // There is an entry for each value of a byte, so no type can index past the end. Types in
  // neither list keep a null layout, which marks them as unknown.
  std::array<TypeInfo, UINT8_MAX + 1> table{};
  for (const Format& format : kPrompts) table[format.type] = {format.layout, true};
  // Runs second, so a type that stood in both lists would lose its prompt mark.
  for (const Format& format : kReports) table[format.type] = {format.layout, false};
  return table;
}();

}  // namespace

std::optional<size_t> MessageLength(ByteSpan bytes) {
  ByteReader reader(bytes);
  // Without a layout only the type byte is read, which gives the length 1. SplitBatch then goes on
  // at the very next byte.
  if (const Layout layout = kByType[reader.ReadU8()].layout) layout(reader);
  // Asked once, after the whole walk, since the layouts do not check for the end of the bytes
  // themselves.
  if (!reader.ok()) return std::nullopt;
  return reader.position();
}

std::vector<ByteSpan> SplitBatch(ByteSpan batch) {
  std::vector<ByteSpan> messages;
  // Each length includes the type byte, so the batch shrinks every time. An incomplete message at
  // the end stops the loop and is left out of the result.
  while (const auto length = MessageLength(batch)) {
    messages.push_back(batch.first(*length));
    batch = batch.subspan(*length);
  }
  return messages;
}

bool IsCoreMessage(uint8_t type) { return kByType[type].layout != nullptr; }

bool IsPrompt(uint8_t type) { return kByType[type].is_prompt; }

// Expects a whole prompt, type byte first. The player is the third byte of DMSG_PROMPT_SUM and the
// second of the others.
uint8_t PromptedPlayer(ByteSpan prompt) {
  ByteReader reader(prompt);
  if (reader.ReadU8() == DMSG_PROMPT_SUM) reader.Skip(1);  // its mode comes first
  return reader.ReadU8();
}

}  // namespace vantor
