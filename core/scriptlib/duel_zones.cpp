// The `Duel` functions that count free zones and give the cards of whole zones and piles.
#include <algorithm>
#include <bit>
#include <span>

#include "core/scriptlib/duel_library.h"

namespace vantor {
namespace {

// The number of free zones, and the mask of those that are not.
using ZoneCount = std::pair<int32_t, uint32_t>;
using ZoneMask = Counted<uint32_t, ZMASK_ANY_SLOT>;
using ZoneUse = Counted<uint32_t, ZONE_USE_PLACE>;

// For its lifetime the monster zones look as if these cards had left. The cards themselves are not touched.
class WithoutMonsters {
 public:
  WithoutMonsters(DuelField& field, const CardSet& leaving) : players_(field.players) {
    for (const uint8_t side : {0, 1}) {
      PlayerState& player = players_[side];
      // Slots and mask are saved before either is touched, and for both sides, since the leaving
      // cards may stand on either.
      slots_[side] = player.monster_slots;
      used_zones_[side] = player.used_zones;
      for (DuelCard*& card : player.monster_slots) {
        if (!card || !leaving.contains(card)) continue;
        // The bit to clear comes from the card's sequence. For a card in slot 2 it is 1 << 2, so a
        // mask of 0b101 becomes 0b001.
        player.used_zones &= ~(1u << card->Sequence());
        card = nullptr;
      }
    }
  }
  ~WithoutMonsters() {
    for (const uint8_t side : {0, 1}) {
      // The saved state is written back whole, so a card placed in the meantime would be
      // overwritten. Only queries belong within this object's lifetime.
      std::ranges::copy(slots_[side], players_[side].monster_slots.begin());
      players_[side].used_zones = used_zones_[side];
    }
  }

 private:
  PerPlayer<PlayerState>& players_;
  PerPlayer<CardVector> slots_;
  PerPlayer<uint32_t> used_zones_;
};

// For its lifetime the field's temporary card is a monster of that type in the extra deck.
class ImaginedExtraMonster {
 public:
  ImaginedExtraMonster(DuelField& field, uint32_t type) : card(field.temp_card) {
    card->profile.type = type | CTYPE_MONSTER;
    card->current.location = ZONE_EXTRA;
    // Pendulum monsters are imagined face up in the extra deck and all others face down.
    card->current.position = type & CTYPE_PENDULUM ? FACE_UP_DEFENSE : FACE_DOWN_DEFENSE;
  }
  // The fields go back to zero, not to earlier values, so the temporary card has to be blank when
  // this object is made, and two of them must not overlap.
  ~ImaginedExtraMonster() { card->profile.type = card->current.location = card->current.position = 0; }

