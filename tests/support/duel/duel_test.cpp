/*
 * Turns a test's short calls into replies to the duel core and reads back what happened. Moves
 * reach the waiting prompt through Asked, which starts the duel if need be, then go out through
 * Reply, after which RunToDecision answers the routine prompts until a real decision waits or the
 * duel is over. Card codes become indexes into the prompt that waits at that moment, so the prompt
 * must be reached before its reply is built. A move that cannot be made throws and so ends the
 * test.
 */
#include "tests/support/duel/duel_test.h"

#include <algorithm>
#include <bit>
#include <iostream>
#include <stdexcept>

#include <lua.hpp>

#include "core/objects/duel.h"

namespace vantor {
namespace {

constexpr size_t kMessagesShownOnFailure = 80;
// Bounds the replies that RunToDecision gives by itself, so that a duel which keeps asking routine
// questions fails instead of hanging the test.
constexpr int kMostWindowsPassed = 200;

// Add calls the setters in sorted order of their keys, because `pairs` has no fixed order and the
// same settings should give the same calls in each run. The letter after each underscore is
// raised: target_range becomes _target_range, then TargetRange, and SetTargetRange is called. Note
// keeps nil arguments, since table.pack counts them in `n`, and turns each into text, since
// table.concat takes only strings and numbers.
constexpr char kScriptHelpers[] = R"lua(
function Add(holder, settings)
  local for_player = type(holder) == "number"
  local e = for_player and Effect.GlobalEffect() or Effect.CreateEffect(holder)
  e:SetType(settings.type or (for_player and EFT_AREA or EFT_OWN_CARD))
  local keys = {}
  for key in pairs(settings) do
    if key ~= "type" then keys[#keys + 1] = key end
  end
  table.sort(keys)
  for _, key in ipairs(keys) do
    local setter, value = "Set" .. ("_" .. key):gsub("_(%l)", string.upper), settings[key]
    if type(value) == "table" then e[setter](e, table.unpack(value)) else e[setter](e, value) end
  end
  if for_player then Duel.RegisterEffect(e, holder) else holder:RegisterEffect(e) end
  return e
end

function All(...)
  local wanted, anywhere = {}, 0x7f
  for _, code in ipairs({...}) do wanted[code] = true end
  local cards = Duel.GetFieldGroup(0, anywhere, anywhere)
  cards:Merge(Duel.GetOverlayGroup(0, 1, 1))
  return cards:Filter(function(c) return wanted[c:GetOriginalCode()] == true end, nil)
end

function Find(code)
  return All(code):GetFirst() or error("there is no card " .. code, 2)
end

function Note(...)
  local words = table.pack(...)
  for i = 1, words.n do words[i] = tostring(words[i]) end
  Debug.Message(table.concat(words, " "))
end
)lua";

// Each resolution is a function of its own, handed over as the stage's effect is activated: a runaway that a bound
// silences takes no later resolution with it.
constexpr char kStageEffect[] =
    "Add(c, {type = EFT_IGNITION, range = ZONE_DECK, target = function(e, tp, eg, ep, ev, re, r, rp, chk) "
    "if chk ~= 0 then e:SetOperation(StageOperation) end return true end})";

// The fixture whose scripts' Tally counts: one at a time, as with the core's callbacks.
std::map<std::string, int>* tallies = nullptr;

// A plain C function, which makes nothing in the duel's heap and holds nothing of its own there.
int Tally(lua_State* state) {
  // The pointer is null once a fixture is gone, and a call then counts nothing.
  if (tallies) ++(*tallies)[luaL_checkstring(state, 1)];
  return 0;
}

// A move that cannot be made ends the test.
[[noreturn]] void Stuck(const std::string& why) { throw std::runtime_error(why); }

Codes CodesOf(const OfferedCards& cards) {
  Codes codes;
  for (const OfferedCard& card : cards) codes.push_back(card.code);
  return codes;
}

// The index of each wanted card; a code that is wanted twice names two cards.
std::vector<int> IndexesOf(const Codes& wanted, Codes offered) {
  // `offered` is a copy, so a card that is taken can be struck out with 0 and the next search
  // finds another copy: {5, 5} out of {5, 7, 5} gives 0 and 2.
  std::vector<int> indexes;
  for (const uint32_t code : wanted) {
    const auto found = std::ranges::find(offered, code);
    if (found == offered.end()) Stuck("card " + std::to_string(code) + " is not offered");
    indexes.push_back(found - offered.begin());
    *found = 0;
  }
  return indexes;
}

ByteBuffer FirstZones(const Prompt& prompt) {
  std::vector<PackedLocation> zones;
  // `open &= open - 1` clears the lowest bit, so zones are taken from the lowest bit up: mask
  // 0b10100 with an amount of 2 gives bits 2 and 4. An amount of 0 still names one zone.
  for (uint32_t open = prompt.mask; open && std::ssize(zones) < std::max(prompt.amount, 1); open &= open - 1) {
    zones.push_back(ZoneOfBit(prompt, std::countr_zero(open)));
  }
  return ZoneReply(zones);
}

}  // namespace

DuelTest::DuelTest() {
  RunLua(kScriptHelpers);
  RegisterTally();
}

DuelTest::~DuelTest() { tallies = nullptr; }

// The Lua global lives in one duel's state, so this runs again for each new duel. The counts live
// in the fixture and go on across StartAfresh.
void DuelTest::RegisterTally() {
  tallies = &tallies_;
  lua_State* state = duel()->script_host.main_state;
  lua_pushcfunction(state, Tally);
  lua_setglobal(state, "Tally");
}

int DuelTest::Tallied(const std::string& name) const {
  // A name that was never tallied reads as 0 and is not added to the map.
  const auto found = tallies_.find(name);
  return found != tallies_.end() ? found->second : 0;
}

DuelHandle DuelTest::StartAfresh() {
  DuelHandle played = ReplaceDuel();
  started_ = false;
  messages_taken_ = 0;
  RunLua(kScriptHelpers);
  RegisterTally();
  return played;
}

// Gives six results: one from a first fresh duel, then one for each row of kBeside. They should
// all be equal if nothing in the duel depends on where its memory lies.
Texts DuelTest::InDuelsOfOneCourse(const std::function<std::string()>& trial) {
  struct Beside {
    int blocks;
    size_t bytes;
    bool keep_played;
  };
  constexpr Beside kBeside[] = {{0, 0, false}, {1, 56, false}, {7, 200, false}, {0, 0, true}, {5, 120, true}};
  StartAfresh();
  Texts results{trial()};
  std::vector<std::vector<char>> held;
  std::vector<DuelHandle> alive;
  for (const Beside& beside : kBeside) {
    // The blocks are made before the next duel, so that it is built around them, and they are held
    // until the end: the rows add up to 0, 1, 8, 8 and 13 blocks.
    for (int block = 0; block < beside.blocks; ++block) held.emplace_back(beside.bytes);
    DuelHandle played = StartAfresh();
    if (beside.keep_played) alive.push_back(std::move(played));
    results.push_back(trial());
  }
  return results;
}

void DuelTest::TearDown() {
  // Checked before HasFailure, so that a script error nobody took also prints the messages.
  EXPECT_THAT(script_errors, IsEmpty());
  if (!HasFailure()) return;
  // Taking the smaller number keeps the unsigned subtraction from wrapping: 30 messages are shown
  // from index 0, 200 from index 120.
  for (size_t i = messages.size() - std::min(messages.size(), kMessagesShownOnFailure); i < messages.size(); ++i) {
    std::cout << "  " << messages[i].Text() << "\n";
  }
}

void DuelTest::Field(int player, const TestCard& card, uint8_t position, int slot) {
  Put(player, card, ZONE_MONSTER, position, FreeSlot(player, ZONE_MONSTER, slot));
}

void DuelTest::Backrow(int player, const TestCard& card, uint8_t position, int slot) {
  Put(player, card, ZONE_SPELL, position, FreeSlot(player, ZONE_SPELL, slot));
}

void DuelTest::Put(int player, const TestCard& card, uint8_t location, uint8_t position, int slot) {
  Define(card);
  CorePlaceCard(duel(), card, player, player, location, slot, position);
}

// Relies on SlotsOf keeping the empty slots as 0: {101, 0, 103} gives slot 1.
int DuelTest::FreeSlot(int player, uint8_t location, int slot) {
  if (slot != kFirstFreeSlot) return slot;
  const Codes slots = SlotsOf(player, location);
  return std::ranges::find(slots, 0u) - slots.begin();
}

void DuelTest::Start() {
  // Marks the duel as started and tells in one step whether it already was, so each move can call
  // Start freely.
  if (std::exchange(started_, true)) return;
  for (const int player : {0, 1}) {
    CoreSetPlayerParams(duel(), player, start_life_points, start_hand, draw_count);
    // Each card goes beneath the one before, and the stage card goes last, so it ends up lowest. A
    // `deck_filler` of 10 makes nine plain monsters and the stage card; with 0 there is no stage
    // card for Resolve to activate.
    for (int left = deck_filler; left > 0; --left) {
      const TestCard card = left > 1 ? Monster(kFillerCode) : Monster(kStageCode).With(kStageEffect);
      Put(player, card, ZONE_DECK, FACE_DOWN_DEFENSE, SEQ_DECK_BOTTOM);
    }
  }
  CoreStartDuel(duel(), options | rule << DOPT_RULE_SHIFT);
  RunToPrompt();
  RunToDecision();
}

void DuelTest::StartPuzzle(const std::string& name) {
  // Keeps the next move's call of Start from adding decks and starting the duel a second time. No
  // stage card is laid here either.
  started_ = true;
  if (!CoreLoadScript(duel(), "./single/" + name + ".lua")) Stuck("the puzzle does not load");
  CoreStartDuel(duel(), 0);
  RunToPrompt();
  RunToDecision();
}

void DuelTest::RunToDecision() {
  for (int passed = 0; const Prompt* prompt = waiting_prompt(); ++passed) {
    // Looked at before the prompt is answered, so that a refused reply is reported and not covered
    // by an automatic one.
    if (reply_was_rejected()) Stuck("the reply to " + MessageName(prompt->type) + " was rejected");
    if (passed > kMostWindowsPassed) Stuck("the duel never asks for a decision");
    if (pass_empty_windows && prompt->type == DMSG_PROMPT_CHAIN && prompt->cards.empty()) {
      SendReply(IntReply(kDecline));
    } else if (place_automatically && prompt->type == DMSG_PROMPT_ZONE) {
      SendReply(FirstZones(*prompt));
    } else if (place_automatically && prompt->type == DMSG_PROMPT_POSITION) {
      // Picks the lowest position that the mask allows, as a bit and not as an index: 0b1100 gives
      // 4.
      SendReply(IntReply(1 << std::countr_zero(prompt->mask)));
    } else {
      return;
    }
  }
}

void DuelTest::Reply(const ByteBuffer& reply) {
  Start();
  SendReply(reply);
  RunToDecision();
}

void DuelTest::Answer(uint8_t prompt_type, const ByteBuffer& reply) {
  Await(prompt_type);
  Reply(reply);
}

const Prompt& DuelTest::Asked() {
  Start();
  if (!waiting_prompt()) Stuck("the duel is over");
  return *waiting_prompt();
}

// Only optional chain windows are passed; any other prompt in the way throws with both names. Pass
// itself comes back here through Answer, but it wants a chain prompt, which is already waiting, so
// the recursion stops there.
const Prompt& DuelTest::Await(uint8_t prompt_type) {
  while (Asked().type != prompt_type && InOptionalWindow()) Pass();
  if (Asked().type != prompt_type) Stuck(MessageName(Asked().type) + " waits, not " + MessageName(prompt_type));
  return Asked();
}

// The duel may end while windows are passed, and Asked would throw then, so the loop looks for a
// prompt first.
void DuelTest::PassAll() {
  Start();
  while (waiting_prompt() && InOptionalWindow()) Pass();
}

Codes DuelTest::Offered() { return CodesOf(Asked().cards); }

Codes DuelTest::Offered(int command) {
  PassAll();
  Codes codes = CodesOf(Asked().commands[command].cards);
  // The stage card belongs to the fixture, and a test that compares the offered cards should not
  // see it.
  std::erase(codes, kStageCode);
  return codes;
}

void DuelTest::Command(int command, uint32_t code) {
  // Where several cards with this code are offered, the first is taken.
  Reply(CommandReply(command, IndexesOf({code}, CodesOf(Asked().commands[command].cards)).front()));
}

void DuelTest::MainCommand(int command, uint32_t code) {
  Await(DMSG_PROMPT_MAIN);
  Command(command, code);
}

void DuelTest::Activate(uint32_t code) {
  PassAll();
  // The battle prompt numbers its commands differently, so the kind of prompt decides which
  // activation command is sent.
  if (Asked().type == DMSG_PROMPT_BATTLE) return Command(BATTLE_COMMAND_ACTIVATE, code);
  MainCommand(MAIN_COMMAND_ACTIVATE, code);
}

void DuelTest::Resolve(const std::string& lua) {
  // Must come before the activation, because the stage effect picks up the global StageOperation
  // at that moment. The line breaks keep a comment at the end of `lua` from swallowing the closing
  // `end`.
  RunLua("function StageOperation(e, tp)\n" + lua + "\nend");
  Activate(kStageCode);
}

void DuelTest::ToBattlePhase() { Answer(DMSG_PROMPT_MAIN, CommandReply(MAIN_COMMAND_TO_BATTLE)); }

void DuelTest::ToMainPhase2() { Answer(DMSG_PROMPT_BATTLE, CommandReply(BATTLE_COMMAND_TO_MAIN2)); }

void DuelTest::Attack(uint32_t attacker, uint32_t target) {
  PassAll();
  if (Asked().type == DMSG_PROMPT_MAIN) ToBattlePhase();
  Await(DMSG_PROMPT_BATTLE);
  // Only attack messages from here on count, so an earlier attack is not taken for this one.
  const size_t first_new = messages.size();
  const auto declared = [&] {
    return std::ranges::count(std::span(messages).subspan(first_new), DMSG_ATTACK, &CoreMessage::type) > 0;
  };
  Command(BATTLE_COMMAND_ATTACK, attacker);
  // Either question may be left out, so each step first checks whether the attack is already
  // declared. A later yes/no prompt would belong to something else, and Asked would throw if the
  // attack had ended the duel.
  if (!declared() && Asked().type == DMSG_PROMPT_YESNO) AnswerQuestion(target == 0);  // "attack directly?"
  if (!declared() && target != 0) Choose({target});
}

void DuelTest::EndTurn() {
  PassAll();
  if (Asked().type == DMSG_PROMPT_BATTLE) return Reply(CommandReply(BATTLE_COMMAND_TO_END));
  Answer(DMSG_PROMPT_MAIN, CommandReply(MAIN_COMMAND_TO_END));
}

void DuelTest::Chain(uint32_t code) {
  while (InOptionalWindow() && std::ranges::count(Offered(), code) == 0) Pass();
  Await(DMSG_PROMPT_CHAIN);
  // In a window that must be answered, the loop above stops even if the card is missing, and
  // IndexesOf then throws.
  Reply(IntReply(IndexesOf({code}, Offered()).front()));
}

void DuelTest::AnswerQuestion(bool yes) {
  PassAll();
  Answer(Asked().type == DMSG_PROMPT_EFFECT_YESNO ? DMSG_PROMPT_EFFECT_YESNO : DMSG_PROMPT_YESNO, IntReply(yes));
}

void DuelTest::Choose(const Codes& codes) {
  PassAll();
  switch (Asked().type) {
    case DMSG_PROMPT_PICK_UNPICK:
      // The prompt comes back after each pick with its cards listed anew, so Offered is read again
      // for each code.
      for (const uint32_t code : codes) Answer(DMSG_PROMPT_PICK_UNPICK, IndexReply(IndexesOf({code}, Offered())));
      return;
    case DMSG_PROMPT_TRIBUTE:
    case DMSG_PROMPT_SUM:
    // Only a sum fills `chosen` among these three; for the others no card is implied.
    case DMSG_PROMPT_CARDS: return Reply(IndexReply(IndexesOf(codes, Offered()), Asked().chosen.size()));
    default: Stuck(MessageName(Asked().type) + " waits, not a choice of cards");
  }
}

// An empty slot reads as code 0.
Codes DuelTest::SlotsOf(int player, uint8_t location) {
  const ByteBuffer records = CoreDescribeZone(duel(), player, location, QF_CODE, false);
  Codes codes;
  for (ByteReader reader(records); reader.remaining() > 0;) {
    // The length counts its own four bytes, so 12 leaves eight to read: four of flags and four of
    // code.
    ByteReader record(reader.ReadBytes(reader.ReadU32() - sizeof(uint32_t)));
    record.Skip(sizeof(uint32_t));  // the flags
    codes.push_back(record.ReadU32());
  }
  return codes;
}

Codes DuelTest::CardsIn(int player, uint8_t location) {
  // Codes move up over the gaps, so an index here is not a slot number.
  Codes codes = SlotsOf(player, location);
  std::erase(codes, 0u);
  return codes;
}

std::string DuelTest::Eval(const std::string& expression) {
  if (!RunLua("Note(" + expression + ")")) return "error";
  // The outer Note runs after its arguments are evaluated, so its text is the last one. Taking it
  // off leaves `debug_texts` with just what the scripts noted themselves.
  const std::string value = std::move(debug_texts.back());
  debug_texts.pop_back();
  return value;
}

Texts DuelTest::TakeTranscript() {
  Texts texts;
  while (messages_taken_ < messages.size()) texts.push_back(messages[messages_taken_++].Text());
  return texts;
}

Texts DuelTest::TakeEvents(const std::vector<uint8_t>& types) {
  Texts texts;
  // Messages that are left out are used up too: neither this method nor TakeTranscript will give
  // them later.
  for (; messages_taken_ < messages.size(); ++messages_taken_) {
    const CoreMessage& message = messages[messages_taken_];
    const bool is_event = message.type != DMSG_HINT && !ParsePrompt(message);
    if (types.empty() ? is_event : std::ranges::count(types, message.type) > 0) texts.push_back(message.Text());
  }
  return texts;
}

}  // namespace vantor
