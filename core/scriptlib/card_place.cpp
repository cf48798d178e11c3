// The `Card` functions that tell where a card is and how it came there, and those that show something on it.
#include <bit>
#include <cstdint>

#include "core/constants/cards.h"
#include "core/constants/messages.h"
#include "core/scriptlib/card_library.h"

namespace vantor {
namespace {

// Answers scripts that ask where a card is, where it was and how it was summoned, and carries out
// a few small changes to it. Small templates and helpers turn fields and methods of DuelCard into
// functions that Bind can wrap, and kFunctions pairs them with the names scripts use. Many entries
// read either the card's current snapshot or its previous one, while the summon entries take apart
// the packed summon_info. Entries that alter the duel carry the kChangesDuel mark, which a new
// entry of that sort needs too.
template <auto kProperty>
bool IsPlayerOf(DuelCard* card, uint8_t player) {
  // std::invoke accepts a callable as well as a plain pointer to a data member, so the one
  // template serves both Current<...> and &DuelCard::summon_player.
  return std::invoke(kProperty, card) == player;
}

template <uint8_t kPositions>
bool HasPosition(DuelCard* card) {
  // The positions are fixed at compile time, so IsFaceup, IsFacedown, IsAttackPos and IsDefensePos
  // take no argument from the script.
  return card->IsPosition(kPositions);
}

// To scripts, a card whose summon or activation is still in doubt is nowhere.
bool IsSettledIn(DuelCard* card, uint32_t locations) {
  // A pending card fails here even for the location its current snapshot holds. GetLocation makes
  // the same pending test and answers 0, so the two functions agree.
  return !card->IsLocationPending() && card->IsLocation(locations);
}

// The summon's location sits in summon_info above the type bits. The shift drops everything below
// it and the cast keeps eight bits; PreSummon in the Debug library packs the value the same way.
uint8_t SummonLocation(DuelCard* card) { return static_cast<uint8_t>(card->summon_info >> SUMT_LOCATION_SHIFT); }

void PushSummonerInfo(ScriptCall& call, const CardSnapshot& summoner, uint32_t kind) {
  switch (kind) {
    case SPINFO_CODE: return call.Push(summoner.code);
    case SPINFO_CODE2: return call.Push(summoner.second_code);
    case SPINFO_TYPE: return call.Push(summoner.type);
    case SPINFO_LEVEL: return call.Push(summoner.level);
    case SPINFO_RANK: return call.Push(summoner.rank);
    case SPINFO_ATTRIBUTE: return call.Push(summoner.attribute);
    case SPINFO_RACE: return call.Push(summoner.race);
    case SPINFO_ATTACK: return call.Push(summoner.attack);
    case SPINFO_DEFENSE: return call.Push(summoner.defense);
    case SPINFO_REASON_EFFECT: return call.Push(summoner.reason_effect);
    case SPINFO_REASON_PLAYER: return call.Push(summoner.reason_player);
    // An unknown kind still pushes something, so later results keep their places: asked for level,
    // an unknown kind and race, the script finds the race third.
    default: return call.Push(nullptr);
  }
}

void GetSpecialSummonInfo(ScriptCall& call, DuelCard* card, RestArgs kinds) {
  // Values are pushed in the order the kinds were asked for, one for each, and with no kinds
  // nothing is pushed.
  for (const uint32_t kind : kinds.Integers()) PushSummonerInfo(call, card->special_summon, kind);
}

// Zones are given as the card's controller sees them, unless the script names the opponent.
uint32_t SeenBy(NilAble<int32_t> player, const DuelCard* card, uint32_t zones) {
  // With controller 0 only player 1 counts as the opponent, and with controller 1 only player 0.
  // Leaving the player out and naming the controller give the same result.
  const bool by_opponent = player.given && player == 1 - card->current.controller;
  // This is a rotation and not a shift, so bits pushed off the top come back at the bottom and no
  // zone is lost.
  return by_opponent ? std::rotl(zones, ZMASK_OPPONENT_SHIFT) : zones;
}

// Wraps the zone methods that take no argument; GetColumnZone needs its own function below because
// it also takes locations.
template <auto kZones>
uint32_t GetZones(DuelCard* card, NilAble<int32_t> player) {
  return SeenBy(player, card, (card->*kZones)());
}

uint32_t GetColumnZone(DuelCard* card, uint32_t locations, NilAble<int32_t> player) {
  return SeenBy(player, card, card->GetColumnZone(locations));
}

void SetHint(DuelCard* card, uint32_t kind, uint32_t value) {
  // Kinds from CARD_HINT_DESCRIPTION_ADDED upward are ignored without an error. The test must see
  // the full 32-bit value: after the cast 257 would already be 1 and could pass.
  if (kind < CARD_HINT_DESCRIPTION_ADDED) card->WriteHint(static_cast<uint8_t>(kind), value);
}

void ReverseInDeck(DuelCard* card) {
  // A card that is not in a deck is left as it is.
  if (!card->IsLocation(ZONE_DECK)) return;
  card->current.position = FACE_UP_DEFENSE;
  const CardVector& deck = card->field().players[card->current.controller].deck;
  // The top of the deck is the back of the vector. Only a change to that card is written out here;
  // a card deeper down is turned without a message. The test for an empty deck must come first,
  // because back() on an empty vector is undefined.
  if (!deck.empty() && deck.back() == card) card->field().WriteDeckTop(card->current.controller, 0, card);
}

// IsFaceupEx accepts a card in the deck, hand or graveyard whatever its position, and asks for
// face-up only elsewhere. IsSummonType masks the wanted value first, so location bits that a
// script leaves in it do not spoil the match. GetPreviousLocation and IsPreviousLocation read the
// old snapshot and make no pending test.
constexpr LibraryFunction kFunctions[] = {
    {"GetOwner", Bind<CardValue<&DuelCard::owner>>},
    {"GetControler", Bind<Current<&CardSnapshot::controller>>},
    {"GetPreviousControler", Bind<Previous<&CardSnapshot::controller>>},
    {"IsControler", Bind<IsPlayerOf<Current<&CardSnapshot::controller>>>},
    {"IsPreviousControler", Bind<IsPlayerOf<Previous<&CardSnapshot::controller>>>},

    {"SetReason", [](DuelCard* card, uint32_t reason) { card->current.reason = reason; }, kChangesDuel},
    {"GetReason", Bind<Current<&CardSnapshot::reason>>},
    {"GetReasonCard", Bind<Current<&CardSnapshot::reason_card>>},
    {"GetReasonPlayer", Bind<Current<&CardSnapshot::reason_player>>},
    {"GetReasonEffect", Bind<Current<&CardSnapshot::reason_effect>>},
    {"IsReason", Bind<HasAnyOf<Current<&CardSnapshot::reason>>>},
    {"IsAllReasons", Bind<HasAllOf<Current<&CardSnapshot::reason>>>},

    {"GetPosition", Bind<Current<&CardSnapshot::position>>},
    {"GetPreviousPosition", Bind<Previous<&CardSnapshot::position>>},
    {"GetBattlePosition", [](DuelCard* card) { return card->computing.position; }},
    {"IsPosition", Bind<&DuelCard::IsPosition>},
    {"IsPreviousPosition", Bind<HasAnyOf<Previous<&CardSnapshot::position>>>},
    {"IsFaceup", Bind<HasPosition<FACE_UP>>},
    {"IsPublic", Bind<HasPosition<FACE_UP>>},
    {"IsFaceupEx",
     [](DuelCard* card) { return card->IsLocation(ZONE_DECK | ZONE_HAND | ZONE_GRAVE) || card->IsPosition(FACE_UP); }},
    {"IsFacedown", Bind<HasPosition<FACE_DOWN>>},
    {"IsAttackPos", Bind<HasPosition<FACE_ATTACK>>},
    {"IsDefensePos", Bind<HasPosition<FACE_DEFENSE>>},

    {"GetLocation", [](DuelCard* card) { return card->IsLocationPending() ? 0 : card->current.location; }},
    {"GetPreviousLocation", Bind<Previous<&CardSnapshot::location>>},
    {"GetSequence", Bind<&DuelCard::Sequence>},
    {"GetPreviousSequence", Bind<Previous<&CardSnapshot::sequence>>},
    {"GetDestination", [](DuelCard* card) { return card->destination.location; }},
    {"GetLeaveFieldDest", Bind<&DuelCard::GetLeaveFieldDest>},
    {"IsOnField", [](DuelCard* card) { return IsSettledIn(card, ZONE_ONFIELD); }},
    {"IsLocation", Bind<IsSettledIn>},
    {"IsPreviousLocation", [](DuelCard* card, uint32_t locations) { return card->previous.IsLocation(locations); }},

    {"GetSummonType", [](DuelCard* card) { return card->summon_info & SUMT_TYPE_MASK; }},
    {"GetSummonLocation", Bind<SummonLocation>},
    {"GetSummonPlayer", Bind<CardValue<&DuelCard::summon_player>>},
    {"IsSummonType",
     [](DuelCard* card, uint32_t type) { return HasAllOf<&DuelCard::summon_info>(card, type & SUMT_TYPE_MASK); }},
    {"IsSummonLocation", Bind<HasAnyOf<SummonLocation>>},
    {"IsSummonPlayer", Bind<IsPlayerOf<&DuelCard::summon_player>>},
    {"GetSpecialSummonInfo", Bind<GetSpecialSummonInfo>},
    {"GetTurnID", Bind<CardValue<&DuelCard::turn_id>>},
    {"GetFieldID", Bind<CardValue<&DuelCard::field_id>>},
    {"GetRealFieldID", Bind<CardValue<&DuelCard::real_field_id>>},

    {"IsLinkMarker", Bind<&DuelCard::IsLinkMarker>},
    {"GetLinkedZone", Bind<GetZones<&DuelCard::GetLinkedZone>>},
    {"GetLinkedGroup", Bind<&DuelCard::GetLinkedGroup>},
    {"GetLinkedGroupCount", Bind<CountOf<&DuelCard::GetLinkedGroup>>},
    {"GetMutualLinkedZone", Bind<GetZones<&DuelCard::GetMutualLinkedZone>>},
    {"GetMutualLinkedGroup", Bind<&DuelCard::GetMutualLinkedGroup>},
    {"GetMutualLinkedGroupCount", Bind<CountOf<&DuelCard::GetMutualLinkedGroup>>},
    {"IsLinkState", Bind<&DuelCard::IsLinkState>},
    {"IsExtraLinkState", Bind<&DuelCard::IsExtraLinkState>},
    {"GetColumnZone", Bind<GetColumnZone>},
    {"GetColumnGroup", Bind<&DuelCard::GetColumnGroup>},
    {"GetColumnGroupCount", Bind<CountOf<&DuelCard::GetColumnGroup>>},
    {"IsAllColumn", Bind<&DuelCard::IsAllColumn>},

    {"SetTurnCounter", Bind<&DuelCard::SetTurnCounter>, kChangesDuel},
    {"GetTurnCounter", Bind<CardValue<&DuelCard::turn_counter>>},
    {"SetHint", Bind<SetHint>, kChangesDuel},
    {"ReverseInDeck", Bind<ReverseInDeck>, kChangesDuel},
};

}  // namespace

// The table is a constant that lasts for the whole program, so the result may refer to it after
// the return.
LibraryTable CardPlaceFunctions() { return kFunctions; }

}  // namespace vantor
