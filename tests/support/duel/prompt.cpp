/*
 * Reads a prompt message field by field into one common Prompt and builds the bytes of the
 * answers. ParsePrompt takes the type and the player, then hands the same reader to the function
 * for that type. Each function must read its fields in the order of the message, since a field
 * that is skipped or read at the wrong width shifts all that follow. The reply builders are
 * independent of the prompt, so the caller picks the one that fits.
 */
#include "tests/support/duel/prompt.h"

#include "core/constants/cards.h"

namespace vantor {
namespace {

enum class Place { kBare, kWithPosition };

OfferedCard ReadCard(ByteReader& reader, Place place, size_t value_width) {
  // Braces evaluate their parts from left to right, which keeps these four reads in message order;
  // the arguments of a function call would not promise that.
  OfferedCard card{reader.ReadU32() & CODE_MASK, {reader.ReadU8(), reader.ReadU8(), reader.ReadU8()}};
  if (place == Place::kWithPosition) card.place.position = reader.ReadU8();
  // The value comes lowest byte first: 34 12 with a width of 2 gives 0x1234. A width of 0 reads
  // nothing and leaves 0.
  for (size_t i = 0; i < value_width; ++i) card.value |= uint32_t{reader.ReadU8()} << 8 * i;
  return card;
}

OfferedCards ReadCards(ByteReader& reader, Place place, size_t value_width = 0) {
  OfferedCards cards(reader.ReadU8());
  for (OfferedCard& card : cards) card = ReadCard(reader, place, value_width);
  return cards;
}

void ReadCommandCards(ByteReader& reader, Prompt::Command& command, size_t value_width = 0) {
  command.cards = ReadCards(reader, Place::kBare, value_width);
  // These commands have no flag of their own in the message; having a card makes them available.
  command.offered = !command.cards.empty();
}

void ReadMain(ByteReader& reader, Prompt& prompt) {
  // The message lists the card commands in the order of their numbers, and the activation list
  // follows them with a four-byte value for each card.
  for (int command = 0; command < MAIN_COMMAND_ACTIVATE; ++command) ReadCommandCards(reader, prompt.commands[command]);
  ReadCommandCards(reader, prompt.commands[MAIN_COMMAND_ACTIVATE], sizeof(uint32_t));
  for (const int command : {MAIN_COMMAND_TO_BATTLE, MAIN_COMMAND_TO_END, MAIN_COMMAND_SHUFFLE_HAND}) {
    prompt.commands[command].offered = reader.ReadU8();
  }
}

void ReadBattle(ByteReader& reader, Prompt& prompt) {
  ReadCommandCards(reader, prompt.commands[BATTLE_COMMAND_ACTIVATE], sizeof(uint32_t));
  ReadCommandCards(reader, prompt.commands[BATTLE_COMMAND_ATTACK], sizeof(uint8_t));
  prompt.commands[BATTLE_COMMAND_TO_MAIN2].offered = reader.ReadU8();
  prompt.commands[BATTLE_COMMAND_TO_END].offered = reader.ReadU8();
}

void ReadChain(ByteReader& reader, Prompt& prompt) {
  // The count stands apart from its cards, with the flags and timings between, so the list is
  // sized now and filled below.
  prompt.cards.resize(reader.ReadU8());
  reader.Skip(1);  // how many of them suit the moment
  // The byte says that an answer is forced, the opposite of the field.
  prompt.may_decline = !reader.ReadU8();
  reader.Skip(2 * sizeof(uint32_t));  // both players' timings
  for (OfferedCard& card : prompt.cards) {
    reader.Skip(1);  // the entry's kind
    card = ReadCard(reader, Place::kWithPosition, sizeof(uint32_t));
  }
}

void ReadLimits(ByteReader& reader, Prompt& prompt) {
  prompt.min = reader.ReadU8();
  prompt.max = reader.ReadU8();
}

void ReadSelection(ByteReader& reader, Prompt& prompt, Place place, size_t value_width = 0) {
  // Adds to the flag instead of setting it, because ReadPickUnpick has stored one of its own
  // before: 1 and then 0 still means that declining is allowed.
  prompt.may_decline |= reader.ReadU8() != 0;
  ReadLimits(reader, prompt);
  prompt.cards = ReadCards(reader, place, value_width);
}

void ReadPickUnpick(ByteReader& reader, Prompt& prompt) {
  prompt.may_decline = reader.ReadU8();
  ReadSelection(reader, prompt, Place::kWithPosition);
  prompt.chosen = ReadCards(reader, Place::kWithPosition);
}

void ReadCounters(ByteReader& reader, Prompt& prompt) {
  reader.Skip(sizeof(uint16_t));  // their type
  prompt.amount = reader.ReadU16();
  prompt.cards = ReadCards(reader, Place::kBare, sizeof(uint16_t));
}

// This prompt alone puts its mode before its player.
void ReadSum(ByteReader& reader, Prompt& prompt) {
  // ParsePrompt has stored the first byte as the player, but here it is the mode, so it must be
  // compared before the next line overwrites it.
  prompt.at_least = prompt.player == SUM_MODE_AT_LEAST;
  prompt.player = reader.ReadU8();
  prompt.amount = reader.ReadI32();
  ReadLimits(reader, prompt);
  // The cards that must be used come first here, while ReadPickUnpick has its second list last.
  prompt.chosen = ReadCards(reader, Place::kBare, sizeof(uint32_t));
  prompt.cards = ReadCards(reader, Place::kBare, sizeof(uint32_t));
}

void ReadZones(ByteReader& reader, Prompt& prompt) {
  constexpr uint32_t kOneSide = ZMASK_MONSTER | ZMASK_SPELL;
  prompt.amount = reader.ReadU8();
  // The message marks the zones that cannot be chosen, so the bits are turned round. That also
  // sets bits which stand for no zone, and the mask over both sides removes them before FirstZones
  // could pick one.
  prompt.mask = ~reader.ReadU32() & (kOneSide | kOneSide << ZMASK_OPPONENT_SHIFT);
}

void ReadPosition(ByteReader& reader, Prompt& prompt) {
  // One card with just its code; the message gives no place for it.
  prompt.cards = {{reader.ReadU32()}};
  prompt.mask = reader.ReadU8();
}

void ReadDeclaration(ByteReader& reader, Prompt& prompt) {
  prompt.amount = reader.ReadU8();
  prompt.mask = reader.ReadU32();
}

void ReadOptions(ByteReader& reader, Prompt& prompt) {
  prompt.options.resize(reader.ReadU8());
  for (uint32_t& option : prompt.options) option = reader.ReadU32();
}

}  // namespace

std::optional<Prompt> ParsePrompt(const CoreMessage& message) {
  ByteReader reader = message.Body();
  Prompt prompt{message.type, reader.ReadU8()};
  switch (message.type) {
    case DMSG_PROMPT_MAIN: ReadMain(reader, prompt); break;
    case DMSG_PROMPT_BATTLE: ReadBattle(reader, prompt); break;
    case DMSG_PROMPT_CHAIN: ReadChain(reader, prompt); break;
    case DMSG_PROMPT_EFFECT_YESNO: prompt.cards = {ReadCard(reader, Place::kWithPosition, sizeof(uint32_t))}; break;
    case DMSG_PROMPT_YESNO: prompt.options = {reader.ReadU32()}; break;
    case DMSG_PROMPT_CARDS: ReadSelection(reader, prompt, Place::kWithPosition); break;
    case DMSG_PROMPT_TRIBUTE: ReadSelection(reader, prompt, Place::kBare, sizeof(uint8_t)); break;
    case DMSG_PROMPT_PICK_UNPICK: ReadPickUnpick(reader, prompt); break;
    case DMSG_PROMPT_COUNTERS: ReadCounters(reader, prompt); break;
    case DMSG_PROMPT_SUM: ReadSum(reader, prompt); break;
    case DMSG_PROMPT_ORDER: prompt.cards = ReadCards(reader, Place::kBare); break;
    case DMSG_PROMPT_POSITION: ReadPosition(reader, prompt); break;
    case DMSG_PROMPT_ZONE:
    case DMSG_PROMPT_ZONE_DISABLE: ReadZones(reader, prompt); break;
    case DMSG_PROMPT_RACE:
    case DMSG_PROMPT_ATTRIBUTE: ReadDeclaration(reader, prompt); break;
    case DMSG_PROMPT_OPTION:
    case DMSG_PROMPT_CARD_CODE:
    case DMSG_PROMPT_NUMBER: ReadOptions(reader, prompt); break;
    // Nothing follows the player, yet it is a question, so it gives a prompt and not none.
    case DMSG_HAND_GAME_PROMPT: break;
    default: return std::nullopt;
  }
  return prompt;
}

PackedLocation ZoneOfBit(const Prompt& prompt, int bit) {
  // Testing a bit number against a shift works because the shifts are powers of two. Sides are
  // relative to the player who is asked: for player 1, an opponent's bit gives controller 0.
  const bool opponents = bit & ZMASK_OPPONENT_SHIFT;
  return {static_cast<uint8_t>(opponents ? 1 - prompt.player : prompt.player),
          bit & ZMASK_SPELL_SHIFT ? ZONE_SPELL : ZONE_MONSTER, static_cast<uint8_t>(bit % ZMASK_SPELL_SHIFT)};
}

ByteBuffer IntReply(int32_t value) {
  ByteBuffer reply;
  ByteWriter(reply).I32(value);
  return reply;
}

// The index fills the upper 16 bits and the command the lower: index 2 with command 5 gives
// 0x00020005. Commands without cards leave the index at 0.
ByteBuffer CommandReply(int command, int index) { return IntReply(index << 16 | command); }

ByteBuffer IndexReply(const std::vector<int>& indexes, size_t implied) {
  ByteBuffer reply;
  ByteWriter writer(reply);
  // The count includes the implied cards, and each of them gets a zero byte in place of an index:
  // two implied cards with indexes {1, 3} give 4 0 0 1 3.
  writer.U8(implied + indexes.size()).Zeros(implied);
  for (const int index : indexes) writer.U8(index);
  return reply;
}

ByteBuffer ZoneReply(const std::vector<PackedLocation>& zones) {
  ByteBuffer reply;
  // Three bytes for each zone with no count in front, so two zones make six bytes.
  for (const PackedLocation& zone : zones) ByteWriter(reply).U8(zone.controller).U8(zone.location).U8(zone.sequence);
  return reply;
}

ByteBuffer CounterReply(const std::vector<int>& counts) {
  ByteBuffer reply;
  // Two bytes for each count, also without a length in front; a count of 0 still takes its place.
  for (const int count : counts) ByteWriter(reply).U16(count);
  return reply;
}

}  // namespace vantor
