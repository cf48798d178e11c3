// The `Duel` functions that give a player a hint, ask a question, or ask for a declaration.
#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

#include "core/constants/messages.h"
#include "core/flow/prompt_texts.h"
#include "core/operations/announce_filter.h"
#include "core/scriptlib/duel_library.h"

namespace vantor {
namespace {

// The bounds AnnounceLevel uses where the script passes nil.
constexpr int32_t kLowestLevel = 1;
constexpr int32_t kHighestLevel = 12;
// 255, the cap on both the number of levels AnnounceLevel offers and the length of an AnnounceCard
// program.
constexpr size_t kMostOptions = std::numeric_limits<uint8_t>::max();
constexpr int32_t kSeparatePendulumZoneRule = 3;

// A chosen description is news to the other player, so that kind of hint goes there.
void Hint(ScriptCall& call, uint8_t kind, PlayerArg player, uint32_t value) {
  call.field().WriteHint(kind, kind == HINT_DESCRIPTION ? 1 - player : player, value);
}

void SelectEffectYesNo(ActingCall& call, PlayerArg player, DuelCard* card, Counted<uint32_t, kTextAskUseEffect> text) {
  call.field().QueueSelectEffectYesNo(player, card, text);
  call.Yield<ReplyBoolContinuation>();
}

void SelectYesNo(ActingCall& call, PlayerArg player, uint32_t text) {
  call.field().QueueSelectYesNo(player, text);
  call.Yield<ReplyBoolContinuation>();
}

// Reads the reply as an index into `select_options`, which must still hold the texts AskForOption
// stored. The chosen text is shown as a hint and the script gets the index, counted from 0. A
// negative index names no text, so it is returned without a hint.
int32_t OptionContinuation(ScriptCall& call, uint8_t player) {
  DuelField& field = call.field();
  const int32_t index = field.reply.Int();
  if (index >= 0) field.WriteHint(HINT_DESCRIPTION, player, field.flow.select_options[index]);
  return index;
}

void AskForOption(ScriptCall& call, uint8_t player, std::vector<uint32_t> texts) {
  call.field().flow.select_options = std::move(texts);
  call.field().QueueSelectOption(player);
  call.Yield<OptionContinuation>();
}

void SelectPosition(ActingCall& call, PlayerArg player, DuelCard* card, uint8_t positions) {
  call.field().QueueSelectPosition(player, card, positions);
  call.Yield<ReplyIntContinuation>();
}

// The player's extra monster zones among `zones`, as the opponent's half of a mask names them.
uint32_t SharedZoneBits(uint32_t zones) {
  // Left and right change places, because the players face each other: the zone that is left for
  // one is right for the other. Only the extra monster zones in the player's own half are looked
  // at; other bits add nothing.
  const uint32_t left = zones >> SEQ_EXTRA_MONSTER_LEFT & 1;
  const uint32_t right = zones >> SEQ_EXTRA_MONSTER_RIGHT & 1;
  return (left << SEQ_EXTRA_MONSTER_RIGHT | right << SEQ_EXTRA_MONSTER_LEFT) << ZMASK_OPPONENT_SHIFT;
}

// The number of zones that were asked for lies on top of the stack.
uint32_t ZonesContinuation(ScriptCall& call, uint8_t player) {
  // Each chosen zone takes three bytes in the reply: the player, the location and the slot.
  constexpr size_t kBytesPerZone = 3;
  const ReplyBuffer& reply = call.field().reply;
  uint32_t zones = 0;
  for (size_t i = 0; i < call.Arg<size_t>(call.arg_count); ++i) {
    const size_t at = i * kBytesPerZone;
    // The mask is laid out from the asking player's view, so the player's own zones take the lower
    // half. A spell zone in slot 2 on the opponent's side sets the bit at ZMASK_OPPONENT_SHIFT +
    // ZMASK_SPELL_SHIFT + 2.
    const uint32_t side = reply.U8(at) == player ? 0 : ZMASK_OPPONENT_SHIFT;
    const uint32_t row = reply.U8(at + 1) == ZONE_MONSTER ? 0 : ZMASK_SPELL_SHIFT;
    zones |= 1u << (side + row + reply.U8(at + 2) % SPELL_SLOT_COUNT);
  }
  // A chosen extra monster zone is reported under both its names, so a script finds it in either
  // half.
  return zones | SharedZoneBits(zones);
}

// Never more zones than are open, of which a shared one counts once: no reply could name them.
uint8_t LimitZoneCount(uint32_t wanted, uint32_t open) {
  // With five main zones open and one extra monster zone named in both halves, the mask has seven
  // bits but only six zones, so a wanted count of 7 becomes 6.
  return std::min<uint32_t>(wanted, std::popcount(open & ~SharedZoneBits(open)));
}

void YieldForZones(ScriptCall& call, uint8_t count) {
  // Pushed so that the count outlasts the yield: ZonesContinuation needs it to know how many zones
  // to read from the reply.
  lua_pushinteger(call.state, count);
  call.Yield<ZonesContinuation>();
}

struct FreeZones {
  uint32_t mask = 0;
  int32_t count = 0;  // less than the mask has, where an effect limits the zones in use
};

FreeZones FreeMainZones(DuelField& field, uint8_t player, uint32_t locations) {
  FreeZones free;
  for (const uint32_t location : {ZONE_MONSTER, ZONE_SPELL}) {
    if (!(locations & location)) continue;
    uint32_t blocked = 0;
    // GetLocationCount also fills `blocked`, so it has to run before the mask is built. A negative
    // count is raised to 0, or it would eat into the free zones of the other row.
    free.count +=
        std::max(0, field.GetLocationCount(nullptr, player, location, PLAYER_NONE, 0, ZMASK_ANY_SLOT, &blocked));
    // Both rows are cut to the same main slots, then the spell row is shifted into its own place.
    free.mask |= (~blocked & ZMASK_MAIN_MONSTER) << (location == ZONE_SPELL ? ZMASK_SPELL_SHIFT : 0);
  }
  return free;
}

void SelectDisableField(ActingCall& call, PlayerArg player, uint32_t wanted, uint32_t own, uint32_t opponent,
                        uint32_t forbidden) {
  DuelField& field = call.field();
  const FreeZones near = FreeMainZones(field, player, own);
  const FreeZones far = FreeMainZones(field, 1 - player, opponent);
  FreeZones free{near.mask | far.mask << ZMASK_OPPONENT_SHIFT, near.count + far.count};
  for (const uint8_t slot : {SEQ_EXTRA_MONSTER_LEFT, SEQ_EXTRA_MONSTER_RIGHT}) {
    // The extra monster zones belong to neither side alone, so they are offered only if monster
    // zones are asked for on both sides and the rule has them. Just the player's own bit is set
    // here; ZonesContinuation adds the opponent's name for the zone.
    if ((own & opponent & ZONE_MONSTER) && field.rule >= kExtraZoneRule &&
        field.CheckLocation(player, ZONE_MONSTER, slot)) {
      free.mask |= 1u << slot;
      ++free.count;
    }
  }
  const uint32_t open = free.mask & ~forbidden;
  // Two limits apply: the number of zones that effects leave usable and the number still open
  // after `forbidden`. With 4 zones open but only 2 usable, a wanted count of 3 becomes 2.
  const uint8_t count = LimitZoneCount(std::min<uint32_t>(wanted, free.count), open);
  // With nothing to choose, no question is queued and no result pushed, while SelectField answers
  // 0 when no zone is open.
  if (count == 0) return;
  // The queue takes the zones that may not be chosen, hence the inverted mask.
  field.QueueSelectDisableField(player, ~open, count);
  YieldForZones(call, count);
}

uint32_t ZonesOf(const DuelField& field, uint32_t locations) {
  // Only under the rule with separate pendulum zones are those slots zones of their own; under the
  // others they are left out of the offer.
  const uint32_t spell_zones =
      field.rule == kSeparatePendulumZoneRule ? ZMASK_SPELL : ZMASK_SPELL & ~ZMASK_OLD_PENDULUM;
  return (locations & ZONE_MONSTER ? ZMASK_MONSTER : 0) | (locations & ZONE_SPELL ? spell_zones : 0);
}

// Offers zones whether or not they are in use.
void SelectField(ActingCall& call, PlayerArg player, uint32_t wanted, uint32_t own, uint32_t opponent,
                 uint32_t forbidden, Counted<uint32_t> hint_text) {
  DuelField& field = call.field();
  const uint32_t open = (ZonesOf(field, own) | ZonesOf(field, opponent) << ZMASK_OPPONENT_SHIFT) & ~forbidden;
  if (open == 0) return call.Push(0);
  const uint8_t count = LimitZoneCount(wanted, open);
  // A hint text changes the kind of question as well as the words. Both kinds of reply are read by
  // the same ZonesContinuation.
  if (hint_text.given) {
    field.WriteSelectHint(player, hint_text);
    field.QueueSelectPlace(player, ~open, count);
  } else {
    field.QueueSelectDisableField(player, ~open, count);
  }
  YieldForZones(call, count);
}

// Bits outside `known` name nothing that a player could declare.
template <auto kQueue, uint32_t kKnown>
void AnnounceBits(ActingCall& call, PlayerArg player, uint16_t count, uint32_t allowed) {
  // Checked before anything is queued, so the player is not asked a question that has no answer.
  if (count == 0 || (allowed & kKnown) == 0) call.Raise("There is nothing to declare.");
  (call.field().*kQueue)(player, count, allowed);
  call.Yield<ReplyIntContinuation>();
}

// The declared number, and its index among those offered.
std::pair<uint32_t, int32_t> NumberContinuation(ScriptCall& call) {
  // Gives the script two results. If 4, 7 and 9 were offered and the reply is 1, it gets 7 and 1.
  const int32_t index = call.field().reply.Int();
  return {call.field().flow.select_options[index], index};
}

void AskForNumber(ScriptCall& call, uint8_t player, std::vector<uint32_t> numbers) {
  // An empty list can come from AnnounceLevel when its exclusions cover the whole range.
  if (numbers.empty()) call.Raise("There is no number to declare.");
  call.field().flow.select_options = std::move(numbers);
  call.field().QueueAnnounceNumber(player);
  call.Yield<NumberContinuation>();
}

// The levels left out, sorted once: each level offered is looked up in them, and a long list of them would otherwise
// be walked again for every level it holds.
std::vector<uint32_t> SortedExclusions(const RestArgs& excluded) {
  std::vector<uint32_t> levels;
  for (const int position : excluded.Positions()) {
    // A nil among the exclusions is skipped, so scripts can pass optional levels without sorting
    // them out first.
    if (!lua_isnil(excluded.state, position)) {
      levels.push_back(static_cast<uint32_t>(ToInteger(excluded.state, position)));
    }
  }
  std::ranges::sort(levels);
  return levels;
}

void AnnounceLevel(ActingCall& call, PlayerArg player, NilAble<int32_t, kLowestLevel> from,
                   NilAble<int32_t, kHighestLevel> to, RestArgs excluded) {
  // The bounds may come in either order: from 8 to 3 offers the levels 3 to 8.
  const auto [lowest, highest] = std::minmax(from.value, to.value);
  const std::vector<uint32_t> left_out = SortedExclusions(excluded);
  std::vector<uint32_t> levels;
  // The counter is wider than the bounds, so stepping past the highest int32_t value does not
  // overflow and the loop still ends. From 1 to 12 without 3, it collects 11 levels.
  for (int64_t level = lowest; level <= highest && levels.size() < kMostOptions; ++level) {
    // The level is cast just as the exclusions were, so negative levels match too. The search
    // relies on SortedExclusions having sorted them.
    if (!std::ranges::binary_search(left_out, static_cast<uint32_t>(level))) levels.push_back(level);
  }
  AskForNumber(call, player, std::move(levels));
}

// Every opcode finds its operands, and one value is left at the end.
bool IsWellFormed(const std::vector<uint32_t>& program) {
  // Counts the values on the stack without running the program. A word takes its operands and
  // leaves one value: two plain values and a two-operand opcode give depths 1, 2 and 1, which
  // passes. The opcode alone fails at once, and an empty program ends at 0 and fails too.
  int depth = 0;
  for (const uint32_t word : program) {
    if (depth < AnnounceOperandCount(word)) return false;
    depth += 1 - AnnounceOperandCount(word);
  }
  return depth == 1 && program.size() <= kMostOptions;
}

void AnnounceCard(ActingCall& call, PlayerArg player, RestArgs words) {
  constexpr uint32_t kAnyCard = 1;
  // Without any words from the script, the program is the single value 1, which puts no condition
  // on the card.
  std::vector<uint32_t> program = words.count > 0 ? words.Integers() : std::vector{kAnyCard};
  // The form is checked before MayAnyCardBeDeclared gets the program, so that it is not run with
  // operands missing.
  if (!IsWellFormed(program)) call.Raise("Parameters are invalid.");
  if (!MayAnyCardBeDeclared(program, CallCardProfileLoader)) call.Raise("There is no card to declare.");
  // Stored only after both checks, so a rejected program does not replace the options in the flow
  // state.
  call.field().flow.select_options = std::move(program);
  call.field().QueueAnnounceCard(player);
  call.Yield<ReplyIntContinuation>();
}

constexpr LibraryFunction kFunctions[] = {
    {"Hint", Bind<Hint>, kChangesDuel},
    {"SelectEffectYesNo", Bind<SelectEffectYesNo>, kChangesDuel},
    {"SelectYesNo", Bind<SelectYesNo>, kChangesDuel},
    {"SelectOption",
     [](ActingCall& call, PlayerArg player, RestArgs texts) { AskForOption(call, player, texts.Integers()); },
     kChangesDuel},
    {"SelectPosition", Bind<SelectPosition>, kChangesDuel},
    {"SelectDisableField", Bind<SelectDisableField>, kChangesDuel},
    {"SelectField", Bind<SelectField>, kChangesDuel},
    // It asks nothing, but scripts may call it.
    {"SelectSequence", [](ActingCall&) {}, kChangesDuel},

    {"AnnounceRace", Bind<AnnounceBits<&DuelField::QueueAnnounceRace, RACE_ALL>>, kChangesDuel},
    {"AnnounceAttribute", Bind<AnnounceBits<&DuelField::QueueAnnounceAttribute, ATTRIBUTE_ALL>>, kChangesDuel},
    {"AnnounceLevel", Bind<AnnounceLevel>, kChangesDuel},
    {"AnnounceCard", Bind<AnnounceCard>, kChangesDuel},
    {"AnnounceNumber",
     [](ActingCall& call, PlayerArg player, OneOrMoreArgs numbers) { AskForNumber(call, player, numbers.Integers()); },
     kChangesDuel},
    {"AnnounceType",
     [](ActingCall& call, PlayerArg player) {
       // The script gets the index of the choice, so the order is part of the contract: 0 is
       // monster, 1 is spell and 2 is trap.
       AskForOption(call, player, {kTextMonsterCard, kTextSpellCard, kTextTrapCard});
     },
     kChangesDuel},
    {"AnnounceCoin",
     [](ActingCall& call, PlayerArg player) {
       // Here too the order fixes the answer: 0 is heads and 1 is tails.
       AskForOption(call, player, {kTextHeads, kTextTails});
     },
     kChangesDuel},
};

}  // namespace

LibraryTable DuelQuestionFunctions() { return kFunctions; }

}  // namespace vantor
