/*
 * Cuts a batch of duel messages into single ones and describes a message as a line of text, both
 * from one table that spells out the fields of each type in letters. FieldWalker follows such a
 * spelling through a reader. SplitMessages runs it without a text, just to find where a message
 * ends, and CoreMessage::Text runs it with one. A wrong layout therefore does more than misprint
 * its own message: it also shifts the start of those after it in the batch.
 */
#include "tests/support/duel/duel_message.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <stdexcept>
#include <string_view>

#include "core/constants/cards.h"
#include "core/constants/messages.h"

namespace vantor {
namespace {

// One letter a field: b byte, h 16 bits, i signed 32 bits, x 32 bits shown in hexadecimal, c card code, P place,
// L place with position, t text, F one player's half of a snapshot, * all that is left.
// [...] is a count byte and as many entries. Where the count comes earlier it is n, and its entries are (...).
struct Layout {
  uint8_t type;
  std::string_view name;
  std::string_view fields;
};

// Makes the constant and the printed name from the same word, so the two cannot disagree.
#define MESSAGE(name, fields) \
  { DMSG_##name, #name, fields }
// A layout leaves out the type byte, which is read before it. A * must come last in its layout,
// and such a message last in its batch, since it takes every byte that is left.
constexpr Layout kLayouts[] = {
    MESSAGE(REPLY_REJECTED, ""),
    MESSAGE(HINT, "bbi"),
    MESSAGE(WAITING, ""),
    MESSAGE(DUEL_START, "bbiihhhh"),
    MESSAGE(WIN, "bb"),
    MESSAGE(ZONE_UPDATE, "bb*"),
    MESSAGE(CARD_UPDATE, "P*"),
    MESSAGE(PROMPT_BATTLE, "b[cPi][cPb]bb"),
    MESSAGE(PROMPT_MAIN, "b[cP][cP][cP][cP][cP][cPi]bbb"),
    MESSAGE(PROMPT_EFFECT_YESNO, "bcLi"),
    MESSAGE(PROMPT_YESNO, "bi"),
    MESSAGE(PROMPT_OPTION, "b[i]"),
    MESSAGE(PROMPT_CARDS, "bbbb[cL]"),
    MESSAGE(PROMPT_CHAIN, "bnbbxx(bcLi)"),
    MESSAGE(PROMPT_ZONE, "bbx"),
    MESSAGE(PROMPT_POSITION, "bcb"),
    MESSAGE(PROMPT_TRIBUTE, "bbbb[cPb]"),
    MESSAGE(PROMPT_COUNTERS, "bhh[cPh]"),
    MESSAGE(PROMPT_SUM, "bbibb[cPi][cPi]"),
    MESSAGE(PROMPT_ZONE_DISABLE, "bbx"),
    MESSAGE(PROMPT_ORDER, "b[cP]"),
    MESSAGE(PROMPT_PICK_UNPICK, "bbbbb[cL][cL]"),
    MESSAGE(REVEAL_DECK_TOP, "b[cP]"),
    MESSAGE(REVEAL_CARDS, "b[cP]"),
    MESSAGE(DECK_SHUFFLED, "b"),
    MESSAGE(HAND_SHUFFLED, "b[c]"),
    MESSAGE(DECK_GRAVE_SWAPPED, "b"),
    MESSAGE(SET_CARDS_SHUFFLED, "b[LL]"),
    MESSAGE(DECK_REVERSED, ""),
    MESSAGE(DECK_TOP, "bbc"),
    MESSAGE(EXTRA_SHUFFLED, "b[c]"),
    MESSAGE(NEW_TURN, "b"),
    MESSAGE(NEW_PHASE, "h"),
    MESSAGE(REVEAL_EXTRA_TOP, "b[cP]"),
    MESSAGE(MOVE, "cLLx"),
    MESSAGE(POSITION_CHANGE, "cPbb"),
    MESSAGE(CARD_SET, "cL"),
    MESSAGE(CARDS_SWAPPED, "cLcL"),
    MESSAGE(ZONES_DISABLED, "x"),
    MESSAGE(SUMMONING, "cL"),
    MESSAGE(SUMMONED, ""),
    MESSAGE(SPECIAL_SUMMONING, "cL"),
    MESSAGE(SPECIAL_SUMMONED, ""),
    MESSAGE(FLIP_SUMMONING, "cL"),
    MESSAGE(FLIP_SUMMONED, ""),
    MESSAGE(CHAIN_ADDING, "cLPib"),
    MESSAGE(CHAIN_ADDED, "b"),
    MESSAGE(CHAIN_RESOLVING, "b"),
    MESSAGE(CHAIN_RESOLVED, "b"),
    MESSAGE(CHAIN_FINISHED, ""),
    MESSAGE(ACTIVATION_NEGATED, "b"),
    MESSAGE(EFFECT_NEGATED, "b"),
    MESSAGE(RANDOM_PICKED, "b[L]"),
    MESSAGE(CARDS_TARGETED, "[L]"),
    MESSAGE(DRAW, "b[c]"),
    MESSAGE(DAMAGE, "bi"),
    MESSAGE(RECOVER, "bi"),
    MESSAGE(EQUIP, "LL"),
    MESSAGE(LP_SET, "bi"),
    MESSAGE(TARGET_LINKED, "LL"),
    MESSAGE(TARGET_UNLINKED, "LL"),
    MESSAGE(LP_COST, "bi"),
    MESSAGE(COUNTER_ADDED, "hPh"),
    MESSAGE(COUNTER_REMOVED, "hPh"),
    MESSAGE(ATTACK, "LL"),
    MESSAGE(BATTLE, "LiibLiib"),
    MESSAGE(ATTACK_NEGATED, ""),
    MESSAGE(DAMAGE_STEP_BEGIN, ""),
    MESSAGE(DAMAGE_STEP_END, ""),
    MESSAGE(TRIGGER_MISSED, "Lc"),
    MESSAGE(COIN_RESULT, "b[b]"),
    MESSAGE(DICE_RESULT, "b[b]"),
    MESSAGE(HAND_GAME_PROMPT, "b"),
    MESSAGE(HAND_GAME_RESULT, "b"),
    MESSAGE(PROMPT_RACE, "bbx"),
    MESSAGE(PROMPT_ATTRIBUTE, "bbx"),
    MESSAGE(PROMPT_CARD_CODE, "b[x]"),
    MESSAGE(PROMPT_NUMBER, "b[i]"),
    MESSAGE(CARD_HINT, "Lbi"),
    MESSAGE(PARTNERS_SWAPPED, "bbnbnc(c)(c)"),
    MESSAGE(FIELD_SNAPSHOT, "bFF[cLPi]"),
    MESSAGE(AI_NAME, "t"),
    MESSAGE(SHOW_HINT, "t"),
    MESSAGE(PLAYER_HINT, "bbi"),
    MESSAGE(MATCH_WIN_BY_CARD, "c"),
};
#undef MESSAGE

const Layout& LayoutOf(uint8_t type) {
  const auto* layout = std::ranges::find(kLayouts, type, &Layout::type);
  // Without a layout the length is unknown, so nothing after this message could be split either.
  if (layout == std::end(kLayouts)) throw std::runtime_error("unknown duel message " + std::to_string(type));
  return *layout;
}

std::string Hex(uint32_t value) {
  char digits[8];
  // Eight digits hold any 32-bit value. to_chars writes no terminator, so the string is built from
  // the end that it returns.
  return "0x" + std::string(digits, std::to_chars(digits, std::end(digits), value, 16).ptr);
}

std::string LocationName(uint8_t location) {
  constexpr const char* kNames[] = {"deck", "hand", "monster", "spell", "grave", "removed", "extra"};
  // Tested first, because the overlay bit can stand together with another location's bit. A value
  // with one bit set is named by that bit's position, so 4 is "monster"; none or several are shown
  // as a number.
  if (location & ZONE_OVERLAY) return "overlay";
  return std::has_single_bit(location) ? kNames[std::countr_zero(location)] : std::to_string(location);
}

// Reads the fields of one message, and describes them when it is given a text to add to.
class FieldWalker {
 public:
  // A null text means measuring only. Each field must read the same bytes with or without a text,
  // or splitting and describing would disagree.
  FieldWalker(ByteReader& reader, std::string* text) : reader_(reader), text_(text) {}

  void Walk(std::string_view fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i] != '[' && fields[i] != '(') {
        Field(fields[i]);
        continue;
      }
      // Stops at the nearest closing bracket, so a list cannot hold another list.
      const size_t end = fields.find_first_of("])", i);
      // For "b[cPi]" with a count of 2, the list reads two entries of 4 + 3 + 4 bytes, and the
      // message body is 1 + 1 + 22 = 24 bytes long.
      List(fields[i] == '[' ? reader_.ReadU8() : TakeEarlyCount(), fields.substr(i + 1, end - i - 1));
      i = end;
    }
  }

