/*
 * Plays a whole duel between two random players and checks where its cards are. The constructor
 * deals decks and starts the duel; `Step` then alternates between the table, which runs the core
 * up to a prompt, and the random player, which answers it, until someone wins. Deck choice and
 * shuffling draw from one generator and the answers from another, both derived from the seed, so a
 * failing seed can be played again. `FindMisplacedCard` may be called between steps, as it only
 * reads the duel.
 */
#include "tests/support/duel/random_duel.h"

#include <random>
#include <stdexcept>
#include <vector>

#include "core/constants/cards.h"
#include "core/field/field.h"
#include "core/objects/card.h"
#include "core/objects/duel.h"
#include "tests/support/duel/starter_set.h"

namespace vantor {
namespace {

constexpr int kMostPrompts = 50'000;
constexpr int kOldestRule = 3;
constexpr int kRuleCount = 3;

// One of the starter decks, shuffled, with side deck cards in place of some of its own.
StarterDeck DrawLots(std::mt19937& random) {
  const std::vector<StarterDeck>& decks = StarterSet::Get().decks();
  // A copy, since the starter set is shared by every duel in the process.
  StarterDeck deck = decks.at(random() % decks.size());
  const size_t size = deck.main.size();
  deck.main.insert(deck.main.end(), deck.side.begin(), deck.side.end());
  // Shuffled by hand, since `std::shuffle` may give another order with another library. The side
  // deck is mixed in first and the pile then cut back to its old size: 40 main and 15 side cards
  // are shuffled as 55, and the last 15 fall away.
  for (size_t i = deck.main.size(); i > 1; --i) std::swap(deck.main[i - 1], deck.main[random() % i]);
  deck.main.resize(size);
  return deck;
}

void Deal(const StarterDeck& deck, const auto& place) {
  for (const uint32_t code : deck.main) place(code, ZONE_DECK);
  for (const uint32_t code : deck.extra) place(code, ZONE_EXTRA);
}

// Counts how often each card is held by a zone, a pile or a monster.
class PlaceCensus {
 public:
  explicit PlaceCensus(const DuelInstance& duel) : duel_(duel) {}

  std::optional<std::string> FindFault() {
    // Must run once per census: the counts add up in `places_`, so a second pass would find every
    // card twice.
    for (const uint8_t player : {0, 1}) CountSide(player, duel_.field->players[player]);
    for (const auto& card : duel_.cards) {
      if (card.get() == duel_.field->temp_card) continue;
      // A token that has left the field still belongs to the duel but lies nowhere. If it is held
      // somewhere while its record says 0, that is reported too.
      const bool may_be_nowhere = card->HasPrintedType(CTYPE_TOKEN) && card->current.location == 0;
      const int places = PlacesOf(*card);
      if (places != (may_be_nowhere ? 0 : 1)) Report(*card, "is in " + std::to_string(places) + " places");
    }
    return fault_;
  }

 private:
  void CountSide(uint8_t player, PlayerState& side) {
    for (uint8_t location = ZONE_DECK; location <= ZONE_EXTRA; location <<= 1) {
      Count(*side.Cards(location), player, location);
    }
    // The partner's piles are held to the same player and location as the player's own.
    Count(side.partner_deck, player, ZONE_DECK);
    Count(side.partner_hand, player, ZONE_HAND);
    Count(side.partner_extra, player, ZONE_EXTRA);
  }

  // Overlay materials have no controller of their own.
  void Count(const CardVector& cards, uint8_t player, uint8_t location, const DuelCard* holder = nullptr) {
    for (size_t sequence = 0; sequence < cards.size(); ++sequence) {
      const DuelCard* card = cards[sequence];
      // An empty zone is a null entry; it still uses up a sequence number.
      if (!card) continue;
      ++PlacesOf(*card);
      const CardSnapshot& record = card->current;
      // For a card in a zone or pile `holder` is null, so one that still names an overlay holder
      // is reported as well.
      if (record.location != location || card->Sequence() != sequence || card->overlay_holder != holder ||
          (!holder && record.controller != player)) {
        Report(*card, "lies at " + PlaceText(player, location, sequence) + " but records " +
                          PlaceText(record.controller, record.location, card->Sequence()));
      }
      Count(card->overlay_materials, player, ZONE_OVERLAY, card);
    }
  }

  int& PlacesOf(const DuelCard& card) {
    // Growing to twice the id keeps resizes few, and the 1 makes id 0 valid: id 5 gives 11
    // entries, new ones at zero. The returned reference lasts only until the next growth.
    if (card.card_id >= places_.size()) places_.resize(2 * card.card_id + 1);
    return places_[card.card_id];
  }

  static std::string PlaceText(int player, int location, size_t sequence) {
    return std::to_string(player) + ":" + std::to_string(location) + ":" + std::to_string(sequence);
  }

  void Report(const DuelCard& card, const std::string& what) {
    // Only the first fault is kept; later ones often follow from it.
    if (!fault_) fault_ = "card " + std::to_string(card.profile.code) + " " + what;
  }

  const DuelInstance& duel_;
  std::vector<int> places_;  // by card id
  std::optional<std::string> fault_;
};

}  // namespace

RandomDuelSettings RandomDuelSettings::Varied(uint32_t seed) {
  // The pattern repeats every six seeds: seed 7 gives rule 3 + 1 = 4 and 7 / 3 = 2, even, so no
  // partners; seed 10 gives rule 4 again and 10 / 3 = 3, odd, so partners.
  return {seed, static_cast<int>(kOldestRule + seed % kRuleCount), seed / kRuleCount % 2 == 1};
}

std::string RandomDuelSettings::Text() const {
  return "seed " + std::to_string(seed) + ", rule " + std::to_string(rule) + (tag ? ", tag" : "");
}

RandomDuel::RandomDuel(const RandomDuelSettings& settings)
    : TestTable(settings.seed), player_(~settings.seed, StarterSet::Get().cards()) {
  std::mt19937 random(settings.seed);
  for (const uint8_t player : {0, 1}) {
    // The order of these draws is part of what a seed means: with partners, player 1 gets the
    // third deck drawn instead of the second.
    Deal(DrawLots(random), [&](uint32_t code, uint8_t location) {
      CorePlaceCard(duel(), code, player, player, location, SEQ_DECK_TOP, FACE_DOWN_DEFENSE);
    });
    if (!settings.tag) continue;
    Deal(DrawLots(random),
         [&](uint32_t code, uint8_t location) { CoreAddPartnerCard(duel(), code, player, location); });
  }
  CoreStartDuel(duel(), (settings.tag ? DOPT_TAG : 0) | settings.rule << DOPT_RULE_SHIFT);
}

bool RandomDuel::Step() {
  if (const Prompt* prompt = waiting_prompt()) {
    // The 50,000th prompt is still answered; the next one throws.
    if (++prompts_answered_ > kMostPrompts) throw std::runtime_error("the duel does not end");
    SendReply(player_.Answer(*prompt));
  } else if (!winner()) {
    RunToPrompt();
  }
  // Looked at after every step, so a script error stops the duel at the step that raised it, and
  // it is named ahead of a rejected reply.
  if (!script_errors.empty()) throw std::runtime_error("script error: " + script_errors.front());
  if (reply_was_rejected()) throw std::runtime_error("a reply was rejected");
  return !winner();
}

void RandomDuel::PlayToEnd() {
  while (Step()) {
  }
}

std::optional<std::string> RandomDuel::FindMisplacedCard() const { return PlaceCensus(*duel()).FindFault(); }

}  // namespace vantor
