// The fixture of every rules test: lay out a position, play it, and look at what happened.
//
//   Field(0, kLancer);
//   Field(1, kWall, FACE_UP_DEFENSE);
//   Attack(kLancer, kWall);
//   EXPECT_EQ(LifePoints(1), 7600);
//
// The first move starts the duel, with player 0 to move. After each move the duel runs on to the next real decision:
// chain windows with nothing to offer are passed, and the first zone and position are taken. A move that needs another
// kind of prompt passes optional chain windows until it gets one. A script error fails the test unless the test takes
// it, and a failed test prints the duel's messages.
//
// Test scripts have the starter set's shared scripts and these helpers:
//   Add(c, {type = ..., code = ..., range = ..., value = ..., target_range = {1, 0}, ...})
//                       registers an effect on card c, or for player c; each key calls the Effect setter of its name,
//                       with a list as several arguments; the type is EFT_OWN_CARD unless given
//   Find(code), All(code...)   the card, or the group of the cards, with those printed codes
//   Note(...)           adds its arguments, joined by blanks, to `debug_texts`
//   Tally(name)         counts one more under that name, in the test and not in the duel, where `Tallied` reads it:
//                       a host's question, which may change nothing of the duel's, counts its calls by it
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/constants/cards.h"
#include "core/constants/messages.h"
#include "core/constants/turn.h"
#include "tests/support/duel/test_table.h"

namespace vantor {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

using Codes = std::vector<uint32_t>;
using Texts = std::vector<std::string>;

class DuelTest : public ::testing::Test, public TestTable {
 protected:
  static constexpr int kFirstFreeSlot = -1;
  static constexpr uint32_t kFillerCode = 1;  // the plain monster that the decks are filled with
  static constexpr uint32_t kStageCode = 2;   // lies at the bottom of each deck and carries out Resolve

  DuelTest();
  ~DuelTest() override;
  void TearDown() override;

  // Settings. All but the last two count when the duel starts.
  int rule = 5;
  uint32_t options = DOPT_FIRST_TURN_BATTLE | DOPT_NO_DECK_SHUFFLE;
  int start_life_points = 8000;
  int start_hand = 0;
  int draw_count = 0;
  int deck_filler = 10;  // cards put under each deck, the stage card among them
  bool place_automatically = true;
  bool pass_empty_windows = true;

  // Laying out the position.
  void Field(int player, const TestCard& card, uint8_t position = FACE_UP_ATTACK, int slot = kFirstFreeSlot);
  void Backrow(int player, const TestCard& card, uint8_t position = FACE_DOWN, int slot = kFirstFreeSlot);
  void Hand(int player, const TestCard& card) { Put(player, card, ZONE_HAND, FACE_DOWN); }
  void Deck(int player, const TestCard& card) { Put(player, card, ZONE_DECK, FACE_DOWN_DEFENSE); }  // on top
  void Extra(int player, const TestCard& card) { Put(player, card, ZONE_EXTRA, FACE_DOWN_DEFENSE); }
  void Put(int player, const TestCard& card, uint8_t location, uint8_t position = FACE_UP_ATTACK, int slot = 0);
  void Start();
  void StartPuzzle(const std::string& name);  // one of the starter puzzles, in place of a position laid out here
  // A duel of the same course as the first, in place of the one played so far, which it hands back (see ReplaceDuel).
  DuelHandle StartAfresh();
  // What `trial` gives in fresh duels of this one's course, each made while the process holds its heap otherwise:
  // blocks of its own kept between them, or the duel before still alive beside it.
  Texts InDuelsOfOneCourse(const std::function<std::string()>& trial);

  // Commands, for whoever is asked.
  void Summon(uint32_t code) { MainCommand(MAIN_COMMAND_SUMMON, code); }
  void SpecialSummon(uint32_t code) { MainCommand(MAIN_COMMAND_SPECIAL_SUMMON, code); }
  void ChangePosition(uint32_t code) { MainCommand(MAIN_COMMAND_CHANGE_POSITION, code); }
  void SetMonster(uint32_t code) { MainCommand(MAIN_COMMAND_SET_MONSTER, code); }
  void SetSpellTrap(uint32_t code) { MainCommand(MAIN_COMMAND_SET_SPELL_TRAP, code); }
  void Activate(uint32_t code);
  // Runs Lua as the operation of a chain link of the turn player, who must be in a main phase. It sees e and tp.
  void Resolve(const std::string& lua);
  void ToBattlePhase();
  void ToMainPhase2();
  // Enters the battle phase where needed. Without a target the attack is direct.
  void Attack(uint32_t attacker, uint32_t target = 0);
  void EndTurn();

  // Answers.
  void Chain(uint32_t code);  // passes optional windows until one offers that card
  void Pass() { Answer(DMSG_PROMPT_CHAIN, IntReply(kDecline)); }
  void PassAll();  // until something else than an optional chain window is asked
  void Yes() { AnswerQuestion(true); }
  void No() { AnswerQuestion(false); }
  void ChooseOption(int index) { Answer(DMSG_PROMPT_OPTION, IntReply(index)); }
  void Choose(const Codes& codes);  // cards, tributes or a sum; one by one where the prompt takes single picks
  void Cancel() { Reply(IntReply(kDecline)); }
  void Answer(uint8_t prompt_type, const ByteBuffer& reply);
  void Reply(const ByteBuffer& reply);  // to whatever waits; it must be accepted

  // What is asked.
  const Prompt& Asked();
  const Prompt& Await(uint8_t prompt_type);  // passes optional windows until that kind of prompt waits
  Codes Offered();                           // the cards of the waiting prompt
  Codes Offered(int command);                // those of one command of the next command prompt

  // The position.
  int LifePoints(int player) { return std::stoi(Eval("Duel.GetLP(" + std::to_string(player) + ")")); }
  Codes CardsIn(int player, uint8_t location);  // in order of sequence: the top of a pile comes last
  Codes Monsters(int player) { return CardsIn(player, ZONE_MONSTER); }
  Codes Graveyard(int player) { return CardsIn(player, ZONE_GRAVE); }
  // The values of a Lua expression, joined by blanks: Eval("Find(101):GetAttack()") is "1900".
  std::string Eval(const std::string& expression);

  // What has happened since the last call of either, as CoreMessage::Text gives it. TakeEvents leaves out the hints and
  // prompts; given types, it keeps only those.
  Texts TakeTranscript();
  Texts TakeEvents(const std::vector<uint8_t>& types = {});
  Texts TakeScriptErrors() { return std::exchange(script_errors, {}); }
  // How often the scripts called Tally(name) in this test.
  int Tallied(const std::string& name) const;

 private:
  int FreeSlot(int player, uint8_t location, int slot);
  void RunToDecision();
  bool InOptionalWindow() { return Asked().type == DMSG_PROMPT_CHAIN && Asked().may_decline; }
  void MainCommand(int command, uint32_t code);
  void Command(int command, uint32_t code);
  void AnswerQuestion(bool yes);
  Codes SlotsOf(int player, uint8_t location);

  void RegisterTally();

  bool started_ = false;
  size_t messages_taken_ = 0;
  std::map<std::string, int> tallies_;
};

}  // namespace vantor
