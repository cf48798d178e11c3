// Whether a player may draw, summon, set, release or move cards, as the prohibition effects on the field decide.
#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

#include "core/constants/effect_codes.h"
#include "core/constants/messages.h"
#include "core/field/asked_player_effects.h"
#include "core/field/field.h"
#include "core/flow/effect_walk_charges.h"
#include "core/objects/duel.h"

namespace vantor {
namespace {

// From this rule on, the first player does not draw in the first turn.
constexpr int32_t kNoFirstDrawRule = 3;

// A prohibition forbids what its target function accepts, and everything when it has none.
template <typename... Args>
bool IsPermitted(DuelField& field, uint8_t player, uint32_t code, const Args&... args) {
  // The walk asks whether a prohibition accepts the arguments, and the negation turns that into
  // permission, so the action is allowed when no prohibition applies. The arguments reach the
  // target function in the order given, which is why the callers differ in what they pass and
  // where.
  return !AskPlayerEffects(field, player, code, WalkCalls::kTarget,
                           [&](DuelEffect& prohibition) { return prohibition.CallTarget(args...); });
}

// A silenced card's limits beyond the asker's share leave the walks over the limits (see
// EffectWalkCharges::LeavesSilenced). Answers whether the limit left.
bool LeavesTheLimits(DuelField& field, EffectWalkCharges& charges, DuelEffect* limit) {
  if (!charges.LeavesSilenced(*limit)) return false;
  // This changes the container that the callers are going through, so they walk a snapshot of it
  // and check that each limit is still registered.
  field.spsummon_limit_effects.erase(limit);
  return true;
}

// Whether an effect keeps the cards of the player's deck from reaching the graveyard. One whose value fails names no
// place, and keeps them from nowhere.
bool IsDeckDiscardRedirected(DuelField& field, uint8_t player, DuelCard* top) {
  // Both players' answers are worked out once before the walk, since a redirect may belong to
  // either of them.
  const bool player_can_banish = field.IsPlayerCanAction(player, EFC_CANNOT_REMOVE);
  const bool opponent_can_banish = field.IsPlayerCanAction(1 - player, EFC_CANNOT_REMOVE);
  return std::ranges::any_of(field.FilterFieldEffects(EFC_TO_GRAVE_REDIRECT), [&](DuelEffect* redirect) {
    const std::optional<int32_t> place = redirect->TryEvaluateInt();
    if (!place) return false;
    const bool banishes = (*place & ZONE_REMOVED) != 0;
    const bool own = redirect->GetHandlerPlayer() == player;
    // A redirect that banishes has no effect when the top card cannot be banished or the
    // redirect's player may not banish. It is then passed over and the next one is asked.
    if (banishes && top && top->GetAffectingEffect(EFC_CANNOT_REMOVE)) return false;
    if (banishes && !(own ? player_can_banish : opponent_can_banish)) return false;
    // The two ranges are seen from the redirect's own player, so the side is chosen by whether the
    // deck is that player's.
    return ((own ? redirect->target_range_own : redirect->target_range_opponent) & ZONE_DECK) != 0;
  });
}

}  // namespace

// ---- The turn ----

int32_t DuelField::GetSummonCountLimit(uint8_t player) {
  // One summon is the floor, and the effects do not add up: values of 2 and 3 give 3, and a value
  // of 0 still leaves 1.
  int32_t limit = 1;
  VisitPlayerEffects(*this, player, EFC_SUMMON_COUNT_LIMIT, WalkCalls::kValue,
                     [&](DuelEffect& effect, const auto& counts) {
                       const int32_t value = effect.EvaluateInt();
                       if (counts()) limit = std::max(limit, value);
                       return false;
                     });
  return limit;
}

int32_t DuelField::GetDrawCount(uint8_t player) {
  // This comes before the effects are asked, so no draw effect can give the first player a card in
  // that turn.
  if (rule >= kNoFirstDrawRule && turn_count == 1 && player == turn_player) return 0;
  int32_t count = players[player].draw_count;
  const bool none =
      VisitPlayerEffects(*this, player, EFC_DRAW_COUNT, WalkCalls::kValue, [&](DuelEffect& effect, const auto& counts) {
        const std::optional<int32_t> value = effect.TryEvaluateInt();
        // A failed value is passed over and not taken for 0, since a 0 would cancel the draw.
        if (!value || !counts()) return false;
        count = std::max(count, *value);
        // A 0 beats every larger value: with a draw_count of 1, an effect of 3 raises the count to
        // 3, but one of 0 makes the answer 0. Without a 0 the largest value holds, and never less
        // than draw_count.
        return *value == 0;
      });
  return none ? 0 : count;
}

bool DuelField::IsAbleToEnterBP() {
  // Phases are compared as ordered numbers, so once the battle has started, or a later phase is
  // reached, the answer is no.
  return (turn_count != 1 || (options & DOPT_FIRST_TURN_BATTLE)) && phase < STEP_BATTLE_START &&
         !GetPlayerAffectingEffect(turn_player, EFC_CANNOT_ENTER_BATTLE);
}

// ---- Drawing and discarding ----

bool DuelField::IsPlayerCanAction(uint8_t player, uint32_t code) {
  // Only a prohibition without a target function counts, because there is no card here to show to
  // one. A yes is therefore provisional: a prohibition that picks its cards is asked by the checks
  // that take a card, such as IsPlayerCanRemove.
  return !AskPlayerEffects(*this, player, code, WalkCalls::kTarget,
                           [](const DuelEffect& prohibition) { return prohibition.target == 0; });
}

bool DuelField::IsPlayerCanDraw(uint8_t player) { return !GetPlayerAffectingEffect(player, EFC_CANNOT_DRAW); }

bool DuelField::IsPlayerCanDiscardDeck(uint8_t player, int32_t count) {
  // The signed size compares directly with the signed count. A count of 0 passes even for an empty
  // deck unless an effect forbids discarding.
  return std::ssize(players[player].deck) >= count && !GetPlayerAffectingEffect(player, EFC_CANNOT_DISCARD_DECK);
}

bool DuelField::IsPlayerCanDiscardDeckAsCost(uint8_t player, int32_t count) {
  if (!IsPlayerCanDiscardDeck(player, count)) return false;
  // The deck can be empty here when the count is 0; the top then stays null, and the redirect test
  // leaves out its question about the card.
  DuelCard* top = players[player].deck.empty() ? nullptr : players[player].deck.back();
  // A single face-up card is known, so it can be asked directly. In the other cases any working
  // redirect that covers the deck rules out the cost.
  if (count == 1 && top && top->IsPosition(FACE_UP)) return top->IsAbleToGraveAsCost(player);
  return !IsDeckDiscardRedirected(*this, player, top);
}

bool DuelField::IsCardDiscardable(uint8_t player, DuelCard* card, DuelEffect* effect, uint32_t reason) {
  return card->IsLocation(ZONE_HAND) && IsPermitted(*this, player, EFC_CANNOT_DISCARD_HAND, card, effect, reason);
}

// ---- Summoning and setting ----

bool DuelField::IsPlayerCanSummon(uint32_t summon_type, uint8_t player, DuelCard* card, uint8_t to_player) {
  // The normal summon bit is added here, so a prohibition sees it whatever the caller passed.
  return IsPermitted(*this, player, EFC_CANNOT_SUMMON, card, player, summon_type | SUMT_NORMAL, FACE_UP, to_player);
}

bool DuelField::IsPlayerCanMSet(uint32_t summon_type, uint8_t player, DuelCard* card, uint8_t to_player) {
  return IsPermitted(*this, player, EFC_CANNOT_MSET, card, player, summon_type | SUMT_NORMAL, FACE_DOWN, to_player);
}

bool DuelField::IsPlayerCanSSet(uint8_t player, DuelCard* card) {
  return IsPermitted(*this, player, EFC_CANNOT_SSET, card, player);
}

bool DuelField::IsPlayerCanFlipSummon(uint8_t player, DuelCard* card) {
  return IsPermitted(*this, player, EFC_CANNOT_FLIP_SUMMON, card, player);
}

bool DuelField::IsPlayerCanSpecialSummon(uint8_t player) {
  return IsPlayerCanAction(player, EFC_CANNOT_SPSUMMON) && IsPlayerCanSpecialSummonCount(player, 1);
}

bool DuelField::IsPlayerCanSpecialSummonCount(uint8_t player, int32_t count) {
  // One whose value fails counts no summons, and forbids none.
  const auto too_few = [&](DuelEffect& effect) {
    const std::optional<int32_t> left = effect.TryEvaluateInt(reason_effect, player);
    // An effect with 1 summon left forbids a count of 2 but not a count of 1.
    return left && *left < count;
  };
  return !AskPlayerEffects(*this, player, EFC_SPSUMMONS_LEFT, WalkCalls::kValue, too_few) &&
         CheckSummonLimitTallies(player, count);
}

// Face-down choices are turned into face-up ones, not dropped: face-down defence alone becomes
// face-up defence alone, so a mask with a choice in it does not end up empty.
uint8_t DuelField::LiftForbiddenFaceDown(uint8_t player, uint8_t positions) {
  if (!(positions & FACE_DOWN) || !GetPlayerAffectingEffect(player, EFC_NO_FACE_DOWN_SUMMON)) return positions;
  // Each face-down position is the bit above its face-up one.
  return static_cast<uint8_t>((positions & FACE_UP) | (positions & FACE_DOWN) >> 1);
}

bool DuelField::IsPlayerCanSpecialSummonCard(DuelEffect* effect, uint32_t summon_type, uint8_t positions,
                                             uint8_t player, uint8_t to_player, DuelCard* card) {
  if (card->GetAffectingEffect(EFC_CANNOT_SPSUMMON) || card->TestStatus(CSTAT_FORBIDDEN)) return false;
  if (card->HasPrintedType(CTYPE_TOKEN) && card->IsLocation(ZONE_ONFIELD)) return false;
  // Link monsters have no defence position and cannot lie face down, so the other choices go
  // before the card's own filter is asked.
  if (card->HasPrintedType(CTYPE_LINK)) positions &= FACE_UP_ATTACK;
  positions = card->FilterSummonPositions(effect, summon_type, positions, player, to_player);
  // Added only after the position filter, which gets the caller's type as it came; the cost check
  // and the prohibitions see the special summon bit.
  summon_type |= SUMT_SPECIAL;
  if (positions == 0 || !card->CheckCostEffectsWithType(EFC_SPSUMMON_COST, player, summon_type)) return false;
  // Lifting after the filter means that the card judges the positions as requested, while the
  // prohibitions judge those that it would really take.
  positions = LiftForbiddenFaceDown(player, positions);
  return IsPermitted(*this, player, EFC_CANNOT_SPSUMMON, card, player, summon_type, positions, to_player, effect) &&
         CheckSpecialSummonCodeUnused(card, player) && CheckSummonLimitTallies(player, 1);
}

bool DuelField::IsPlayerCanSpecialSummonMonster(uint8_t player, uint8_t to_player, uint8_t positions,
                                                uint32_t summon_type, const CardProfile& profile) {
  // The shared temporary card takes on the given profile for the length of the check, so a monster
  // without a card of its own goes through the same rules. The old profile is put back afterwards,
  // which also lets a nested call hand back the profile that it found.
  const CardProfile before = std::exchange(temp_card->profile, profile);
  const bool permitted =
      IsPlayerCanSpecialSummonCard(reason_effect, summon_type, positions, player, to_player, temp_card);
  temp_card->profile = before;
  return permitted;
}

bool DuelField::CheckSpecialSummonCodeUnused(DuelCard* card, uint8_t player) {
  // A code of 0 means that the card has no such restriction, and PLAYER_NONE has no entry in the
  // table of uses.
  if (card->spsummon_once_code == 0 || player >= PLAYER_NONE) return true;
  // Looking up with find keeps a mere question from adding an entry to the map.
  const auto uses = special_summon_code_uses[player].find(card->spsummon_once_code);
  return uses == special_summon_code_uses[player].end() || uses->second == 0;
}

// A script can register any number of limits, and ask or summon over and over, so both walks are charged as the walks
// of events are.
bool DuelField::CheckSummonLimitTallies(uint8_t player, int32_t count) {
  if (!(global_flags & GFLAG_SPSUMMON_COUNT) || player >= PLAYER_NONE) return true;
  EffectWalkCharges charges(duel);
  const bool within = std::ranges::none_of(Snapshot(spsummon_limit_effects), [&](DuelEffect* limit) {
    // Asking an earlier limit may have unregistered this one, so its membership is checked before
    // the pointer is used.
    if (!spsummon_limit_effects.contains(limit) || LeavesTheLimits(*this, charges, limit)) return false;
    const auto account = charges.CallsFor(*limit);
    if (!limit->IsInForce()) return false;
    const DuelCard* handler = limit->GetHandler();
    // The limit is broken only when the sum goes past it: with a tally of 1 and a count of 1, a
    // limit of 2 still holds and a limit of 1 does not. A limit without a handler forbids nothing,
    // as the tally is kept on the handler.
    return handler &&
           handler->summon_limit_tally[player] + static_cast<uint8_t>(count) > static_cast<uint16_t>(limit->value);
  });
  charges.Charge();
  return within;
}

void DuelField::CountSpecialSummon(uint8_t player) {
  if (player >= PLAYER_NONE) return;
  // The general count goes up even when no limits are being tallied.
  ++activity_counts[ACTV_SPECIAL_SUMMON][player];
  if (!(global_flags & GFLAG_SPSUMMON_COUNT)) return;
  EffectWalkCharges charges(duel);
  for (DuelEffect* limit : Snapshot(spsummon_limit_effects)) {
    if (!spsummon_limit_effects.contains(limit) || LeavesTheLimits(*this, charges, limit)) continue;
    DuelCard* handler = limit->GetHandler();
    const auto account = charges.CallsFor(*limit);
    // This test ignores disabling, while CheckSummonLimitTallies asks for a limit that is fully in
    // force. A summon made while the limit is disabled is therefore still tallied, and counts once
    // the limit works again.
    if (!handler || !limit->IsInForceIgnoringDisable()) continue;
    // The ranges are relative to the handler's current controller, so a change of control changes
    // whose summons are tallied.
    const bool own = handler->current.controller == player;
    // A tally stops at its top: tens of thousands of limits that one card handles would otherwise take it round past
    // zero, and free its player of every limit of that card.
    uint16_t& tally = handler->summon_limit_tally[player];
    if ((own ? limit->target_range_own : limit->target_range_opponent) != 0 &&
        tally < std::numeric_limits<uint16_t>::max()) {
      ++tally;
    }
  }
  charges.Charge();
}

// ---- Acting on a card ----

bool DuelField::IsPlayerCanRelease(uint8_t player, DuelCard* card, uint32_t reason) {
  // The reason goes along so that a prohibition can forbid some kinds of release and leave others.
  return IsPermitted(*this, player, EFC_CANNOT_RELEASE, card, player, reason);
}

bool DuelField::IsPlayerCanAddCounter(uint8_t player, DuelCard* card) {
  return IsPermitted(*this, player, EFC_NO_COUNTER_PLACING, card, player);
}

bool DuelField::IsPlayerCanSendtoGrave(uint8_t player, DuelCard* card) {
  return IsPermitted(*this, player, EFC_CANNOT_GO_TO_GRAVE, card, player);
}

bool DuelField::IsPlayerCanSendtoHand(uint8_t player, DuelCard* card) {
  // An extra-deck monster would in fact go to the extra deck.
  return IsPermitted(*this, player, EFC_CANNOT_GO_TO_HAND, card, player, reason_effect) &&
         (!card->HasPrintedType(CTYPE_EXTRA_DECK) || IsPlayerCanSendtoDeck(player, card));
}

bool DuelField::IsPlayerCanSendtoDeck(uint8_t player, DuelCard* card) {
  // IsPlayerCanSendtoHand asks this too for extra deck monsters, so a ban on going to the deck
  // also stops those from being returned to the hand.
  return IsPermitted(*this, player, EFC_CANNOT_GO_TO_DECK, card, player);
}

bool DuelField::IsPlayerCanRemove(uint8_t player, DuelCard* card, uint32_t reason) {
  return IsPermitted(*this, player, EFC_CANNOT_REMOVE, card, player, reason, reason_effect);
}

}  // namespace vantor
