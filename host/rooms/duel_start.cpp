// From the lobby to a running duel: the hand game, the choice of turn order and the set-up.

#include <algorithm>

#include "host/message_fields.h"
#include "host/room_server.h"
#include "host/rooms/game_room.h"

namespace vantor {
namespace {

// Signs run from 1 to kHandSignCount and each beats the one just below it: 2 beats 1, as 1 %
// kHandSignCount + 1 is 2. The remainder lets 1 beat the highest. Equal signs beat neither way, so
// a tie must be sorted out first.
bool Beats(uint8_t sign, uint8_t other) { return sign == other % kHandSignCount + 1; }

DeckCountsMsg::Sizes SizesOf(const DeckList& deck) {
  return {static_cast<uint16_t>(deck.main_deck.size()), static_cast<uint16_t>(deck.extra_deck.size()),
          static_cast<uint16_t>(deck.side_deck.size())};
}

std::vector<uint32_t> CodesOf(const DeckList::Cards& cards) {
  std::vector<uint32_t> codes;
  for (const CardRecord* card : cards) codes.push_back(card->code);
  return codes;
}

}  // namespace

void GameRoom::BeginDuel(const RoomPlayer& player) {
  if (&player != host_ || !AllReady()) return;
  server_.StopAccepting();
  TellWhatWaited();
  Send(kEveryone, DOWN_DUEL_BEGIN);
  for (RoomPlayer* watcher : watchers_) watcher->accepted_type = UP_EXIT_ROOM;
  SendDeckCounts();
  stage_ = STAGE_HAND_GAME;
  AskHandSigns();
}

void GameRoom::SendDeckCounts() {
  for (const uint8_t team : {0, 1}) {
    // A team's own sizes come first, so the two teams get mirrored messages. In a team of two, the
    // first seat's deck stands for both partners.
    const DeckCountsMsg counts{{SizesOf(seats_[FirstSeatOf(team)].deck), SizesOf(seats_[FirstSeatOf(1 - team)].deck)}};
    Send(Team(team), DOWN_DECK_COUNTS, RecordBytes(counts));
  }
}

// The first seat of each team plays the hand game for it.
void GameRoom::AskHandSigns() {
  // Zero means that a team has not answered yet. After a tie the old signs must go, or the first
  // new one would be judged at once against the other team's last.
  hand_signs_ = {};
  for (const uint8_t team : {0, 1}) {
    RoomPlayer& player = *seats_[FirstSeatOf(team)].player;
    SendToRoomPlayer(player, DOWN_ASK_HAND_SIGN);
    player.accepted_type = UP_HAND_SIGN;
  }
}

// The server's gate is not enough: a partner who has never been asked anything may still send any packet.
bool GameRoom::WasAsked(const RoomPlayer& player, RoomStage stage, uint8_t answer_type) const {
  return stage_ == stage && player.accepted_type == answer_type;
}

void GameRoom::TakeHandSign(const RoomPlayer& player, uint8_t sign) {
  if (!WasAsked(player, STAGE_HAND_GAME, UP_HAND_SIGN) || sign > kHandSignCount) return;
  hand_signs_[TeamOf(player)] = sign;
  if (hand_signs_[0] != 0 && hand_signs_[1] != 0) JudgeHandSigns();
}

void GameRoom::JudgeHandSigns() {
  const auto [first, second] = hand_signs_;
  // The complement of team 1 takes in the watchers as well as team 0, so they see the signs in
  // team 0's order, while each team reads its own first.
  Send(~Team(1), DOWN_HAND_SIGNS, RecordBytes(HandSignsMsg{first, second}));
  Send(Team(1), DOWN_HAND_SIGNS, RecordBytes(HandSignsMsg{second, first}));
  if (first == second) return AskHandSigns();
  AskTurnOrder(Beats(first, second) ? 0 : 1);
}

void GameRoom::AskTurnOrder(uint8_t team) {
  stage_ = STAGE_TURN_ORDER;
  turn_order_chooser_ = team;
  RoomPlayer& chooser = *seats_[FirstSeatOf(team)].player;
  SendToRoomPlayer(chooser, DOWN_ASK_TURN_ORDER);
  chooser.accepted_type = UP_TURN_ORDER;
  seats_[FirstSeatOf(1 - team)].player->accepted_type = kAcceptNone;
}

void GameRoom::TakeTurnOrder(RoomPlayer& player, bool moves_first) {
  if (!WasAsked(player, STAGE_TURN_ORDER, UP_TURN_ORDER)) return;
  // Whoever is to move first must sit as team 0. A chooser in team 1 who wants to begin gives true
  // != false, and the teams swap; one who declines gives false != false, and they stay. This comes
  // before StartDuel, which takes names and decks in seat order.
  if (moves_first != (TeamOf(player) == 0)) ExchangeTeams();
  player.accepted_type = UP_REPLY;
  stage_ = STAGE_DUELING;
  StartDuel();
}

// The room keeps each deck as it was submitted; only the duel's copy is shuffled.
DuelSetup GameRoom::DealDecks(uint32_t seed) const {
  DuelSetup setup{.start_lp = rules_.start_lp,
                  .start_hand = rules_.start_hand,
                  .draw_per_turn = rules_.draw_per_turn,
                  .options = uint32_t{rules_.rule_version} << DOPT_RULE_SHIFT};
  if (rules_.keep_deck_order) setup.options |= DOPT_NO_DECK_SHUFFLE;
  if (team_size_ > 1) setup.options |= DOPT_TAG;

  DeckShuffler shuffler(seed);
  std::vector<DuelSetup::Deck> by_seat;
  for (const Seat& seat : seats_) {
    setup.names.push_back(seat.player->name);
    DuelSetup::Deck deck{CodesOf(seat.deck.main_deck), CodesOf(seat.deck.extra_deck)};
    if (!rules_.keep_deck_order) shuffler.Shuffle(deck.main_deck);
    // A list's first card is to end on top, so it enters the duel last.
    std::ranges::reverse(deck.main_deck);
    std::ranges::reverse(deck.extra_deck);
    by_seat.push_back(std::move(deck));
  }
  // Names stay in seat order, but decks go in the order that SeatOfDeck gives. Each deck is moved
  // out, so SeatOfDeck has to name a different seat for every index.
  for (size_t i = 0; i < by_seat.size(); ++i) setup.decks.push_back(std::move(by_seat[SeatOfDeck(i)]));
  return setup;
}

void GameRoom::StartDuel() {
  const RoomServerOptions& options = server_.options();
  // Drawn once for the shuffle, the replay and the core alike; a second call could record a seed
  // that the duel did not have.
  const uint32_t seed = options.seed_source();
  const DuelSetup setup = DealDecks(seed);
  const uint32_t flags = RPF_UNBIASED_RANDOM | (setup.options & DOPT_TAG ? RPF_FOUR_PLAYERS : 0);
  replay_.BeginRecording();
  replay_.WriteHeader({.flags = flags, .seed = seed, .start_time = options.clock()});
  replay_.WriteSetup(setup);

  // Both ways to fail are handled before SendDuelStart, so nobody gets a DMSG_DUEL_START for a
  // duel that is abandoned here.
  duel_ = CreateDuel(seed, setup);
  stops_ = {};
  if (!duel_) return AbandonDuel(kNoRoomForDuelNotice);
  if (const auto script = TakeUnreadScript()) return AbandonDuel(UnreadScriptNotice(*script));
  // Team 0's decks fill the first team_size_ places of the setup and team 1's the rest, so each
  // team begins with its first deck: index 0 and, with teams of two, index 2.
  active_seat_ = {SeatOfDeck(0), SeatOfDeck(team_size_)};
  SendDuelStart();
  ResendZones(ZONE_EXTRA, kExtraDeckQuery, true);
  CoreStartDuel(duel_.get(), setup.options);

  RestartTurnClocks();
  elapsed_ = 0;
  // The timer repeats by itself, so one arming lasts; with a turn_time of 0 it is not armed here.
  if (rules_.turn_time != 0) turn_timer_.Arm(options.turn_clock_second);
  Pump();
}

void GameRoom::SendDuelStart() {
  const auto send = [this](Audience audience, uint8_t receiver_type) {
    ByteBuffer message;
    ByteWriter writer(message);
    writer.U8(DMSG_DUEL_START).U8(receiver_type).U8(rules_.rule_version).I32(rules_.start_lp).I32(rules_.start_lp);
    for (const uint8_t player : {0, 1}) {
      writer.U16(CoreCountZone(duel_.get(), player, ZONE_DECK)).U16(CoreCountZone(duel_.get(), player, ZONE_EXTRA));
    }
    SendMessage(audience, message);
  };
  for (const uint8_t player : {0, 1}) send(Team(player), player);
  // Watchers belong to no team, so their type only tells whether ExchangeTeams has swapped the
  // seats they knew from the lobby.
  send(kWatchers, kWatcherStartType + (teams_exchanged_ ? 1 : 0));
}

}  // namespace vantor
