// The `Duel` functions about the duel as a whole: turns, phases, its result, the players' effects and their activities.
#include <algorithm>
#include <optional>

#include "core/flow/effect_walk_charges.h"
#include "core/scriptlib/duel_library.h"
#include "core/scriptlib/flag_effects.h"

namespace vantor {
namespace {

// Backs the script calls that concern the duel as a whole, listed in a table at the end that pairs
// each script name with its function. Effects on a player are built by one helper on the field's
// temporary card and then added to the field. Flags are such effects too, found again through a
// code derived from the flag number. Turn, phase and activity queries read counters kept on the
// field, while a win is only noted in the flow state for a later step to announce. The functions
// that walk effect lists themselves report each effect they visit to a charge counter and settle
// it after the walk.
constexpr std::pair<uint32_t, uint32_t> kSkipCodes[] = {{STEP_DRAW, EFC_SKIP_DRAW},   {STEP_STANDBY, EFC_SKIP_STANDBY},
                                                        {STEP_MAIN1, EFC_SKIP_MAIN1}, {STEP_BATTLE, EFC_SKIP_BATTLE},
                                                        {STEP_MAIN2, EFC_SKIP_MAIN2}, {STEP_END, EFC_SKIP_END}};

// An effect on one player that belongs to no card, still to be registered.
DuelEffect* CreatePlayerEffect(DuelField& field, uint8_t player, uint32_t code, uint32_t property, ScriptReset reset) {
  DuelEffect* effect = field.duel.CreateEffect();
  effect->owner = field.temp_card;
  effect->owner_player = player;
  effect->type = EFT_AREA;
  effect->code = code;
  // The players-as-targets property and the own-side range work together: the effect reaches the
  // player it is registered for, so callers pass the same player here and to AddEffect.
  effect->property = property | EFP_UNDISABLEABLE | EFP_TARGETS_PLAYERS;
  effect->target_range_own = 1;
  reset.ApplyTo(effect);
  return effect;
}

void RegisterEffect(ScriptCall& call, DuelEffect* effect, PlayerArg player) {
  // An effect that was removed earlier may be registered again. It has to leave the removed set
  // first, or it would be on the field and still be listed as removed.
  call.field().flow.removed_effects.erase(effect);
  call.field().AddEffect(effect, player);
}

// The code comes from FlagEffectCode, the same mapping that FlagsOf and ResetFlagEffect use, so
// the three must stay in step. No earlier flag with this number is looked for, so registering
// twice adds a second effect, and GetFlagEffect reports how many there are.
DuelEffect* RegisterFlagEffect(ScriptCall& call, PlayerArg player, uint32_t flag, uint32_t reset_flags,
                               uint32_t property, uint16_t reset_count, Counted<uint32_t> label) {
  DuelEffect* effect = CreatePlayerEffect(call.field(), player, FlagEffectCode(flag), property | EFP_OWNER_RELATIVE,
                                          {reset_flags, reset_count});
  effect->labels = {label};
  call.field().AddEffect(effect, player);
  return effect;
}

EffectList FlagsOf(ScriptCall& call, uint8_t player, uint32_t flag) {
  return call.field().FilterPlayerEffects(player, FlagEffectCode(flag));
}

void ResetFlagEffect(ScriptCall& call, PlayerArg player, uint32_t flag) {
  DuelField& field = call.field();
  EffectWalkCharges charges(call.duel);
  const uint32_t code = FlagEffectCode(flag);
  for (DuelEffect* effect : field.effects_by_kind.Find(EffectKind::kPassive, code)) {
    // The lookup is by code alone, so flags of the same number that belong to the other player
    // turn up here as well. This test leaves them in place.
    if (charges.Visit(effect)->AffectsPlayer(player)) field.DiscardEffect(effect);
  }
  charges.ChargeTheQuestion();
  // One set aside for its silenced condition is still the player's flag until it is reset: put back, it ends.
  if (field.effects_by_kind.HasSetAside(EffectKind::kPassive, code)) {
    // The key holds both the code and the player, so a reset for one player does not end the
    // other's flag. A later reset for the same pair overwrites the value noted before.
    field.flag_resets[{code, player}] = field.effects_by_kind.asides();
  }
}

void IsPlayerAffectedByEffect(ScriptCall& call, uint32_t player, uint32_t code) {
  EffectList effects;
  // The player comes in as a plain number, so one that names no player leaves the list empty and
  // the script gets nil instead of an error.
  if (IsPlayer(player)) effects = call.field().FilterPlayerEffects(player, code);
  // An effect whose count limit is used up for this player no longer counts. What remains is
  // pushed as one result per effect, and nil is pushed only when nothing remains.
  effects.RemoveIf([&](const DuelEffect* effect) { return !effect->CheckCountLimit(player); });
  if (effects.empty()) call.Push(nullptr);
  for (DuelEffect* effect : effects) call.Push(effect);
}

void SkipPhase(ScriptCall& call, PlayerArg player, uint32_t phase, uint32_t reset_phases, uint16_t reset_count,
               Counted<int32_t> value) {
  // The phase must equal one entry of the table. STEP_DRAW gives EFC_SKIP_DRAW, for example, while
  // several phases joined in one value match nothing and the call does nothing.
  const auto* skip = std::ranges::find(kSkipCodes, phase, &std::pair<uint32_t, uint32_t>::first);
  if (skip == std::end(kSkipCodes)) return;
  // Only the phase bits of the script's value are kept. The two fixed flags then tie the reset to
  // a phase and to the player's own turns, whatever else the script passed.
  DuelEffect* effect = CreatePlayerEffect(call.field(), player, skip->second, 0,
                                          {(reset_phases & STEP_MASK) | RSTF_AT_PHASE | RSTF_OWN_TURNS, reset_count});
  effect->SetValue(value);
  call.field().AddEffect(effect, player);
}

// The first result stands until the adjustment has announced it.
void Win(ScriptCall& call, uint32_t winner, uint8_t reason) {
  FlowState& flow = call.field().flow;
  // PLAYER_NONE itself passes this check and can be stored as the winner; only larger numbers are
  // refused. The winner and the reason are written together, so a second call cannot pair the
  // first winner with another reason.
  if (winner > PLAYER_NONE || flow.pending_winner != kNoWinner) return;
  flow.pending_winner = winner;
  flow.pending_win_reason = reason;
}

int32_t GetTurnCount(ScriptCall& call, Counted<PlayerArg> player) {
  return player.given ? call.field().player_turn_count[player.value] : call.field().turn_count;
}

bool HoldsCode(const CardVector& cards, uint32_t code, bool must_be_face_up) {
  return std::ranges::any_of(cards, [&](DuelCard* card) {
    // Slot lists hold null for an empty zone, so the card is tested before anything is read from
    // it.
    return card && (!must_be_face_up || card->IsPosition(FACE_UP)) && card->GetCode() == code;
  });
}

// An effect can stand in for a field spell, as long as there is no real one.
std::optional<bool> IsEnvironment(ScriptCall& call, uint32_t code, Counted<uint32_t, PLAYER_BOTH> player,
                                  Counted<uint32_t, ZONE_ONFIELD> locations) {
  if (!IsPlayer(player) && player != PLAYER_BOTH) return std::nullopt;
  DuelField& field = call.field();
  const auto is_asked = [&](uint8_t side) { return player == PLAYER_BOTH || player == side; };
  bool field_spell_stands = false;
  for (const uint8_t side : {0, 1}) {
    const PlayerState& cards = field.players[side];
    DuelCard* field_spell = cards.spell_slots[SEQ_FIELD_SPELL];
    if ((locations & (ZONE_SPELL | ZONE_FIELD_SPELL)) && field_spell && field_spell->IsPosition(FACE_UP)) {
      field_spell_stands = true;
      if (is_asked(side) && field_spell->GetCode() == code) return true;
    }
  }
  // Cards in the grave count whatever their position, while those in the spell and monster zones
  // must be face up.
  for (const uint32_t location : {ZONE_SPELL, ZONE_MONSTER, ZONE_GRAVE}) {
    for (const uint8_t side : {0, 1}) {
      if (!(locations & location) || !is_asked(side)) continue;
      if (HoldsCode(*field.players[side].Cards(location), code, location != ZONE_GRAVE)) return true;
    }
  }
  if (field_spell_stands) return false;
  const EffectList stand_ins = field.FilterFieldEffects(EFC_FIELD_AS_ENVIRONMENT);
  return !stand_ins.empty() && static_cast<uint32_t>(stand_ins.back()->EvaluateInt()) == code &&
         is_asked(stand_ins.back()->GetHandlerPlayer());
}

void GetActivityCount(ScriptCall& call, PlayerArg player, OneOrMoreArgs kinds) {
  for (const uint32_t kind : kinds.Integers()) {
    // The range check guards the array index. An unknown kind still pushes 0, so the results line
    // up one to one with the kinds the script passed.
    call.Push(kind >= ACTV_SUMMON && kind <= ACTV_BATTLE_PHASE ? call.field().activity_counts[kind][player] : 0);
  }
}

// Both functions below test this before they index the counters by kind, so it must admit only
// kinds that have a place in that array.
bool HasCustomCounters(uint32_t kind) { return (kind >= ACTV_SUMMON && kind <= ACTV_ATTACK) || kind == ACTV_CHAIN; }

// Each activity runs the filter of every counter of its kind. Cards keep one counter each, by their code, and a duel
// holds far fewer kinds of card than this.
constexpr size_t kMostCustomCounters = 1024;

void AddCustomActivityCounter(ScriptCall& call, uint32_t id, uint32_t kind, FunctionArg filter) {
  if (!HasCustomCounters(kind)) return;
  auto& counters = call.field().custom_activity_counters[kind];
  // The limit applies to new ids only. With 1024 counters present, naming a known id again still
  // passes and changes nothing.
  if (counters.size() >= kMostCustomCounters && !counters.contains(id)) {
    call.Raise("A duel keeps at most %d activity counters of a kind.", static_cast<int>(kMostCustomCounters));
  }
  // try_emplace leaves an existing counter alone, with its counts and its first filter. The script
  // reference is made only for a new entry, so repeated registration does not pile up references.
  const auto [entry, is_new] = counters.try_emplace(id);
  if (is_new) entry->second.filter = MakeScriptRef(call.state, filter.position);
}

uint32_t GetCustomActivityCount(ScriptCall& call, uint32_t id, uint32_t player, uint32_t kind) {
  if (!HasCustomCounters(kind)) return 0;
  const auto& counters = call.field().custom_activity_counters[kind];
  const auto counter = counters.find(id);
  // Any player number other than 0 reads the second count, which keeps the index at 0 or 1. An id
  // that was not registered counts as 0.
  return counter != counters.end() ? counter->second.counts[player != 0] : 0;
}

// The copies last for the turn and are all optional.
void MajesticCopy(DuelCard* card, DuelCard* source) {
  constexpr uint32_t kCopiedTypes = EFT_EQUIPPED | EFT_HAS_ACTION | EFT_CARD_ACTIVATION | EFT_ON_FLIP | EFT_IGNITION;
  EffectWalkCharges charges(card->duel);
  for (const EffectsByCode* effects : {&source->single_effects, &source->field_effects}) {
    for (const DuelEffect* original : EffectsWithCode(*effects)) {
      if (!charges.Visit(original)->HasType(kCopiedTypes) || !original->HasProperty(EFP_BUILT_IN)) continue;
      DuelEffect* copy = original->Clone();
      copy->owner = card;
      copy->owner_player = PLAYER_NONE;
      // The test above takes only built-in effects, so without this bit a copy is not copied on
      // when its new card is itself the source of a later call.
      copy->property &= ~EFP_BUILT_IN;
      ScriptReset(RSTF_KIND_EVENT | RSTF_STANDARD | RSTF_AT_PHASE | STEP_END, 1).ApplyTo(copy);
      copy->RestoreCountLimit();
      // The forced bit is swapped for the optional one and the other type bits stay. A trigger
      // that was forced also becomes delayed; one that was optional already keeps its property as
      // it was.
      if (copy->HasType(EFT_TRIGGER_FORCED)) {
        copy->type = (copy->type & ~EFT_TRIGGER_FORCED) | EFT_TRIGGER_OPTIONAL;
        copy->property |= EFP_DELAYED;
      }
      if (copy->HasType(EFT_QUICK_FORCED)) copy->type = (copy->type & ~EFT_QUICK_FORCED) | EFT_QUICK_OPTIONAL;
      card->RegisterEffect(copy);
    }
  }
  charges.ChargeTheQuestion();
}

// Entries that write to the duel carry kChangesDuel and the queries leave it off, so a new entry
// has to be sorted the same way. IsMainPhase tests bits, whereas IsBattlePhase compares a range
// and so relies on the battle steps being numbered in order from STEP_BATTLE_START to STEP_BATTLE.
constexpr LibraryFunction kFunctions[] = {
    {"EnableGlobalFlag", [](ScriptCall& call, uint32_t flags) { call.field().global_flags |= flags; }, kChangesDuel},
    {"DisableSelfDestroyCheck", Bind<SetFieldSwitch<&DuelField::self_destroy_check_off>>, kChangesDuel},
    {"Win", Bind<Win>, kChangesDuel},
    {"IsEnvironment", Bind<IsEnvironment>},

    {"IsTurnPlayer", [](ScriptCall& call, int64_t player) { return call.field().turn_player == player; }},
    {"GetTurnPlayer", Bind<FieldValue<&DuelField::turn_player>>},
    {"GetTurnCount", Bind<GetTurnCount>},
    {"GetDrawCount", [](ScriptCall& call, PlayerArg player) { return call.field().GetDrawCount(player); }},
    {"GetCurrentPhase", Bind<FieldValue<&DuelField::phase>>},
    {"IsPhase", [](ScriptCall& call, int64_t phase) { return call.field().phase == phase; }},
    {"IsMainPhase", [](ScriptCall& call) { return (call.field().phase & (STEP_MAIN1 | STEP_MAIN2)) != 0; }},
    {"IsBattlePhase",
     [](ScriptCall& call) { return call.field().phase >= STEP_BATTLE_START && call.field().phase <= STEP_BATTLE; }},
    {"SkipPhase", Bind<SkipPhase>, kChangesDuel},
    {"IsAbleToEnterBP", [](ScriptCall& call) { return call.field().IsAbleToEnterBP(); }},

    {"RegisterEffect", Bind<RegisterEffect>, kChangesDuel},
    {"IsPlayerAffectedByEffect", Bind<IsPlayerAffectedByEffect>},
    {"MajesticCopy", Bind<MajesticCopy>, kChangesDuel},
    {"RegisterFlagEffect", Bind<RegisterFlagEffect>, kChangesDuel},
    {"ResetFlagEffect", Bind<ResetFlagEffect>, kChangesDuel},
    {"GetFlagEffect",
     [](ScriptCall& call, PlayerArg player, uint32_t flag) { return FlagsOf(call, player, flag).size(); }},
    {"SetFlagEffectLabel",
     [](ScriptCall& call, PlayerArg player, uint32_t flag, uint32_t label) {
       return SetFirstFlagLabel(FlagsOf(call, player, flag), label);
     },
     kChangesDuel},
    {"GetFlagEffectLabel",
     [](ScriptCall& call, PlayerArg player, uint32_t flag) { PushFlagLabels(call, FlagsOf(call, player, flag)); }},

    {"GetActivityCount", Bind<GetActivityCount>},
    {"CheckPhaseActivity", Bind<FieldValue<&DuelField::phase_activity>>},
    {"GetBattledCount",
     [](ScriptCall& call, PlayerArg player) { return call.field().activity_counts.battles[player]; }},
    {"AddCustomActivityCounter", Bind<AddCustomActivityCounter>, kChangesDuel},
    {"GetCustomActivityCount", Bind<GetCustomActivityCount>},
};

}  // namespace

LibraryTable DuelStateFunctions() { return kFunctions; }

}  // namespace vantor
