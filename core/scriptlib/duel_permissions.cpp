// The `Duel` functions that ask what a player may do. Given the player alone, most ask whether the action is forbidden
// outright; given more, whether it is allowed with that card. Whoever is no player may do nothing.
#include "core/constants/effect_codes.h"
#include "core/scriptlib/duel_library.h"

namespace vantor {
namespace {

// Calls with_card(card) for a call that has its card at `card_position`.
template <typename WithCard>
bool AskPermission(ScriptCall& call, uint32_t player, uint32_t prohibition, int card_position, WithCard with_card) {
  // Comes before the argument checks, so a call for no player answers false even if its card is
  // missing, and the queries behind it only see real players.
  if (!IsPlayer(player)) return false;
  // The short form, with the player alone. One argument more and the card becomes required, which
  // is what the count check below enforces.
  if (call.arg_count == 1) return call.field().IsPlayerCanAction(player, prohibition);
  call.CheckArgCount(card_position);
  return with_card(call.Arg<DuelCard*>(card_position));
}

// For queries that need nothing but the player and a card, which the script passes as its second
// argument.
template <uint32_t kProhibition, auto kQuery>
bool CanWithCard(ScriptCall& call, uint32_t player) {
  return AskPermission(call, player, kProhibition, 2,
                       [&](DuelCard* card) { return (call.field().*kQuery)(player, card); });
}

// The card parameter only holds its place, so that `reason` is read from the third argument. It
// may be nil because the short form has no card; AskPermission fetches the real one from position
// 2. The default reason differs by function: WHY_COST for releasing and WHY_EFFECT for removing.
template <uint32_t kProhibition, auto kQuery, uint32_t kDefaultReason>
bool CanForReason(ScriptCall& call, uint32_t player, NilAble<AnyArg> /*card*/,
                  Counted<uint32_t, kDefaultReason> reason) {
  return AskPermission(call, player, kProhibition, 2,
                       [&](DuelCard* card) { return (call.field().*kQuery)(player, card, reason); });
}

// The summon type comes before the card in the script's call, so the card is the third argument
// here. The query gets the player twice, since the same player is asked about in both roles.
template <uint32_t kProhibition, auto kQuery>
bool CanSummon(ScriptCall& call, uint32_t player, Counted<uint32_t> summon_type) {
  return AskPermission(call, player, kProhibition, 3,
                       [&](DuelCard* card) { return (call.field().*kQuery)(summon_type, player, card, player); });
}

template <auto kQuery>
bool CanWithCount(ScriptCall& call, uint32_t player, int32_t count) {
  // The player is checked first, so the query is not reached with a number that is no player.
  return IsPlayer(player) && (call.field().*kQuery)(player, count);
}

bool IsPlayerCanDraw(ScriptCall& call, uint32_t player, Counted<uint32_t> count) {
  // The order matters: `player` indexes the players array, so it must be known to be valid by
  // then. A deck of 2 cards fails a count of 3, while a count left out asks for no cards and
  // leaves only the permission to decide.
  return IsPlayer(player) && call.field().IsPlayerCanDraw(player) && call.field().players[player].deck.size() >= count;
}

// Follows the same steps as AskPermission, but the short form has a query of its own instead of a
// prohibition code, and the full form has to check a second player.
bool IsPlayerCanSpecialSummon(ScriptCall& call, uint32_t player, Counted<uint32_t> summon_type,
                              Counted<uint8_t> positions, Counted<uint8_t> to_player) {
  constexpr int kCardPosition = 5;
  DuelField& field = call.field();
  if (!IsPlayer(player)) return false;
  if (call.arg_count == 1) return field.IsPlayerCanSpecialSummon(player);
  call.CheckArgCount(kCardPosition);
  DuelCard* card = call.Arg<DuelCard*>(kCardPosition);
  // `to_player` is checked only here, because the short form does not give it.
  return IsPlayer(to_player) &&
         field.IsPlayerCanSpecialSummonCard(field.reason_effect, summon_type, positions, player, to_player, card);
}

// Splits a 64-bit value into 16-bit set codes, lowest first, and closes the gaps that zeros leave.
// 0x0012000000340056 gives 0x56, 0x34 and 0x12 in the first three places. At most four codes can
// come out.
void UnpackSetCodes(uint64_t packed, CardProfile& profile) {
  constexpr int kSetCodeBits = 16;
  // Cleared first, so that no printed set code survives behind a shorter list.
  profile.set_codes = {};
  for (auto next = profile.set_codes.begin(); packed != 0; packed >>= kSetCodeBits) {
    if (static_cast<uint16_t>(packed) != 0) *next++ = static_cast<uint16_t>(packed);
  }
}

// Asks about a monster that does not exist yet, such as a token. What the script leaves nil is as the code has it
// printed.
bool IsPlayerCanSpecialSummonMonster(ScriptCall& call, uint32_t player, uint32_t code, OrNil<uint64_t> set_codes,
                                     OrNil<uint32_t> type, OrNil<int32_t> attack, OrNil<int32_t> defense,
                                     OrNil<uint32_t> level, OrNil<uint32_t> race, OrNil<uint32_t> attribute,
                                     Counted<uint8_t, FACE_UP> positions, Counted<uint32_t> given_player,
                                     Counted<uint32_t> summon_type) {
  // The monster goes to the asking player's own side unless the script names another.
  const uint32_t to_player = given_player.Or(player);
  if (!IsPlayer(player) || !IsPlayer(to_player)) return false;
  // A local copy of the printed values, which the arguments below overwrite one by one, so the
  // answer leaves no trace in the card data.
  CardProfile profile = CallCardProfileLoader(code);
  profile.code = code;
  // The monster is judged under the code the script gave, not under one that the printed card
  // stands in for.
  profile.alias_code = 0;
  // Nil and 0 differ: nil keeps the printed set codes, while 0 unpacks to an empty list and
  // removes them.
  if (set_codes.given) UnpackSetCodes(set_codes, profile);
  profile.type = type.Or(profile.type);
  profile.attack = attack.Or(profile.attack);
  profile.defense = defense.Or(profile.defense);
  profile.level = level.Or(profile.level);
  profile.race = race.Or(profile.race);
  profile.attribute = attribute.Or(profile.attribute);
  return call.field().IsPlayerCanSpecialSummonMonster(player, to_player, positions, summon_type, profile);
}

// These functions only ask, so none of them carries kChangesDuel.
constexpr LibraryFunction kFunctions[] = {
    {"IsPlayerCanDraw", Bind<IsPlayerCanDraw>},
    {"IsPlayerCanDiscardDeck", Bind<CanWithCount<&DuelField::IsPlayerCanDiscardDeck>>},
    {"IsPlayerCanDiscardDeckAsCost", Bind<CanWithCount<&DuelField::IsPlayerCanDiscardDeckAsCost>>},
    {"IsPlayerCanSummon", Bind<CanSummon<EFC_CANNOT_SUMMON, &DuelField::IsPlayerCanSummon>>},
    {"IsPlayerCanMSet", Bind<CanSummon<EFC_CANNOT_MSET, &DuelField::IsPlayerCanMSet>>},
    {"IsPlayerCanSSet", Bind<CanWithCard<EFC_CANNOT_SSET, &DuelField::IsPlayerCanSSet>>},
    {"IsPlayerCanFlipSummon", Bind<CanWithCard<EFC_CANNOT_FLIP_SUMMON, &DuelField::IsPlayerCanFlipSummon>>},
    {"IsPlayerCanSpecialSummon", Bind<IsPlayerCanSpecialSummon>},
    {"IsPlayerCanSpecialSummonMonster", Bind<IsPlayerCanSpecialSummonMonster>},
    {"IsPlayerCanSpecialSummonCount", Bind<CanWithCount<&DuelField::IsPlayerCanSpecialSummonCount>>},
    {"IsPlayerCanRelease", Bind<CanForReason<EFC_CANNOT_RELEASE, &DuelField::IsPlayerCanRelease, WHY_COST>>},
    {"IsPlayerCanRemove", Bind<CanForReason<EFC_CANNOT_REMOVE, &DuelField::IsPlayerCanRemove, WHY_EFFECT>>},
    {"IsPlayerCanSendtoHand", Bind<CanWithCard<EFC_CANNOT_GO_TO_HAND, &DuelField::IsPlayerCanSendtoHand>>},
    {"IsPlayerCanSendtoGrave", Bind<CanWithCard<EFC_CANNOT_GO_TO_GRAVE, &DuelField::IsPlayerCanSendtoGrave>>},
    {"IsPlayerCanSendtoDeck", Bind<CanWithCard<EFC_CANNOT_GO_TO_DECK, &DuelField::IsPlayerCanSendtoDeck>>},
    {"IsPlayerCanAdditionalSummon",
     [](ScriptCall& call, uint32_t player) { return IsPlayer(player) && !call.field().extra_summon_used[player]; }},
};

}  // namespace

LibraryTable DuelPermissionFunctions() { return kFunctions; }

}  // namespace vantor