 private:
  void Field(char kind) {
    switch (kind) {
      case 'b': return Number(reader_.ReadU8());
      case 'h': return Number(reader_.ReadU16());
      case 'i': return Number(reader_.ReadI32());
      case 'x': return Flags(reader_.ReadU32());
      case 'c': return Code(reader_.ReadU32());
      case 'P': return Place(false);
      case 'L': return Place(true);
      case 't': return Text();
      case 'F': return HalfField();
      // Kept for a later (...) list and not shown in the text.
      case 'n': return early_counts_.push_back(reader_.ReadU8());
      // Serves *, but a letter without a case of its own ends up here too and takes the rest, so a
      // new letter needs its case.
      default: return reader_.Skip(reader_.remaining());
    }
  }

  // A partner swap gives its two counts in the reverse order of their lists.
  int TakeEarlyCount() {
    // Takes the latest count first: in "bbnbnc(c)(c)", counts of 3 and then 2 give the first list
    // 2 entries and the second 3. Each ( needs an n before it, or there is nothing to take.
    const int count = early_counts_.back();
    early_counts_.pop_back();
    return count;
  }

  void List(int count, std::string_view entry) {
    // Word puts a space before a word unless it follows an opening bracket, so two entries of "bb"
    // come out as [1 2, 3 4].
    Word("[");
    for (int i = 0; i < count; ++i) {
      if (text_ && i > 0) *text_ += ',';
      Walk(entry);
    }
    if (text_) *text_ += ']';
  }

