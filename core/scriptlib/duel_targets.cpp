// The `Duel` functions about what a chain link is aimed at, and what it announces that it will do.
#include "core/constants/messages.h"
#include "core/scriptlib/duel_library.h"

namespace vantor {
namespace {

// Lets scripts choose and record what a chain link is aimed at, and announce what it will do.
// Targets sit in a group held by the link and enter it through one helper, which also relates each
// card to the link. SelectTarget queues a choice and yields; its continuation reads the chosen
// cards after the answer and adds them. Announced operations are stored on the link by category,
// each with an optional held group that has to be let go when the entry is dropped or loses its
// cards. Calls that find no link leave everything as it is.
ChainLink* CurrentLink(ScriptCall& call) { return call.field().GetChainLink(0); }

DuelGroup* TargetsOf(DuelInstance& duel, ChainLink& link) {
  // The group is made on first use, so a null pointer means that the link has had no targets yet,
  // and readers must test for it. From then on the same group is kept and changed in place.
  if (!link.target_cards) link.target_cards = duel.CreateHeldGroup({});
  return link.target_cards;
}

void ShowAsTarget(DuelCard* card) { card->duel.Write(DMSG_CARDS_TARGETED).U8(1).Location(card->GetPackedLocation()); }

// A continuous effect makes no link that a card could be related to.
void AddTarget(ChainLink& link, DuelCard* card) {
  // The target is recorded before the test for continuous effects, so those keep their targets
  // too, only without a relation or a message.
  TargetsOf(card->duel, link)->cards.insert(card);
  if (link.effect->HasType(EFT_CONTINUOUS)) return;
  card->CreateChainRelation(link);
  if (link.effect->HasProperty(EFP_CARD_TARGET)) ShowAsTarget(card);
}

void SetTargetCard(ActingCall& call, CardsArg targets) {
  ChainLink* link = CurrentLink(call);
  if (!link) return;
  // The cards are copied out before the group is cleared. A script may pass the link's own target
  // group, which SelectTarget gives it for a continuous effect, and clearing first would lose them
  // all.
  const CardSet cards = targets.ToSet();
  DuelGroup* group = TargetsOf(call.duel, *link);
  // For a continuous effect a given group replaces the targets, while a single card is added to
  // them.
  if (targets.group && link->effect->HasType(EFT_CONTINUOUS)) group->cards.clear();
  for (DuelCard* card : cards) AddTarget(*link, card);
}

void SelectTargetContinuation(ScriptCall& call) {
  ChainLink* link = CurrentLink(call);
  if (!link) return;
  const CardVector chosen = call.field().ChosenCards();
  DuelGroup* targets = TargetsOf(call.duel, *link);
  for (DuelCard* card : chosen) AddTarget(*link, card);
  // A continuous effect gets the link's own group, including targets from before. Any other effect
  // gets just the cards of this choice, so a second selection does not repeat the first.
  if (link->effect->HasType(EFT_CONTINUOUS)) return call.Push(targets);
  call.Push(ToCardSet(chosen));
}

void SelectTarget(ActingCall& call, PlayerArg chooser, FilterArg filter, uint8_t player, uint32_t own,
                  uint32_t opponent, uint8_t min, uint8_t max, ExclusionArg excluded, RestArgs extra) {
  DuelField& field = call.field();
  // Without a chain there is no link to hold targets, so the call returns with no choice queued
  // and no yield.
  if (field.flow.chain.empty()) return;
  field.flow.select_cards = Snapshot(
      CollectMatchingCards(field, MakeCardFilter(filter, excluded, extra), player, own, opponent, /*targetable=*/true));
  field.QueueSelectCard(chooser, min, max);
  call.Yield<SelectTargetContinuation>();
}

CardVector CurrentTargets(ScriptCall& call) {
  const ChainLink* link = CurrentLink(call);
  return link && link->target_cards ? Snapshot(link->target_cards->cards) : CardVector();
}

CardSet GetTargetsRelateToChain(ScriptCall& call) {
  CardSet related;
  for (DuelCard* card : CurrentTargets(call)) {
    // The link is dereferenced without a test because CurrentTargets gives no cards when there is
    // no link, and then this loop has nothing to run on.
    if (card->IsRelateToChain(*CurrentLink(call))) related.insert(card);
  }
  return related;
}

void ClearTargetCard(ScriptCall& call) {
  const ChainLink* link = CurrentLink(call);
  if (link && link->target_cards) link->target_cards->cards.clear();
}

void SetTargetPlayer(ActingCall& call, uint8_t player) {
  if (ChainLink* link = CurrentLink(call)) link->target_player = player;
}

void SetTargetParam(ActingCall& call, int32_t param) {
  if (ChainLink* link = CurrentLink(call)) link->target_param = param;
}

void SetOperationInfo(ActingCall& call, uint32_t number, uint32_t category, ExclusionArg cards, uint8_t count,
                      uint8_t player, uint32_t param) {
  ChainLink* link = call.field().GetChainLink(number);
  if (!link) return;
  // Creates the entry if the category is new. Announcing the same category again overwrites it, so
  // a link holds at most one entry per category.
  OperationInfo& info = link->operation_infos[category];
  info.count = count;
  info.player = player;
  info.param = param;
  // With neither card nor group, the entry stays but its cards go: the pointer is cleared and the
  // old group, if there was one, is let go.
  if (!cards.card && !cards.group) return call.duel.LetGoOfHeldGroup(std::exchange(info.cards, nullptr));
  // One set again and again is changed in place, for the scripts that hold it.
  CardSet members = CardsArg{cards.card, cards.group}.ToSet();
  if (!info.cards) {
    info.cards = call.duel.CreateHeldGroup(std::move(members));
    return;
  }
  info.cards->cards = std::move(members);
  // The position in the group belonged to the old members, so a walk through it starts over.
  info.cards->cursor = nullptr;
  info.cards->not_started = true;
}

void GetOperationInfo(ScriptCall& call, uint32_t number, uint32_t category) {
  const ChainLink* link = call.field().GetChainLink(number);
  if (!link) return;
  const auto entry = link->operation_infos.find(category);
  // A link without this category gives a single false, which differs from no link at all, where
  // nothing is pushed. A found entry gives true and four values.
  if (entry == link->operation_infos.end()) return call.Push(false);
  const OperationInfo& info = entry->second;
  // The parameter is stored unsigned and handed back signed, so a stored 4294967295 comes out as
  // -1.
  call.Push(true, info.cards, info.count, info.player, static_cast<int32_t>(info.param));
}

void GetOperationCount(ScriptCall& call, uint32_t number) {
  if (const ChainLink* link = call.field().GetChainLink(number)) call.Push(link->operation_infos.size());
}

void ClearOperationInfo(ActingCall& call, uint32_t number) {
  ChainLink* link = call.field().GetChainLink(number);
  if (!link) return;
  // The entries are moved out first, so the link is already empty while their groups are let go.
  for (const auto& [category, info] : std::exchange(link->operation_infos, {})) call.duel.LetGoOfHeldGroup(info.cards);
}

// HintSelection only shows cards as targets, one message for each, and records nothing on a link.
constexpr LibraryFunction kFunctions[] = {
    {"SelectTarget", Bind<SelectTarget>, kChangesDuel},
    {"SetTargetCard", Bind<SetTargetCard>, kChangesDuel},
    {"ClearTargetCard", Bind<ClearTargetCard>, kChangesDuel},
    {"SetTargetPlayer", Bind<SetTargetPlayer>, kChangesDuel},
    {"SetTargetParam", Bind<SetTargetParam>, kChangesDuel},
    {"GetFirstTarget", Bind<CurrentTargets>},
    {"GetTargetsRelateToChain", Bind<GetTargetsRelateToChain>},
    {"HintSelection", [](DuelGroup* group) { std::ranges::for_each(group->cards, ShowAsTarget); }, kChangesDuel},

    {"CheckChainTarget",
     [](ScriptCall& call, uint8_t number, DuelCard* card) { return call.field().CheckChainTarget(number, card); }},
    {"ChangeTargetCard",
     [](ScriptCall& call, uint8_t number, DuelGroup* targets) { call.field().ReplaceChainTargets(number, targets); },
     kChangesDuel},
    {"ChangeTargetPlayer",
     [](ScriptCall& call, uint8_t number, PlayerArg player) { call.field().SetChainTargetPlayer(number, player); },
     kChangesDuel},
    {"ChangeTargetParam",
     [](ScriptCall& call, uint8_t number, int32_t param) { call.field().SetChainTargetParam(number, param); },
     kChangesDuel},

    {"SetOperationInfo", Bind<SetOperationInfo>, kChangesDuel},
    {"GetOperationInfo", Bind<GetOperationInfo>},
    {"GetOperationCount", Bind<GetOperationCount>},
    {"ClearOperationInfo", Bind<ClearOperationInfo>, kChangesDuel},
};

}  // namespace

LibraryTable DuelTargetFunctions() { return kFunctions; }

}  // namespace vantor
