// The `Debug` library, with which a puzzle script builds its position. It checks no rule and raises no event.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/constants/cards.h"
#include "core/constants/messages.h"
#include "core/scriptlib/binding.h"
#include "core/scriptlib/libraries.h"

namespace vantor {
namespace {

constexpr size_t kMaxAiNameLength = 100;
constexpr size_t kMaxHintLength = 1024;

// Logs its last argument. When the conversion fails, its error text is logged instead.
void Message(ScriptCall& call) {
  lua_State* state = call.state;
  if (call.arg_count == 0) lua_pushnil(state);
  lua_getglobal(state, "tostring");
  lua_pushvalue(state, -2);
  lua_pcall(state, 1, 1, 0);
  size_t length = 0;
  const char* text = lua_isstring(state, -1) ? lua_tolstring(state, -1, &length) : nullptr;
  call.duel.Log(LogKind::kDebugMessage, text ? std::string_view(text, length) : luaL_typename(state, -1));
}

void Place(DuelCard* card, uint8_t player, uint32_t location, uint8_t sequence, uint8_t position) {
  DuelField& field = card->field();
  if (location == ZONE_EXTRA && position == 0) position = FACE_DOWN_DEFENSE;
  card->destination.position = position;
  if (location == ZONE_PENDULUM) {
    field.AddCard(player, card, ZONE_SPELL, field.PendulumSlot(sequence), /*pendulum_zone=*/true);
  } else if (location == ZONE_FIELD_SPELL) {
    field.AddCard(player, card, ZONE_SPELL, SEQ_FIELD_SPELL);
  } else {
    field.AddCard(player, card, static_cast<uint8_t>(location), sequence);
  }
  card->current.position = position;
  if (!card->IsLocation(ZONE_ONFIELD) || card->IsPosition(FACE_UP)) {
    card->SetEffectsInForce(true);
    field.AdjustInstantly();
  }
}

// A card for a monster zone that is taken becomes overlay material of the monster there.
std::optional<DuelCard*> AddCard(ScriptCall& call, uint32_t code, PlayerArg owner, PlayerArg player, uint32_t location,
                                 uint32_t sequence, uint8_t position, Counted<bool> summoned_properly) {
  const bool has_room = call.field().CheckLocation(player, location, sequence);
  DuelCard* holder = location == ZONE_MONSTER ? call.field().GetFieldCard(player, location, sequence) : nullptr;
  if (!has_room && !holder) return std::nullopt;

  DuelCard* card = call.duel.CreateCard(code);
  card->owner = owner;
  if (has_room) {
    Place(card, player, location, static_cast<uint8_t>(sequence), position);
  } else {
    holder->AddOverlayCard(card);
  }
  if (summoned_properly) card->SetStatus(CSTAT_SUMMONED_PROPERLY, true);
  // A position being built is shown whole by ReloadFieldEnd; a card added while the duel runs enters as a token does,
  // or the screens would not know it when a prompt offers it.
  if (call.duel.started) call.field().WriteMove(card, {}, WHY_RULE);
  return card;
}

void SetPlayerInfo(ScriptCall& call, PlayerArg player, int32_t life_points, int32_t start_count, int32_t draw_count) {
  PlayerState& side = call.field().players[player];
  side.lp = life_points;
  side.start_count = start_count;
  side.draw_count = draw_count;
}

void PreSummon(DuelCard* card, uint32_t summon_type, Counted<uint8_t> location) {
  card->summon_info = summon_type | uint32_t{location.value} << SUMT_LOCATION_SHIFT;
}

bool PreEquip(DuelCard* equip, DuelCard* target) {
  if (!equip->IsLocation(ZONE_SPELL) || !target->IsLocation(ZONE_MONSTER) || target->IsPosition(FACE_DOWN))
    return false;
  equip->EquipTo(target, /*write_message=*/false);
  equip->targets.insert(target);
  target->targeted_by.insert(equip);
  return true;
}

void PreAddCounter(DuelCard* card, uint16_t type, Counted<uint16_t> count) {
  if (card->HasRoomForCounter(type)) card->counters[type].Add(type, count);
}

void ReloadFieldBegin(ScriptCall& call, uint32_t options, Counted<int32_t> rule) {
  if (!call.duel.CanReloadField()) call.RefuseAction();
  call.duel.ReloadFieldBegin();
  DuelField& field = call.field();
  field.options |= options;
  if (rule != 0) {
    field.rule = rule;
  } else if (options & DOPT_RULE_ONE) {
    field.rule = 1;
  }
}

void ReloadFieldEnd(ScriptCall& call) {
  // The piles are to stay as the puzzle has stacked them.
  call.field().hand_reshuffle_pending = {};
  call.field().deck_reshuffle_pending = {};
  call.field().WriteFieldSnapshot();
}

template <uint8_t kMessage, size_t kMaxLength>
void WriteText(ScriptCall& call, std::string_view text) {
  text = text.substr(0, kMaxLength);
  text = text.substr(0, text.find('\0'));
  ByteWriter message = call.duel.Write(kMessage).U16(static_cast<uint32_t>(text.size()));
  for (const char byte : text) message.U8(static_cast<uint8_t>(byte));
  message.U8(0);
}

constexpr LibraryFunction kFunctions[] = {
    {"Message", Bind<Message>},
    {"AddCard", Bind<AddCard>, kChangesDuel},
    {"SetPlayerInfo", Bind<SetPlayerInfo>, kChangesDuel},
    {"PreSummon", Bind<PreSummon>, kChangesDuel},
    {"PreEquip", Bind<PreEquip>, kChangesDuel},
    {"PreSetTarget", Bind<&DuelCard::SetCardTarget>, kChangesDuel},
    {"PreAddCounter", Bind<PreAddCounter>, kChangesDuel},
    {"ReloadFieldBegin", Bind<ReloadFieldBegin>, kChangesDuel},
    {"ReloadFieldEnd", Bind<ReloadFieldEnd>, kChangesDuel},
    {"SetAIName", Bind<WriteText<DMSG_AI_NAME, kMaxAiNameLength>>, kChangesDuel},
    {"ShowHint", Bind<WriteText<DMSG_SHOW_HINT, kMaxHintLength>>, kChangesDuel},
};

}  // namespace

void OpenDebugLibrary(lua_State* state) { OpenLibrary(state, "Debug", LibraryUse::kPlain, {kFunctions}); }

}  // namespace vantor