  void Number(int32_t value) {
    if (text_) Word(std::to_string(value));
  }
  void Flags(uint32_t value) {
    if (text_) Word(Hex(value));
  }
  void Code(uint32_t word) {
    // The word holds both a card code and a face-up flag; the flag is shown as ^ after the code.
    if (text_) Word(std::to_string(word & CODE_MASK) + (word & CODE_FACE_UP ? "^" : ""));
  }

  void Place(bool with_position) {
    // Braces guarantee that the reads happen from left to right, which the arguments of an
    // ordinary call would not. The fourth byte is read only for a place with a position.
    const PackedLocation place{reader_.ReadU8(), reader_.ReadU8(), reader_.ReadU8(),
                               with_position ? reader_.ReadU8() : uint8_t{0}};
    if (!text_) return;
    if (place.Word() == 0) return Word("none");
    Word(std::to_string(place.controller) + ":" + LocationName(place.location) + ":" + std::to_string(place.sequence) +
         (with_position ? ":" + std::to_string(place.position) : ""));
  }

  void Text() {
    const ByteSpan text = reader_.ReadBytes(reader_.ReadU16());
    // One more byte follows the text and is not counted in its length.
    reader_.Skip(1);
    Word(std::string(text.begin(), text.end()));
  }

  void HalfField() {
    Walk("i");
    for (int slot = 0; slot < MONSTER_SLOT_COUNT + SPELL_SLOT_COUNT; ++slot) {
      // The occupied byte serves as the count of a list: 0 shows [] and reads nothing more, while
      // 1 reads one entry, of two bytes in a monster slot and one byte in a spell slot.
      const int occupied = reader_.ReadU8();
      List(occupied, slot < MONSTER_SLOT_COUNT ? "bb" : "b");
    }
    Walk("hhhhhh");
  }

  void Word(std::string_view word) {
    if (!text_) return;
    if (!text_->ends_with('[')) *text_ += ' ';
    *text_ += word;
  }

  ByteReader& reader_;
  std::string* text_;
  std::vector<int> early_counts_;
};

}  // namespace

std::string MessageName(uint8_t type) { return std::string(LayoutOf(type).name); }

std::string CoreMessage::Text() const {
  std::string text = MessageName(type);
  ByteReader reader = Body();
  FieldWalker(reader, &text).Walk(LayoutOf(type).fields);
  return text;
}

// Each message gets its own copy of its bytes, so the batch need not outlive the result. An empty
// batch gives no messages.
std::vector<CoreMessage> SplitMessages(ByteSpan batch) {
  std::vector<CoreMessage> messages;
  for (ByteReader reader(batch); reader.remaining() > 0;) {
    // Noted before the type is read, so that the copy includes it. A DAMAGE message, "bi", is 1 +
    // 1 + 4 = 6 bytes, so one that starts at 0 is followed by the next at 6.
    const size_t start = reader.position();
    const uint8_t type = reader.ReadU8();
    FieldWalker(reader, nullptr).Walk(LayoutOf(type).fields);
    // The walker does not look for the end of the data itself, so this check must come before the
    // bytes are copied.
    if (!reader.ok()) throw std::runtime_error("message " + MessageName(type) + " is cut short");
    messages.push_back({type, ByteBuffer(batch.begin() + start, batch.begin() + reader.position())});
  }
  return messages;
}

}  // namespace vantor