  DuelCard* const card;
};

// With nothing given the set is empty, and WithoutMonsters then leaves the zones as they are.
CardSet LeavingCards(NilAble<CardsArg> leaving) { return leaving.given ? leaving.value.ToSet() : CardSet(); }

ZoneCount CountZones(DuelField& field, uint8_t player, uint32_t location, uint8_t user, uint32_t use, uint32_t zone) {
  uint32_t blocked = 0;
  const int32_t count = field.GetLocationCount(nullptr, player, location, user, use, zone, &blocked);
  return {count, blocked};
}

ZoneCount GetLocationCount(ScriptCall& call, PlayerArg player, uint32_t location, NilAble<uint8_t> user, ZoneUse use,
                           ZoneMask zone) {
  // Without a user, the count is made for the field's current reason player.
  return CountZones(call.field(), player, location, user.Or(call.field().reason_player), use, zone);
}

ZoneCount GetMZoneCount(ScriptCall& call, PlayerArg player, NilAble<CardsArg> leaving, Counted<uint8_t> user,
                        ZoneUse use, ZoneMask zone) {
  // This must be a named local. It lives until the count below has been taken, whereas an unnamed
  // temporary would put the monsters back at once.
  const WithoutMonsters without(call.field(), LeavingCards(leaving));
  return CountZones(call.field(), player, ZONE_MONSTER, user.Or(call.field().reason_player), use, zone);
}

ZoneCount GetLocationCountFromEx(ScriptCall& call, PlayerArg player, NilAble<uint8_t> user, NilAble<CardsArg> leaving,
                                 NilAble<AnyArg> card_or_type, ZoneMask zone) {
  DuelField& field = call.field();
  const auto count_for = [&](DuelCard* card) -> ZoneCount {
    const WithoutMonsters without(field, LeavingCards(leaving));
    uint32_t blocked = 0;
    const int32_t count = field.GetLocationCountFromEx(card, player, user.Or(field.reason_player), zone, &blocked);
    return {count, blocked};
  };
  if (!card_or_type.given) return count_for(nullptr);
  // The argument may be a card or a number, so only its position is known here and its type is
  // tested before it is read.
  const int position = card_or_type.value.position;
  if (call.IsArgType(SPARAM_CARD, position)) return count_for(call.Arg<DuelCard*>(position));
  // The imagined monster is a temporary that lasts to the end of this statement, so it is in place
  // for the whole of count_for and gone once the result is made.
  return count_for(ImaginedExtraMonster(field, call.Arg<uint32_t>(position)).card);
}

// The zones open to monsters from the extra deck or from elsewhere, each counted once.
int32_t GetUsableMZoneCount(ScriptCall& call, PlayerArg player, Counted<uint8_t> given_user) {
  DuelField& field = call.field();
  const uint8_t user = given_user.Or(field.reason_player);
  uint32_t blocked = 0;
  uint32_t blocked_for_extra = 0;
  const int32_t main =
      field.CountFreeZonesInMask(nullptr, player, ZONE_MONSTER, user, ZONE_USE_PLACE, ZMASK_ANY_SLOT, &blocked);
  const int32_t for_extra = field.GetUsableMZoneCount(nullptr, player, user, ZMASK_ANY_SLOT, &blocked_for_extra);
  // A zone counts as shared if neither mask blocks it, and only the main monster zones are
  // compared.
  const int32_t in_both = std::popcount(~(blocked | blocked_for_extra) & ZMASK_MAIN_MONSTER);
  // Shared zones appear in both counts, so they are taken off once. With 3 free for other
  // monsters, 2 for the extra deck and 1 in both, that makes 3 + 2 - 1 = 4; if the limit leaves
  // room for 3, the answer is 3.
  return std::min(main + for_extra - in_both, field.GetMZoneLimitLeft(player, user, ZONE_USE_PLACE));
}

CardSet GetLinkedGroup(ScriptCall& call, PlayerArg player, SideFlag own, SideFlag opponent) {
  CardSet cards;
  call.field().GetLinkedGroup(player, own, opponent, cards);
  return cards;
}

void GetFieldCard(ScriptCall& call, PlayerArg player, uint32_t location, uint32_t sequence) {
  DuelCard* card = call.field().GetFieldCard(player, location, sequence);
  // A card still in the middle of its summon is treated as not there yet, and the script gets
  // nothing, as for an empty zone.
  if (card && !card->TestStatus(CSTAT_SUMMONING | CSTAT_SPSUMMON_STEP)) call.Push(card);
}

CardSet GetFieldGroup(ScriptCall& call, uint8_t player, uint32_t own, uint32_t opponent) {
  CardSet cards;
  call.field().GetFieldGroup(player, own, opponent, &cards);
  return cards;
}

CardSet TopOf(std::span<DuelCard* const> pile, size_t count) {
  // The top of a pile is the end of its list. The count is capped because taking more than the
  // span holds is undefined: asking for 5 from a pile of 3 gives all 3.
  return ToCardSet(pile.last(std::min(count, pile.size())));
}

CardSet GetExtraTopGroup(ScriptCall& call, PlayerArg player, uint32_t count) {
  const PlayerState& piles = call.field().players[player];
  // The face-down cards come first in the extra deck, so the face-up ones at the end are cut off
  // before the top is taken. With 6 cards, 4 of them face down, a count of 2 gives the cards at
  // index 2 and 3.
  return TopOf(std::span(piles.extra).first(piles.FaceDownExtraCount()), count);
}

// No entry is marked as changing the duel. The counts that clear slots or borrow the temporary
// card undo this before they return, and a new entry here has to do the same.
constexpr LibraryFunction kFunctions[] = {
    {"GetLocationCount", Bind<GetLocationCount>},
    {"GetMZoneCount", Bind<GetMZoneCount>},
    {"GetLocationCountFromEx", Bind<GetLocationCountFromEx>},
    {"GetUsableMZoneCount", Bind<GetUsableMZoneCount>},
    {"CheckLocation", [](ScriptCall& call, PlayerArg player, uint32_t location,
                         uint32_t sequence) { return call.field().CheckLocation(player, location, sequence); }},
    {"GetLinkedZone", [](ScriptCall& call, PlayerArg player) { return call.field().GetLinkedZone(player); }},
    {"GetLinkedGroup", Bind<GetLinkedGroup>},
    {"GetLinkedGroupCount", [](ScriptCall& call, PlayerArg player, SideFlag own,
                               SideFlag opponent) { return GetLinkedGroup(call, player, own, opponent).size(); }},
    {"GetFieldCard", Bind<GetFieldCard>},
    {"GetFieldGroup", Bind<GetFieldGroup>},
    {"GetFieldGroupCount", [](ScriptCall& call, uint8_t player, uint32_t own,
                              uint32_t opponent) { return call.field().GetFieldGroup(player, own, opponent); }},
    {"GetDecktopGroup", [](ScriptCall& call, PlayerArg player,
                           uint32_t count) { return TopOf(call.field().players[player].deck, count); }},
    {"GetExtraTopGroup", Bind<GetExtraTopGroup>},
};

}  // namespace

LibraryTable DuelZoneFunctions() { return kFunctions; }

}  // namespace vantor
