#include "core/objects/core_api.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <utility>

#include "common/byte_writer.h"
#include "core/constants/cards.h"
#include "core/constants/messages.h"
#include "core/field/field.h"
#include "core/objects/card.h"
#include "core/objects/duel.h"

namespace vantor {
namespace {

constexpr int32_t kDefaultRule = 5;

class LiveDuelSet {
 public:
  // Never destroyed: a host's thread may still end its duel while the process exits.
  static LiveDuelSet& Get() {
    static LiveDuelSet& instance = *new LiveDuelSet;
    return instance;
  }

  void Insert(DuelInstance* duel) {
    const std::scoped_lock lock(mutex_);
    duels_.insert(duel);
  }
  bool Erase(DuelInstance* duel) {
    const std::scoped_lock lock(mutex_);
    return duels_.erase(duel) != 0;
  }

 private:
  std::mutex mutex_;
  std::set<DuelInstance*> duels_;
};

bool IsPlayer(int32_t player) { return player == 0 || player == 1; }

// The pile or the slots of one location; null for a bad player or location.
CardVector* FindCards(DuelInstance* duel, uint8_t player, uint8_t location) {
  return IsPlayer(player) ? duel->field->players[player].Cards(location) : nullptr;
}

void ApplyOptions(DuelField& field, uint32_t options) {
  field.options |= options & DOPT_MASK;
  if (options > DOPT_MASK) {
    field.rule = static_cast<int32_t>(options >> DOPT_RULE_SHIFT);
  } else if ((options & DOPT_RULE_ONE) != 0) {
    field.rule = 1;
  } else if (field.rule == 0) {
    field.rule = kDefaultRule;
  }
}

// A partner's cards are outside the field until the partners swap.
void StoreForPartner(DuelCard* card, CardVector& pile, uint8_t player, uint8_t location, uint8_t position) {
  card->current.controller = player;
  card->current.location = location;
  card->SetSequence(static_cast<uint8_t>(pile.size()));
  card->current.position = position;
  pile.push_back(card);
}

void DealPartnerHand(PlayerState& side, uint8_t player) {
  for (int32_t dealt = 0; dealt < side.start_count && !side.partner_deck.empty(); ++dealt) {
    StoreForPartner(side.partner_deck.back(), side.partner_hand, player, ZONE_HAND, FACE_DOWN);
    side.partner_deck.pop_back();
  }
}

// Setting up a duel may run scripts: each setup call is an action of its own for the budget, apart from the duel's.
// Setting up is part of the duel's course, which its replay repeats, and what it writes counts as an action's.
class Setup {
 public:
  explicit Setup(DuelInstance* duel) : setup_(duel->script_host.budget) { duel->StartActionOutput(); }

 private:
  ScriptBudget::Setup setup_;
};

// What a card's record tells that the core works out from the effects on the field: each walks every effect of its
// code there, and may run their value functions.
constexpr uint32_t kComputedQueries = QF_CURRENT_CODE | QF_TYPE | QF_LEVEL | QF_RANK | QF_ATTRIBUTE | QF_RACE |
                                      QF_ATTACK | QF_DEFENSE | QF_BASE_ATTACK | QF_BASE_DEFENSE | QF_LEFT_SCALE |
                                      QF_RIGHT_SCALE | QF_LINK;

// A host's question between two steps of the duel may run scripts too, which the duel's replay never runs: they spend
// from a budget apart from the duel's, may change nothing, and what they write counts for nothing.
class HostQuestion {
 public:
  explicit HostQuestion(DuelInstance* duel) : duel_(*duel), query_(duel->script_host.budget) {
    if (!query_.outermost()) return;
    duel_.BeginHostQuestion();
    ScriptBudget& budget = duel_.script_host.budget;
    if (budget.questions_closed() && !budget.stopped() && budget.ShouldLogError())
      duel_.Log(LogKind::kScriptError, kQuestionsClosed);
  }
  ~HostQuestion() {
    if (!query_.outermost()) return;
    query_.EndClock();
    duel_.script_host.LogSilencedOutsideCalls();
    duel_.EndHostQuestion();
  }
  HostQuestion(const HostQuestion&) = delete;
  HostQuestion& operator=(const HostQuestion&) = delete;

  // A room asks after every message of an action, and no budget weighs the core's own walks over the effects: once the
  // questions are closed until the next reply, a record leaves out what those would tell, as it leaves out a value that
  // has not changed, and its receivers keep what they knew. So a field of many effects, however many messages an
  // action writes, costs the host no more than the clock of the questions.
  uint32_t Answerable(uint32_t flags) const {
    return duel_.script_host.budget.questions_closed() ? flags & ~kComputedQueries : flags;
  }

 private:
  static constexpr char kQuestionsClosed[] =
      "the scripts that answer the host ran too long until the next reply, and the cards' values wait for it";

  DuelInstance& duel_;
  ScriptBudget::HostQuery query_;
};

void Describe(ByteBuffer& out, DuelCard* card, uint32_t flags, bool use_cache) {
  if (card) {
    card->WriteQuery(out, flags, use_cache);
  } else {
    ByteWriter(out).U32(sizeof(uint32_t));  // A record of nothing but its length.
  }
}

}  // namespace

DuelInstance* CoreCreateDuel(uint32_t seed) {
  std::unique_ptr<DuelInstance> duel;
  try {
    duel = std::make_unique<DuelInstance>(seed);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  LiveDuelSet::Get().Insert(duel.get());
  return duel.release();
}

void CoreDestroyDuel(DuelInstance* duel) {
  if (LiveDuelSet::Get().Erase(duel)) delete duel;
}

void CoreSetPlayerParams(DuelInstance* duel, int32_t player, int32_t life_points, int32_t start_hand,
                         int32_t draw_count) {
  if (!IsPlayer(player)) return;
  PlayerState& side = duel->field->players[player];
  if (life_points > 0) side.lp = life_points;
  if (start_hand >= 0) side.start_count = start_hand;
  if (draw_count >= 0) side.draw_count = draw_count;
}

void CorePlaceCard(DuelInstance* duel, uint32_t code, uint8_t owner, uint8_t player, uint8_t location, uint8_t sequence,
                   uint8_t position) {
  const Setup setup(duel);
  DuelField& field = *duel->field;
  if (!IsPlayer(owner) || !FindCards(duel, player, location)) return;
  if (!field.CheckLocation(player, location, sequence)) return;

  DuelCard* card = duel->CreateCard(code);
  card->owner = owner;
  field.AddCard(player, card, location, sequence);
  card->current.position = position;
  if ((location & ZONE_ONFIELD) == 0 || card->IsPosition(FACE_UP)) {
    card->SetEffectsInForce(true);
    field.AdjustInstantly();
  }
  if (location == ZONE_MONSTER) card->SetStatus(CSTAT_SUMMONED_PROPERLY, true);
}

void CoreAddPartnerCard(DuelInstance* duel, uint32_t code, uint8_t player, uint8_t location) {
  if (!IsPlayer(player) || (location != ZONE_DECK && location != ZONE_EXTRA)) return;
  const Setup setup(duel);
  DuelCard* card = duel->CreateCard(code);
  card->owner = player;
  PlayerState& side = duel->field->players[player];
  CardVector& pile = location == ZONE_DECK ? side.partner_deck : side.partner_extra;
  StoreForPartner(card, pile, player, location, FACE_DOWN_DEFENSE);
}

bool CoreLoadScript(DuelInstance* duel, const std::string& name) {
  const Setup setup(duel);
  return duel->script_host.LoadScript(name);
}

void CoreStartDuel(DuelInstance* duel, uint32_t options) {
  DuelField& field = *duel->field;
  duel->started = true;
  ApplyOptions(field, options);
  field.hand_reshuffle_pending = {};
  field.deck_reshuffle_pending = {};
  for (const uint8_t player : {0, 1}) {
    PlayerState& side = field.players[player];
    if (side.start_count > 0) field.QueueDraw(nullptr, WHY_RULE, PLAYER_NONE, player, side.start_count);
    if ((field.options & DOPT_TAG) != 0) DealPartnerHand(side, player);
  }
  field.QueueTurn(0);
}

// A player's action is all that the duel does from a reply, or its start, to the next question or its end, over as many
// batches of messages as it writes.
uint32_t CoreAdvance(DuelInstance* duel) {
  ScriptBudget& budget = duel->script_host.budget;
  if (!budget.in_action()) {
    budget.StartAction();
    duel->StartActionOutput();
  }
  const size_t reported = duel->message_buffer.size();
  uint32_t result = 0;
  // The clock may run out while the core itself works, and the duel then stops between two of its steps.
  while (result == 0 && !budget.StopsAtSafePoint()) result = duel->field->ProcessUnits();
  if ((result & (RUN_NEEDS_REPLY | RUN_DUEL_OVER)) != 0) budget.EndAction();
  if (!budget.stopped()) return result;
  // Between two of the core's steps no script's error says so.
  if (budget.ShouldLogError()) duel->Log(LogKind::kScriptError, budget.StopText());
  // What this batch wrote came from a state that a replay on another machine may never reach.
  duel->message_buffer.resize(reported);
  return static_cast<uint32_t>(reported) | RUN_DUEL_OVER | RUN_STOPPED;
}

std::vector<uint8_t> CoreTakeMessages(DuelInstance* duel) { return duel->TakeMessages(); }

std::string CoreGetLogText(DuelInstance* duel) { return duel->log_text; }

std::string CoreGetStopReason(DuelInstance* duel) { return duel->script_host.budget.stop_reason(); }

std::optional<PackedLocation> CoreGetStoppedCardPlace(DuelInstance* duel) {
  const DuelCard* card = duel->script_host.stopped_card();
  if (!duel->script_host.budget.stopped() || !card) return std::nullopt;
  return card->GetPackedLocation();
}

bool CoreIsStoppedCardWithPartner(DuelInstance* duel) {
  const DuelCard* card = duel->script_host.stopped_card();
  if (!duel->script_host.budget.stopped() || !card) return false;
  const PlayerState& side = duel->field->players[card->current.controller];
  return std::ranges::any_of(std::array{&side.partner_deck, &side.partner_hand, &side.partner_extra},
                             [card](const CardVector* pile) { return std::ranges::find(*pile, card) != pile->end(); });
}

PackedLocation CoreGetPositionPromptPlace(DuelInstance* duel) { return duel->field->position_prompt_place; }

void CoreSetReplyInt(DuelInstance* duel, int32_t value) { duel->SetReplyInt(value); }

void CoreSetReplyBytes(DuelInstance* duel, std::span<const uint8_t> reply) { duel->SetReplyBytes(reply); }

std::vector<uint8_t> CoreDescribeCard(DuelInstance* duel, uint8_t player, uint8_t location, uint8_t sequence,
                                      uint32_t flags, bool use_cache) {
  ByteBuffer record;
  location &= ~ZONE_OVERLAY;
  if (IsPlayer(player) && ((location & ZONE_ONFIELD) != 0 || FindCards(duel, player, location))) {
    const HostQuestion question(duel);
    Describe(record, duel->field->GetFieldCard(player, location, sequence), question.Answerable(flags), use_cache);
  }
  return record;
}

std::vector<uint8_t> CoreDescribeZone(DuelInstance* duel, uint8_t player, uint8_t location, uint32_t flags,
                                      bool use_cache) {
  ByteBuffer records;
  if (const CardVector* cards = FindCards(duel, player, location)) {
    const HostQuestion question(duel);
    const uint32_t answerable = question.Answerable(flags);
    for (DuelCard* card : Snapshot(*cards)) Describe(records, card, answerable, use_cache);
  }
  return records;
}

std::vector<uint8_t> CoreDescribeField(DuelInstance* duel) {
  ByteBuffer snapshot;
  const HostQuestion question(duel);
  duel->field->WriteFieldSnapshot(snapshot);
  return snapshot;
}

int CoreCountZone(DuelInstance* duel, uint8_t player, uint8_t location) {
  const CardVector* cards = FindCards(duel, player, location);
  return cards ? static_cast<int>(std::ranges::distance(PlayerState::Occupied(*cards))) : 0;
}

}  // namespace vantor
